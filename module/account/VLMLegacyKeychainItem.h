#pragma once

#include <optional>
#include <string>

#include "platform/core/Data.h"
#include "platform/core/Json.h"
#include "platform/storage/Keychain.h"

// One generic-password item found by its generic attribute, as the oldest account layout stored it.
// Its data is a keyed archive (the platform's keyed-archiver format, binary or XML property list).
class VLMLegacyKeychainItem {
public:
    enum class Attribute { Account, Service, Generic, AccessGroup, Data };

    // Without an access group the item is searched in every group the application can reach.
    VLMLegacyKeychainItem(std::string identifier, std::optional<std::string> accessGroup);

    // Archives dictionaries, arrays, texts, numbers, booleans, null and bytes (JSON binary values) as
    // the item's data and writes the item.
    bool storeData(const plat::Json& object);
    // The unarchived object; nothing when there is no data, or the data is no archive this reader
    // understands.
    std::optional<plat::Json> readData() const;
    // NO for a missing object; YES when the attribute already holds it; else the result of the write.
    bool setObject(const std::optional<plat::Data>& object, Attribute key);
    std::optional<plat::Data> objectForKey(Attribute key) const;
    // Deletes the item the current attributes describe, then starts again from the defaults.
    void resetKeychainItem();
    // Deletes this item (and no other) and forgets its attributes.
    bool removeData();

    // Attributes and data of the item; empty after removeData.
    std::optional<plat::KeychainItem> keychainItemData;
    plat::KeychainQuery genericPasswordQuery;

private:
    void setDefaults();
    bool writeToKeychain();

    std::string identifier_;
    std::optional<std::string> accessGroup_;
};
