#pragma once

#include <optional>
#include <string>

#include "platform/core/Data.h"

// The push token the platform handed to the application, kept in memory only, and its two uploads.
// The token and its text never reach the log.
class VLMDeviceTokenManager {
public:
    static VLMDeviceTokenManager& sharedInstance();
    // Fire and forget: the next login or main-device change uploads again.
    static void updateMasterDeviceToken(const plat::Data& deviceToken);
    static void updateLastDeviceToken(const plat::Data& deviceToken);
    // Lower-case hex of the first 32 bytes in byte order; a shorter token gives the hex of what it holds.
    static std::string tokenText(const plat::Data& deviceToken);

    const std::optional<plat::Data>& deviceToken() const { return deviceToken_; }
    // Not a move of the optional: gcc's sanitizer builds then take a cleared token for an uninitialised one.
    void setDeviceToken(std::optional<plat::Data> deviceToken) {
        if (deviceToken)
            deviceToken_ = std::move(*deviceToken);
        else
            deviceToken_.reset();
    }

    VLMDeviceTokenManager() = default;  // use sharedInstance()

private:
    std::optional<plat::Data> deviceToken_;
};
