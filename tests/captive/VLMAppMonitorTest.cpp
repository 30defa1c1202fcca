/*
 * Tests the monitor's whole cycle: a trigger leads to a reachability report, a probe of the
 * network, possibly a login, and then a return to idle. Simulated networks and a simulated portal
 * decide how each step ends. The recorder keeps the observers' callbacks and the completion post
 * in one list, so their order can be compared, while local notifications, background tasks and the
 * portal's request journal are checked beside it. A parameterized table crosses triggers with
 * situations, and single tests cover leaving the foreground, refused tokens, expired tasks and the
 * life of observers. The monitor must be listening, and the loop must run, before a trigger from
 * the platform has effect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "captive/VLMAppMonitor.h"
#include "captive/VLMAuthenticationCoordinator.h"
#include "captive/VLMCaptiveAuthenticator.h"
#include "captive/VLMLoginFlow.h"
#include "module/account/VLMAccountManager.h"
#include "platform/core/NotificationCenter.h"
#include "platform/net/NetworkStatus.h"
#include "platform/system/Application.h"
#include "platform/system/BackgroundTask.h"
#include "platform/system/HotspotHelper.h"
#include "platform/system/LocalNotifications.h"
#include "tests/captive/CaptiveTestSupport.h"
#include "tests/support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using namespace vtest;
using State = plat::ApplicationCore::State;

// Writes down every callback, in order, as short words.
class Recorder : public VLMAppMonitorDelegate {
public:
    // Grows until a test clears it; neither SetUp nor TearDown does.
    std::vector<std::string> events;
    void requireAccountInput() override { events.push_back("requireAccount"); }
    void updateReachabilityStatus(plat::NetworkReachability status) override {
        events.push_back("reachability " + std::to_string(status));
    }
    void willCheckCaptiveStatus() override { events.push_back("willCheck"); }
    // The number is the enum's own value. In the table below an open network gives "captive 0", a
    // held one "captive 1" and one without access "captive 2".
    void updateCaptiveStatus(VLMWifiState state) override {
        events.push_back("captive " + std::to_string(static_cast<int>(state)));
    }
    void willDoCaptiveAuthentication() override { events.push_back("willLogin"); }
    // The digit tells failure, not a count: 0 when the result holds success, 1 when it holds an
    // error.
    void doCaptiveAuthenticationCompleted(const plat::Expected<void>& result) override {
        events.push_back(result ? "completed 0" : "completed 1");
    }
};

// The screen layer, reduced to what the monitor asks.
class FakeScreens : public VLMAuthenticationScreens {
public:
    // Either of these flags alone keeps a cycle from starting. They change only when a test sets
    // them, as the presenting methods do nothing.
    bool connectionShowing = false;
    bool alertShowing = false;
    bool hasMainWindow() const override { return true; }
    bool isShowingConnectionViewController() const override { return connectionShowing; }
    bool isShowingLoginAlertView() const override { return alertShowing; }
    void presentConnectionViewController(bool, bool, std::shared_ptr<VLMConnectionVCDelegate>) override {}
    void dismissConnectionViewController() override {}
    void showLoginAlertView(const std::string&, const std::string&, std::function<void()>) override {}
};

// The first two arrive as platform events, ManualWork is a direct call to the monitor, and the
// last two come as hotspot helper commands.
enum class Trigger { BecomeActive, ReachabilityChange, ManualWork, Authenticate, Maintain };
// RefusedByPortal gives the portal a different password for the same phone number.
// AuthenticatorBusy starts another login first and keeps it running, so the monitor's own attempt
// cannot start.
enum class Login {
    Succeeds,
    RefusedByPortal,
    AuthenticatorBusy,
    // The portal answers a ResponseCode that is no number, beside a token and "Login succeeded".
    GarbageCode,
    // The portal reports success but keeps the network held.
    HoldsNetwork,
    // A relative LoginURL on the plain-HTTP redirect address.
    RelativeOnPlainHttp,
};

// Compared in full with the presented notifications. The first is expected with sound, after a
// background probe finds the network held; the other two report a login's end and are expected
// silent.
const char* kNeedsLogin = "Velmora需要登录才能使用，点我一键登录~";
const char* kFailed = "Velmora登录失败了，快来看看吧.";
const char* kSucceeded = "成功帮您登录了Velmora";

struct Shown {
    std::string text;
    bool sound;
    // Lets whole lists be compared, so a missing, additional or reordered notification fails the
    // check as well as a wrong text.
    bool operator==(const Shown&) const = default;
};

class VLMAppMonitorTest : public CaptiveFixture {
protected:
    void SetUp() override {
        CaptiveFixture::SetUp();
        VLMCaptiveAuthenticator::sharedInstance().supportedSSIDs = VLMAppMonitor::supportedSSIDs();
        screens = std::make_shared<FakeScreens>();
        VLMAuthenticationCoordinator::sharedInstance().setScreens(screens);
        // Writes the post into the same list as the observer callbacks, which is what makes their
        // relative order visible. It also counts the local notifications already presented at that
        // moment, to show which came first.
        posted = plat::NotificationCenter::defaultCenter().addObserver(
            VLM_DO_CAPTIVE_AUTH_COMPLETE_NOTIFICATION, [this](const plat::Notification&) {
                recorder->events.push_back("posted");
                shownAtPost = shown().size();
            });
        joinWifi("Velmora");
        // Handles the join before the recorder is added, so its reports do not end up in a test's
        // events.
        loop().runPending();
        // A value no test expects, so a check for 0 also fails when the post never came.
        shownAtPost = 99;
        // Has to go before the new subscription is made. Adding an observer that is still listed
        // returns an inactive subscription, and assigning that over the old one would end the old
        // observation and leave the recorder deaf. This matters when a test calls SetUp again by
        // hand.
        observing.reset();
        observing = monitor().addObserver(recorder);
    }
    void TearDown() override {
        // The callback uses the fixture and its recorder, so it is withdrawn before the base class
        // starts taking things down.
        posted.reset();
        CaptiveFixture::TearDown();
    }
    plat::Subscription posted;
    plat::Subscription observing;

    VLMAppMonitor& monitor() { return VLMAppMonitor::sharedInstance(); }
    // Keeps status and address fixed, so two calls differ in the network name alone.
    void joinWifi(const std::string& ssid) {
        plat::NetworkStatus::sharedInstance().setOverride({3, ssid, "10.1.2.3"});
    }
    // Stored without a token, so a login has to use the password. A failed assertion here only
    // leaves this helper; the calling test goes on.
    void storeAccount() {
        ASSERT_TRUE(
            VLMAccountManager::sharedInstance().saveAccount(VLMAccount(kPhone, kPassword, std::nullopt, 1)));
    }
    std::vector<Shown> shown() {
        std::vector<Shown> list;
        for (const auto& n : plat::LocalNotifications::shared().presentedNotifications())
            list.push_back(
                {n.alertBody, n.soundName == std::string(plat::kLocalNotificationDefaultSoundName)});
        return list;
    }
    // Runs the loop until the cycle the trigger started (if any) has ended.
    void settle() {
        // A trigger may only have queued its work. Without this short run the status could still
        // be 0 from before, and the wait below would end at once.
        loop().runFor(0.01s);
        ASSERT_TRUE(loop().runUntil([&] { return monitor().status == 0; }, 10s));
        // Delivers what was queued while the status returned to 0, so the checks after settle see
        // it too.
        loop().runPending();
    }
    // No password or token ever went over plain HTTP.
    void expectNoCredentialOverPlainHttp() {
        for (const auto& r : sim().journal().all()) {
            if (r.scheme == "https") continue;
            // The values are optionals, so a field that is present but empty fails the check as
            // well.
            EXPECT_FALSE(r.formValue("Password") || r.formValue("PassWord") || r.formValue("AuthToken"))
                << r.method << " http://" << r.host << r.path;
        }
    }
    // Counts over the whole journal, not per cycle, so tests with several triggers expect a rising
    // number.
    std::size_t loginPosts() { return sim().journal().matching("POST", "/wispr/login").size(); }
    // Holds every login at the portal until the simulator stops, so a login stays running.
    void holdPortalLogins() {
        // Takes over the login route on every host, and must be installed before the login it is
        // meant to hold. The 503 goes out only once the wait has ended.
        sim().route("*", "POST", "/wispr/login", [this](const sim::Request&) {
            sim().waitUnlessStopped(1h);
            return sim::Response::text("", "text/plain", 503);
        });
    }

    // Created with the test object rather than in SetUp, so it survives the rows that rebuild the
    // fixture by hand, and so do its events.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<FakeScreens> screens;
    std::size_t shownAtPost = 99;
};

struct CycleCase {
    const char* name;
    Trigger trigger;
    bool background;
    const char* ssid;
    // Whether an account is stored on the device. The portal knows the phone number in every row.
    bool account;
    sim::Network network;
    // Rows that never reach a login carry Succeeds as a filler; it has no effect there.
    Login login;
    std::vector<std::string> events;
    std::vector<Shown> shown;
    // Expected for cycles that run in the background; foreground cycles open no task.
    bool taskOpened;
};

// Found by the test framework through the argument's type; without it a failing row would be
// printed as raw bytes.
void PrintTo(const CycleCase& c, std::ostream* os) {
    *os << c.name;
}

// The authenticator's outcome reaches the observers as it is: no probe after a login.
const std::vector<std::string> kLoginOK = {"reachability 3", "willCheck",   "captive 1",
                                           "willLogin",      "completed 0", "posted"};
// Used for each login that ends in an error, not only for a refusal by the portal: the row with
// the relative address expects it although no request is sent.
const std::vector<std::string> kLoginRefused = {"reachability 3", "willCheck",   "captive 1",
                                                "willLogin",      "completed 1", "posted"};

// Adds the parameter to the shared fixture in a class of its own, so the plain tests below can
// keep using the fixture without one.
class VLMAppMonitorCycleTest : public VLMAppMonitorTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(VLMAppMonitorCycleTest, CycleTriggersAndSituations) {
    const CycleCase& c = GetParam();
    if (c.account) storeAccount();
    // With "another" as the portal's password, the stored one is refused, while the phone number
    // itself is known.
    world().addAccount(kPhone, c.login == Login::RefusedByPortal ? "another" : kPassword);
    if (c.login == Login::AuthenticatorBusy) holdPortalLogins();
    sim::OwnPortalOptions portal;
    portal.loginResponseCodeText =
        c.login == Login::GarbageCode ? std::optional<std::string>("OK") : std::nullopt;
    portal.holdsNetworkAfterLogin = c.login == Login::HoldsNetwork;
    if (c.login == Login::RelativeOnPlainHttp) portal.addresses = sim::AddressStyle::Relative;
    world().setOwnPortal(portal);
    world().setNetwork(c.network);
    // The network the trigger finds; a reachability change is the trigger itself.
    if (c.trigger != Trigger::ReachabilityChange) joinWifi(c.ssid);
    loop().runPending();
    // Must come before startMonitoring, because registering the helper sets the monitoring flag
    // back to false.
    monitor().startHotspotHelper();
    monitor().startMonitoring();
    // Passes the 0.1 seconds after which the monitor begins to listen, so that platform events
    // count as triggers.
    loop().runFor(0.2s);
    // Drops what joining the network and starting the monitor may have reported; from here on the
    // events belong to the trigger.
    recorder->events.clear();
    if (c.background) plat::ApplicationCore::shared().setApplicationState(State::Background);

    // Starts a login directly at the authenticator, past the monitor, which stays open because the
    // portal holds it. The monitor's own login then finds the authenticator occupied.
    if (c.login == Login::AuthenticatorBusy) {
        ASSERT_TRUE(VLMCaptiveAuthenticator::sharedInstance().doCaptiveAuthenticationWithCredential(
            {kPhone, kPassword, std::nullopt}, world().ownRedirectionURL(),
            [](const plat::Expected<VLMAuthResultInfo>&) {}));
    }
    switch (c.trigger) {
        case Trigger::BecomeActive:
            // Steps out to Inactive first, so that there is an activation for the monitor to hear.
            plat::ApplicationCore::shared().transitionTo(State::Inactive);
            plat::ApplicationCore::shared().transitionTo(State::Active);
            break;
        case Trigger::ReachabilityChange:
            // In the "Velmora" row the name is the one already joined, so the new address alone
            // makes this a change.
            plat::NetworkStatus::sharedInstance().setOverride({3, c.ssid, "10.9.9.9"});
            // Only the reachability notification is under test here.
            plat::HotspotHelper::shared().clearDeliveredResponses();
            break;
        case Trigger::ManualWork:
            monitor().manualWork();
            break;
        case Trigger::Authenticate:
            plat::HotspotHelper::shared().sendCommand(plat::HotspotHelperCommandType::Authenticate, c.ssid);
            break;
        case Trigger::Maintain:
            plat::HotspotHelper::shared().sendCommand(plat::HotspotHelperCommandType::Maintain, c.ssid);
            break;
    }
    settle();

    // A reachability change also makes the platform's helper evaluate and authenticate the new
    // network; those commands only repeat the reachability report while the cycle runs.
    auto events = recorder->events;
    if (c.trigger == Trigger::ReachabilityChange) {
        // For example "reachability 3", "willCheck", "reachability 3", "captive 0" becomes
        // "reachability 3", "willCheck", "captive 0". The other events keep their order.
        std::erase(events, std::string("reachability 3"));
        events.insert(events.begin(), "reachability 3");
    }
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(shown(), c.shown);
    EXPECT_FALSE(monitor().isAuthenticating());
    const auto& history = plat::BackgroundTasks::shared().history();
    if (c.taskOpened) {
        // One trigger opens exactly one task, and the cycle must end it itself: expired would mean
        // that the platform ran out of patience first. The assertion stops the test here because
        // history[0] is read next.
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0].name, kVLMCaptiveAuthenticationBackgroundTaskName);
        EXPECT_TRUE(history[0].ended);
        EXPECT_FALSE(history[0].expired);
    } else {
        EXPECT_TRUE(history.empty());
    }
    // Holds in both branches: the id is cleared after a task has ended, and was never left set
    // where none was opened.
    EXPECT_EQ(monitor().backgroundTaskId, plat::kInvalidBackgroundTask);

    // Nothing more until the next trigger: at most one login per trigger.
    const auto heard = recorder->events.size();
    // A full minute with nothing triggered; a retry or a repeated probe would add events or a
    // second login request.
    loop().runFor(60s);
    EXPECT_EQ(recorder->events.size(), heard);
    EXPECT_LE(loginPosts(), 1u);
    // The busy row is left out because its one login request belongs to the login started
    // directly, not to the monitor. Elsewhere "willLogin" means exactly one request, except with
    // the relative address, where the login is announced and fails but 0 requests are sent.
    if (c.login != Login::AuthenticatorBusy) {
        const bool loginStarted = std::find(c.events.begin(), c.events.end(), "willLogin") != c.events.end();
        EXPECT_EQ(loginPosts(), loginStarted && c.login != Login::RelativeOnPlainHttp ? 1u : 0u);
    }
    expectNoCredentialOverPlainHttp();
}

// In the foreground, a held network leads to a login, or to "requireAccount" when no account is
// stored. In the background the cycle stops after the probe and shows the login notice if the
// network is held, with or without an account. An unsupported network ends after the reachability
// report. When another login is running, the cycle ends with "willLogin" and the failure notice:
// neither a completion nor a post follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, VLMAppMonitorCycleTest,
    ::testing::Values(
        CycleCase{"active, captive, login succeeds",
                  Trigger::BecomeActive,
                  false,
                  "Velmora",
                  true,
                  sim::Network::OwnPortal,
                  Login::Succeeds,
                  kLoginOK,
                  {},
                  false},
        CycleCase{"reachability change, open network",
                  Trigger::ReachabilityChange,
                  false,
                  "portal-test",
                  true,
                  sim::Network::Open,
                  Login::Succeeds,
                  {"reachability 3", "willCheck", "captive 0"},
                  {},
                  false},
        CycleCase{"manual, no access",
                  Trigger::ManualWork,
                  false,
                  "Velmora",
                  true,
                  sim::Network::NoAccess,
                  Login::Succeeds,
                  {"reachability 3", "willCheck", "captive 2"},
                  {},
                  false},
        CycleCase{"manual, captive, portal refuses the account",
                  Trigger::ManualWork,
                  false,
                  "Velmora",
                  true,
                  sim::Network::OwnPortal,
                  Login::RefusedByPortal,
                  kLoginRefused,
                  {},
                  false},
        CycleCase{"manual, captive, portal answers a code that is no number",
                  Trigger::ManualWork,
                  false,
                  "Velmora",
                  true,
                  sim::Network::OwnPortal,
                  Login::GarbageCode,
                  kLoginRefused,
                  {},
                  false},
        CycleCase{"manual, captive, portal reports success but still holds the network: a success, no probe",
                  Trigger::ManualWork,
                  false,
                  "Velmora",
                  true,
                  sim::Network::OwnPortal,
                  Login::HoldsNetwork,
                  kLoginOK,
                  {},
                  false},
        CycleCase{"active, captive, relative login address on a plain-HTTP redirect: nothing sent",
                  Trigger::BecomeActive,
                  false,
                  "Velmora",
                  true,
                  sim::Network::OwnPortal,
                  Login::RelativeOnPlainHttp,
                  kLoginRefused,
                  {},
                  false},
        CycleCase{"manual, captive, no account",
                  Trigger::ManualWork,
                  false,
                  "Velmora",
                  false,
                  sim::Network::OwnPortal,
                  Login::Succeeds,
                  {"reachability 3", "willCheck", "captive 1", "requireAccount"},
                  {},
                  false},
        CycleCase{"manual, captive, another login running: the failure notice even in the foreground",
                  Trigger::ManualWork,
                  false,
                  "Velmora",
                  true,
                  sim::Network::OwnPortal,
                  Login::AuthenticatorBusy,
                  {"reachability 3", "willCheck", "captive 1", "willLogin"},
                  {{kFailed, false}},
                  false},
        CycleCase{"manual, unsupported network",
                  Trigger::ManualWork,
                  false,
                  "Cafe",
                  true,
                  sim::Network::OwnPortal,
                  Login::Succeeds,
                  {"reachability 3"},
                  {},
                  false},
        CycleCase{"authenticate, foreground, captive",
                  Trigger::Authenticate,
                  false,
                  "Corvane",
                  true,
                  sim::Network::OwnPortal,
                  Login::Succeeds,
                  kLoginOK,
                  {},
                  false},
        CycleCase{"authenticate, background, captive: probe only",
                  Trigger::Authenticate,
                  true,
                  "Velmora",
                  true,
                  sim::Network::OwnPortal,
                  Login::Succeeds,
                  {"reachability 3", "willCheck", "captive 1"},
                  {{kNeedsLogin, true}},
                  true},
        CycleCase{"maintain, background, open",
                  Trigger::Maintain,
                  true,
                  "Velmora",
                  true,
                  sim::Network::Open,
                  Login::Succeeds,
                  {"reachability 3", "willCheck", "captive 0"},
                  {},
                  true},
        CycleCase{"reachability change, background, captive without account",
                  Trigger::ReachabilityChange,
                  true,
                  "Velmora",
                  false,
                  sim::Network::OwnPortal,
                  Login::Succeeds,
                  {"reachability 3", "willCheck", "captive 1"},
                  {{kNeedsLogin, true}},
                  true},
        CycleCase{"maintain, background, no access",
                  Trigger::Maintain,
                  true,
                  "Velmora",
                  false,
                  sim::Network::NoAccess,
                  Login::Succeeds,
                  {"reachability 3", "willCheck", "captive 2"},
                  {},
                  true}),
    vtest::CaseName());

// A login started in the foreground that completes after the application went to the background is
// reported by a local notification, after the observers and the notification.
TEST_F(VLMAppMonitorTest, LoginCompletingInTheBackgroundIsNotified) {
    struct Case {
        const char* name;
        bool portalKnowsAccount;
        bool holdsNetwork;
        Shown expected;
        std::string completion;
    };
    // The last row has the portal accept the login and keep the network held. The outcome is still
    // a success, because what the portal reported is passed on and not probed again.
    const std::vector<Case> cases = {
        {"success", true, false, {kSucceeded, false}, "completed 0"},
        {"failure", false, false, {kFailed, false}, "completed 1"},
        {"success reported, network still held", true, true, {kSucceeded, false}, "completed 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each row a fresh fixture, and with it an empty list of notifications and
        // background tasks. The recorder's events stay.
        TearDown();
        SetUp();
        storeAccount();
        // Without this the portal does not know the account and refuses the login.
        if (c.portalKnowsAccount) world().addAccount(kPhone, kPassword);
        sim::OwnPortalOptions portal;
        portal.holdsNetworkAfterLogin = c.holdsNetwork;
        world().setOwnPortal(portal);
        world().setNetwork(sim::Network::OwnPortal);
        auto again = monitor().addObserver(recorder);
        bool loginStarted = false;
        monitor().manualWork();
        // Leaves the foreground as soon as the login starts.
        ASSERT_TRUE(loop().runUntil(
            [&] {
                loginStarted = !recorder->events.empty() && recorder->events.back() == "willLogin";
                // Also stops when the cycle is over, so a cycle that never reaches its login fails
                // at the assertion below instead of using up the ten seconds.
                return loginStarted || monitor().status == 0;
            },
            10s));
        ASSERT_TRUE(loginStarted);
        plat::ApplicationCore::shared().transitionTo(State::Background);
        settle();
        // Looks at the end of the list only, as events of earlier rows are still in front. The
        // completion must come directly before the post.
        EXPECT_EQ(recorder->events.back(), "posted");
        EXPECT_EQ(recorder->events[recorder->events.size() - 2], c.completion);
        EXPECT_EQ(shown(), std::vector<Shown>{c.expected});
        EXPECT_EQ(shownAtPost, 0u) << "the local notification comes after the observers and the post";
        EXPECT_TRUE(plat::BackgroundTasks::shared().history().empty()) << "a foreground cycle opens no task";
    }
}

// A token the portal no longer knows stays stored and is refused at every trigger; a login by hand
// replaces it.
TEST_F(VLMAppMonitorTest, RefusedTokenStaysUntilALoginByHandReplacesIt) {
    // Password and token are both stored, so the checks below can show which of them the monitor
    // sends.
    ASSERT_TRUE(VLMAccountManager::sharedInstance().saveAccount(VLMAccount(kPhone, kPassword, kToken, 1)));
    world().addAccount(kPhone, kPassword);
    world().acceptToken(kPhone, kToken, deviceId());
    // The token was valid a moment ago; revoking it makes the portal refuse a token it had
    // accepted, while the password still works.
    world().revokeToken(kPhone);  // it expired at the portal
    world().setNetwork(sim::Network::OwnPortal);

    // The second round shows that the first refusal neither removed the token nor made the monitor
    // fall back to the password.
    for (std::size_t trigger = 1; trigger <= 2; ++trigger) {
        SCOPED_TRACE(trigger);
        recorder->events.clear();
        monitor().manualWork();
        settle();
        EXPECT_EQ(recorder->events, (std::vector<std::string>{"reachability 3", "willCheck", "captive 1",
                                                              "willLogin", "completed 1", "posted"}));
        // The journal keeps growing, so the count equals the number of the trigger: 1, then 2. It
        // also guarantees that there is a last request to read below.
        ASSERT_EQ(loginPosts(), trigger);
        const auto sent = sim().journal().matching("POST", "/wispr/login").back();
        EXPECT_EQ(sent.formValue("AuthToken"), kToken);
        EXPECT_EQ(sent.formValue("Password"), std::nullopt);
        EXPECT_EQ(VLMAccountManager::sharedInstance().getCurrentEnvironAccount()->authToken(), kToken);
    }

    // The login screen's login: the account as typed, without the dead token.
    std::optional<VLMLoginResult> ended;
    auto flow = VLMLoginFlow::create();
    flow->loginThroughPortal(VLMAccount(kPhone, kPassword, std::nullopt, 1),
                             [&](const VLMLoginResult& result) { ended = result; });
    ASSERT_TRUE(loop().runUntil([&] { return ended.has_value(); }, 10s));
    // Two refused logins by the monitor plus this one.
    ASSERT_EQ(loginPosts(), 3u);
    const auto byHand = sim().journal().matching("POST", "/wispr/login").back();
    EXPECT_EQ(byHand.formValue("Password"), kPassword);
    EXPECT_EQ(byHand.formValue("AuthToken"), std::nullopt);
    const auto issued = world().issuedToken(kPhone);
    ASSERT_TRUE(issued);
    EXPECT_NE(*issued, kToken);
    // The portal has issued a new token, and that one must now be stored in place of the refused
    // one. Both sides are optionals; the assertion above has ruled out two empty ones comparing
    // equal.
    EXPECT_EQ(VLMAccountManager::sharedInstance().getCurrentEnvironAccount()->authToken(), issued);
    expectNoCredentialOverPlainHttp();
    expectNoSecretsLogged();
}

TEST_F(VLMAppMonitorTest, NoCycleWhileTheLoginScreenOrAlertShows) {
    // With an account stored and the network held, a cycle would run through to a login, so only
    // the screen can be what stops it.
    storeAccount();
    world().setNetwork(sim::Network::OwnPortal);
    for (bool alert : {false, true}) {
        SCOPED_TRACE(alert ? "alert" : "login screen");
        // Sets exactly one of the two flags per round, to show that each is enough on its own.
        screens->connectionShowing = !alert;
        screens->alertShowing = alert;
        recorder->events.clear();
        monitor().manualWork();
        settle();
        EXPECT_EQ(recorder->events, std::vector<std::string>{"reachability 3"});
        EXPECT_TRUE(sim().journal().matching("GET", "/ping").empty());
    }
}

TEST_F(VLMAppMonitorTest, TriggerDuringACycleOnlyReportsReachability) {
    world().setNetwork(sim::Network::Open);
    monitor().manualWork();
    ASSERT_TRUE(monitor().isAuthenticating());
    monitor().manualWork();
    // Read before the loop has run: the reachability report and the announcement of the probe
    // happen inside manualWork itself. The second call adds its report and no second "willCheck".
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"reachability 3", "willCheck", "reachability 3"}));
    settle();
    EXPECT_EQ(sim().journal().matching("GET", "/ping").size(), 1u);
}

// Lets a cycle's background task run out while its probe is held, then starts a second cycle
// before the first answer is heard. The late answer must be recognized as belonging to the earlier
// check; otherwise it would report a result and end the second cycle's task while that cycle's own
// probe is still under way.
TEST_F(VLMAppMonitorTest, ExpiredTaskReturnsToIdleAndALateAnswerLeavesANewerCycleAlone) {
    // Every probe is held until the test lets the probes then at the simulator go.
    sim().route("ws.velmora.test", "GET", "/ping", [this](const sim::Request&) {
        sim().waitUnlessStopped(1h);
        return sim::Response::text("", "text/plain", 204);
    });
    auto probes = [&] { return sim().journal().matching("GET", "/ping").size(); };
    // A cycle opens a task only in the background, and it is the task's expiry that is needed
    // here.
    plat::ApplicationCore::shared().setApplicationState(State::Background);
    // Shorter than the probe's own time-out, so the task expires while the probe is under way.
    plat::BackgroundTasks::shared().setTimeLimit(10);
    monitor().manualWork();
    ASSERT_TRUE(monitor().isAuthenticating());
    const auto firstTask = monitor().backgroundTaskId;
    ASSERT_NE(firstTask, plat::kInvalidBackgroundTask);
    // Ensures that the probe is at the simulator before the clock is moved, so the release further
    // down has something to let go.
    ASSERT_TRUE(loop().runUntil([&] { return probes() == 1; }, 10s));
    loop().runFor(4s);
    // 10 seconds allowed less the 4 just run.
    EXPECT_DOUBLE_EQ(plat::BackgroundTasks::shared().backgroundTimeRemaining(), 6.0);

    // Brings the total to 4 + 6 = 10 seconds, exactly the limit.
    loop().runFor(6s);
    EXPECT_FALSE(monitor().isAuthenticating());
    EXPECT_EQ(monitor().backgroundTaskId, plat::kInvalidBackgroundTask);
    EXPECT_TRUE(plat::BackgroundTasks::shared().history()[0].expired);

    // The first probe's answer goes out, and a newer cycle starts before the loop can hear it; the
    // newer probe reaches the simulator after that release, so it stays held.
    sim().releaseWaits();
    monitor().manualWork();
    const auto secondTask = monitor().backgroundTaskId;
    ASSERT_NE(secondTask, plat::kInvalidBackgroundTask);
    // Removes the newer cycle's own opening reports, so that an event seen from here on must come
    // from an answer.
    recorder->events.clear();
    constexpr const char* kDropped = "answer of an earlier check dropped";
    // Waits for two things. The log line is the sign that the late answer was heard, as it must
    // leave no other trace. The second probe must have reached the simulator, because a release
    // frees only the requests waiting at that moment.
    ASSERT_TRUE(loop().runUntil(
        [&] { return probes() == 2 && allLogText().find(kDropped) != std::string::npos; }, 10s));
    loop().runPending();
    // The late answer changed nothing: the newer cycle is still under way with its own task.
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_TRUE(monitor().isAuthenticating());
    EXPECT_EQ(monitor().backgroundTaskId, secondTask);
    EXPECT_TRUE(plat::BackgroundTasks::shared().isOpen(secondTask));

    sim().releaseWaits();
    ASSERT_TRUE(loop().runUntil([&] { return !recorder->events.empty(); }, 10s));
    // Only the newer cycle's answer counts: one report, then idle with its own task ended.
    settle();
    EXPECT_EQ(recorder->events, std::vector<std::string>{"captive 0"});
    // Entry 0 is the expired task of the first cycle, entry 1 the task of the newer one.
    EXPECT_TRUE(plat::BackgroundTasks::shared().history()[1].ended);
    EXPECT_FALSE(plat::BackgroundTasks::shared().isOpen(secondTask));
}

TEST_F(VLMAppMonitorTest, ObserversAreKeptUntilStopMonitoring) {
    auto second = std::make_shared<Recorder>();
    auto secondObservation = monitor().addObserver(second);
    auto again = monitor().addObserver(recorder);  // already there: not twice
    // An inactive subscription shows that nothing was added, and the recorder's original one from
    // SetUp stays in charge.
    EXPECT_FALSE(again.active());
    monitor().startMonitoring();
    monitor().manualWork();
    settle();
    EXPECT_EQ(recorder->events.size(), second->events.size());
    // Had the recorder been listed twice, it would have heard "willCheck" twice in this one cycle.
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "willCheck"), 1);

    // Dropping the subscription ends the observation.
    secondObservation.reset();
    second->events.clear();
    monitor().manualWork();
    settle();
    EXPECT_TRUE(second->events.empty());
    // Shows that the trigger did reach the remaining observer, so the silence of the second one is
    // due to the dropped subscription.
    EXPECT_FALSE(recorder->events.empty());
    monitor().stopMonitoring();
    // The list itself is gone after stopping, not just empty.
    EXPECT_FALSE(monitor().observerList.has_value());
    EXPECT_FALSE(monitor().monitoring);
    recorder->events.clear();
    plat::ApplicationCore::shared().transitionTo(State::Inactive);
    plat::ApplicationCore::shared().transitionTo(State::Active);
    // Far longer than the start delay, so an activation that was still heard would have shown up
    // by now.
    loop().runFor(1s);
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(VLMAppMonitorTest, ObservationStartsATenthOfASecondAfterStartMonitoring) {
    world().setNetwork(sim::Network::Open);
    // Whoever waits for the monitor to listen hears it at that moment, and the monitor hears what they
    // do then.
    std::vector<std::string> whenListening;
    monitor().startMonitoring([&] {
        // Copies the events before the activation below, so the copy shows what had been heard up
        // to the moment listening began.
        whenListening = recorder->events;
        plat::ApplicationCore::shared().transitionTo(State::Inactive);
        plat::ApplicationCore::shared().transitionTo(State::Active);
    });
    EXPECT_TRUE(monitor().monitoring);
    // This activation falls into the delay and must be lost, not kept and handled later.
    plat::ApplicationCore::shared().transitionTo(State::Inactive);
    plat::ApplicationCore::shared().transitionTo(State::Active);
    EXPECT_TRUE(recorder->events.empty());
    // Just short of the tenth of a second; the 0.02 seconds that follow bring the total to 0.11
    // and pass it.
    loop().runFor(0.09s);
    EXPECT_TRUE(recorder->events.empty());
    loop().runFor(0.02s);
    EXPECT_TRUE(whenListening.empty());
    // Only the activation made inside the callback can have caused these events, which also proves
    // that the callback ran.
    ASSERT_FALSE(recorder->events.empty());
    EXPECT_EQ(recorder->events.front(), "reachability 3");
    settle();
}

TEST_F(VLMAppMonitorTest, NoSecretsInTheLog) {
    storeAccount();
    world().addAccount(kPhone, kPassword);
    world().setNetwork(sim::Network::OwnPortal);
    monitor().manualWork();
    settle();
    // Makes sure that the login went all the way through, so the password was really in use before
    // the log is searched for it.
    ASSERT_NE(std::find(recorder->events.begin(), recorder->events.end(), "completed 0"),
              recorder->events.end());
    expectNoSecretsLogged();
}

}  // namespace
