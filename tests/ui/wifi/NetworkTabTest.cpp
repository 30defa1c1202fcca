/*
 * Drives the network tab against a simulated captive network and checks its status line, its
 * button and the requests it causes. A test sets the reachability override and the simulated
 * portal, opens the tab, lets the loop run until a probe is answered, and then compares the look
 * with the journal of requests. The login screens are replaced by a recorder, so asking for an
 * account can be seen without showing one. Much of the state sits in shared instances (network
 * status, monitor, accounts, stored logoff address), so it has to be set before the call or tap
 * that reads it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "captive/VLMAppMonitor.h"
#include "captive/VLMAuthenticationCoordinator.h"
#include "captive/VLMCaptiveAuthenticator.h"
#include "module/account/VLMAccountManager.h"
#include "module/common/PortalAddress.h"
#include "module/login/VLMLoginManager.h"
#include "platform/core/PendingWork.h"
#include "platform/net/NetworkStatus.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/ShownAlert.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/CaptiveWorld.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMViewController.h"
#include "ui/wifi/VLMNetworkViewController.h"

using vtest::pressAlertButton;
using vtest::shownAlert;

namespace {

using namespace std::chrono_literals;
using Display = VLMNetworkViewController::Display;

constexpr const char* kPhone = "13800000000";
constexpr const char* kPassword = "pw-Secret9";

// Records what the coordinator asks of the screen layer.
class Screens : public VLMAuthenticationScreens {
public:
    struct Login {
        // The delegate is kept only as present or absent, so the recorder does not prolong its
        // life.
        bool passwordChange, forAuthen, delegate;
    };
    std::vector<Login> logins;
    bool hasMainWindow() const override { return true; }
    // This stays false even after a login has been recorded, since no screen is really up; a
    // second press can therefore be recorded as a second login.
    bool isShowingConnectionViewController() const override { return false; }
    bool isShowingLoginAlertView() const override { return false; }
    void presentConnectionViewController(bool passwordChange, bool forAuthen,
                                         std::shared_ptr<VLMConnectionVCDelegate> delegate) override {
        logins.push_back({passwordChange, forAuthen, static_cast<bool>(delegate)});
    }
    void dismissConnectionViewController() override {}
    void showLoginAlertView(const std::string&, const std::string&, std::function<void()>) override {}
};

// A main screen that is also a login delegate. It would fit as the delegate of the tab's own
// login, which lets a test show that the tab does not pass it on.
class LoginOwner : public VLMViewController, public VLMConnectionVCDelegate {
public:
    void onLoginSucceeded() override {}
    void onLoginFailed() override {}
    void onLoginGiveup() override {}
};

class NetworkTabTest : public vtest::WithWindow<vtest::SimFixture> {
protected:
    void SetUp() override {
        WithWindow::SetUp();
        VLMAuthenticationCoordinator::sharedInstance().setScreens(screens);
        // "Velmora" is the one supported name here; "HomeWifi", used by some tests, stands for a
        // network outside the list.
        VLMCaptiveAuthenticator::sharedInstance().supportedSSIDs = {"Velmora"};
    }
    void TearDown() override {
        // The tab goes before the base class takes down the window and the simulation it was
        // using.
        tab.reset();
        WithWindow::TearDown();
    }

    sim::CaptiveWorld& world() { return sim().captive(); }
    void onWifi(const std::optional<std::string>& ssid) {
        plat::NetworkStatus::sharedInstance().setOverride({plat::kReachabilityWifi, ssid, "10.1.2.3"});
    }
    // For states without Wi-Fi: there is no network name and the address is empty.
    void on(int reachability) {
        plat::NetworkStatus::sharedInstance().setOverride({reachability, std::nullopt, ""});
    }
    // The tab as the main screen shows it: loaded and in the window.
    void open() {
        // A second call replaces the tab, which drops the fixture's hold on the earlier one.
        tab = std::make_shared<VLMNetworkViewController>();
        tab->view()->setFrame(window->bounds());
        window->addSubview(tab->view());
        window->layoutIfNeeded();
    }
    // Counts the probes since the journal began, not since the last look at it.
    std::size_t pings() { return sim().journal().matching("GET", "/ping").size(); }
    // Until the probe that is out has answered and its answer has been handled.
    void waitForProbe(std::size_t count = 1) {
        // A failed ASSERT returns from this helper only; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(loop().runUntil([&] { return pings() >= count; }, 10s));
        settle();
    }
    bool spinning() {
        // Asks whether the animation is attached under its key, not how far the button has turned.
        return static_cast<bool>(tab->connectButton->layer()->animationForKey("rotationAnimation"));
    }
    std::string image(unsigned state) {
        auto picture = tab->connectButton->imageForState(state);
        return picture ? picture->name() : "(none)";
    }
    // The qualifier is needed: inside the class the plain name finds this one-argument member,
    // which hides the imported function.
    static void pressAlertButton(int index) { vtest::pressAlertButton(index, plat::Seconds(0.5)); }
    void storeLogoff() {
        // The address points at the simulated portal's own host, so a logoff sent to it arrives in
        // the world and can be counted.
        VLMLoginManager::sharedInstance().saveLogoffURL(
            "https://" + world().ownPortalHost() + "/wispr/logoff", PortalFamily::Own);
    }

    std::shared_ptr<Screens> screens = std::make_shared<Screens>();
    std::shared_ptr<VLMNetworkViewController> tab;
};

TEST_F(NetworkTabTest, StatusLineAndButtonFollowTheMonitorsSteps) {
    // One expected look: the display state, whether the button takes touches, its two pictures and
    // its label. The checking and connected looks take no touches and use the same picture for
    // normal and highlighted.
    struct Look {
        Display display;
        bool touches;
        std::string normal, highlighted, label;
    };
    const Look disconnected{Display::Disconnected, true, "btn_disconnect", "btn_disconnect_highlighted",
                            "连  接"};
    const Look checking{Display::Checking, false, "btn_connecting", "btn_connecting", ""};
    const Look connected{Display::Connected, false, "btn_connected", "btn_connected", "已连接"};
    struct Case {
        const char* name;
        std::function<void(VLMNetworkViewController&)> before;  // the look the tab has first
        std::optional<std::string> ssid;
        std::function<void(VLMNetworkViewController&)> call;
        bool authenticating;
        std::string status;
        Look look;
    };
    const auto fromChecking = [](VLMNetworkViewController& t) { t.showChecking(); };
    const auto fromConnected = [](VLMNetworkViewController& t) { t.showConnected(); };
    const auto fromDisconnected = [](VLMNetworkViewController& t) { t.showDisconnected(); };
    // Takes plain numbers and casts them, so a row can name a code directly, including a Wi-Fi
    // state such as 7 that stands for any other value.
    const auto reach = [](int code) {
        return [code](VLMNetworkViewController& t) {
            t.updateWithReachability(static_cast<plat::NetworkReachability>(code));
        };
    };
    const auto state = [](int s) {
        return [s](VLMNetworkViewController& t) { t.updateWithWifiState(static_cast<VLMWifiState>(s)); };
    };
    const auto check = [](VLMNetworkViewController& t) { t.updateWithChecking(); };
    const std::vector<Case> cases = {
        {"Wi-Fi keeps a disconnected look", fromDisconnected, "Velmora", reach(3), false, "当前网络:Velmora",
         disconnected},
        {"Wi-Fi keeps a connected look", fromConnected, "HomeWifi", reach(3), false, "当前网络:HomeWifi",
         connected},
        {"cellular is connected", fromDisconnected, std::nullopt, reach(2), false, "已连接3G/4G网络",
         connected},
        {"not reachable", fromChecking, std::nullopt, reach(1), false, "网络连接已断开", disconnected},
        {"unreadable", fromConnected, std::nullopt, reach(0), false, "网络连接已断开", disconnected},
        {"a check begins", fromDisconnected, "Velmora", check, false, "正在检测网络", checking},
        {"online", fromChecking, "Velmora", state(0), false, "当前网络:Velmora", connected},
        {"captive while the monitor logs in", fromChecking, "Velmora", state(1), true, "当前网络:Velmora",
         checking},
        {"captive with no login running", fromChecking, "Velmora", state(1), false, "当前网络:Velmora",
         disconnected},
        {"no access", fromChecking, "Velmora", state(2), false, "网络连接已断开", disconnected},
        {"no access, any other state", fromConnected, "Velmora", state(7), false, "网络连接已断开",
         disconnected},
        {"online with no network name", fromChecking, std::nullopt, state(0), false, "当前网络:", connected},
    };
    on(plat::kReachabilityCellular);
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // From a still button: the checking and connected looks spin, the disconnected one does not;
        // the disconnected look leaves a spin that runs turning (also while it takes touches again).
        tab->connectButton->layer()->removeAllAnimations();
        c.before(*tab);
        // Read after `before` has set the first look, because the disconnected look neither starts
        // nor stops a spin. Going from checking to "not reachable" must leave the button turning;
        // going from disconnected to Wi-Fi must leave it still. Without the removal above, a spin
        // left by an earlier row would hide a look that fails to start its own.
        const bool spinBefore = spinning();
        if (c.ssid)
            onWifi(c.ssid);
        else
            on(plat::kReachabilityCellular);
        // The same Wi-Fi state gives two looks: state 1 shows checking while the monitor's status
        // is 1 and disconnected while it is 0, so the status has to be set before the call.
        VLMAppMonitor::sharedInstance().status = c.authenticating ? 1 : 0;
        c.call(*tab);
        EXPECT_EQ(tab->statusText(), c.status);
        EXPECT_EQ(tab->display(), c.look.display);
        EXPECT_EQ(tab->connectButton->userInteractionEnabled, c.look.touches);
        EXPECT_EQ(image(plat::ControlStateNormal), c.look.normal);
        EXPECT_EQ(image(plat::ControlStateHighlighted), c.look.highlighted);
        EXPECT_EQ(tab->connectLabel->text(), c.look.label);
        EXPECT_EQ(spinning(), c.look.display == Display::Disconnected ? spinBefore : true);
    }
    // The monitor is a shared instance, so the value set by the rows is put back to 0.
    VLMAppMonitor::sharedInstance().status = 0;
}

TEST_F(NetworkTabTest, TheSpinTurnsByPiSquaredOverSixteenEveryHalfSecondForEver) {
    on(plat::kReachabilityCellular);
    open();
    // The tab opens on cellular, which gives the connected look, and that look spins without any
    // further call.
    auto spin = std::dynamic_pointer_cast<plat::BasicAnimation>(
        tab->connectButton->layer()->animationForKey("rotationAnimation"));
    ASSERT_TRUE(spin);
    EXPECT_EQ(spin->keyPath, "transform.rotation.z");
    const double pi = 3.14159265358979323846;
    // pi * pi / 16 is about 0.617 rad, or 35 degrees, per half second. As the animation is
    // cumulative, each repeat goes on from where the last one ended, so a full turn takes a little
    // over 5 s. The comparison is made in float, so a value stored with float precision passes.
    EXPECT_FLOAT_EQ(static_cast<float>(std::get<double>(*spin->toValue)), static_cast<float>(pi * pi / 16));
    EXPECT_DOUBLE_EQ(spin->duration, 0.5);
    EXPECT_TRUE(spin->cumulative);
    EXPECT_TRUE(spin->repeatsForever());
    // Still there a minute later.
    loop().runFor(60s);
    EXPECT_TRUE(spinning());
}

struct OpeningCase {
    std::string name;
    sim::Network network;
    bool slow;  // the probe answers after 1.5 s
    std::string status;
    Display display;
    // GoogleTest finds this friend by argument type and prints the case's name instead of the raw
    // bytes of the struct.
    friend void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }
};

class OpeningTheTab : public NetworkTabTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(OpeningTheTab, ChecksTheNetworkAndShowsTheVerdictNoSoonerThanASecond) {
    const OpeningCase& c = GetParam();
    world().setNetwork(c.network);
    onWifi("Velmora");
    // The delay is longer than any run of the loop below, so it is releaseWaits() that lets the
    // answer through, at a moment the test picks.
    if (c.slow) sim().setResponseDelay(60s);
    open();
    EXPECT_EQ(tab->statusText(), "正在检测网络");
    EXPECT_EQ(tab->display(), Display::Checking);
    if (c.slow) {
        ASSERT_TRUE(loop().runUntil([&] { return pings() == 1; }, 10s));
        // The one-second minimum is over by now; the tab still shows checking because it has no
        // verdict yet.
        loop().runFor(1500ms);
        EXPECT_EQ(tab->display(), Display::Checking);
        sim().releaseWaits();
        waitForProbe();
        // Answered after more than a second: shown at once.
        EXPECT_EQ(tab->statusText(), c.status);
        EXPECT_EQ(tab->display(), c.display);
        return;
    }
    waitForProbe();
    // A fast answer is held back: the look is still checking after 990 ms and shows the verdict
    // after 990 + 20 = 1010 ms, which pins the minimum to about one second.
    loop().runFor(990ms);
    EXPECT_EQ(tab->display(), Display::Checking);
    EXPECT_EQ(tab->statusText(), "正在检测网络");
    loop().runFor(20ms);
    EXPECT_EQ(tab->statusText(), c.status);
    EXPECT_EQ(tab->display(), c.display);
}

// In the captive row no account is stored and no login runs, so the tab names the network yet
// looks disconnected. In the row without access the status line drops the name as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpeningTheTab,
    ::testing::Values(
        OpeningCase{"open city network", sim::Network::Open, false, "当前网络:Velmora", Display::Connected},
        OpeningCase{"no access", sim::Network::NoAccess, false, "网络连接已断开", Display::Disconnected},
        OpeningCase{"captive portal, no login running", sim::Network::OwnPortal, false, "当前网络:Velmora",
                    Display::Disconnected},
        OpeningCase{"open, slow probe", sim::Network::Open, true, "当前网络:Velmora", Display::Connected}),
    vtest::CaseName());

TEST_F(NetworkTabTest, OffWiFiNoProbeAndAProbeOutlivingTheTabIsDropped) {
    on(plat::kReachabilityNotReachable);
    open();
    EXPECT_EQ(tab->statusText(), "网络连接已断开");
    EXPECT_EQ(tab->display(), Display::Disconnected);
    // Two seconds leave room for a late probe, so the zero below means that none was sent, not
    // that it was still to come.
    loop().runFor(2s);
    settle();
    EXPECT_EQ(pings(), 0u);

    onWifi("HomeWifi");
    open();
    // The weak pointer proves that the tab really dies while its probe is out: neither the request
    // nor the window may keep it alive.
    std::weak_ptr<VLMNetworkViewController> gone = tab;
    tab->view()->removeFromSuperview();
    tab.reset();
    EXPECT_TRUE(gone.expired());
    waitForProbe();
    // Runs past the one-second minimum, so a verdict still waiting for the dead tab would come due
    // here. Getting to the end without a crash is the check.
    loop().runFor(2s);
}

TEST_F(NetworkTabTest, TheConnectButtonLogsInWithTheStoredAccountOrAsksForOne) {
    world().setNetwork(sim::Network::OwnPortal);
    // Opening while nothing is reachable sends no probe, so the requests counted later come from
    // the button presses.
    on(plat::kReachabilityNotReachable);
    open();
    onWifi("Velmora");
    // No account: the login screen in its Wi-Fi form, without a delegate.
    touches->tapView(*tab->connectButton);
    ASSERT_EQ(screens->logins.size(), 1u);
    EXPECT_FALSE(screens->logins[0].passwordChange);
    EXPECT_TRUE(screens->logins[0].forAuthen);
    EXPECT_FALSE(screens->logins[0].delegate);
    settle();
    EXPECT_EQ(pings(), 0u);

    // Under a main screen that owns other logins, this one has no delegate either.
    auto main = std::make_shared<LoginOwner>();
    tab->setMainViewController(main);
    touches->tapView(*tab->connectButton);
    ASSERT_EQ(screens->logins.size(), 2u);
    EXPECT_FALSE(screens->logins[1].delegate);
    tab->setMainViewController(nullptr);
    // Brings the count back to 1, so the check after the next press shows that a stored account
    // opens no further login screen.
    screens->logins.pop_back();

    // With one: the monitor's check-and-login cycle.
    world().addAccount(kPhone, kPassword);
    ASSERT_TRUE(
        VLMAccountManager::sharedInstance().saveAccount(VLMAccount(kPhone, kPassword, std::nullopt, 1)));
    touches->tapView(*tab->connectButton);
    ASSERT_TRUE(loop().runUntil([&] { return world().loggedIn(); }, 10s));
    EXPECT_EQ(screens->logins.size(), 1u);
    // At least one and not an exact number, because the cycle probes again after the login.
    EXPECT_GE(pings(), 1u);

    // A turning button takes no touches (once the cycle's own probe after the login is back).
    settle();
    loop().runFor(2s);
    settle();
    const auto before = sim().journal().size();
    // Calling showChecking() directly turns the button's touches off without sending anything, so
    // the journal's size can show whether the tap got through.
    tab->showChecking();
    touches->tapView(*tab->connectButton);
    settle();
    EXPECT_EQ(sim().journal().size(), before);
}

TEST_F(NetworkTabTest, SigningOutLogsOffThePortalAndChecksAgain) {
    world().setNetwork(sim::Network::OwnPortal);
    world().addAccount(kPhone, kPassword);
    ASSERT_TRUE(
        VLMAccountManager::sharedInstance().saveAccount(VLMAccount(kPhone, kPassword, std::nullopt, 1)));
    // The portal already counts the user as logged in, so the opening probe finds the network open
    // and the tab reaches the connected look without a login.
    world().setLoggedIn(true);
    storeLogoff();
    onWifi("Velmora");
    open();
    waitForProbe();
    loop().runFor(1s);
    ASSERT_EQ(tab->display(), Display::Connected);

    // Cancel does nothing.
    touches->tapView(*tab->outButton);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "提示");
    EXPECT_EQ(alert->message, "确定要退出当前网络的登录吗？");
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "确定");
    // The size of the whole journal is compared, so cancelling may send no request of any kind,
    // not just no logoff.
    const auto sentBefore = sim().journal().size();
    pressAlertButton(0);
    settle();
    EXPECT_EQ(sim().journal().size(), sentBefore);
    EXPECT_TRUE(world().loggedIn());
    EXPECT_EQ(tab->display(), Display::Connected);

    // Confirm: the logoff to the stored address, then a new check.
    touches->tapView(*tab->outButton);
    pressAlertButton(1);
    EXPECT_EQ(tab->display(), Display::Checking);
    // Both counts are totals: one logoff, and two probes of which the first came from opening the
    // tab.
    ASSERT_TRUE(loop().runUntil([&] { return world().logoffCount() == 1 && pings() == 2; }, 10s));
    settle();
    const auto logoffs = sim().journal().matching("POST", "/wispr/logoff");
    ASSERT_EQ(logoffs.size(), 1u);
    EXPECT_EQ(logoffs[0].host, world().ownPortalHost());
    EXPECT_EQ(logoffs[0].scheme, "https");
    EXPECT_FALSE(world().loggedIn());
    // The account stays.
    EXPECT_TRUE(VLMAccountManager::sharedInstance().accountCanLogin());
    // The account could log in again at once, but the check after signing out must not do so, or
    // the user would be back online.
    EXPECT_TRUE(sim().journal().matching("POST", "/wispr/login").empty());
}

TEST_F(NetworkTabTest, SigningOutWithNoStoredPortalSendsNoLogoffButChecks) {
    world().setNetwork(sim::Network::Open);
    onWifi("Velmora");
    open();
    waitForProbe();
    // The first verdict is not awaited here, so signing out may begin while the tab still shows
    // checking.
    touches->tapView(*tab->outButton);
    pressAlertButton(1);
    waitForProbe(2);
    loop().runFor(1s);
    settle();
    // The world's counter and the journal are both read, so a logoff request that the portal did
    // not count would still be noticed.
    EXPECT_EQ(world().logoffCount(), 0);
    EXPECT_TRUE(sim().journal().matching("*", "/wispr/logoff").empty());
    EXPECT_EQ(tab->display(), Display::Connected);
}

struct SignOutCase {
    std::string name;
    int logoffStatus;  // what the portal answers once the test lets the logoff go
    bool portalLogsOut;
    Display after;
    friend void PrintTo(const SignOutCase& c, std::ostream* os) { *os << c.name; }
};

class SigningOut : public NetworkTabTest, public ::testing::WithParamInterface<SignOutCase> {};

// The new check must not overtake the logoff: one that reached the portal first found it still open
// and kept showing the connected look.
TEST_P(SigningOut, TheNewCheckStartsOnlyOnceTheLogoffIsOver) {
    const SignOutCase& c = GetParam();
    world().setNetwork(sim::Network::OwnPortal);
    world().setLoggedIn(true);
    storeLogoff();
    // The handler holds the logoff with no time limit until releaseWaits(), and the portal changes
    // its login state only after that. A probe sent too early would find the user still logged in.
    // The case is captured by copy, so the handler has its own.
    sim().route(world().ownPortalHost(), "POST", "/wispr/logoff", [this, c](const sim::Request&) {
        sim().waitUnlessStopped(plat::Seconds::max());
        if (c.portalLogsOut) world().setLoggedIn(false);
        return sim::Response::text("", "text/plain", c.logoffStatus);
    });
    onWifi("Velmora");
    open();
    waitForProbe();
    loop().runFor(1s);
    ASSERT_EQ(tab->display(), Display::Connected);

    touches->tapView(*tab->outButton);
    pressAlertButton(1);
    EXPECT_EQ(tab->display(), Display::Checking);
    ASSERT_TRUE(
        loop().runUntil([&] { return sim().journal().matching("POST", "/wispr/logoff").size() == 1; }, 10s));
    // Only the held logoff is still out; a check sent beside it would have its answer by now.
    ASSERT_TRUE(loop().runUntil([] { return plat::PendingWork::count() <= 1; }, 10s));
    // Still just the probe from opening the tab: the new check has not been sent while the logoff
    // is held.
    EXPECT_EQ(pings(), 1u);
    // Goes past the one-second minimum, so a verdict that did not wait for the logoff would have
    // changed the look by now.
    loop().runFor(2s);
    EXPECT_EQ(tab->display(), Display::Checking);

    sim().releaseWaits();
    ASSERT_TRUE(loop().runUntil([&] { return pings() == 2; }, 10s));
    settle();
    loop().runFor(1s);
    // The new probe decides the look, not the fact that a logoff was sent. After 200 the portal is
    // closed again and, with no account stored, the tab looks disconnected; after 500 the user is
    // still online and it looks connected. A failed logoff is followed by a check too.
    EXPECT_EQ(tab->display(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, SigningOut,
                         ::testing::Values(SignOutCase{"portal logs out", 200, true, Display::Disconnected},
                                           SignOutCase{"logoff fails, still online", 500, false,
                                                       Display::Connected}),
                         vtest::CaseName());

TEST_F(NetworkTabTest, ThePageAndItsParts) {
    on(plat::kReachabilityCellular);
    open();
    EXPECT_EQ(tab->title(), "网络");
    EXPECT_EQ(tab->scrollView->contentInset().bottom, 49);
    EXPECT_EQ(tab->topView->backgroundColor(), plat::Color::rgb(220, 84, 97));
    EXPECT_EQ(tab->hotspotView->image()->name(), "bg_hotspot.jpg");
    EXPECT_EQ(tab->outButton->layer()->cornerRadius, 3);
    // A tap needs both an enabled view and a recognizer, so the two are checked for each picture.
    EXPECT_TRUE(tab->hotspotView->userInteractionEnabled);
    EXPECT_TRUE(tab->touchView->userInteractionEnabled);
    EXPECT_EQ(tab->hotspotView->gestureRecognizers().size(), 1u);
    EXPECT_EQ(tab->touchView->gestureRecognizers().size(), 1u);
}

TEST_F(NetworkTabTest, EitherPictureOpensTheHotspotFinderOnTheMainScreensStack) {
    on(plat::kReachabilityCellular);
    auto main = std::make_shared<VLMViewController>();
    main->isRoot = true;
    auto stack = VLMNavigationViewController::initWithRootViewController(main);
    stack->view()->setFrame(window->bounds());
    window->addSubview(stack->view());
    open();
    tab->setMainViewController(main);
    // The stack fills the same bounds, so the tab has to be in front for the taps to land on its
    // pictures.
    window->bringSubviewToFront(tab->view());
    window->layoutIfNeeded();

    // Without a finder the tap does nothing.
    touches->tapView(*tab->hotspotView);
    EXPECT_EQ(stack->childViewControllers().size(), 1u);

    std::vector<std::shared_ptr<VLMViewController>> made;
    // The factory is shared by all tabs and builds a finder on request; `made` keeps what it
    // built, so the test can compare that with the top of the stack.
    VLMNetworkViewController::hotspotFinderFactory() = [&] {
        made.push_back(std::make_shared<VLMViewController>());
        return made.back();
    };
    touches->tapView(*tab->hotspotView);
    // Gives the push time to finish before the stack is read.
    loop().runFor(1s);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(stack->childViewControllers().back(), made[0]);
    EXPECT_EQ(made[0]->customNavigationController.lock(), stack);
    // The pushed finder's view is taken away so that the second picture can be tapped; the finder
    // itself stays in `made`.
    made[0]->view()->removeFromSuperview();
    touches->tapView(*tab->touchView);
    loop().runFor(1s);
    // A second finder was built, so each tap asks the factory anew instead of showing the first
    // one again.
    EXPECT_EQ(made.size(), 2u);
    // The factory outlives this test while its lambda refers to the local `made`, so it is emptied
    // before `made` goes.
    VLMNetworkViewController::hotspotFinderFactory() = nullptr;
}

}  // namespace
