#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/VLMPushPayload.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Window.h"
#include "ui/common/VLMLaunchState.h"

class VLMRootViewController;

// The application's delegate: configures the services in a fixed order at launch, makes the one
// window with the root flow, notes whether the launch was in the background, and handles the
// lifecycle, push payloads, the push token and the audio player's remote-control events.
class VLMAppDelegate : public plat::ApplicationDelegate,
                       public plat::AlertViewDelegate,
                       public VLMLaunchState,
                       public std::enable_shared_from_this<VLMAppDelegate> {
public:
    // The shared application's delegate.
    static std::shared_ptr<VLMAppDelegate> appDelegate();

    bool didFinishLaunchingWithOptions(plat::Application& application,
                                       const plat::Json& launchOptions) override;
    bool openURL(plat::Application&, const std::string& url, const std::string& sourceApplication,
                 const plat::Json& annotation) override;
    void applicationWillResignActive(plat::Application&) override;
    void applicationDidEnterBackground(plat::Application&) override;
    void applicationWillEnterForeground(plat::Application&) override;
    void applicationDidBecomeActive(plat::Application&) override;
    void applicationWillTerminate(plat::Application&) override;
    void didReceiveRemoteNotification(plat::Application&, const plat::Json& payload) override;
    void didReceiveLocalNotification(plat::Application&, const plat::Json&) override {}
    void didRegisterForRemoteNotificationsWithDeviceToken(plat::Application&,
                                                          const plat::Data& token) override;
    void didFailToRegisterForRemoteNotificationsWithError(plat::Application&,
                                                          const plat::Error& error) override;
    void didDismissWithButtonIndex(plat::AlertView& alertView, int buttonIndex) override;
    void configureLogging();
    bool registerNetwork(const std::vector<std::string>& ssids);
    void configureHotspotSupport();
    void configureViewControllerAnalytics();
    void remoteControlReceivedWithEvent(const plat::RemoteControlEvent& event) override;

    bool launchedFromBackground() const override { return launchedFromBackground_; }
    // Set while the application is in the background: the delegate then takes remote-control events.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return firstResponder_; }

    std::shared_ptr<VLMRootViewController> rootViewController() const;

    std::shared_ptr<plat::Window> window;

private:
    void handleLaunchPayload(const plat::Json& payload);
    void showAlert(const std::string& title, const std::string& message, const std::string& cancelTitle,
                   std::vector<std::string> otherTitles);
    void showPlainMessage(const std::string& text);
    static void logPayload(const VLMPushPayload& payload);

    bool launchedFromBackground_ = false;
    bool firstResponder_ = false;
};
