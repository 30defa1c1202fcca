/*
 * Launches the application in a simulated network and checks what the root flow shows, sends and
 * does from launch to the main screen. A test first prepares the network, the stored account and
 * any held route, then calls launch(), and after that moves a manual clock on by hand. Answers
 * from the simulator arrive outside that clock, so the tests wait for a request or a screen before
 * they let time pass. The table tests rebuild the fixture between rows, while HeldRoute keeps one
 * answer back so that the moment it arrives is under the test's control.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "captive/VLMCaptiveAuthenticationResolver.h"
#include "captive/VLMCaptiveAuthenticator.h"
#include "module/account/VLMAccountManager.h"
#include "module/account/VLMAuthResultInfo.h"
#include "module/devices/VLMDeviceManager.h"
#include "module/portal/VLMPortalListFetcher.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/AppTestSupport.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/main/VLMMainContentViewController.h"
#include "ui/personal/VLMDevicesManageViewController.h"
#include "ui/personal/VLMPersonalViewController.h"

namespace {

using namespace vtest;
using namespace std::chrono_literals;

// Decides in runLaunch whether the device joins the city Wi-Fi or stays on cellular. What that
// network then lets through is set separately by LaunchCase::network.
enum class Where { Cellular, CityWifi };

// One row of LaunchPaths: the first six fields set up the world, the others are what the launch
// must produce. Rows are filled by position, so a new field must be added at the same place in
// every row.
struct LaunchCase {
    const char* name;
    bool background;
    Where where;
    sim::Network network;
    // Stores the account on the device and also registers it with the portal under the same
    // password, so a login with it is accepted.
    bool account;
    bool ad;
    // What lies on top of the window, in the order it came.
    std::vector<std::string> screens;
    // Every request of the launch and of the main screen's start, in any order.
    std::vector<std::string> sent;
    // The advertisement spot asked for, if any.
    std::optional<std::string> spot;
    // When the main screen came, in seconds after launch; nothing when it has not come after 30 s.
    std::optional<double> mainAt;
};

// Adds to the application fixture what a whole launch needs: a way to run it to its end and a way
// to separate its requests from those of the main screen's first page.
class RootFlowTest : public AppFixture {
protected:
    // What the launch itself sent: the city dashboard, first page of the main screen, loads the city
    // feeds and probes the network once on its own (its tests cover that).
    std::vector<std::string> launchTraffic(const LaunchCase& c) {
        // Works on a copy of the sent requests. City feed requests are dropped by prefix, since
        // they belong to the dashboard whichever feed they ask for.
        auto list = sent();
        std::erase_if(list, [](const std::string& r) {
            return r.starts_with("GET /api/info/") || r.starts_with("GET /api/poi/");
        });
        const auto screens = stateNames();
        // Without a main screen there is no dashboard and so no probe of its own to take out.
        // Dropping one here would hide a surplus request of the launch.
        if (std::find(screens.begin(), screens.end(), "main") == screens.end()) return list;
        const auto dropOne = [&](const std::string& request) {
            // Removes one occurrence, and only when there are more than the row expects. With two
            // "GET /ping" expected, three seen become two and match, four become three and fail,
            // and two stay untouched.
            const auto expected = std::count(c.sent.begin(), c.sent.end(), request);
            if (std::count(list.begin(), list.end(), request) <= expected) return;
            list.erase(std::find(list.begin(), list.end(), request));
        };
        dropOne("GET /ping");
        dropOne("GET /wispr/redirect");
        return list;
    }
    // Whether the root flow waits on the network now (the probe, the login, the advertisement list).
    bool waitingOnNetwork() {
        // The two overlay states cover the probe and the login. The advertisement list has no
        // screen of its own that would tell, so its presenter is asked for fetches in flight.
        const std::string top = topmost();
        return top == "overlay detecting" || top == "overlay authenticating" ||
               VLMAdvertisePresenter::sharedInstance().fetchesInFlight() > 0;
    }
    // Holds the manual clock while the flow waits on the network; moves it on otherwise.
    void runUntilMainOr(double limit) {
        // The limit counts manual time. Waiting for an answer uses up none of it, so a slow
        // machine cannot shift the moment at which the main screen comes.
        while (!main() && elapsed() < limit) {
            if (!waitingOnNetwork()) {
                advance(kStep);
                continue;
            }
            const std::string top = topmost();
            // A change of the topmost screen also ends the wait, because the flow can go from
            // detecting straight to authenticating and still be waiting. The loop then looks again
            // with the new name in the failure text. The assertion leaves only this function, so
            // runLaunch goes on to its own checks.
            ASSERT_TRUE(waitFor([&] { return topmost() != top || !waitingOnNetwork(); }))
                << "stuck at " << top;
        }
    }
    // True when everything expected has been sent, with extra requests allowed. Both lists are
    // sorted because std::includes needs it, and repeats count: two "GET /ping" expected are not
    // met by one.
    bool received(const std::vector<std::string>& expected) {
        auto have = sorted(sent());
        auto want = sorted(expected);
        return std::includes(have.begin(), have.end(), want.begin(), want.end());
    }
    // Plays one row from launch to rest. Network, account and advertisement must be in place
    // before launch(), as the flow starts probing and asking from there. The requests of the main
    // screen may go out after it has appeared, hence the wait for them before the clock moves on.
    void runLaunch(const LaunchCase& c) {
        if (c.where == Where::CityWifi)
            onWifi("Velmora");
        else
            onCellular();
        world().setNetwork(c.network);
        if (c.account) {
            storeAccount();
            world().addAccount(kAppPhone, kAppPassword);
        }
        if (c.ad) serveAd();
        launch(c.background);
        runUntilMainOr(30);
        EXPECT_TRUE(waitFor([&] { return received(c.sent); })) << ::testing::PrintToString(sent());
        // An advertisement stays five seconds.
        advance(6.0);
        // Lets outstanding work finish, so that the caller compares complete lists of screens and
        // requests.
        settle();
    }
};

// Runs each way through the launch and compares screens, requests and arrival time. The quickest
// is the background launch, which shows the main screen at 0 s without probe, login or
// advertisement, although the row offers a captive network, an account and an advertisement.
TEST_F(RootFlowTest, LaunchPaths) {
    const std::vector<LaunchCase> cases = {
        {"in the background, even on the city network",
         true,
         Where::CityWifi,
         sim::Network::OwnPortal,
         true,
         true,
         {"main"},
         {},
         std::nullopt,
         0.0},
        {"city network, captive, account stored",
         false,
         Where::CityWifi,
         sim::Network::OwnPortal,
         true,
         false,
         {"overlay detecting", "overlay authenticating", "overlay success", "main"},
         // The probe follows the portal's redirect; the login reads the portal's message there again.
         {"GET /ping", "GET /wispr/redirect", "GET /wispr/redirect", "POST /wispr/login", "GET /ads/",
          "GET /api/content/nav", "GET /ping", "POST /api/account/login", "GET /api/account",
          "GET /api/account/has_personal_message"},
         "app_fullscreen_online_01",
         1.0},
        {"city network, captive, no account",
         false,
         Where::CityWifi,
         sim::Network::OwnPortal,
         false,
         false,
         {"overlay detecting", "login screen"},
         {"GET /ping", "GET /wispr/redirect"},
         std::nullopt,
         std::nullopt},
        {"elsewhere, no advertisement",
         false,
         Where::Cellular,
         sim::Network::Open,
         true,
         false,
         {"launch screen", "main"},
         {"GET /ads/", "GET /api/content/nav", "GET /ping", "POST /api/account/login", "GET /api/account",
          "GET /api/account/has_personal_message"},
         "app_fullscreen_offline_01",
         2.0},
        {"elsewhere, with an advertisement",
         false,
         Where::Cellular,
         sim::Network::Open,
         true,
         true,
         {"launch screen", "ad", "main"},
         {"GET /ads/", "GET /ads/spring.png", "GET /api/content/nav", "GET /ping", "POST /api/account/login",
          "GET /api/account", "GET /api/account/has_personal_message"},
         "app_fullscreen_offline_01",
         2.0},
    };
    // GoogleTest prepares the fixture once per test, not per row. From the second row on it is
    // taken down and set up by hand, so that no screen, account or request of the row before
    // remains.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        if (i > 0) {
            TearDown();
            SetUp();
        }
        // These recordings live in the fixture object, which stays the same for all rows, so they
        // are emptied before the next launch writes to them.
        steps.clear();
        mainAt.reset();
        runLaunch(c);

        EXPECT_EQ(stateNames(), c.screens);
        // Stops the test when only one side has a time, which also makes it correct to read
        // *mainAt below.
        ASSERT_EQ(mainAt.has_value(), c.mainAt.has_value());
        if (c.mainAt) {
            // The clock moves in steps of kStep. Half a step of tolerance absorbs rounding but
            // still rejects a main screen that comes one step early or late.
            EXPECT_NEAR(*mainAt, *c.mainAt, kStep / 2);
        }
        EXPECT_EQ(sorted(launchTraffic(c)), sorted(c.sent));
        // Counts requests for the list itself. The row with an advertisement also fetches
        // /ads/spring.png and still expects exactly one match here.
        const auto ads = sim().journal().matching("GET", "/ads/");
        ASSERT_EQ(ads.size(), c.spot ? 1u : 0u);
        if (c.spot) {
            // Compares only the start of the query, up to "client=". The client's value is left
            // open, while a wrong spot, such as the offline one after a city login, fails.
            EXPECT_EQ(ads[0].query.rfind("spot=" + *c.spot + "&client=", 0), 0u) << ads[0].query;
        }
        // The row without an account ends at the login screen and has no main screen to look into.
        if (main()) {
            // The home tab, inside the navigation stack, in the window.
            EXPECT_TRUE(std::dynamic_pointer_cast<VLMMainContentViewController>(
                main()->currentContentViewController.lock()));
            EXPECT_EQ(main()->bottomBar()->selectedIndex(), 0);
            EXPECT_EQ(main()->view()->window(), window());
        }
    }
}

// Holds every answer of one route until released, so that manual time can pass while it is on its way.
// The route outlives this object (the program may ask again after it is gone): the handler shares the
// flag, and a HeldRoute that goes releases what it held. It must go before the simulator.
class HeldRoute {
public:
    // Registers the route at once, so it must be created before the request it is to hold. The
    // answer is copied into the handler and serves every request to the route, those after the
    // release included.
    HeldRoute(sim::Simulator& simulator, const std::string& host, const std::string& method,
              const std::string& path, sim::Response answer)
        : simulator_(simulator) {
        simulator.route(host, method, path, [&simulator, released = released_, answer](const sim::Request&) {
            // A release after the request arrived ends the wait, even one that comes before it begins.
            if (!*released) simulator.waitUnlessStopped(plat::Seconds::max());
            return answer;
        });
    }
    ~HeldRoute() { release(); }
    // A copy would share the flag, and its destructor would release the route while the first
    // object still means to hold it.
    HeldRoute(const HeldRoute&) = delete;
    HeldRoute& operator=(const HeldRoute&) = delete;
    // The flag is set before the waits are woken. The other way round, a request arriving between
    // the two steps would still find the route held and begin a wait that nobody ends.
    void release() {
        *released_ = true;
        simulator_.releaseWaits();
    }

private:
    sim::Simulator& simulator_;
    std::shared_ptr<std::atomic<bool>> released_ = std::make_shared<std::atomic<bool>>(false);
};

// Reads each setting as text from a bar made before the launch and one made after it. Text gives
// images and colours a comparable form and a readable failure message.
TEST_F(RootFlowTest, TheLaunchGivesEveryNavigationBarTheApplicationsLook) {
    // An image as its name and alignment insets; a colour as its components.
    const auto image = [](const plat::ImagePtr& i) {
        if (!i) return std::string("none");
        const plat::EdgeInsets a = i->alignmentRectInsets();
        return i->name() + " " + std::to_string(a.top) + " " + std::to_string(a.left) + " " +
               std::to_string(a.bottom) + " " + std::to_string(a.right);
    };
    const auto color = [](const std::optional<plat::Color>& c) {
        return c ? std::to_string(c->red) + " " + std::to_string(c->green) + " " + std::to_string(c->blue) +
                       " " + std::to_string(c->alpha)
                 : std::string("none");
    };
    // Built with std::to_string so that it matches the digits the image lambda writes. The bottom
    // inset of -3 is the one that the back button has to make up for at the end of the test.
    const std::string backIndicator = "icon_nav_back " + std::to_string(0.0) + " " + std::to_string(0.0) +
                                      " " + std::to_string(-3.0) + " " + std::to_string(0.0);
    struct Row {
        const char* setting;
        std::function<std::string(const plat::NavigationBar&)> read;
        std::string expected;
        // True where the platform's own value must differ from the expected one. That proves the
        // launch made the change; the bar style is expected to be the platform's Default, so no
        // difference is asked for.
        bool platformDiffers;
    };
    const std::vector<Row> rows = {
        {"background image", [&](const auto& bar) { return image(bar.backgroundImage()); },
         image(plat::Image::named("btn_red_normal")), true},
        {"bar style", [](const auto& bar) { return std::to_string(static_cast<int>(bar.barStyle)); },
         std::to_string(static_cast<int>(plat::BarStyle::Default)), false},
        {"translucent", [](const auto& bar) { return std::string(bar.translucent ? "yes" : "no"); }, "no",
         true},
        {"back indicator", [&](const auto& bar) { return image(bar.backIndicatorImage); }, backIndicator,
         true},
        {"back indicator transition mask",
         [&](const auto& bar) { return image(bar.backIndicatorTransitionMaskImage); }, backIndicator, true},
        {"shadow image",
         [&](const auto& bar) {
             // Tells apart a shadow image that was never set and one deliberately set to no image.
             // The launch must do the latter, which reads as "empty: none".
             return bar.shadowImage ? "empty: " + image(*bar.shadowImage) : std::string("unset");
         },
         "empty: none", true},
        {"tint colour", [&](const auto& bar) { return color(bar.tintColor); }, color(paletteWhiteColor()),
         true},
        {"title colour", [&](const auto& bar) { return color(bar.titleColor); }, color(paletteWhiteColor()),
         true},
    };
    // Before the launch a bar has the platform's look; afterwards every new one has the application's.
    const plat::NavigationBar before;
    onCellular();
    launch(true);
    auto after = std::make_shared<plat::NavigationBar>(plat::Rect{0, 0, 375, 64});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting);
        EXPECT_EQ(row.read(*after), row.expected);
        if (row.platformDiffers) {
            EXPECT_NE(row.read(before), row.expected);
        }
    }
    // The back button lines up the arrow by its alignment insets.
    after->setItems({std::make_shared<plat::NavigationItem>(), std::make_shared<plat::NavigationItem>()});
    // The second item gives the bar somewhere to go back to, so that it has a back button to show.
    // The layout pass has to run before the button's state and insets are read.
    after->layoutIfNeeded();
    ASSERT_FALSE(after->backButton()->isHidden());
    EXPECT_EQ(after->backButton()->imageEdgeInsets(), (plat::EdgeInsets{0, 0, 3, 0}));
}

// The main screen is due two seconds after launch, or as soon as the probe is over if that took
// longer. A probe of 0.5 s leaves 1.5 s of waiting, and one of 3 s leaves none.
TEST_F(RootFlowTest, OnAnOpenCityNetworkTheAdvertisementWaitsTwoSecondsLessTheProbe) {
    struct Case {
        double probeTime;
        double mainAt;
    };
    for (const Case c : {Case{0.5, 2.0}, Case{3.0, 3.0}}) {
        SCOPED_TRACE(c.probeTime);
        TearDown();
        SetUp();
        onWifi("Velmora");
        world().setNetwork(sim::Network::Open);
        // Answers the probe with an empty 204, which the flow takes as open access. It belongs to
        // one round of the loop, so it is gone before the next round takes the simulator down.
        HeldRoute probe(sim(), service().host(), "GET", "/ping", sim::Response::text("", "text/plain", 204));
        launch(false);
        // The clock may move only once the probe has reached the simulator; only then does
        // probeTime pass while its answer is being held.
        ASSERT_TRUE(waitFor([&] { return !sim().journal().matching("GET", "/ping").empty(); }));
        advance(c.probeTime);
        EXPECT_EQ(topmost(), "overlay detecting");
        probe.release();
        ASSERT_TRUE(waitFor([&] { return !sim().journal().matching("GET", "/ads/").empty(); }));
        // Takes the advertisement answers in while the clock stands still, so that the time
        // measured next is the flow's own delay and not that of the network.
        ASSERT_TRUE(waitForAdAnswers());
        if (c.mainAt > c.probeTime) {
            // Stops one step short of the due time to show that the main screen is not early, then
            // takes that step. For the 0.5 s probe this is 1.5 s less kStep, then kStep.
            advance(c.mainAt - c.probeTime - kStep);
            EXPECT_FALSE(main());
            advance(kStep);
        } else {
            // No waiting time is left, so the main screen must be there without the clock moving.
            sample();
        }
        EXPECT_TRUE(main());
        EXPECT_FALSE(overlay());
        EXPECT_TRUE(waitFor([&] { return !sim().journal().matching("GET", "/api/content/nav").empty(); }));
    }
}

// Reports each outcome to the root through the login screen's delegate, as the screen would.
// Success and giving up lead to the main screen, failure leaves the login screen up, and only
// success asks for the portal list.
TEST_F(RootFlowTest, WithoutAStoredAccountTheLoginScreenDecides) {
    enum class Outcome { Succeeds, GivesUp, Fails };
    struct Case {
        Outcome outcome;
        bool mainShown;
        bool portalListAsked;
    };
    for (const Case c : {Case{Outcome::Succeeds, true, true}, Case{Outcome::GivesUp, true, false},
                         Case{Outcome::Fails, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        TearDown();
        SetUp();
        onWifi("Velmora");
        world().setNetwork(sim::Network::OwnPortal);
        launch(false);
        ASSERT_TRUE(waitFor([&] { return loginScreen() != nullptr; }));
        auto screen = loginScreen();
        EXPECT_TRUE(screen->forAuthen);
        EXPECT_FALSE(screen->passwordChange);
        // The root must be the delegate, since the outcomes below reach the flow through this
        // pointer.
        EXPECT_EQ(screen->delegate.lock(), std::static_pointer_cast<VLMConnectionVCDelegate>(root()));
        // It slides up over the overlay.
        advance(0.5);
        EXPECT_EQ(screen->view()->frame(), window()->bounds());
        EXPECT_TRUE(overlay());

        switch (c.outcome) {
            case Outcome::Succeeds:
                screen->delegate.lock()->onLoginSucceeded();
                break;
            case Outcome::GivesUp:
                giveUpLogin();
                break;
            case Outcome::Fails:
                screen->delegate.lock()->onLoginFailed();
                break;
        }
        // Gives the screen change time to finish and then lets pending work run, so that the check
        // for no portal list request below is made after the flow has come to rest.
        advance(0.5);
        settle();
        EXPECT_EQ(main() != nullptr, c.mainShown);
        if (c.mainShown) {
            // The login screen was the first child; now the navigation stack alone.
            ASSERT_EQ(root()->childViewControllers().size(), 1u);
            EXPECT_EQ(root()->childViewControllers()[0], main()->customNavigationController.lock());
            EXPECT_FALSE(overlay());
        } else {
            // After a failure the same login screen object must still be there, not a new one in
            // its place.
            EXPECT_EQ(loginScreen(), screen);
            EXPECT_EQ(topmost(), "login screen");
        }
        if (c.portalListAsked) {
            EXPECT_TRUE(
                waitFor([&] { return !sim().journal().matching("GET", "/api/content/nav").empty(); }));
        }
        EXPECT_EQ(sim().journal().matching("GET", "/api/content/nav").size(), c.portalListAsked ? 1u : 0u);
        // The outcome was only reported, never played through the portal, so a login request here
        // would mean that the root had started one itself.
        EXPECT_TRUE(sim().journal().matching("POST", "/wispr/login").empty());
    }
}

// The portal knows the phone number under another password than the stored one, so each login is
// refused. The test then walks through the three buttons of the failed overlay in turn.
TEST_F(RootFlowTest, AFailedLoginOffersAccountRetryAndGiveUp) {
    onWifi("Velmora");
    world().setNetwork(sim::Network::OwnPortal);
    world().addAccount(kAppPhone, "another-password");
    storeAccount();
    launch(false);
    ASSERT_TRUE(waitFor([&] { return topmost() == "overlay failed"; }));
    auto shown = overlay();
    // The portal's own message wins over the text of the code.
    EXPECT_EQ(shown->infoLabel->text(), "账号或密码错误");
    EXPECT_FALSE(shown->accountButton->isHidden());
    EXPECT_FALSE(shown->giveupButton->isHidden());
    EXPECT_FALSE(shown->retryButton->isHidden());

    // Retry: the whole check again, from the detecting state.
    tap(*shown->retryButton);
    // Checked right after the tap: the overlay must have left the failed state. Otherwise the wait
    // for "overlay failed" further down could be met by the first failure.
    EXPECT_NE(overlay()->state(), VLMAuthenticatingView::State::Failed);
    // Waits for the second login request before waiting for its failure, which ties that failure
    // to the retry.
    ASSERT_TRUE(waitFor([&] { return sim().journal().matching("POST", "/wispr/login").size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return topmost() == "overlay failed"; }));
    // One probe for each run of the check. The main screen has not come yet, so its dashboard has
    // added none.
    EXPECT_EQ(sim().journal().matching("GET", "/ping").size(), 2u);

    // Give up, then think again.
    tap(*overlay()->giveupButton);
    auto question = alertOf(root());
    ASSERT_TRUE(question);
    EXPECT_EQ(question->alertTitle(), "提示");
    EXPECT_EQ(question->message(), "网络不登录可能无法使用，确认不连网使用吗？");
    ASSERT_EQ(actionTitles(*question), (std::vector<std::string>{"取消", "确认"}));
    EXPECT_EQ(question->actions()[0]->style(), plat::AlertActionStyle::Cancel);
    EXPECT_EQ(question->actions()[1]->style(), plat::AlertActionStyle::Destructive);
    // Cancelling the question must leave the failed overlay as it was, with its buttons still
    // usable for the next step.
    press(question, "取消");
    EXPECT_EQ(topmost(), "overlay failed");
    EXPECT_FALSE(main());

    // The account button opens the login screen over the overlay.
    tap(*overlay()->accountButton);
    EXPECT_EQ(topmost(), "login screen");
    giveUpLogin();
    advance(0.5);
    EXPECT_TRUE(main());
    EXPECT_FALSE(overlay());
    // Still the two logins from before: neither opening the login screen nor giving up there sends
    // another.
    EXPECT_EQ(sim().journal().matching("POST", "/wispr/login").size(), 2u);
}

// Gives up while the portal still holds the login, then lets the answer arrive. The flow must
// treat its end as final, whatever the login reports afterwards.
TEST_F(RootFlowTest, AGiveUpDuringTheLoginEndsTheLaunchFlowForGood) {
    onWifi("Velmora");
    world().setNetwork(sim::Network::OwnPortal);
    world().addAccount(kAppPhone, kAppPassword);
    storeAccount();
    HeldRoute login(sim(), "*", "POST", "/wispr/login", sim::Response::text("", "text/plain", 503));
    launch(false);
    ASSERT_TRUE(waitFor([&] { return !sim().journal().matching("POST", "/wispr/login").empty(); }));
    EXPECT_EQ(topmost(), "overlay authenticating");
    tap(*overlay()->giveupButton);
    press(alertOf(root()), "确认");
    // The main screen must be there as soon as the question is confirmed, without any manual time.
    // It is kept to compare with the one present after the late answer.
    auto first = main();
    ASSERT_TRUE(first);

    // The login's late outcome finds the flow over: no overlay comes back, no second main screen.
    login.release();
    // Waits until the authenticator is back at status 0, so that the late 503 has been dealt with
    // before the test looks for its effects.
    ASSERT_TRUE(waitFor([] { return VLMCaptiveAuthenticator::sharedInstance().status() == 0; }));
    advance(2.0);
    settle();
    EXPECT_EQ(main(), first);
    EXPECT_FALSE(overlay());
    EXPECT_EQ(root()->childViewControllers().size(), 1u);
}

// Starts a login directly on the shared authenticator before the launch, and the held route keeps
// it running. The launch's own login then meets a busy authenticator, and the error must show
// while the portal has still answered nothing.
TEST_F(RootFlowTest, ALoginAlreadyRunningShowsTheSystemStateError) {
    onWifi("Velmora");
    world().setNetwork(sim::Network::OwnPortal);
    storeAccount();
    HeldRoute login(sim(), "*", "POST", "/wispr/login", sim::Response::text("", "text/plain", 503));
    VLMCaptiveAuthenticator::sharedInstance().doCaptiveAuthenticationWithCredential(
        {kAppPhone, kAppPassword, std::nullopt}, world().ownRedirectionURL(),
        [](const plat::Expected<VLMAuthResultInfo>&) {});
    launch(false);
    ASSERT_TRUE(waitFor([&] { return topmost() == "overlay failed"; }));
    EXPECT_EQ(overlay()->infoLabel->text(), "系统状态错误");
    EXPECT_FALSE(overlay()->retryButton->isHidden());
}

// Asks for the device screen twice: before the main screen exists, when the request has to be
// remembered, and afterwards, when it can be carried out at once.
TEST_F(RootFlowTest, DeviceManagementRequests) {
    onCellular();
    launch(false);
    ASSERT_EQ(topmost(), "launch screen");

    // Before the main screen: the message is shown, and the main screen opens the devices once it is there.
    root()->showDeviceManagementViewWithAlert("有新设备请求登录");
    auto alerts = plat::AlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title, "提示");
    EXPECT_EQ(alerts[0]->message, "有新设备请求登录");
    ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "确定");
    // The root remembers the request here until the main screen can take it over. Both flags must
    // be clear after the devices have opened, or they would open again.
    EXPECT_TRUE(root()->toShowDeviceManagementView);
    alerts[0]->dismissWithClickedButtonIndex(0, false);

    ASSERT_TRUE(waitForAdAnswers());
    advance(2.0);
    ASSERT_TRUE(main());
    // Half a second more for the main screen to carry out the remembered request: switch to the
    // personal page and push the device screen onto its stack.
    advance(0.5);
    EXPECT_FALSE(root()->toShowDeviceManagementView);
    EXPECT_FALSE(main()->toShowDeviceManagementView);
    EXPECT_EQ(main()->currentIndex, 4);
    auto personal =
        std::dynamic_pointer_cast<VLMPersonalViewController>(main()->currentContentViewController.lock());
    ASSERT_TRUE(personal);
    ASSERT_TRUE(personal->navigationController());
    EXPECT_TRUE(std::dynamic_pointer_cast<VLMDevicesManageViewController>(
        personal->navigationController()->topViewController()));
    EXPECT_TRUE(main()->bottomBar()->isHidden());
    // The bar shows the tab the user chose last.
    EXPECT_EQ(main()->bottomBar()->selectedIndex(), 0);

    // Once the main screen is there: no message, the device list is refreshed and opened.
    main()->bottomBar()->showBottomBar(true);
    tap(*main()->bottomBar()->networkButton);
    // Leaves the personal page, so that the second request has to switch to it again and not
    // merely find it open.
    ASSERT_EQ(main()->currentIndex, 3);
    VLMDeviceManager::sharedInstance().isMainDevice = true;
    // Opening the devices the first time may already have loaded the list, so only requests beyond
    // this count show a refresh.
    const auto before = sim().journal().matching("GET", "/api/account/devices").size();
    root()->showDeviceManagementViewWithAlert("不会显示");
    EXPECT_TRUE(plat::AlertView::visibleAlertViews().empty());
    // The root flow refreshes the list, and the device list screen loads it again as it opens.
    EXPECT_TRUE(waitFor(
        [&] { return sim().journal().matching("GET", "/api/account/devices").size() >= before + 1; }));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<VLMPersonalViewController>(main()->currentContentViewController.lock()));
    // The second request must build a new personal page. The test still owns the old one, so the
    // new one cannot happen to have the same address.
    EXPECT_NE(main()->currentContentViewController.lock(), personal);
}

// Calls the root's login callback directly. The accepted account replaces the stored one only if
// the login succeeded and brought a token different from the one used: "tok-old" answered by
// "tok-old" changes nothing, answered by "tok-new" it is saved.
TEST_F(RootFlowTest, QuickLoginTokens) {
    struct Case {
        const char* name;
        int result;
        std::optional<std::string> usedToken;
        std::optional<std::string> newToken;
        bool stored;
    };
    const std::vector<Case> cases = {
        {"a failed login", 1, std::nullopt, "tok-new", false},
        {"no token in the reply", 0, "tok-old", std::nullopt, false},
        {"the same token", 0, "tok-old", "tok-old", false},
        {"a new token", 0, "tok-old", "tok-new", true},
        {"a first token", 0, std::nullopt, "tok-new", true},
    };
    onCellular();
    launch(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the same account back before every row, so that a save in one row cannot pass for
        // one in the next. Stored, used and accepted accounts all have different user names, which
        // shows whose data ended up in the store.
        ASSERT_TRUE(VLMAccountManager::sharedInstance().saveAccount(
            VLMAccount("13900000000", "stored", "tok-stored", 1)));
        VLMAuthCredential used{"13800000000", "used-password", std::nullopt};
        if (c.usedToken) used.qcredential = VLMQuickCredential{"device", *c.usedToken};
        VLMAuthCredential accepted{"13700000000", "accepted-password", std::nullopt};
        if (c.newToken) accepted.qcredential = VLMQuickCredential{"device", *c.newToken};
        VLMAuthResultInfo info;
        info.authenticatedCredential = accepted;
        // A result of 0 passes the accepted credential on; any other value passes an error, and
        // the info prepared above goes unused.
        root()->onAuthenticationCompletedUsingCredential(
            used, c.result == 0 ? plat::Expected<VLMAuthResultInfo>(info) : plat::unexpected(plat::Error{}));

        const auto account = VLMAccountManager::sharedInstance().getCurrentEnvironAccount();
        ASSERT_TRUE(account);
        if (c.stored) {
            EXPECT_EQ(account->username(), "13700000000");
            EXPECT_EQ(account->password(), "accepted-password");
            EXPECT_EQ(account->authToken(), c.newToken);
        } else {
            EXPECT_EQ(account->username(), "13900000000");
            EXPECT_EQ(account->authToken(), "tok-stored");
        }
    }
}

// Covers the whole way that QuickLoginTokens cuts short: a real launch login against the portal,
// whose issued token must end up in the stored account beside the unchanged password.
TEST_F(RootFlowTest, TheTokenOfALaunchLoginIsKeptWithTheAccount) {
    onWifi("Velmora");
    world().setNetwork(sim::Network::OwnPortal);
    world().addAccount(kAppPhone, kAppPassword);
    storeAccount();
    launch(false);
    // Waits for either end of the login, so that a refused one fails at the next line at once and
    // does not run into the time limit.
    ASSERT_TRUE(waitFor([&] { return topmost() == "overlay success" || topmost() == "overlay failed"; }));
    ASSERT_EQ(topmost(), "overlay success");
    const auto issued = world().issuedToken(kAppPhone);
    // Both sides of the later comparison are optional. Without this check, two missing tokens
    // would count as equal.
    ASSERT_TRUE(issued);
    const auto account = VLMAccountManager::sharedInstance().getCurrentEnvironAccount();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->authToken(), issued);
    EXPECT_EQ(account->password(), kAppPassword);
}

}  // namespace
