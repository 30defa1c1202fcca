#pragma once

#include <optional>
#include <string>

#include "platform/core/Error.h"

// Text items of one keychain service in one access group: the key is the item's account attribute,
// the value its data in UTF-8. Items stay readable by every application of the access group.
class VLMKeychainStore {
public:
    VLMKeychainStore(std::string service, std::string accessGroup);

    // Nothing when the item is absent or cannot be read.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Adds the item or replaces its value. On failure `error` (when given) says why.
    bool setString(const std::string& value, const std::string& key, plat::Error* error = nullptr);
    // True when the item is gone afterwards (also when there was none).
    bool removeItemForKey(const std::string& key);

    const std::string& service() const { return service_; }
    const std::string& accessGroup() const { return accessGroup_; }

private:
    std::string service_;
    std::string accessGroup_;
};
