/*
 * Starts the application's services and main window at launch, then passes platform events on to
 * the parts that handle them. Launch runs in a fixed order: logging, network support,
 * authenticator, analytics, window, push, and last any notification that opened the application.
 * Push payloads are parsed into a kind that picks an alert or the device management screen, which
 * is reached through the window's root controller. Lifecycle and remote control events act on the
 * shared radio player, the statistics and a responder flag.
 */
#include "app/VLMAppDelegate.h"

#include "app/AppDelegateFactory.h"
#include "app/VLMNowPlayingPublisher.h"
#include "app/VLMRootViewController.h"
#include "captive/VLMAppMonitor.h"
#include "captive/VLMAuthenticationCoordinator.h"
#include "captive/VLMCaptiveAuthenticator.h"
#include "module/account/VLMAccountManager.h"
#include "module/account/VLMUUIDManager.h"
#include "module/common/VLMVersion.h"
#include "module/fm/VLMFMPlayerManager.h"
#include "module/statistics/TLStatistics.h"
#include "module/statistics/UsageReport.h"
#include "module/statistics/VLMStatisticsManager.h"
#include "module/webservice/PushService.h"
#include "module/webservice/VLMDeviceTokenManager.h"
#include "platform/core/Log.h"
#include "platform/graphics/Screen.h"
#include "platform/net/NetworkStatus.h"
#include "platform/system/Application.h"
#include "platform/system/CaptiveNetwork.h"
#include "platform/system/Device.h"
#include "platform/system/MediaPlayerService.h"
#include "platform/text/Localization.h"
#include "platform/ui/Application.h"
#include "ui/main/VLMMainViewControllerV2.h"
#include "ui/wifi/RootAuthenticationScreens.h"
#include "ui/wifi/VLMNetworkViewController.h"
#include "ui/wifi/VLMWifiLocationViewController.h"

namespace {

// The product's display name, under which the usage statistics are started.
constexpr const char* kDisplayName = "Velmora";
constexpr int kRemoteControlEventType = 2;

// Unscoped, so that the values can be case labels for the plain number in event.subtype.
enum RemoteControlSubtype : int {
    RemoteControlPlay = 100,
    RemoteControlPause = 101,
    RemoteControlStop = 102,
    RemoteControlTogglePlayPause = 103,
    RemoteControlNextTrack = 104,
    RemoteControlPreviousTrack = 105,
};

}  // namespace

// The delegate must be owned by a shared pointer, because showAlert() calls shared_from_this(),
// which throws std::bad_weak_ptr otherwise.
std::shared_ptr<plat::ApplicationDelegate> makeApplicationDelegate() {
    return std::make_shared<VLMAppDelegate>();
}

// Null when the application has no delegate or one of another class, so callers have to test the
// result.
std::shared_ptr<VLMAppDelegate> VLMAppDelegate::appDelegate() {
    return std::dynamic_pointer_cast<VLMAppDelegate>(plat::Application::sharedApplication().delegate());
}

// Null until launch has created the window, and also when the window shows a root of another
// class. The callers in this file test for it and then do nothing.
std::shared_ptr<VLMRootViewController> VLMAppDelegate::rootViewController() const {
    return window ? std::dynamic_pointer_cast<VLMRootViewController>(window->rootViewController()) : nullptr;
}

bool VLMAppDelegate::didFinishLaunchingWithOptions(plat::Application& application,
                                                   const plat::Json& launchOptions) {
    application.setStatusBarStyle(plat::StatusBarStyle::LightContent);
    // Comes before the first log line below, so that line is already written under the configured
    // logging.
    configureLogging();

    launchedFromBackground_ =
        plat::ApplicationCore::shared().applicationState() == plat::ApplicationCore::State::Background;
    if (launchedFromBackground_)
        LOG_DEBUG("-[VLMAppDelegate application:didFinishLaunchingWithOptions:] - launched from background");
    else
        LOG_DEBUG("-[VLMAppDelegate application:didFinishLaunchingWithOptions:] - launched from foreground");

    configureHotspotSupport();

    // The returned references are unused: the calls make sure both managers exist before the
    // authenticator is set up.
    VLMUUIDManager::sharedInstance();
    VLMAccountManager::sharedInstance();

    auto& authenticator = VLMCaptiveAuthenticator::sharedInstance();
    authenticator.supportedSSIDs = VLMAppMonitor::supportedSSIDs();
    VLMCaptiveAuthenticator::registerPortalLogoff();
    VLMAuthenticationCoordinator::sharedInstance().setScreens(
        std::make_shared<RootAuthenticationScreens>([](const plat::ViewController& root) {
            // Tells the screens which root controller is the application's own. The cast is on a
            // pointer, so another class gives null and not an exception.
            return dynamic_cast<const VLMRootViewController*>(&root) != nullptr;
        }));

    // The factory is assigned through the returned reference, before any window of this delegate
    // exists to ask for the screen.
    VLMNetworkViewController::hotspotFinderFactory() = [] {
        return std::make_shared<VLMWifiLocationViewController>();
    };
    plat::NetworkStatus::sharedInstance().startMonitoring();

    // The appearance hook is installed before the window is made, so the first screen's page view
    // can be counted too.
    configureViewControllerAnalytics();

    LOG_INFO("-[VLMAppDelegate application:didFinishLaunchingWithOptions:] - version {}, build {}",
             VLMVersion::version(), VLMVersion::buildVersion());

    window = std::make_shared<plat::Window>(plat::Screen::bounds());
    window->setRootViewController(std::make_shared<VLMRootViewController>());
    window->makeKeyAndVisible();

    PushService::sharedInstance().start();
    VLMNowPlayingPublisher::sharedInstance().start();
    // Handled last because a device payload opens a screen through rootViewController(), which
    // gives null before the window exists. Options that are not an object, such as null on a plain
    // launch, are skipped.
    if (launchOptions.is_object())
        if (const auto payload = launchOptions.find(plat::kLaunchOptionsRemoteNotificationKey);
            payload != launchOptions.end())
            handleLaunchPayload(*payload);
    return true;
}

// Accepts any address and does nothing with it.
bool VLMAppDelegate::openURL(plat::Application&, const std::string&, const std::string&, const plat::Json&) {
    return true;
}

void VLMAppDelegate::configureLogging() {
    plat::log::configure();
}

bool VLMAppDelegate::registerNetwork(const std::vector<std::string>& ssids) {
    const bool registered = plat::CaptiveNetwork::shared().setSupportedSSIDs(ssids);
    if (registered)
        LOG_INFO("-[VLMAppDelegate registerNetwork:] - register success");
    else
        LOG_ERROR("-[VLMAppDelegate registerNetwork:] - register failed.");
    return registered;
}

// Takes exactly one of two ways: a system without hotspot helper support gets the list of network
// names registered, any other gets the helper started. A failed registration is logged and the
// launch goes on.
void VLMAppDelegate::configureHotspotSupport() {
    if (!VLMAppMonitor::systemVersionSupportsHotspotHelper(plat::Device::current().systemVersion()))
        registerNetwork(VLMAppMonitor::supportedSSIDs());
    else
        VLMAppMonitor::sharedInstance().startHotspotHelper();
}

void VLMAppDelegate::configureViewControllerAnalytics() {
    TLStatistics::startWithAppkey(std::optional<std::string>(kDisplayName));
    auto& report = UsageReport::sharedInstance();
    report.setAppVersion(VLMVersion::version());
    report.setEncryptEnabled(true);
    // Every screen's page view, from one place, under its class name.
    plat::ViewController::setAppearanceHook([](plat::ViewController& controller, bool appeared) {
        // Begin and end use the same class name, which ties the two calls of a page view together.
        // The hook captures nothing, so it does not depend on this delegate staying alive.
        if (appeared)
            UsageReport::sharedInstance().beginLogPageView(controller.className());
        else
            UsageReport::sharedInstance().endLogPageView(controller.className());
    });
}

// ---- push payloads

void VLMAppDelegate::logPayload(const VLMPushPayload& payload) {
    LOG_INFO(
        "-[VLMAppDelegate application:didReceiveRemoteNotification:] - received remote notification with "
        "type "
        ": {}, alert : {}",
        payload.type.value_or("(null)"), payload.alert);
}

void VLMAppDelegate::showAlert(const std::string& title, const std::string& message,
                               const std::string& cancelTitle, std::vector<std::string> otherTitles) {
    // A weak pointer, so an alert still on the screen does not keep the delegate alive.
    std::weak_ptr<plat::AlertViewDelegate> delegate = shared_from_this();
    auto alert =
        std::make_shared<plat::AlertView>(title, message, delegate, cancelTitle, std::move(otherTitles));
    alert->show();
}

void VLMAppDelegate::showPlainMessage(const std::string& text) {
    showAlert("", text, plat::localized("ok"), {});
}

// Unlike a notification received while running, a device payload here opens device management
// directly, with the message passed along, and shows no alert with a "look" button first.
void VLMAppDelegate::handleLaunchPayload(const plat::Json& json) {
    const auto payload = VLMPushPayload::read(json);
    // A payload that cannot be read is dropped without an alert or a log line from here.
    if (!payload) return;
    logPayload(*payload);
    switch (payload->kind) {
        case VLMPushPayload::Kind::PendingDevice:
        case VLMPushPayload::Kind::TooManySessions:
            if (auto root = rootViewController()) root->showDeviceManagementViewWithAlert(payload->message());
            break;
        case VLMPushPayload::Kind::IllegalAccount:
            showAlert(plat::localized("prompt"), payload->message(), plat::localized("ok"), {});
            break;
        case VLMPushPayload::Kind::Plain:
            showPlainMessage(payload->alert);
            break;
    }
}

void VLMAppDelegate::didReceiveRemoteNotification(plat::Application&, const plat::Json& json) {
    // The push service gets the raw notification first, so it hears even those that VLMPushPayload
    // cannot read.
    PushService::sharedInstance().handleRemoteNotification(json);
    const auto payload = VLMPushPayload::read(json);
    if (!payload) return;
    logPayload(*payload);
    switch (payload->kind) {
        case VLMPushPayload::Kind::PendingDevice:
        case VLMPushPayload::Kind::TooManySessions:
            // The "look" button is the single other button; didDismissWithButtonIndex() opens
            // device management when it is chosen, while "cancel" just closes the alert.
            showAlert(plat::localized("prompt"), payload->message(), plat::localized("cancel"),
                      {plat::localized("look")});
            break;
        case VLMPushPayload::Kind::IllegalAccount:
            showAlert(plat::localized("prompt"), payload->message(), plat::localized("ok"), {});
            break;
        case VLMPushPayload::Kind::Plain:
            showPlainMessage(payload->alert);
            break;
    }
}

void VLMAppDelegate::didDismissWithButtonIndex(plat::AlertView& alertView, int buttonIndex) {
    // Only the "look" button of a device alert is an other button.
    if (buttonIndex < 0 || buttonIndex != alertView.firstOtherButtonIndex()) return;
    // No message is passed, since the alert just closed has already shown it.
    if (auto root = rootViewController()) root->showDeviceManagementViewWithAlert(std::nullopt);
}

// ---- push token

void VLMAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(plat::Application&,
                                                                      const plat::Data& token) {
    VLMDeviceTokenManager::sharedInstance().setDeviceToken(token);
    PushService::sharedInstance().registerDeviceToken(token);
}

void VLMAppDelegate::didFailToRegisterForRemoteNotificationsWithError(plat::Application&,
                                                                      const plat::Error& error) {
    LOG_ERROR(
        "-[VLMAppDelegate application:didFailToRegisterForRemoteNotificationsWithError:] - get device token "
        "failed with error {} {}: {}",
        error.domain, error.code, error.localizedFailureReason);
    // Clears the token held by the manager, so one from an earlier registration is not taken for
    // current. The push service is not told.
    VLMDeviceTokenManager::sharedInstance().setDeviceToken(std::nullopt);
}

// ---- lifecycle

void VLMAppDelegate::applicationWillResignActive(plat::Application&) {
    LOG_INFO("-[VLMAppDelegate applicationWillResignActive:]");
    auto& statistics = VLMStatisticsManager::sharedManager();
    statistics.endMetro();
    statistics.pushMetro();
}

void VLMAppDelegate::applicationDidEnterBackground(plat::Application&) {
    LOG_INFO("-[VLMAppDelegate applicationDidEnterBackground:]");
    becomeFirstResponder();
}

void VLMAppDelegate::applicationWillEnterForeground(plat::Application&) {
    LOG_INFO("-[VLMAppDelegate applicationWillEnterForeground:]");
    resignFirstResponder();
}

void VLMAppDelegate::applicationDidBecomeActive(plat::Application&) {
    LOG_INFO("-[VLMAppDelegate applicationDidBecomeActive:]");
    auto& player = VLMFMPlayerManager::sharedInstance();
    if (player.currentItem() && player.isplaying()) {
        // The flag is lowered first so that playOrPause(), called while something should be
        // playing, does not find it already marked as playing. Without a current item, or when
        // paused, nothing is touched.
        player.setIsplaying(false);
        player.playOrPause();
    }
}

void VLMAppDelegate::applicationWillTerminate(plat::Application&) {
    LOG_INFO("-[VLMAppDelegate applicationWillTerminate:]");
    plat::MediaPlayerService::shared().stop();
}

bool VLMAppDelegate::becomeFirstResponder() {
    // Only records the state, and success is reported each time. The flag is raised on entering
    // the background and lowered on the way back.
    firstResponder_ = true;
    return true;
}

bool VLMAppDelegate::resignFirstResponder() {
    firstResponder_ = false;
    return true;
}

void VLMAppDelegate::remoteControlReceivedWithEvent(const plat::RemoteControlEvent& event) {
    // Other event types leave before the subtype is looked at.
    if (event.type != kRemoteControlEventType) return;
    auto& player = VLMFMPlayerManager::sharedInstance();
    switch (event.subtype) {
        case RemoteControlPlay:
            // A repeated play command does nothing. When there is no stream yet, the flag is still
            // set, so it states what is wanted and not that sound is coming out.
            if (!player.isplaying()) {
                if (auto* stream = player.player()) stream->play();
                player.setIsplaying(true);
            }
            break;
        case RemoteControlPause:
            if (player.isplaying()) {
                if (auto* stream = player.player()) stream->pause();
                player.setIsplaying(false);
            }
            break;
        case RemoteControlNextTrack:
            player.moveToNextItem();
            break;
        case RemoteControlPreviousTrack:
            player.moveToLastItem();
            break;
        // Stop and toggle are named but ignored, just like unknown subtypes; neither changes the
        // player.
        case RemoteControlStop:
        case RemoteControlTogglePlayPause:
        default:
            break;
    }
}
