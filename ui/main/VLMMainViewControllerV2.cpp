/*
 * Runs the main screen: one tab page at a time with the bottom bar over it, and the reactions to
 * Wi-Fi monitoring and login. Taps reach onBottomButtonSelected, which builds a page and hands it
 * to showViewController. The monitor's steps become updates of the network page, the network
 * button's pulse and the login pill. These paths share currentIndex, currentContentViewController
 * and connectionIndicator, so what a step changes depends on the tab in front. viewDidLoad starts
 * the monitors and subscriptions, cleanUp ends them.
 */
#include "ui/main/VLMMainViewControllerV2.h"

#include "captive/VLMCaptiveAuthenticationResolver.h"
#include "captive/VLMCaptiveAuthenticator.h"
#include "captive/VLMEvaluationDetector.h"
#include "captive/VLMWIFIQuality.h"
#include "captive/VLMWSAuthenticationResolver.h"
#include "captive/VLMWifiDetector.h"
#include "module/account/VLMAccountManager.h"
#include "module/common/NetworkProbes.h"
#include "module/common/VLMSettingConfig.h"
#include "module/devices/VLMDeviceManager.h"
#include "module/devices/VLMSafeMessageManager.h"
#include "module/devices/VLMUserManager.h"
#include "module/login/VLMLoginManager.h"
#include "module/statistics/TLStatistics.h"
#include "module/statistics/VLMStatisticsManager.h"
#include "module/webservice/PushService.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/WeakSelf.h"
#include "platform/system/Application.h"
#include "platform/text/Localization.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"
#include "ui/common/Palette.h"
#include "ui/common/SystemVersion.h"
#include "ui/common/VLMActivityTempViewController.h"
#include "ui/common/VLMAdvertisePresenter.h"
#include "ui/common/VLMLaunchState.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/main/VLMMainContentViewController.h"
#include "ui/personal/VLMPersonalViewController.h"
#include "ui/portal/VLMPortalContainerViewController.h"
#include "ui/wifi/VLMConnectionIndicator.h"
#include "ui/wifi/VLMNetworkViewController.h"

namespace {

// Valid tabs are 0 to 4. The range check against this count is what leaves the personal tab to the
// default case of the page switch.
constexpr long kTabCount = 5;
// The tabs the monitor's steps are shown on.
constexpr long kPortalTab = 1;
constexpr long kPersonalTab = 4;

}  // namespace

VLMMainViewControllerV2::~VLMMainViewControllerV2() {
    // No shared pointer owns the object any more at this point, so cleanUp must not call self().
    cleanUp();
}

std::shared_ptr<VLMMainViewControllerV2> VLMMainViewControllerV2::self() {
    return plat::sharedSelf(this);
}

void VLMMainViewControllerV2::cleanUp() {
    // The observation goes before the monitor is stopped, so that reports made while stopping do
    // not come here. cleanUp runs at logout and again in the destructor, so each step has to bear
    // a second run. The monitors are shared instances: stopping them stops them for the whole
    // application.
    monitorObservation_.reset();
    VLMAppMonitor::sharedInstance().stopMonitoring();
    safeMessageChanged_.reset();
    bottomBarChanged_.reset();
    VLMEvaluationDetector::sharedInstance().stopMonitoring();
}

std::shared_ptr<VLMBottomBar> VLMMainViewControllerV2::bottomBar() {
    if (!bottomBar_) {
        bottomBar_ = VLMBottomBar::make();
        // Set only after make has returned, so the home press that make performs is not reported;
        // viewDidLoad opens tab 0 itself. The bar is handed to the navigation stack only at this
        // first use, so customNavigationController has to be set before it.
        bottomBar_->delegate = self();
        if (auto stack = customNavigationController.lock()) stack->bottomBar = bottomBar_;
    }
    return bottomBar_;
}

std::shared_ptr<plat::View> VLMMainViewControllerV2::containerView() {
    if (!containerView_) containerView_ = std::make_shared<plat::View>(view()->bounds());
    return containerView_;
}

void VLMMainViewControllerV2::viewDidLoad() {
    LOG_DEBUG("-[VLMMainViewControllerV2 viewDidLoad]");
    VLMViewController::viewDidLoad();

    view()->setBackgroundColor(paletteBackgroundGrayColor());
    view()->addSubview(containerView());
    // Added after the container, which fills the whole view, so that the bar lies on top of the
    // page.
    view()->addSubview(bottomBar());

    // Marks that no tab is shown yet; otherwise the call below would take 0 for a repeated tap and
    // return without building the home page.
    currentIndex = kNoTab;
    onBottomButtonSelected(0);

    auto& monitor = VLMAppMonitor::sharedInstance();
    // The observer is in place before monitoring starts, so the first reports are not missed. The
    // page and the bar they change already exist by now.
    monitorObservation_ = monitor.addObserver(self());
    monitor.startMonitoring();
    VLMEvaluationDetector::sharedInstance().startMonitoring();

    auto& center = plat::NotificationCenter::defaultCenter();
    // Handlers holding the screen strongly would keep it alive through its own subscriptions, and
    // the destructor that ends them would never run.
    std::weak_ptr<VLMMainViewControllerV2> weak = self();
    safeMessageChanged_ = center.addObserver(
        VLM_SAFE_MESSAGE_CHANGED_NOTIFICATION,
        plat::bindWeak(weak, &VLMMainViewControllerV2::receiveSafeMessageChangedNotification));
    bottomBarChanged_ =
        center.addObserver(VLM_BOTTOM_BAR_CHANGED_NOTIFICATION,
                           plat::bindWeak(weak, &VLMMainViewControllerV2::bottomBarChangedNotification));

    LOG_DEBUG("-[VLMMainViewControllerV2 viewDidLoad] - current reachability status {}, wifi ssid {}",
              currentNetworkReachability(), currentWifiSSID().value_or("(null)"));

    if (applicationLaunchedFromBackground()) {
        LOG_DEBUG("-[VLMMainViewControllerV2 viewDidLoad] - launched from background, will no do ws auth.");
    } else {
        LOG_DEBUG("-[VLMMainViewControllerV2 viewDidLoad] - check network before do ws auth");
        VLMWifiDetector::create()->detectWifiConnection(
            [weak](const std::optional<std::string>&, VLMWifiState state, const std::optional<std::string>&) {
                auto screen = weak.lock();
                // The login is tried only when the check ends in Online. After another state
                // nothing here asks again.
                if (screen && state == VLMWifiState::Online) screen->doWSLogin();
            });
    }

    // The scheduled block keeps the screen.
    plat::dispatchAfter(plat::Seconds(kPushRegistrationDelay),
                        [screen = self()] { screen->configureNotification(); });
    TLStatistics::enableSystemAuthorization();
}

void VLMMainViewControllerV2::viewDidAppear(bool animated) {
    VLMViewController::viewDidAppear(animated);
    if (toShowDeviceManagementView) {
        // Cleared before the call, so one request opens device management once and not again at
        // each later appearance.
        toShowDeviceManagementView = false;
        showDeviceManagementView();
    }
}

void VLMMainViewControllerV2::viewDidLayoutSubviews() {
    VLMViewController::viewDidLayoutSubviews();
    const plat::Rect bounds = view()->bounds();
    auto bar = bottomBar();
    const double height = bar->frame().height();
    // The bar is made with no width and gets it here, but keeps its own height: in a view 568
    // high, a bar of 49 sits at y 519. The container still takes the full height, so pages run on
    // beneath the bar.
    bar->setFrame({0, bounds.height() - height, bounds.width(), height});
    containerView()->setFrame(bounds);
}

void VLMMainViewControllerV2::receiveLogoutNotification(const plat::Notification&) {
    LOG_INFO("-[VLMMainViewControllerV2 receiveLogoutNotification:]");
    // If the screen remains after this, monitor steps and these notifications no longer reach it,
    // since only viewDidLoad subscribes.
    cleanUp();
}

void VLMMainViewControllerV2::showViewController(const std::shared_ptr<plat::ViewController>& page) {
    // The container holds at most one child, because the old page is taken out before the new one
    // goes in; looking at the first is therefore enough. currentContentViewController is only a
    // weak pointer, so it is this parent link that keeps the page alive, and a page that is
    // swapped out is lost with its state unless something else holds it.
    const auto children = childViewControllers();
    if (!children.empty()) {
        auto previous = children.front();
        previous->view()->removeFromSuperview();
        previous->removeFromParentViewController();
    }
    page->view()->setFrame(view()->bounds());
    containerView()->addSubview(page->view());
    addChildViewController(page);
    page->didMoveToParentViewController(this);
}

void VLMMainViewControllerV2::onBottomButtonSelected(long index) {
    LOG_VERBOSE("-[VLMMainViewControllerV2 onBottomButtonSelected:] - button index {}", index);
    // A second tap on the open tab builds nothing. The portal goes back to its main menu; the
    // other tabs stay as they are.
    if (index == currentIndex) {
        if (index == kPortalTab)
            if (auto portal = std::dynamic_pointer_cast<VLMPortalContainerViewController>(
                    currentContentViewController.lock()))
                portal->resetToMainMenu();
        return;
    }
    currentIndex = index;
    if (index < 0 || index >= kTabCount) return;

    auto main = self();
    std::shared_ptr<plat::ViewController> page;
    // Pages that stay wrapped get a navigation controller of their own below. The home pager and
    // the portal are shown bare.
    bool wrapped = true;
    switch (index) {
        case 0: {
            auto pager = std::make_shared<VLMMainContentViewController>();
            pager->setMainViewController(main);
            page = pager;
            wrapped = false;
            break;
        }
        case 1: {
            auto portal = std::make_shared<VLMPortalContainerViewController>();
            portal->setMainViewController(main);
            page = portal;
            wrapped = false;
            break;
        }
        case 2: {
            auto promotions = std::make_shared<VLMActivityTempViewController>();
            promotions->setContainerViewController(main);
            page = promotions;
            break;
        }
        case plat::kReachabilityWifi: {
            auto network = std::make_shared<VLMNetworkViewController>();
            network->setMainViewController(main);
            page = network;
            break;
        }
        default:
            page = std::make_shared<VLMPersonalViewController>();
            break;
    }
    // This keeps the page itself, not the navigation controller around it, because the other
    // methods find the tab in front by casting this pointer to the page's type. The local page
    // keeps the object alive until the screen has taken it as a child.
    currentContentViewController = page;
    showViewController(wrapped ? std::make_shared<plat::NavigationController>(page) : page);
}

// ---- the Wi-Fi monitor's steps

void VLMMainViewControllerV2::requireAccountInput() {
    auto& coordinator = VLMAuthenticationCoordinator::sharedInstance();
    // A further request while the input is on screen must not open a second one.
    if (coordinator.isShowingConnectionViewController()) return;
    coordinator.showConnectionViewControllerForPasswordChange(false, true, self());
}

void VLMMainViewControllerV2::updateReachabilityStatus(plat::NetworkReachability status) {
    updateUIWithReachability(status);
}

void VLMMainViewControllerV2::willCheckCaptiveStatus() {
    updateUIWithProcess();
}

void VLMMainViewControllerV2::updateCaptiveStatus(VLMWifiState state) {
    updateUIWithWifiState(state);
}

void VLMMainViewControllerV2::willDoCaptiveAuthentication() {
    updateUIWithProcess();
    beginShowLogginIn();
}

void VLMMainViewControllerV2::updateUIWithReachability(plat::NetworkReachability status) {
    // The cast succeeds only with the network tab in front. The button's pulse below changes on
    // every tab, so a lost connection is seen wherever the user is.
    if (auto network =
            std::dynamic_pointer_cast<VLMNetworkViewController>(currentContentViewController.lock()))
        network->updateWithReachability(status);
    auto bar = bottomBar();
    switch (status) {
        case plat::kReachabilityWifi:
            // On a supported captive network the check that follows decides.
            if (!VLMCaptiveAuthenticator::sharedInstance().isOnCaptiveNetwork())
                bar->dehighlightNetworkButton();
            break;
        case plat::kReachabilityCellular:
            bar->dehighlightNetworkButton();
            break;
        // An unreadable status is treated like no connection. A value not named in this switch
        // leaves the pulse as it was.
        case plat::kReachabilityUnreadable:
        case plat::kReachabilityNotReachable:
            bar->highlightNetworkButton();
            break;
        default:
            break;
    }
}

void VLMMainViewControllerV2::updateUIWithWifiState(VLMWifiState state) {
    if (auto network =
            std::dynamic_pointer_cast<VLMNetworkViewController>(currentContentViewController.lock()))
        network->updateWithWifiState(state);
    // NoAccess starts the pulse, Online and Captive end it, and another state leaves it alone. The
    // page above is told of every state.
    if (state == VLMWifiState::NoAccess)
        bottomBar()->highlightNetworkButton();
    else if (state == VLMWifiState::Online || state == VLMWifiState::Captive)
        bottomBar()->dehighlightNetworkButton();
}

void VLMMainViewControllerV2::updateUIWithProcess() {
    if (auto network =
            std::dynamic_pointer_cast<VLMNetworkViewController>(currentContentViewController.lock()))
        network->updateWithChecking();
}

void VLMMainViewControllerV2::updateWithIndicator() {
    // The request goes through the pager to its city page, so it has an effect only when both are
    // in front.
    if (auto pager =
            std::dynamic_pointer_cast<VLMMainContentViewController>(currentContentViewController.lock()))
        pager->updateInitialValue();
}

void VLMMainViewControllerV2::beginShowLogginIn() {
    // One pill at a time: a new attempt while one is still held goes on using it.
    if (connectionIndicator) return;
    connectionIndicator = VLMConnectionIndicator::make();
    auto window = view()->window();
    if (!window) return;
    // The pill belongs to the window and not to a page, so it stays up when the user changes tabs.
    window->addSubview(connectionIndicator);
    connectionIndicator->showAsConnecting();
    // Measured after showAsConnecting, since the size depends on what the pill shows. In a window
    // 320 wide, a pill of 120 is placed at x 100.
    const plat::Size size = connectionIndicator->sizeThatFits({0, 0});
    const plat::Rect bounds = window->bounds();
    connectionIndicator->setFrame({(bounds.width() - size.width) / 2,
                                   bounds.height() - kPillBottomMargin - size.height, size.width,
                                   size.height});
    window->layoutIfNeeded();
}

void VLMMainViewControllerV2::doCaptiveAuthenticationCompleted(const plat::Expected<void>& result) {
    // A failure removes the pill at once and lets the network page and button show NoAccess before
    // the alert appears. A success leaves the pill up as connected until the advertisement's
    // callback.
    if (!result) {
        if (connectionIndicator) connectionIndicator->removeFromSuperview();
        connectionIndicator.reset();
        updateUIWithWifiState(VLMWifiState::NoAccess);
        const std::string message =
            VLMCaptiveAuthenticationResolver().resolveAuthenticationError(result.error());
        VLMAuthenticationCoordinator::sharedInstance().showLoginFailedAlertView("登录失败", message, true,
                                                                                self());
        return;
    }

    if (connectionIndicator) connectionIndicator->showAsConnected();
    // The callback waits out the delay, and weak pointers keep it from prolonging the life of the
    // screen or of a pill already dropped.
    std::weak_ptr<VLMMainViewControllerV2> weak = self();
    std::weak_ptr<VLMConnectionIndicator> pill = connectionIndicator;
    VLMAdvertisePresenter::sharedInstance().presentAdWithDelay(kAdDelayAfterLogin, [weak, pill](bool) {
        auto screen = weak.lock();
        auto shown = pill.lock();
        // A pill of a later login is that login's to remove.
        if (!screen || !shown || screen->connectionIndicator != shown) return;
        shown->removeFromSuperview();
        screen->connectionIndicator.reset();
    });
    updateUIWithWifiState(VLMWifiState::Online);
    // The connection is there now, so what needs it is asked for again: the home page, the
    // statistics events, the user's information and, on the main device only, the device list.
    updateWithIndicator();
    VLMStatisticsManager::sharedManager().pushEvents();
    VLMUserManager::sharedManager().retriveUserInfomationWithSuccess({}, {});
    if (VLMDeviceManager::sharedInstance().isMainDevice)
        VLMDeviceManager::sharedInstance().updateDeviceList({});
    if (auto account = VLMAccountManager::sharedInstance().getCurrentEnvironAccount())
        TLStatistics::setUser(account->username());
    // Only a portal already in front needs the reset; one opened later is built anew by
    // onBottomButtonSelected.
    if (currentIndex == kPortalTab)
        if (auto portal = std::dynamic_pointer_cast<VLMPortalContainerViewController>(
                currentContentViewController.lock()))
            portal->resetToMainMenu();
}

void VLMMainViewControllerV2::onLoginSucceeded() {
    updateUIWithWifiState(VLMWifiState::Online);
}

// ---- the web-service login at start

void VLMMainViewControllerV2::doWSLogin() {
    const auto account = VLMAccountManager::sharedInstance().getCurrentEnvironAccount();
    // Without a stored account the start passes in silence: no login and no alert.
    if (!account) return;
    // The login needs a user name and a password; an account without them has nothing to log in with.
    const auto credential = account->makeCredential();
    if (!credential) return;
    std::weak_ptr<VLMMainViewControllerV2> weak = self();
    VLMLoginManager::sharedInstance().doWebserviceLoginWithCredential(
        *credential, [weak](bool success, const std::optional<plat::Error>& error) {
            auto screen = weak.lock();
            if (!screen) return;
            VLMWSAuthenticationResolver resolver;
            resolver.resolveAuthenticationResult(success, error);
            // Four outcomes follow. Success with a current version only refreshes the badge;
            // success with a low version also offers an update. A failure with a low version asks
            // for the update whatever the setting says, and other failures show the server's
            // message, but only while the application is active.
            if (resolver.result == VLMWSAuthenticationResult::Success) {
                screen->updateSafeMessageUI();
                // The default of true makes the offer appear until the user picks
                // "no_more_warning", which stores false under this key.
                if (resolver.lowVersion && VLMSettingConfig::getBoolValueForSettingKey(
                                               VLMSettingConfig::VERSIONBASED_KEY_UPDATE_APP(), true))
                    screen->showAlertView(AlertKind::OptionalUpdate, std::nullopt);
                return;
            }
            if (resolver.lowVersion) {
                screen->showAlertView(AlertKind::RequiredUpdate, std::nullopt);
            } else if (plat::ApplicationCore::shared().applicationState() ==
                       plat::ApplicationCore::State::Active) {
                screen->showAlertView(AlertKind::ServerMessage, resolver.message);
            }
        });
}

void VLMMainViewControllerV2::showAlertView(AlertKind kind, const std::optional<std::string>& message) {
    // Presentations are made by the outermost container: look there too.
    for (std::shared_ptr<plat::ViewController> holder = self(); holder;
         holder = holder->parentViewController())
        if (holder->presentedViewController()) return;
    using plat::AlertAction;
    using plat::AlertActionStyle;
    std::shared_ptr<plat::AlertController> alert;
    std::weak_ptr<VLMMainViewControllerV2> weak = self();
    auto openDownload = plat::bindWeak(weak, &VLMMainViewControllerV2::openAppDownloadPage);
    switch (kind) {
        case AlertKind::ServerMessage:
            alert = plat::AlertController::make(std::nullopt, message, plat::AlertControllerStyle::Alert);
            alert->addAction(AlertAction::make(plat::localized("know"), AlertActionStyle::Cancel));
            alert->addAction(AlertAction::make(
                plat::localized("change_password"), AlertActionStyle::Default, [](AlertAction&) {
                    VLMAuthenticationCoordinator::sharedInstance()
                        .showConnectionViewControllerForPasswordChange(true, false, nullptr);
                }));
            break;
        case AlertKind::OptionalUpdate:
            alert =
                plat::AlertController::make(std::nullopt, plat::localized("current_ver_too_low_message_1"),
                                            plat::AlertControllerStyle::Alert);
            alert->addAction(AlertAction::make(plat::localized("cancel"), AlertActionStyle::Cancel));
            alert->addAction(
                AlertAction::make(plat::localized("update"), AlertActionStyle::Default, openDownload));
            // The only button that changes a setting: it stores the false that doWSLogin reads
            // before offering the optional update.
            alert->addAction(AlertAction::make(
                plat::localized("no_more_warning"), AlertActionStyle::Default, [](AlertAction&) {
                    VLMSettingConfig::setValue(false, VLMSettingConfig::VERSIONBASED_KEY_UPDATE_APP());
                }));
            break;
        case AlertKind::RequiredUpdate:
            alert =
                plat::AlertController::make(std::nullopt, plat::localized("current_ver_too_low_message_2"),
                                            plat::AlertControllerStyle::Alert);
            // Cancel closes this alert, but there is no button to silence it, so it returns with
            // each login that fails for a low version.
            alert->addAction(AlertAction::make(plat::localized("cancel"), AlertActionStyle::Cancel));
            alert->addAction(
                AlertAction::make(plat::localized("update"), AlertActionStyle::Default, openDownload));
            break;
        default:
            // No alert has been made for such a kind, and a null one must not be presented.
            return;
    }
    presentViewController(alert, true);
}

void VLMMainViewControllerV2::openAppDownloadPage() {
    // No application store here: the operator's download page stands in for it.
    const std::string address = plat::BuildSettings::shared().string("appDownloadURL");
    if (address.empty()) {
        LOG_WARN("-[VLMMainViewControllerV2 openAppDownloadPage] - no download address is set");
        return;
    }
    plat::ApplicationCore::shared().openURL(address);
}

void VLMMainViewControllerV2::didDismissWithButtonIndex(plat::AlertView& alertView, int buttonIndex) {
    // No alert of the application has this screen as its delegate; kept for the older alert form.
    const int firstOther = alertView.firstOtherButtonIndex();
    if (firstOther < 0) return;
    const auto tagged = [&](AlertKind kind) { return alertView.tag == static_cast<long>(kind); };
    if (tagged(AlertKind::OptionalUpdate) || tagged(AlertKind::RequiredUpdate)) {
        if (buttonIndex == firstOther)
            openAppDownloadPage();
        else if (buttonIndex == firstOther + 1)
            VLMSettingConfig::setValue(false, VLMSettingConfig::VERSIONBASED_KEY_UPDATE_APP());
    } else if (tagged(AlertKind::ServerMessage) && buttonIndex == firstOther) {
        VLMAuthenticationCoordinator::sharedInstance().showConnectionViewControllerForPasswordChange(
            true, false, nullptr);
    }
}

void VLMMainViewControllerV2::showLoginSuccessMessage(double delay) {
    // The block captures nothing of the screen, so it runs even if the screen has gone by then.
    // Without a key window the toast is left out, but the quality test still runs.
    plat::dispatchAfter(plat::Seconds(delay), [] {
        if (auto window = plat::Application::sharedApplication().keyWindow())
            plat::Toast::show("登录成功", window, plat::Seconds(2.0));
        VLMWIFIQuality::testWIFIQuality();
    });
}

// ---- safety message, device management, bottom bar, push

void VLMMainViewControllerV2::updateSafeMessageUI() {
    std::weak_ptr<VLMMainViewControllerV2> weak = self();
    // The answer itself comes as the manager's notification.
    VLMSafeMessageManager::sharedInstance().checkSafeMessageSet({}, [weak] {
        // This callback can only take the badge off. Putting it on is left to
        // receiveSafeMessageChangedNotification, which reads the manager's state.
        if (auto screen = weak.lock()) screen->bottomBar()->setBadgeOnPersonal(false);
    });
}

void VLMMainViewControllerV2::receiveSafeMessageChangedNotification(const plat::Notification&) {
    LOG_INFO("-[VLMMainViewControllerV2 receiveSafeMessageChangedNotification:]");
    // Only NotSet shows the badge; every other state removes it.
    bottomBar()->setBadgeOnPersonal(VLMSafeMessageManager::sharedInstance().safeMessageSet ==
                                    VLMSafeMessageState::NotSet);
}

void VLMMainViewControllerV2::showDeviceManagementView() {
    LOG_VERBOSE("-[VLMMainViewControllerV2 showDeviceManagementView]");
    // If the personal tab is already open this returns at once and the page is kept; otherwise a
    // new one is built. Either way currentContentViewController is up to date before the cast
    // below.
    onBottomButtonSelected(kPersonalTab);
    if (auto personal =
            std::dynamic_pointer_cast<VLMPersonalViewController>(currentContentViewController.lock()))
        personal->showDeviceManagementView();
}

void VLMMainViewControllerV2::bottomBarChangedNotification(const plat::Notification& notification) {
    LOG_VERBOSE("-[VLMMainViewControllerV2 bottomBarChangedNotification:]");
    const auto key = notification.userInfo.find("key");
    if (key == notification.userInfo.end() || !key->is_string()) return;
    auto stack = customNavigationController.lock();
    // The bar comes from the navigation stack, where bottomBar() put it, so without a stack the
    // notification has no effect. The value is the text "YES" or "NO"; another text changes
    // nothing.
    auto bar = stack ? std::dynamic_pointer_cast<VLMBottomBar>(stack->bottomBar) : nullptr;
    if (!bar) return;
    if (*key == "YES")
        bar->showBottomBar(true);
    else if (*key == "NO")
        bar->showBottomBar(false);
}

void VLMMainViewControllerV2::configureNotification() {
    auto& push = PushService::sharedInstance();
    // Registering through notification settings came with iOS 8.0; older systems have only the
    // call that takes notification types. Both ask for the same badge, sound and alert.
    if (systemVersionAtLeast("8.0"))
        push.registerUserNotificationSettings(PushService::kTypesBadgeSoundAlert);
    else
        push.registerForRemoteNotificationTypes(PushService::kTypesBadgeSoundAlert);
    // The application delegate shows its own alert for a push that arrives while it runs.
    push.setAutoAlert(false);
}
