/*
 * Runs the application through the simulator and checks what its delegate does at launch, on
 * pushes, remote-control events, lifecycle calls, opened addresses and the push token; one further
 * test drives the welcome pager by itself. The launching tests set a network override, call
 * launch(), move the manual clock with advance(), and then compare visible state: alerts,
 * controllers, log text or player state. The delegate and the shared services hold that state, so
 * tests that need a second launch restart the fixture by calling TearDown() and SetUp()
 * themselves. Pushes are checked twice, from hand-written rows and from a generated grid of kinds
 * and text shapes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/VLMWelSecondViewController.h"
#include "app/VLMWelcomeScreenViewController.h"
#include "captive/VLMCaptiveAuthenticator.h"
#include "module/common/VLMVersion.h"
#include "module/fm/VLMFMPlayerManager.h"
#include "module/fm/VLMFmDataGetter.h"
#include "module/statistics/TLStatistics.h"
#include "module/statistics/UsageReport.h"
#include "module/webservice/PushService.h"
#include "module/webservice/VLMDeviceTokenManager.h"
#include "platform/core/NotificationCenter.h"
#include "platform/media/ClockAudioPlayer.h"
#include "platform/system/CaptiveNetwork.h"
#include "platform/system/HotspotHelper.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/CaseName.h"
#include "ui/main/VLMMainContentViewController.h"
#include "ui/personal/VLMDevicesManageViewController.h"
#include "ui/personal/VLMPersonalViewController.h"

namespace {

using namespace vtest;

// Adds to the application fixture the readers that the push tests share. The parameterized
// fixtures further down derive from this class, so a change to a helper here reaches them too.
class AppDelegateTest : public AppFixture {
public:
    // An alert reduced to plain values, so that expected and actual lists compare with a single
    // ==. It is public because PushCase, outside the fixture, names the type. Title and message
    // stay optional, which keeps a missing title distinct from an empty one: nullopt does not
    // equal "".
    struct Shown {
        std::optional<std::string> title;
        std::optional<std::string> message;
        std::vector<std::string> buttons;
        bool operator==(const Shown&) const = default;
    };

protected:
    // Copies the visible alerts in the order the platform lists them. Comparing the whole list
    // also catches a surplus or missing alert, and the buttons must match in order, since their
    // index decides what a press does.
    static std::vector<Shown> shownAlerts() {
        std::vector<Shown> list;
        for (const auto& alert : plat::AlertView::visibleAlertViews()) {
            Shown shown{alert->title, alert->message, {}};
            for (int i = 0; i < alert->numberOfButtons(); ++i)
                shown.buttons.push_back(alert->buttonTitleAtIndex(i));
            list.push_back(shown);
        }
        return list;
    }
    // Answers whether device management is on top, by following main screen, current content,
    // navigation controller and top controller. A missing link gives false rather than a crash, so
    // it can be asked before the main screen exists. The devices page must be the top of the
    // stack; lying further down does not count.
    bool devicesOpened() {
        auto personal = main() ? std::dynamic_pointer_cast<VLMPersonalViewController>(
                                     main()->currentContentViewController.lock())
                               : nullptr;
        auto navigation = personal ? personal->navigationController() : nullptr;
        return navigation && std::dynamic_pointer_cast<VLMDevicesManageViewController>(
                                 navigation->topViewController()) != nullptr;
    }
    // The episodes of a radio of the simulator's catalogue, fetched into the catalogue.
    std::vector<VLMFMItemInfo> radioEpisodes(const std::string& radioId) {
        // The callback sets this local through a reference, so the function waits here until the
        // answer has come. After ten seconds the wait fails the test without ending it; a radio
        // missing from the catalogue then gives an empty list. The episodes are returned as a
        // copy, independent of the catalogue's own list.
        bool done = false;
        VLMFmDataGetter::sharedInstance().updateItemWithRadioId(radioId, 0, 20, [&] { done = true; });
        EXPECT_TRUE(loop().runUntil([&] { return done; }, 10s));
        const auto* items = VLMFmDataGetter::sharedInstance().itemsForRadio(radioId);
        return items ? *items : std::vector<VLMFMItemInfo>{};
    }
};

TEST_F(AppDelegateTest, LaunchConfiguresTheServicesAndShowsTheWindow) {
    // Both launches run in one test, so the fixture is restarted by hand in each round. The calls
    // stay paired: the framework's first SetUp() is closed by the first TearDown() here, and its
    // final TearDown() closes the last SetUp().
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "background" : "foreground");
        TearDown();
        SetUp();
        onCellular();
        launch(background);

        EXPECT_EQ(VLMAppDelegate::appDelegate(), delegate());
        EXPECT_EQ(delegate()->launchedFromBackground(), background);
        EXPECT_EQ(app().statusBarStyle(), plat::StatusBarStyle::LightContent);
        // A vector comparison, so the order of the names counts as well as their presence.
        EXPECT_EQ(VLMCaptiveAuthenticator::sharedInstance().supportedSSIDs,
                  (std::vector<std::string>{"Velmora", "portal-test", "Corvane"}));
        auto statistics = TLStatistics::existingInstance();
        ASSERT_TRUE(statistics);
        EXPECT_EQ(statistics->info.appKey, "Velmora");
        EXPECT_EQ(UsageReport::sharedInstance().appVersion(), VLMVersion::version());
        EXPECT_TRUE(UsageReport::sharedInstance().encryptEnabled());
        EXPECT_TRUE(PushService::sharedInstance().isStarted());
        ASSERT_TRUE(window());
        EXPECT_TRUE(window()->isKeyWindow());
        EXPECT_TRUE(window()->isVisible());
        EXPECT_EQ(window()->frame(), (plat::Rect{0, 0, 375, 667}));
        EXPECT_TRUE(root());
        // The root reports its page view like every screen.
        const auto& views = UsageReport::sharedInstance().pageViews();
        // A page view is a screen's name with a flag, true for appearing and false for leaving.
        // The search covers the whole list, so other views may come before or after this one.
        EXPECT_NE(std::find(views.begin(), views.end(), UsageReport::PageView{"VLMRootViewController", true}),
                  views.end());
        const std::string log = allLogText();
        EXPECT_NE(log.find(background ? "launched from background" : "launched from foreground"),
                  std::string::npos);
        EXPECT_NE(log.find("version " + VLMVersion::version() + ", build " + VLMVersion::buildVersion()),
                  std::string::npos);
    }
}

// The system version decides which way hotspots are supported: from the tested 9.0 on, the helper
// is registered, while 8.4 hands the list of names to CaptiveNetwork. The two exclude each other,
// so each round checks both sides.
TEST_F(AppDelegateTest, HotspotSupportByTheSystemVersion) {
    struct Case {
        const char* system;
        bool helper;
    };
    for (const Case c : {Case{"8.4", false}, Case{"9.0", true}, Case{"10.3", true}}) {
        SCOPED_TRACE(c.system);
        TearDown();
        SetUp();
        // Has to stand between SetUp(), which sets the version to 10.3, and launch(), during which
        // the delegate registers.
        plat::Device::current().setSystemVersion(c.system);
        onCellular();
        launch(true);
        EXPECT_EQ(plat::HotspotHelper::shared().isRegistered(), c.helper);
        const std::vector<std::string> registered =
            c.helper ? std::vector<std::string>{}
                     : std::vector<std::string>{"Velmora", "portal-test", "Corvane"};
        EXPECT_EQ(plat::CaptiveNetwork::shared().supportedSSIDs(), registered);
        // Compares two truths: the log line must be there for 8.4 and must be absent for 9.0 and
        // 10.3.
        EXPECT_EQ(allLogText().find("register success") != std::string::npos, !c.helper);
    }
}

TEST_F(AppDelegateTest, EveryScreenReportsItsPageViews) {
    onCellular();
    launch(true);
    // Four steps of 0.05 seconds. After a launch in the background this is enough for the main
    // screen, whose bottom bar is tapped next.
    advance(0.2);
    tap(*main()->bottomBar()->portalButton);
    const auto& views = UsageReport::sharedInstance().pageViews();
    // The pages of the home pager leave with it; the portal's page comes, then the pages it holds.
    const auto pagerLeft =
        std::find(views.begin(), views.end(), UsageReport::PageView{"VLMMainContentViewController", false});
    // Order matters here: the second search starts where the pager's leaving was found, so a
    // portal page reported earlier would not count. If the leaving is missing, that search has an
    // empty range and fails as well.
    EXPECT_NE(pagerLeft, views.end());
    EXPECT_NE(
        std::find(pagerLeft, views.end(), UsageReport::PageView{"VLMPortalContainerViewController", true}),
        views.end());
    // Searched from the beginning, so this checks that the main screen was reported, not when.
    EXPECT_NE(std::find(views.begin(), views.end(), UsageReport::PageView{"VLMMainViewControllerV2", true}),
              views.end());
}

TEST_F(AppDelegateTest, PushPayloads) {
    struct Case {
        const char* name;
        plat::Json payload;
        // At launch: the device list (with the root's message) or an alert of the delegate.
        std::vector<Shown> atLaunch;
        // Expected both as the root's flag right after launch and, later, as the device list
        // really being on top.
        bool devicesAtLaunch;
        // While running: the delegate's alert; "查看" opens the device list.
        std::vector<Shown> whileRunning;
    };
    const plat::Json noAlert = plat::Json::object();
    // Rows pair a payload with its result in both situations. A known type with a missing or empty
    // text falls back to a fixed message under the title "提示"; an unknown type, or one that is a
    // number such as 42, is treated as a plain message with an empty title. A payload that is an
    // array shows nothing, even though it contains the word "pendingDevice".
    const std::vector<Case> cases = {
        {"a new device, no text",
         {{"type", "pendingDevice"}, {"aps", {{"alert", ""}}}},
         {{"提示", "有新设备请求登录您的账号", {"确定"}}},
         true,
         {{"提示", "有新设备请求登录您的账号", {"取消", "查看"}}}},
        {"too many sessions, no text",
         {{"type", "tooManySessions"}},
         {{"提示", "您的账号已在多台设备上登录", {"确定"}}},
         true,
         {{"提示", "您的账号已在多台设备上登录", {"取消", "查看"}}}},
        {"too many sessions with its text",
         {{"type", "tooManySessions"}, {"aps", {{"alert", "三台设备在线"}}}},
         {{"提示", "三台设备在线", {"确定"}}},
         true,
         {{"提示", "三台设备在线", {"取消", "查看"}}}},
        {"account in error with its text",
         {{"type", "illegalAccount"}, {"aps", {{"alert", "账号已冻结"}}}},
         {{"提示", "账号已冻结", {"确定"}}},
         false,
         {{"提示", "账号已冻结", {"确定"}}}},
        {"account in error, no text",
         {{"type", "illegalAccount"}},
         {{"提示", "您的账号异常，请联系客服", {"确定"}}},
         false,
         {{"提示", "您的账号异常，请联系客服", {"确定"}}}},
        {"a plain message",
         {{"aps", {{"alert", "今晚维护"}}}},
         {{"", "今晚维护", {"确定"}}},
         false,
         {{"", "今晚维护", {"确定"}}}},
        {"an unknown type",
         {{"type", "promotion"}, {"aps", {{"alert", "周末活动"}}}},
         {{"", "周末活动", {"确定"}}},
         false,
         {{"", "周末活动", {"确定"}}}},
        {"a type that is no text",
         {{"type", 42}, {"aps", {{"alert", "今晚维护"}}}},
         {{"", "今晚维护", {"确定"}}},
         false,
         {{"", "今晚维护", {"确定"}}}},
        {"a payload that is no dictionary",
         plat::Json::array({"pendingDevice", "https://evil.test/"}),
         {},
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At launch: before the main screen exists, the root shows the message itself.
        TearDown();
        SetUp();
        onCellular();
        // In the foreground launch the payload travels in the launch options, and becoming active
        // follows within launch(). The alerts are read before the clock moves, while the main
        // screen is still to come.
        launch(false, {{plat::kLaunchOptionsRemoteNotificationKey, c.payload}});
        EXPECT_EQ(shownAlerts(), c.atLaunch);
        // The root remembers the wish to show the devices while there is no main screen to show
        // them in. The check after the main screen has come proves that the wish was carried out.
        EXPECT_EQ(root()->toShowDeviceManagementView, c.devicesAtLaunch);
        for (const auto& alert : plat::AlertView::visibleAlertViews())
            alert->dismissWithClickedButtonIndex(0, false);
        // Waits for the advertisement answers without moving the clock, so that the 2.5 seconds
        // that follow are not spent while a request is still on its way.
        ASSERT_TRUE(waitForAdAnswers());
        advance(2.5);
        ASSERT_TRUE(main());
        EXPECT_EQ(devicesOpened(), c.devicesAtLaunch);

        // While running: the delegate asks first.
        TearDown();
        // A fresh application, so the count of handled notifications below starts again and no
        // flag or alert of the launch above remains.
        SetUp();
        onCellular();
        launch(true);
        advance(0.2);
        delegate()->didReceiveRemoteNotification(app(), c.payload);
        // Holds for every row, including the array payload: the push service counts the
        // notification even when no alert results.
        EXPECT_EQ(PushService::sharedInstance().handledNotifications(), 1);
        EXPECT_EQ(shownAlerts(), c.whileRunning);
        auto alerts = plat::AlertView::visibleAlertViews();
        // Two buttons mark the question about devices. The list may also be empty, for the array
        // payload, so that is tested before the first element is read.
        if (!alerts.empty() && alerts[0]->numberOfButtons() == 2) {
            // Index 0 is "取消" and must leave the devices closed. Dismissing uses up the alert, so
            // the same payload is delivered a second time to try index 1, "查看".
            alerts[0]->dismissWithClickedButtonIndex(0, false);
            advance(0.5);
            EXPECT_FALSE(devicesOpened());
            delegate()->didReceiveRemoteNotification(app(), c.payload);
            plat::AlertView::visibleAlertViews()[0]->dismissWithClickedButtonIndex(1, false);
            advance(0.5);
            EXPECT_TRUE(devicesOpened());
        } else {
            for (const auto& alert : alerts) alert->dismissWithClickedButtonIndex(0, false);
            advance(0.5);
            EXPECT_FALSE(devicesOpened());
        }
        // Nothing in a payload is ever opened.
        EXPECT_TRUE(plat::ApplicationCore::shared().openedURLs().empty());
    }
}

// With the application in the background there is no alert at launch, unlike the foreground launch
// of the same type, yet the device list still opens once the main screen is there.
TEST_F(AppDelegateTest, ADeviceRequestAtALaunchInTheBackgroundOpensTheDevicesWithoutAQuestion) {
    onCellular();
    launch(true, {{plat::kLaunchOptionsRemoteNotificationKey, {{"type", "pendingDevice"}}}});
    EXPECT_TRUE(shownAlerts().empty());
    advance(0.5);
    EXPECT_TRUE(devicesOpened());
}

// Runs the rows in a single launch. That works because each round loads the middle episode again
// and sets the playing state it needs, so nothing depends on the row before.
TEST_F(AppDelegateTest, RemoteControlEvents) {
    struct Case {
        const char* name;
        int type;
        int subtype;
        bool playingBefore;
        bool playingAfter;
        std::string itemAfter;
    };
    // The middle episode "r-108-2" has a neighbour on both sides, so next must give "r-108-3" and
    // previous "r-108-1". Stop, toggle and subtype 110 are expected to leave a playing episode
    // playing. The last row reuses the pause subtype 101 with type 1, which shows that the type is
    // looked at before the subtype.
    const std::vector<Case> cases = {
        {"play while paused", 2, 100, false, true, "r-108-2"},
        {"play while playing", 2, 100, true, true, "r-108-2"},
        {"pause while playing", 2, 101, true, false, "r-108-2"},
        {"pause while paused", 2, 101, false, false, "r-108-2"},
        {"stop", 2, 102, true, true, "r-108-2"},
        {"toggle", 2, 103, true, true, "r-108-2"},
        {"next track", 2, 104, true, true, "r-108-3"},
        {"previous track", 2, 105, true, true, "r-108-1"},
        {"another subtype", 2, 110, true, true, "r-108-2"},
        {"not a remote-control event", 1, 101, true, true, "r-108-2"},
    };
    onCellular();
    launch(true);
    const auto episodes = radioEpisodes("r-108");  // three
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& player = VLMFMPlayerManager::sharedInstance();
        player.loadItemInfo(episodes[1]);
        advance(1);  // ready, and started by itself
        // playOrPause() toggles, so it is called only when the state differs. Loading starts the
        // episode by itself; "play while paused" therefore needs one call here and "play while
        // playing" needs none.
        if (player.isplaying() != c.playingBefore) player.playOrPause();
        delegate()->remoteControlReceivedWithEvent({c.type, c.subtype});
        advance(1);  // another episode starts by itself once ready
        EXPECT_EQ(player.isplaying(), c.playingAfter);
        // For subtypes below 104 the flag is also checked against the stream's own rate, so a flag
        // that changed without the sound following would be noticed. The remaining rows rely on
        // the flag and the episode's id.
        if (c.subtype < 104) {
            EXPECT_EQ(player.player()->rate() > 0, c.playingAfter);
        }
        EXPECT_EQ(player.currentItem()->itemId, c.itemAfter);
    }
}

TEST_F(AppDelegateTest, Lifecycle) {
    onCellular();
    launch(true);
    auto& player = VLMFMPlayerManager::sharedInstance();
    int changes = 0;
    auto observation = plat::NotificationCenter::defaultCenter().addObserver(
        kVLMFMPlayerIsplayingDidChangeNotification, [&](const plat::Notification&) { ++changes; });

    // Without an episode, or with the player paused, becoming active changes nothing.
    delegate()->applicationDidBecomeActive(app());
    EXPECT_EQ(changes, 0);
    player.loadItemInfo(radioEpisodes("r-108").front());
    advance(1);  // ready, and started by itself
    player.playOrPause();
    // Loading, starting and pausing have posted changes of their own; the counter goes back to
    // zero so that what follows counts just the delegate's call.
    changes = 0;
    delegate()->applicationDidBecomeActive(app());
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(player.isplaying());

    // A playing episode is resumed.
    player.playOrPause();
    changes = 0;
    const auto* stream = dynamic_cast<plat::ClockAudioPlayer*>(player.player());
    // Taken before the call, to show afterwards that resuming continues the loaded episode instead
    // of loading it again.
    const int loads = stream->itemCount();
    delegate()->applicationDidBecomeActive(app());
    // Resuming posts exactly two changes of the playing state, and the player ends up playing as
    // before. A count of zero would mean the delegate left the player alone.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(player.isplaying());
    EXPECT_GT(stream->rate(), 0);
    EXPECT_EQ(stream->itemCount(), loads);

    // In the background the delegate takes the remote-control events.
    delegate()->applicationDidEnterBackground(app());
    // The delegate is first responder while in the background and gives that up on entering the
    // foreground, so the two calls must come in this order.
    EXPECT_TRUE(delegate()->isFirstResponder());
    delegate()->applicationWillEnterForeground(app());
    EXPECT_FALSE(delegate()->isFirstResponder());

    delegate()->applicationWillResignActive(app());
    delegate()->applicationWillTerminate(app());
    // Read once after the last call, so one text holds the log lines of the five lifecycle methods
    // looked up below.
    const std::string log = allLogText();
    for (const char* name :
         {"applicationDidBecomeActive:", "applicationDidEnterBackground:", "applicationWillEnterForeground:",
          "applicationWillResignActive:", "applicationWillTerminate:"})
        EXPECT_NE(log.find(std::string("-[VLMAppDelegate ") + name + "]"), std::string::npos) << name;
}

// What is on screen: what the root and the main screen present, the root's children, the tab, the
// navigation stack and the home pager's page.
struct ScreenState {
    // Plain pointers, compared by identity and never followed: a screen replaced by another of the
    // same class counts as a change. They own nothing, so a state is meant for comparison within
    // one test.
    plat::ViewController* rootPresented = nullptr;
    std::vector<plat::ViewController*> rootChildren;
    plat::ViewController* mainPresented = nullptr;
    plat::ViewController* content = nullptr;
    // Stays -1 as long as there is no main screen; the home tab is 0 and the portal tab 1.
    long tab = -1;
    std::vector<plat::ViewController*> stack;
    std::vector<plat::ViewController*> pages;
    // Stays -1 when the content is not the home pager, as on the portal tab, or when the pager has
    // no top bar.
    long page = -1;
    bool operator==(const ScreenState&) const = default;
};

struct AddressCase {
    std::string name;
    std::string address;
    bool onPortalTab;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its messages
// instead of a dump of the object.
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

// TEST_P needs a fixture that is both a test and a parameter source. Inheriting the second part
// beside AppDelegateTest keeps the launch helpers without writing them again.
class OpenURLTest : public AppDelegateTest, public ::testing::WithParamInterface<AddressCase> {
protected:
    ScreenState screenState() {
        ScreenState state;
        state.rootPresented = root()->presentedViewController().get();
        for (const auto& child : root()->childViewControllers()) state.rootChildren.push_back(child.get());
        auto screen = main();
        // Without a main screen the rest keeps its defaults, and two such states compare equal if
        // the root's parts agree. The test therefore asserts the main screen before it takes a
        // state.
        if (!screen) return state;
        state.mainPresented = screen->presentedViewController().get();
        auto content = screen->currentContentViewController.lock();
        state.content = content.get();
        state.tab = screen->bottomBar()->selectedIndex();
        if (auto navigation = screen->navigationController())
            for (const auto& controller : navigation->viewControllers())
                state.stack.push_back(controller.get());
        if (auto pager = std::dynamic_pointer_cast<VLMMainContentViewController>(content)) {
            for (const auto& page : pager->viewControllers()) state.pages.push_back(page.get());
            state.page = pager->topBar ? pager->topBar->selectedIndex() : -1;
        }
        return state;
    }
};

// The delegate accepts an address by answering true, yet the screen must not move, whether the
// address is of the own scheme, of the web or empty. Starting from both tabs matters: a route that
// switched to a tab would go unnoticed if that tab were already selected.
TEST_P(OpenURLTest, DoesNothingAndAnswersYes) {
    const auto& c = GetParam();
    onCellular();
    launch(true);
    advance(0.2);
    ASSERT_TRUE(main());
    if (c.onPortalTab) tap(*main()->bottomBar()->portalButton);
    advance(0.5);
    const ScreenState before = screenState();
    // Makes sure that the tap took effect; otherwise a portal case would silently repeat the home
    // case.
    ASSERT_EQ(before.tab, c.onPortalTab ? 1 : 0);

    EXPECT_TRUE(delegate()->openURL(app(), c.address, "", plat::Json::object()));
    // Gives a delayed transition or alert time to show before the states are compared.
    advance(0.5);
    EXPECT_EQ(screenState(), before);
    EXPECT_TRUE(plat::AlertView::visibleAlertViews().empty());
    EXPECT_TRUE(plat::ApplicationCore::shared().openedURLs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OpenURLTest,
    ::testing::Values(AddressCase{"districts route on the home tab", "velmora://kessmont/districts", false},
                      AddressCase{"districts route on the portal tab", "velmora://kessmont/districts", true},
                      AddressCase{"another route of the own scheme", "velmora://kessmont/districts/drovank",
                                  true},
                      AddressCase{"a web address", "https://www.velmora.test/spring", false},
                      AddressCase{"no address", "", true}),
    CaseName());

// Every kind of push with every shape of its text, at launch and while running.
struct PushCase {
    std::string name;
    plat::Json payload;
    // The alert shown at launch (the root's, before device management opens, or the delegate's).
    std::vector<AppDelegateTest::Shown> atLaunch;
    bool opensDevices;
    std::vector<AppDelegateTest::Shown> whileRunning;
};

// Crosses the kinds with the shapes and works out the expected alerts by rule, which gives 4 × 5 =
// 20 cases. A new kind or shape is one more row, as long as the rules below still fit it.
std::vector<PushCase> pushCases() {
    struct Kind {
        const char* name;
        std::optional<const char*> type;
        const char* defaultMessage;  // empty for a plain message
    };
    struct Shape {
        const char* name;
        std::optional<plat::Json> aps;  // none: no "aps" at all
        // True only where "aps" is a dictionary whose "alert" is a non-empty string; the other
        // shapes must lead to the kind's default message.
        bool hasText;
    };
    const char* text = "今晚维护";
    const Kind kinds[] = {
        {"new device", "pendingDevice", "有新设备请求登录您的账号"},
        {"too many sessions", "tooManySessions", "您的账号已在多台设备上登录"},
        {"account in error", "illegalAccount", "您的账号异常，请联系客服"},
        {"plain message", std::nullopt, ""},
    };
    const Shape shapes[] = {
        {"with its text", plat::Json{{"alert", text}}, true},
        {"empty text", plat::Json{{"alert", ""}}, false},
        {"without aps", std::nullopt, false},
        {"aps no dictionary", plat::Json(text), false},
        {"alert no text", plat::Json{{"alert", {{"body", text}}}}, false},
    };
    std::vector<PushCase> cases;
    for (const auto& kind : kinds)
        for (const auto& shape : shapes) {
            PushCase c;
            c.name = std::string(kind.name) + " " + shape.name;
            c.payload = plat::Json::object();
            if (kind.type) c.payload["type"] = *kind.type;
            if (shape.aps) c.payload["aps"] = *shape.aps;
            // "too many sessions" with its text expects "今晚维护"; the same kind without "aps"
            // expects "您的账号已在多台设备上登录".
            const std::string message = shape.hasText ? text : kind.defaultMessage;
            // A plain message has no type; the empty string stands in for it and matches neither
            // of the comparisons below, so the last branch takes it.
            const std::string type = kind.type.value_or("");
            c.opensDevices = type == "pendingDevice" || type == "tooManySessions";
            // The two device kinds differ by situation: at launch one button that merely confirms,
            // while running a question with two. The other kinds look the same in both.
            if (c.opensDevices) {
                c.atLaunch = {{"提示", message, {"确定"}}};
                c.whileRunning = {{"提示", message, {"取消", "查看"}}};
            } else if (type == "illegalAccount") {
                c.atLaunch = c.whileRunning = {{"提示", message, {"确定"}}};
            } else {
                // A plain message without text still shows its alert, with no message.
                c.atLaunch = c.whileRunning = {{"", message, {"确定"}}};
            }
            cases.push_back(std::move(c));
        }
    return cases;
}

void PrintTo(const PushCase& c, std::ostream* os) {
    *os << c.name;
}

class PushPayloadTest : public AppDelegateTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushPayloadTest, ShowsWhatItsKindAndTextSay) {
    const auto& c = GetParam();
    {
        // Uses the application the framework has just set up; the second half restarts the
        // fixture, so neither the launch alert nor an opened device list carries over.
        SCOPED_TRACE("at launch");
        onCellular();
        launch(false, {{plat::kLaunchOptionsRemoteNotificationKey, c.payload}});
        EXPECT_EQ(shownAlerts(), c.atLaunch);
        EXPECT_EQ(root()->toShowDeviceManagementView, c.opensDevices);
        for (const auto& alert : plat::AlertView::visibleAlertViews())
            alert->dismissWithClickedButtonIndex(0, false);
        ASSERT_TRUE(waitForAdAnswers());
        advance(2.5);
        ASSERT_TRUE(main());
        EXPECT_EQ(devicesOpened(), c.opensDevices);
    }
    {
        SCOPED_TRACE("while running");
        TearDown();
        SetUp();
        onCellular();
        launch(true);
        advance(0.2);
        delegate()->didReceiveRemoteNotification(app(), c.payload);
        EXPECT_EQ(shownAlerts(), c.whileRunning);
        // "查看" is the only way to device management.
        for (const auto& alert : plat::AlertView::visibleAlertViews())
            alert->dismissWithClickedButtonIndex(alert->numberOfButtons() - 1, false);
        advance(0.5);
        EXPECT_EQ(devicesOpened(), c.opensDevices);
        EXPECT_TRUE(plat::ApplicationCore::shared().openedURLs().empty());
    }
}

// GoogleTest calls pushCases() while it registers the tests, before any SetUp(), so that function
// must not need a running application.
INSTANTIATE_TEST_SUITE_P(KindsAndShapes, PushPayloadTest, ::testing::ValuesIn(pushCases()), CaseName());

TEST_F(AppDelegateTest, PushToken) {
    onCellular();
    launch(true);
    // The length is given explicitly because the token is binary data, not text.
    const plat::Data token("\x01\x02\xab\xcd\xef\x10\x20\x30", 8);
    delegate()->didRegisterForRemoteNotificationsWithDeviceToken(app(), token);
    EXPECT_EQ(VLMDeviceTokenManager::sharedInstance().deviceToken(), token);
    EXPECT_TRUE(PushService::sharedInstance().hasDeviceToken());

    delegate()->didFailToRegisterForRemoteNotificationsWithError(app(), {"push", 3000, "no entitlement"});
    // A failed registration drops the token received before, so a stale one is not kept.
    EXPECT_FALSE(VLMDeviceTokenManager::sharedInstance().deviceToken());
    const std::string log = allLogText();
    EXPECT_NE(log.find("get device token failed with error"), std::string::npos);
    // The log is read after both calls, so neither storing the token nor the failure may have
    // written its text.
    EXPECT_EQ(log.find(VLMDeviceTokenManager::tokenText(token)), std::string::npos);
}

// Needs no launch: the pager is built directly and asked for neighbours as a page container would
// ask. Both ends must answer with nothing, so the pages do not wrap around.
TEST_F(AppDelegateTest, WelcomePages) {
    auto pager = std::make_shared<VLMWelcomeScreenViewController>();
    pager->loadViewIfNeeded();
    ASSERT_EQ(pager->viewControllers().size(), 1u);
    auto& first = *pager->viewControllers()[0];
    EXPECT_TRUE(dynamic_cast<VLMWelFirstViewController*>(&first));
    auto second = pager->viewControllerAfterViewController(*pager, first);
    ASSERT_TRUE(std::dynamic_pointer_cast<VLMWelSecondViewController>(second));
    EXPECT_FALSE(pager->viewControllerAfterViewController(*pager, *second));
    EXPECT_TRUE(std::dynamic_pointer_cast<VLMWelFirstViewController>(
        pager->viewControllerBeforeViewController(*pager, *second)));
    EXPECT_FALSE(pager->viewControllerBeforeViewController(*pager, first));
    EXPECT_EQ(pager->presentationCount(), 2);

    int entered = 0;
    auto observation = plat::NotificationCenter::defaultCenter().addObserver(
        VLM_ENTER_APP_NOTIFICATION, [&](const plat::Notification&) { ++entered; });
    // The earlier assertion has already proved the type, which is what permits the unchecked cast.
    auto page = std::static_pointer_cast<VLMWelSecondViewController>(second);
    page->loadViewIfNeeded();
    // Sends the button's event directly, without a window or a touch; the page must answer with
    // exactly one notification to enter the application.
    page->button->sendActionsForControlEvents(plat::ControlEventTouchUpInside);
    EXPECT_EQ(entered, 1);
}

}  // namespace
