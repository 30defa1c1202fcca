/*
 * Drives the launch as a chain of asynchronous steps: onFirstLoad picks the path, and the
 * advertisement, probe and login callbacks lead on until enterMainView runs.
 * currentContentViewController is the shared end mark: while it points to a main screen, late
 * probe and login answers are dropped and enterMainView adds no second one. Overrides such as
 * doRetry and onSuccessTimeup re-enter the chain from outside. Callbacks that need the controller
 * hold it weakly, and afterWaiting marks the waits between the steps.
 */
#include "app/VLMRootViewController.h"

#include <chrono>

#include "app/LaunchScreen.h"
#include "captive/VLMCaptiveAuthenticationResolver.h"
#include "captive/VLMWifiDetector.h"
#include "module/account/VLMAccountManager.h"
#include "module/common/VLMNetworkEnvironment.h"
#include "module/devices/VLMDeviceManager.h"
#include "module/portal/VLMPortalListFetcher.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/LaunchMarks.h"
#include "ui/common/NavigationBarStyle.h"
#include "ui/common/VLMAdvertisePresenter.h"
#include "ui/common/VLMLaunchState.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/main/VLMMainViewControllerV2.h"

namespace {

// The launch flow waits on the network, or on a pause of its own, until `then` runs; launch
// measurements count that time apart from the program's own work.
template <typename F>
auto afterWaiting(F then) {
    // The wait begins when the wrapper is built, not when it is called, so build it right where
    // the waiting starts. Only calling the wrapper ends the wait; where it will not be called,
    // waitEnds has to be called by hand, as networkNeedsAuthenticationWithRedirectionURL does.
    plat::launchmarks::waitBegins();
    return [then = std::move(then)](auto&&... args) mutable {
        plat::launchmarks::waitEnds();
        return then(std::forward<decltype(args)>(args)...);
    };
}

}  // namespace

VLMRootViewController::~VLMRootViewController() = default;

std::shared_ptr<VLMRootViewController> VLMRootViewController::self() {
    return plat::sharedSelf(this);
}

void VLMRootViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    // Registered before the launch flow starts, so that a captive login begun by that flow already
    // reports its credential to onAuthenticationCompletedUsingCredential.
    VLMCaptiveAuthenticator::sharedInstance().observer = self();
    launchNormalViewController();
}

void VLMRootViewController::launchNormalViewController() {
    vlm_styleNavigationBars();
    onFirstLoad();
}

void VLMRootViewController::onFirstLoad() {
    // Checked first: a background launch skips the launch screen, the advertisement and the
    // captive probe alike.
    if (applicationLaunchedFromBackground()) {
        LOG_INFO("-[VLMRootViewController onFirstLoad] - launched from background, enter directly");
        enterMainView();
        return;
    }
    if (VLMCaptiveAuthenticator::sharedInstance().isOnCaptiveNetwork()) {
        checkCaptiveNetwork();
        return;
    }
    lauchScreenView = loadLaunchScreen(view()->bounds());
    view()->addSubview(lauchScreenView);
    std::weak_ptr<VLMRootViewController> weak = self();
    VLMAdvertisePresenter::sharedInstance().presentAdWithDelay(
        kAdDelay, afterWaiting([weak](bool) {
            auto root = weak.lock();
            if (!root) return;
            if (root->lauchScreenView) root->lauchScreenView->removeFromSuperview();
            root->lauchScreenView.reset();
            root->enterMainView();
        }));
    // Runs alongside the advertisement; its result is ignored, so entering the main screen does
    // not depend on it.
    refreshPortalList();
}

void VLMRootViewController::refreshPortalList() {
    VLMPortalListFetcher::sharedInstance().checkAndUpdate([](bool) {});
}

void VLMRootViewController::checkCaptiveNetwork() {
    LOG_DEBUG(
        "-[VLMRootViewController checkCaptiveNetwork] - launched in captive network, will check status");
    showAuthenticatingViewAsDetecting();
    // Taken before the probe starts, so that the callback can count the probe's time towards the
    // advertisement's delay.
    const auto start = plat::currentClock().steadyNow();
    std::weak_ptr<VLMRootViewController> weak = self();
    VLMWifiDetector::create()->detectWifiConnection(
        afterWaiting([weak, start](const std::optional<std::string>& redirectionURL, VLMWifiState state,
                                   const std::optional<std::string>&) {
            auto root = weak.lock();
            // Once the main screen is there (the user gave up meanwhile) the launch flow is over.
            if (!root || root->currentContentViewController.lock()) return;
            if (state == VLMWifiState::Captive) {
                root->networkNeedsAuthenticationWithRedirectionURL(redirectionURL.value_or(""));
                return;
            }
            // The probe's time is taken off the delay: after a probe of 0.5 s the advertisement is
            // given 1.5 s of the 2 s, and after one of 3 s the value passed is -1.
            const double spent =
                std::chrono::duration<double>(plat::currentClock().steadyNow() - start).count();
            VLMAdvertisePresenter::sharedInstance().presentAdWithDelay(
                kAdDelay - spent, afterWaiting(plat::bindWeak(weak, &VLMRootViewController::enterMainView)));
            root->refreshPortalList();
        }));
}

void VLMRootViewController::networkNeedsAuthenticationWithRedirectionURL(const std::string& redirectionURL) {
    auto& accounts = VLMAccountManager::sharedInstance();
    if (!accounts.accountCanLogin()) {
        showAuthenticatingViewAsEnterAccount();
        return;
    }
    showAuthenticatingViewAsAuthenticating();
    const auto account = accounts.getCurrentEnvironAccount();
    // Without an account, or when the account yields no credential, the login is still started,
    // with a default-constructed credential.
    const auto credential = account ? account->makeCredential() : std::nullopt;
    std::weak_ptr<VLMRootViewController> weak = self();
    const bool started = VLMCaptiveAuthenticator::sharedInstance().doCaptiveAuthenticationWithCredential(
        credential.value_or(VLMAuthCredential{}), redirectionURL,
        afterWaiting([weak](const plat::Expected<VLMAuthResultInfo>& result) {
            auto root = weak.lock();
            if (!root || root->currentContentViewController.lock()) return;
            if (result)
                root->showAuthenticatingViewAsSuccess();
            else
                root->showAuthenticatingViewAsFailedWithMessage(
                    VLMCaptiveAuthenticationResolver().resolveAuthenticationError(result.error()));
        }));
    // The wrapper built for the call above has already begun a wait. When the login does not
    // start, that wait is ended here and the overlay goes straight to its failed state.
    if (!started) {
        plat::launchmarks::waitEnds();
        showAuthenticatingViewAsFailedWithMessage("系统状态错误");
    }
}

void VLMRootViewController::showAuthenticatingViewAsDetecting() {
    authenticatingView()->setAsDetecting();
}

void VLMRootViewController::showAuthenticatingViewAsAuthenticating() {
    authenticatingView()->setAsAuthenticating();
}

void VLMRootViewController::showAuthenticatingViewAsSuccess() {
    std::weak_ptr<VLMRootViewController> weak = self();
    // The overlay turns to success only in the advertisement's callback. The wait begun there is
    // closed by onSuccessTimeup, so the two must stay paired.
    VLMAdvertisePresenter::sharedInstance().presentAdWithDelay(
        0, afterWaiting([weak](bool) {
            auto root = weak.lock();
            if (!root || root->currentContentViewController.lock()) return;
            root->authenticatingView()->setAsSuccess();
            // The success shows for a while before the main screen follows (onSuccessTimeup).
            plat::launchmarks::waitBegins();
        }));
    refreshPortalList();
}

void VLMRootViewController::showAuthenticatingViewAsFailedWithMessage(const std::string& message) {
    authenticatingView()->setAsFailedWithMessage(message);
}

void VLMRootViewController::showAuthenticatingViewAsEnterAccount() {
    showLoginViewController();
}

std::shared_ptr<VLMAuthenticatingView> VLMRootViewController::authenticatingView() {
    // Because the overlay is made on demand, a setAs call after dismissal would lay a new one over
    // the main screen. That is why the probe and login callbacks return early once the main screen
    // exists.
    if (!authenticatingView_) {
        authenticatingView_ = VLMAuthenticatingView::fromNib();
        authenticatingView_->setRootVC(self());
        authenticatingView_->setFrame(view()->bounds());
        view()->addSubview(authenticatingView_);
    }
    return authenticatingView_;
}

void VLMRootViewController::dismissAuthenticatingView() {
    if (authenticatingView_) authenticatingView_->removeFromSuperview();
    authenticatingView_.reset();
}

void VLMRootViewController::enterMainView() {
    // Comes before the early return, so that a repeated call still clears an overlay left on top.
    dismissAuthenticatingView();
    // One main screen for the life of the process.
    if (currentContentViewController.lock()) return;
    showMainViewController();
}

void VLMRootViewController::showLoginViewController() {
    // Passing this controller lets the login's outcome come back through onLoginSucceeded or
    // onLoginGiveup; both end in the main screen.
    VLMAuthenticationCoordinator::sharedInstance().showConnectionViewControllerForPasswordChange(false, true,
                                                                                                 self());
}

void VLMRootViewController::showAccountView() {
    showLoginViewController();
}

// The probe or login is not cancelled while the alert is open. Confirming enters the main screen,
// after which their late answers are dropped; cancelling leaves the flow as it was.
void VLMRootViewController::giveupAuthenticating() {
    auto alert = plat::AlertController::make("提示", "网络不登录可能无法使用，确认不连网使用吗？",
                                             plat::AlertControllerStyle::Alert);
    alert->addAction(plat::AlertAction::make("取消", plat::AlertActionStyle::Cancel));
    std::weak_ptr<VLMRootViewController> weak = self();
    alert->addAction(plat::AlertAction::make("确认", plat::AlertActionStyle::Destructive,
                                             plat::bindWeak(weak, &VLMRootViewController::enterMainView)));
    presentViewController(alert, true);
}

void VLMRootViewController::onSuccessTimeup() {
    plat::launchmarks::waitEnds();
    enterMainView();
}

void VLMRootViewController::doRetry() {
    // Starts over with a new probe and a new start time, so the earlier attempt does not shorten
    // the advertisement's delay.
    checkCaptiveNetwork();
}

void VLMRootViewController::onLoginSucceeded() {
    enterMainView();
    refreshPortalList();
}

void VLMRootViewController::onLoginGiveup() {
    enterMainView();
}

std::shared_ptr<plat::ViewController> VLMRootViewController::currentViewController() const {
    const auto& children = childViewControllers();
    return children.empty() ? nullptr : children.front();
}

void VLMRootViewController::showMainViewController() {
    if (auto current = currentViewController()) {
        current->view()->removeFromSuperview();
        current->removeFromParentViewController();
    }
    auto main = std::make_shared<VLMMainViewControllerV2>();
    // A request remembered by showDeviceManagementViewWithAlert is handed over before the screen
    // goes into its stack, then cleared so that it is used once.
    main->toShowDeviceManagementView = toShowDeviceManagementView;
    toShowDeviceManagementView = false;
    // Only a weak reference is kept: the local pointer holds the screen until the navigation stack
    // is built around it.
    currentContentViewController = main;

    auto stack = VLMNavigationViewController::initWithRootViewController(main);
    addChildViewController(stack);
    stack->view()->setFrame(view()->bounds());
    view()->addSubview(stack->view());
    stack->didMoveToParentViewController(this);
    plat::launchmarks::screenReady();
}

// With a main screen, the device list is updated and shown, and the message is not displayed.
// Before that, the message appears in an alert and the flag carries the request over to
// showMainViewController.
void VLMRootViewController::showDeviceManagementViewWithAlert(const std::optional<std::string>& message) {
    if (auto main = currentContentViewController.lock()) {
        VLMDeviceManager::sharedInstance().updateDeviceList({});
        main->showDeviceManagementView();
        return;
    }
    std::weak_ptr<plat::AlertViewDelegate> delegate = self();
    auto alert = std::make_shared<plat::AlertView>(plat::localized("prompt"), message, delegate,
                                                   plat::localized("ok"), std::vector<std::string>{});
    alert->show();
    toShowDeviceManagementView = true;
}

void VLMRootViewController::onAuthenticationCompletedUsingCredential(
    const VLMAuthCredential& credential, const plat::Expected<VLMAuthResultInfo>& result) {
    // Only a successful login with a non-empty token that differs from the one used is saved.
    // Logging in with token A and getting A back changes nothing; getting B, or getting a first
    // token after a login without one, saves the account under the current network environment.
    if (!result || !result->authenticatedCredential) return;
    const VLMAuthCredential& accepted = *result->authenticatedCredential;
    if (!accepted.qcredential || accepted.qcredential->authToken.empty()) return;
    const std::string& token = accepted.qcredential->authToken;
    if (credential.qcredential && credential.qcredential->authToken == token) return;
    VLMAccountManager::sharedInstance().saveAccount(
        VLMAccount(accepted.username, accepted.password, token, VLMNetworkEnvironment::current()));
}
