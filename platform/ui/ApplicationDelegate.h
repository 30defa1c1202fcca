#pragma once
#include <memory>
#include <string>

#include "platform/core/Data.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/system/Application.h"

namespace plat {

class Application;

// Launch options: an object whose member "remoteNotification" holds a push payload the application was
// launched with.
inline constexpr const char* kLaunchOptionsRemoteNotificationKey = "remoteNotification";

// What the platform tells the application's delegate. Every call comes on the main loop.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(Application& application, const Json& launchOptions) = 0;
    virtual bool openURL(Application&, const std::string& /*url*/, const std::string& /*sourceApplication*/,
                         const Json& /*annotation*/) {
        return false;
    }
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    virtual void didReceiveRemoteNotification(Application&, const Json& /*payload*/) {}
    virtual void didReceiveLocalNotification(Application&, const Json& /*notification*/) {}
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application&, const Data& /*token*/) {}
    virtual void didFailToRegisterForRemoteNotificationsWithError(Application&, const Error& /*error*/) {}
    virtual void remoteControlReceivedWithEvent(const RemoteControlEvent& /*event*/) {}
};

}  // namespace plat
