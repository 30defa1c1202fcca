#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/Keychain.h"

// The stores behind Keychain. Every call comes with the keychain's lock held, and with access groups
// already resolved: an empty group in an item or a query has become the default group.
namespace plat::keychain {

class Backend {
public:
    virtual ~Backend() = default;
    virtual KeychainStatus add(const KeychainItem& item) = 0;
    virtual KeychainStatus update(const KeychainQuery& query, const Data& data,
                                  const std::optional<Data>& generic) = 0;
    virtual KeychainStatus set(const KeychainItem& item) = 0;
    // Matches in the order of Keychain::find; with `firstOnly` the search may stop at the first.
    virtual KeychainStatus findAll(const KeychainQuery& query, std::vector<KeychainItem>* items,
                                   bool firstOnly) = 0;
    virtual KeychainStatus remove(const KeychainQuery& query) = 0;
};

// One file per access group under Paths::keychainDir().
std::unique_ptr<Backend> makeFileBackend();

// Moves every item of the keychain files into `target` (an item it already has stays as it is there)
// and removes each group file once all its items are in. False when some item could not be moved;
// its file then stays.
bool moveFileItemsInto(Backend& target, int* moved);

// The Secret Service of the session bus (libsecret), or nothing with the reason in `why` when the bus
// offers none or it has no default collection to keep items in.
std::unique_ptr<Backend> openSecretService(std::string& why);

}  // namespace plat::keychain
