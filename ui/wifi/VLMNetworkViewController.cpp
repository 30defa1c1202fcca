/*
 * Shows the state of the network and lets the user connect, sign out or open the hotspot finder. A
 * check starts from reachability; on wifi it goes on to the detector, whose answer picks one of
 * three displays: checking, connected or disconnected. The display also decides whether the
 * connect button takes taps. Signing out passes through an alert and a portal logoff, then runs
 * the same check again. Callbacks hold the controller weakly, so a late answer finds nothing to
 * update once it is gone.
 */
#include "ui/wifi/VLMNetworkViewController.h"

#include <chrono>
#include <cmath>

#include "captive/VLMAppMonitor.h"
#include "captive/VLMAuthenticationCoordinator.h"
#include "captive/VLMCaptiveAuthenticator.h"
#include "captive/VLMWifiDetector.h"
#include "module/account/VLMAccountManager.h"
#include "module/common/NetworkProbes.h"
#include "module/login/VLMLoginManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMViewController.h"

namespace {
// The top panel is filled by fixed offsets: the button runs from 46 to 196 and the label below it
// from 206 to 234, which leaves 16 points of the 250. Changing one size means moving the others.
constexpr double kTopHeight = 250, kButtonSize = 150, kMargin = 12;
}  // namespace

// Returns a reference to one function shared by all controllers, so that other code can assign the
// maker of the finder screen. It is empty until then, and the tap handler checks for that.
std::function<std::shared_ptr<VLMViewController>()>& VLMNetworkViewController::hotspotFinderFactory() {
    static std::function<std::shared_ptr<VLMViewController>()> factory;
    return factory;
}

void VLMNetworkViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    setTitle(plat::localized("net"));
    // Must come before the lines below, which use the views it makes; the network check comes last
    // because it writes to the status label and the connect button.
    buildViews();
    // The inset is read, changed and written back so that the other three sides keep their values.
    // The added bottom space lets the end of the content scroll clear of a bar of that height.
    plat::EdgeInsets inset = scrollView->contentInset();
    inset.bottom = kBottomBarHeight;
    scrollView->setContentInset(inset);
    topView->setBackgroundColor(paletteThemeRedColor());
    hotspotView->setImage(plat::Image::named("bg_hotspot.jpg"));
    outButton->layer()->cornerRadius = 3;
    auto weak = plat::weakSelf(this);
    // Both pictures lead to the same handler, but each gets a recognizer of its own. Interaction
    // is switched on so that the taps can reach them.
    for (const auto& picture : {hotspotView, touchView}) {
        picture->userInteractionEnabled = true;
        picture->addGestureRecognizer(plat::TapGestureRecognizer::make(
            plat::bindWeak(weak, &VLMNetworkViewController::onTapGestureRecognized), weak));
    }
    checkNetwork();
}

void VLMNetworkViewController::buildViews() {
    auto root = view();
    root->setBackgroundColor(paletteBackgroundGrayColor());
    const double width = root->bounds().width();
    scrollView = std::make_shared<plat::ScrollView>(root->bounds());
    scrollView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    root->addSubview(scrollView);

    topView = std::make_shared<plat::View>(plat::Rect{0, 0, width, kTopHeight});
    topView->autoresizingMask = plat::FlexibleWidth;
    scrollView->addSubview(topView);
    statusLabel = std::make_shared<plat::Label>(plat::Rect{kMargin, 14, width - 2 * kMargin, 22});
    statusLabel->setTextAlignment(plat::TextAlignment::Center);
    statusLabel->setTextColor(paletteWhiteColor());
    statusLabel->setFont(plat::Font::systemFont(15));
    topView->addSubview(statusLabel);
    auto weak = plat::weakSelf(this);
    connectButton = plat::Button::make();
    connectButton->setFrame({(width - kButtonSize) / 2, 46, kButtonSize, kButtonSize});
    connectButton->addTarget(plat::bindWeak(weak, &VLMNetworkViewController::onLoginButtonPressed),
                             plat::ControlEventTouchUpInside, weak);
    topView->addSubview(connectButton);
    connectLabel = std::make_shared<plat::Label>(plat::Rect{kMargin, 206, width - 2 * kMargin, 28});
    connectLabel->setTextAlignment(plat::TextAlignment::Center);
    connectLabel->setTextColor(paletteWhiteColor());
    connectLabel->setFont(plat::Font::boldSystemFont(18));
    topView->addSubview(connectLabel);

    titleLabel = std::make_shared<plat::Label>(plat::Rect{kMargin, kTopHeight + 10, width - 2 * kMargin, 24});
    titleLabel->setText("附近的免费热点");
    titleLabel->setTextColor(paletteDarkTextColor());
    titleLabel->setFont(plat::Font::systemFont(15));
    scrollView->addSubview(titleLabel);
    // Spans the title's row, from 250 to 294 against 260 to 284 for the title, and is added after
    // it, so it lies on top and a tap on the title text lands here.
    touchView = std::make_shared<plat::ImageView>(plat::Rect{kMargin, kTopHeight, width - 2 * kMargin, 44});
    touchView->setImage(plat::Image::named("icon_hotspot_more"));
    touchView->contentMode = plat::ContentMode::Right;
    scrollView->addSubview(touchView);
    const double pictureWidth = width - 2 * kMargin;
    // The height keeps a 375 to 150 ratio, rounded to whole points. On a root 375 wide the picture
    // is 351 wide, 351 * 150 / 375 = 140.4 becomes 140, and it ends at 294 + 140 = 434.
    hotspotView = std::make_shared<plat::ImageView>(
        plat::Rect{kMargin, kTopHeight + 44, pictureWidth, std::round(pictureWidth * 150 / 375)});
    hotspotView->contentMode = plat::ContentMode::ScaleAspectFill;
    hotspotView->setClipsToBounds(true);
    hotspotView->layer()->cornerRadius = 4;
    scrollView->addSubview(hotspotView);

    outButton = plat::Button::make();
    outButton->setFrame({kMargin, hotspotView->frame().maxY() + 24, pictureWidth, 44});
    outButton->setTitle("退出网络登录", plat::ControlStateNormal);
    outButton->setTitleColor(paletteThemeRedColor(), plat::ControlStateNormal);
    outButton->setBackgroundColor(paletteWhiteColor());
    outButton->layer()->borderColor = paletteThemeRedColor();
    outButton->layer()->borderWidth = 0.5;
    outButton->setClipsToBounds(true);
    outButton->addTarget(plat::bindWeak(weak, &VLMNetworkViewController::onSignOutButtonPressed),
                         plat::ControlEventTouchUpInside, weak);
    scrollView->addSubview(outButton);
    // The content height follows from the last view: with a 375 wide root the button spans 458 to
    // 502, so the content is 526 high. A view added below the button has to be counted here too.
    scrollView->setContentSize({width, outButton->frame().maxY() + 24});
}

void VLMNetworkViewController::viewDidLayoutSubviews() {
    plat::ViewController::viewDidLayoutSubviews();
}

// Runs when the view loads and again after a logoff. Without wifi the reachability alone settles
// the display and no detector is started. On wifi the network name set first is replaced at once
// by the checking text, and comes back with the result if the network is online or captive.
void VLMNetworkViewController::checkNetwork() {
    const auto reachability = static_cast<plat::NetworkReachability>(currentNetworkReachability());
    updateWithReachability(reachability);
    if (reachability != plat::kReachabilityWifi) return;
    updateWithChecking();
    const auto start = plat::currentClock().steadyNow();
    auto weak = plat::weakSelf(this);
    VLMWifiDetector::create()->detectWifiConnection([weak, start](const std::optional<std::string>&,
                                                                  VLMWifiState state,
                                                                  const std::optional<std::string>&) {
        if (!weak.lock()) return;
        const double spent = std::chrono::duration<double>(plat::currentClock().steadyNow() - start).count();
        // A quick answer is held back so that the checking display does not just flash by. The
        // delay is counted from the moment the answer arrives, so the display lasts for the time
        // already spent plus kMinimumCheckTime; a slower answer is shown immediately.
        if (spent < kMinimumCheckTime) {
            plat::dispatchAfter(plat::Seconds(kMinimumCheckTime), [weak, state] {
                if (auto self = weak.lock()) self->updateWithWifiState(state);
            });
        } else if (auto self = weak.lock()) {
            self->updateWithWifiState(state);
        }
    });
}

// Without a network name the text ends right after the colon.
std::string VLMNetworkViewController::currentNetworkText() const {
    return plat::localized("current_network") + ":" + currentWifiSSID().value_or("");
}

void VLMNetworkViewController::updateWithChecking() {
    statusLabel->setText(plat::localized("checking_web"));
    showChecking();
}

// Cellular counts as connected without further checks. Wifi sets just the text and leaves the
// button alone, because being joined to a wifi network does not tell whether the web can be
// reached; the detector has to answer that.
void VLMNetworkViewController::updateWithReachability(plat::NetworkReachability status) {
    if (status == plat::kReachabilityWifi) {
        statusLabel->setText(currentNetworkText());
    } else if (status == plat::kReachabilityCellular) {
        statusLabel->setText(plat::localized("3G/4G_connected"));
        showConnected();
    } else {
        statusLabel->setText(plat::localized("net_break"));
        showDisconnected();
    }
}

void VLMNetworkViewController::updateWithWifiState(VLMWifiState state) {
    statusLabel->setText(currentNetworkText());
    if (state == VLMWifiState::Online) {
        showConnected();
    } else if (state == VLMWifiState::Captive) {
        // Behind a portal the display depends on whether a login is under way: if so the button
        // keeps spinning and is locked, otherwise it is unlocked so that the user can start one.
        // The network name stays in the status label in both cases.
        if (VLMAppMonitor::sharedInstance().isAuthenticating())
            showChecking();
        else
            showDisconnected();
    } else {
        // Any state other than online or captive overwrites the network name set above.
        statusLabel->setText(plat::localized("net_break"));
        showDisconnected();
    }
}

void VLMNetworkViewController::showChecking() {
    display_ = Display::Checking;
    // Locked while a check or login runs, so that a tap cannot start another login. The same image
    // serves the normal and highlighted states.
    connectButton->userInteractionEnabled = false;
    connectButton->setImage(plat::Image::named("btn_connecting"), plat::ControlStateNormal);
    connectButton->setImage(plat::Image::named("btn_connecting"), plat::ControlStateHighlighted);
    connectLabel->setText("");
    // Earlier animations are cleared first, so the spin starts afresh each time this display is
    // entered.
    connectButton->layer()->removeAllAnimations();
    runSpinAnimationOnView(*connectButton, kSpinDuration, kSpinRotations, HUGE_VALF);
}

void VLMNetworkViewController::showConnected() {
    display_ = Display::Connected;
    connectButton->userInteractionEnabled = false;
    connectButton->setImage(plat::Image::named("btn_connected"), plat::ControlStateNormal);
    connectButton->setImage(plat::Image::named("btn_connected"), plat::ControlStateHighlighted);
    connectLabel->setText(plat::localized("connected"));
    LOG_INFO("network tab: connected");
    connectButton->layer()->removeAllAnimations();
    runSpinAnimationOnView(*connectButton, kSpinDuration, kSpinRotations, HUGE_VALF);
}

void VLMNetworkViewController::showDisconnected() {
    display_ = Display::Disconnected;
    // Of the three displays this one alone unlocks the button, so it is the state from which a tap
    // can start a login.
    connectButton->userInteractionEnabled = true;
    connectButton->setImage(plat::Image::named("btn_disconnect"), plat::ControlStateNormal);
    connectButton->setImage(plat::Image::named("btn_disconnect_highlighted"), plat::ControlStateHighlighted);
    connectLabel->setText(plat::localized("connect_with_2_space"));
    LOG_INFO("network tab: not connected");
    // A spin already running goes on.
}

void VLMNetworkViewController::runSpinAnimationOnView(plat::View& view, double duration, double rotations,
                                                      float repeat) {
    auto spin = plat::BasicAnimation::withKeyPath("transform.rotation.z");
    spin->toValue = static_cast<double>(static_cast<float>(2 * rotations * rotations * duration));
    spin->duration = duration;
    // Each repeat continues from the angle where the last one ended instead of jumping back to the
    // start. The callers pass HUGE_VALF as the count, which keeps the spin going until the
    // animation is removed.
    spin->cumulative = true;
    spin->repeatCount = repeat;
    view.layer()->addAnimation(spin, kSpinKey);
}

void VLMNetworkViewController::onLoginButtonPressed() {
    // An account that can log in goes straight to the monitor; otherwise the user is first sent to
    // the login screen.
    if (VLMAccountManager::sharedInstance().accountCanLogin()) {
        VLMAppMonitor::sharedInstance().manualWork();
        return;
    }
    // No one hears how this login ends: the tab shows it at the monitor's next step.
    VLMAuthenticationCoordinator::sharedInstance().showConnectionViewControllerForPasswordChange(false, true,
                                                                                                 nullptr);
}

void VLMNetworkViewController::onTapGestureRecognized() {
    auto main = mainViewController.lock();
    auto stack = main ? main->customNavigationController.lock() : nullptr;
    const auto& factory = hotspotFinderFactory();
    // Covers a main controller that is gone or was never set, a missing navigation stack and an
    // unset factory. A factory that returns null is caught further down and opens nothing.
    if (!stack || !factory) {
        LOG_WARN("-[VLMNetworkViewController onTapGestureRecognized:] - no hotspot finder to open");
        return;
    }
    if (auto finder = factory()) stack->pushViewController(finder, true);
}

void VLMNetworkViewController::onSignOutButtonPressed() {
    auto alert = std::make_shared<plat::AlertView>(
        plat::localized("prompt"), plat::localized("signin_check_message"),
        std::weak_ptr<plat::AlertViewDelegate>(plat::sharedSelf(this)), plat::localized("cancel"),
        std::vector<std::string>{plat::localized("ok")});
    alert->show();
}

void VLMNetworkViewController::clickedButtonAtIndex(plat::AlertView& alertView, int buttonIndex) {
    // The first button after cancel is "ok"; cancelling leaves the login and the display as they
    // were.
    if (buttonIndex == alertView.firstOtherButtonIndex()) signOut();
}

void VLMNetworkViewController::signOut() {
    auto& login = VLMLoginManager::sharedInstance();
    // Logs just whether an address is stored, not the address itself. The logoff below is
    // requested in either case.
    LOG_INFO("-[VLMNetworkViewController alertView:clickedButtonAtIndex:] - sign out of the portal, {}",
             login.logoffURL ? "logoff address stored" : "no logoff address stored");
    // The account stays stored: the next connect logs in again. A check that raced the logoff could
    // still find the portal open, so it starts once the logoff is over.
    updateWithChecking();
    // The checking display set above stays, with the connect button locked, until checkNetwork
    // runs as the completion and replaces it. The weak binding makes that call do nothing if the
    // controller has gone by then.
    VLMCaptiveAuthenticator::sharedInstance().doLogoff(
        login.carrierCompany(), login.logoffURL,
        plat::bindWeak(this, &VLMNetworkViewController::checkNetwork));
}
