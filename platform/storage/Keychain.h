#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Data.h"

namespace plat {

// Results of keychain calls, numbered like the platform's.
enum class KeychainStatus : int {
    Success = 0,
    ItemNotFound = -25300,
    DuplicateItem = -25299,
    IOError = -36,
    Param = -50,
};

const char* describe(KeychainStatus status);

// A generic-password item. Its identity is (service, account, access group); `data` and `generic`
// (the generic attribute) are bytes.
struct KeychainItem {
    std::string service;
    std::string account;
    std::string accessGroup;  // empty: the application's default group
    std::optional<Data> generic;
    Data data;
};

// The attributes an item must have; an absent attribute matches any value. Without an access group
// the search covers every group the application can reach.
struct KeychainQuery {
    std::optional<std::string> service = std::nullopt;
    std::optional<std::string> account = std::nullopt;
    std::optional<std::string> accessGroup = std::nullopt;
    std::optional<Data> generic = std::nullopt;
};

// Where items are kept.
enum class KeychainStorage {
    SecretService,  // the desktop's keyring, through the Secret Service of the session bus
    Files,          // one file per access group under Paths::keychainDir(), readable by the user alone
};

// Generic-password items. They are kept by the Secret Service when the session bus offers one, and in
// files otherwise (servers, CI) or when PREFIX_HOME moves the stored files (tests); PREFIX_KEYCHAIN
// ("files" or "secret-service") decides instead. The choice is made once, at the first call, and
// logged; items of earlier files then move into the Secret Service. Items keep their service, account
// and access-group attributes in either store. In files, a damaged group file is moved aside and
// reported and its items count as absent; one that cannot be read is reported and never written over.
class Keychain {
public:
    static KeychainStorage storage();

    // The group of items added without one: the bundle identifier.
    static std::string defaultAccessGroup();

    // DuplicateItem when an item with the same service, account and group exists.
    static KeychainStatus add(const KeychainItem& item);
    // Replaces the data, and the generic attribute when one is given, of every matching item.
    static KeychainStatus update(const KeychainQuery& query, const Data& data,
                                 const std::optional<Data>& generic = std::nullopt);
    // Adds the item, or replaces data and generic attribute of the one with its identity.
    static KeychainStatus set(const KeychainItem& item);
    // The first match (groups in name order, items in the order they were added).
    static KeychainStatus find(const KeychainQuery& query, KeychainItem* item = nullptr);
    static KeychainStatus findAll(const KeychainQuery& query, std::vector<KeychainItem>* items);
    // Removes every match. A query without any attribute is refused (Param).
    static KeychainStatus remove(const KeychainQuery& query);
};

}  // namespace plat
