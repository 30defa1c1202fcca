#pragma once

#include <optional>

#include "platform/core/Data.h"
#include "platform/core/Json.h"

// The push-notification service: started at launch, registered for remote and user notifications,
// given the device token and the payloads the platform delivers. This build has no push service to
// connect to, so it keeps what it was told for the application to read back. Main thread.
class PushService {
public:
    // Notification types: badge 1, sound 2, alert 4.
    static constexpr long kTypesBadgeSoundAlert = 7;

    static PushService& sharedInstance();

    void start() { started_ = true; }
    bool isStarted() const { return started_; }
    // The newer registration (system 8.0 and later): user-notification settings, then remote
    // notifications.
    void registerUserNotificationSettings(long types);
    // The older registration: remote-notification types only.
    void registerForRemoteNotificationTypes(long types);
    // The types registered last; nothing before a registration.
    std::optional<long> registeredTypes() const { return types_; }
    bool usesUserNotificationSettings() const { return userSettings_; }

    // Whether the service shows its own alert for a notification that arrives while the application
    // runs (on until switched off).
    void setAutoAlert(bool autoAlert) { autoAlert_ = autoAlert; }
    bool autoAlert() const { return autoAlert_; }

    void registerDeviceToken(const plat::Data& token) { token_ = token; }
    bool hasDeviceToken() const { return token_.has_value(); }
    void handleRemoteNotification(const plat::Json& payload);
    int handledNotifications() const { return handled_; }

    PushService() = default;  // use sharedInstance()

private:
    bool started_ = false;
    std::optional<long> types_;
    bool userSettings_ = false;
    bool autoAlert_ = true;
    std::optional<plat::Data> token_;
    int handled_ = 0;
};
