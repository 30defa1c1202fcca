#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "module/account/VLMKeychainStore.h"

// The device identifier, kept in the keychain group shared with the operator's other applications.
// It is half of the quick-login credential: never log it.
class VLMUUIDManager {
public:
    static VLMUUIDManager& sharedInstance();

    // Nothing only when the platform gives no identifier for vendor.
    std::optional<std::string> getUUIDString();

    std::optional<std::string> uuid() const;
    void setUuid(std::optional<std::string> uuid);

    VLMKeychainStore keychain;
    // The platform's identifier for vendor as standard UUID text. Here: a fresh random identifier,
    // which the keychain then keeps for good. Tests may replace it.
    std::function<std::optional<std::string>()> identifierForVendor;

    VLMUUIDManager();  // use sharedInstance()

private:
    void migrate();

    mutable std::mutex mutex_;
    std::optional<std::string> uuid_;
};
