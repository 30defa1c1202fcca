/*
 * Walks an application through launch, its active, inactive and background states and termination,
 * and checks what it reports on the way. A recorder is the delegate and is also fed by
 * notification observers, so both kinds of event land in one list and their order, with the state
 * at that moment, can be compared as text. Reading the list through take() empties it, which keeps
 * the events of one step apart from the next. Two further groups need no running application: one
 * parses command-line options, the other decides when a screen counts as settled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/system/Application.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationMain.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {
namespace {

using State = plat::ApplicationCore::State;

// Records the delegate's calls and the notifications in one list, in the order they happen, with
// the state the application was in at each.
class Recorder : public plat::ApplicationDelegate {
public:
    std::vector<std::string> events;
    // What the delegate returns at launch. finishLaunching hands it on to its caller.
    bool answer = true;
    // The state's number picks its name, so the names must stand in the order of the State enum: 0
    // active, 1 inactive, 2 background. A further state would need a name here, or the index would
    // run past the array.
    void note(const std::string& what) {
        const char* states[] = {"active", "inactive", "background"};
        events.push_back(what + " (" + states[int(plat::ApplicationCore::shared().applicationState())] + ")");
    }
    bool didFinishLaunchingWithOptions(plat::Application&, const plat::Json& options) override {
        note("didFinishLaunching " + options.dump());
        return answer;
    }
    void applicationWillResignActive(plat::Application&) override { note("willResignActive"); }
    void applicationDidEnterBackground(plat::Application&) override { note("didEnterBackground"); }
    void applicationWillEnterForeground(plat::Application&) override { note("willEnterForeground"); }
    void applicationDidBecomeActive(plat::Application&) override { note("didBecomeActive"); }
    void applicationWillTerminate(plat::Application&) override { note("willTerminate"); }
};

class ApplicationLifecycleTest : public PlatformFixture {
protected:
    // The observers write to the same recorder as the delegate, so a notification posted ahead of
    // the delegate's call would show up in front of it. Their lambda reaches the recorder through
    // this, which is why the subscriptions are kept in a member and dropped in TearDown.
    void SetUp() override {
        PlatformFixture::SetUp();
        recorder = std::make_shared<Recorder>();
        app().setDelegate(recorder);
        for (const char* name :
             {plat::kApplicationDidFinishLaunchingNotification,
              plat::kApplicationWillResignActiveNotification,
              plat::kApplicationDidEnterBackgroundNotification,
              plat::kApplicationWillEnterForegroundNotification,
              plat::kApplicationDidBecomeActiveNotification, plat::kApplicationWillTerminateNotification})
            subscriptions.push_back(plat::NotificationCenter::defaultCenter().addObserver(
                name, [this](const plat::Notification& n) { recorder->note(n.name); }));
    }
    // The observers go first, so that none of them writes to the recorder while the base fixture
    // is taken down.
    void TearDown() override {
        subscriptions.clear();
        PlatformFixture::TearDown();
    }
    plat::Application& app() { return plat::Application::sharedApplication(); }
    // Moves the events out and leaves an empty list, so a call returns just what happened since
    // the one before.
    std::vector<std::string> take() { return std::exchange(recorder->events, {}); }

    std::shared_ptr<Recorder> recorder;
    std::vector<plat::Subscription> subscriptions;
};

TEST_F(ApplicationLifecycleTest, LaunchRunsTheDelegateInactiveOrInTheBackgroundThenTellsEveryone) {
    // The options reach the delegate as given, and dump() writes them without spaces, as in the
    // expected text. The application is inactive during the whole launch and becomes active by a
    // separate step.
    EXPECT_TRUE(app().finishLaunching({{"remoteNotification", {{"type", "pendingDevice"}}}}));
    EXPECT_EQ(take(),
              (std::vector<std::string>{
                  "didFinishLaunching {\"remoteNotification\":{\"type\":\"pendingDevice\"}} (inactive)",
                  "UIApplicationDidFinishLaunchingNotification (inactive)"}));
    app().transitionTo(State::Active);
    EXPECT_EQ(take(), (std::vector<std::string>{"didBecomeActive (active)",
                                                "UIApplicationDidBecomeActiveNotification (active)"}));

    // A refusing delegate makes finishLaunching return false. The second argument, true, launches
    // into the background, which the recorded state shows.
    recorder->answer = false;
    EXPECT_FALSE(app().finishLaunching(plat::Json::object(), true));
    EXPECT_EQ(take().front(), "didFinishLaunching {} (background)");
}

TEST_F(ApplicationLifecycleTest, EachStepTellsTheDelegateThenPostsItsNotification) {
    // The rows are one walk and not separate cases: a row starts in the state the row before left,
    // so reordering them changes the events to expect. From Active to Background the application
    // passes through Inactive, so the resign pair comes first. Asking for the state it is already
    // in gives no events.
    struct Case {
        State to;
        std::vector<std::string> events;
    } cases[] = {
        {State::Inactive,
         {"willResignActive (inactive)", "UIApplicationWillResignActiveNotification (inactive)"}},
        {State::Active, {"didBecomeActive (active)", "UIApplicationDidBecomeActiveNotification (active)"}},
        {State::Background,
         {"willResignActive (inactive)", "UIApplicationWillResignActiveNotification (inactive)",
          "didEnterBackground (background)", "UIApplicationDidEnterBackgroundNotification (background)"}},
        {State::Background, {}},
        {State::Active,
         {"willEnterForeground (inactive)", "UIApplicationWillEnterForegroundNotification (inactive)",
          "didBecomeActive (active)", "UIApplicationDidBecomeActiveNotification (active)"}},
    };
    // Puts the walk at its starting point without events. Nothing empties the list before the
    // first row is compared, so an event recorded here would make that row fail.
    plat::ApplicationCore::shared().setApplicationState(State::Active);
    for (const auto& c : cases) {
        app().transitionTo(c.to);
        EXPECT_EQ(take(), c.events);
    }
    // The walk ended in Active and terminating does not change the state, so both events carry it.
    app().terminate();
    EXPECT_EQ(take(), (std::vector<std::string>{"willTerminate (active)",
                                                "UIApplicationWillTerminateNotification (active)"}));
}

TEST_F(ApplicationLifecycleTest, WithoutADelegateOnlyTheNotificationsGo) {
    // The fixture still holds the recorder, which goes on hearing the notifications through the
    // observers; just the delegate's own calls drop out. With no delegate to answer,
    // finishLaunching returns true.
    app().setDelegate(nullptr);
    EXPECT_TRUE(app().finishLaunching(plat::Json::object()));
    app().transitionTo(State::Active);
    app().terminate();
    EXPECT_EQ(take(), (std::vector<std::string>{"UIApplicationDidFinishLaunchingNotification (inactive)",
                                                "UIApplicationDidBecomeActiveNotification (active)",
                                                "UIApplicationWillTerminateNotification (active)"}));
}

TEST(ApplicationOptionsTest, ParsesTheWindowsOptionsAndRefusesTheRest) {
    // The defaults serve the refused rows, whose option fields are not compared. In the accepted
    // rows the scale is 2 when none is given. A scale of 3 passes and 4 does not, and "2x" is
    // refused because the whole text has to be a number.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        int scale = 0;
        std::string screenshot = "", onExit = "";
        bool firstFrame = false;
        bool launch = false;
    } cases[] = {
        {{}, true, 2, "", "", false},
        {{"--scale", "3"}, true, 3, "", "", false},
        {{"--scale", "1", "--screenshot", "out.png"}, true, 1, "out.png", "", false},
        {{"--screenshot-on-exit", "last.png", "--quit-after-first-frame"}, true, 2, "", "last.png", true},
        {{"--quit-after-launch"}, true, 2, "", "", false, true},
        {{"--scale", "4"}, false},
        {{"--scale", "2x"}, false},
        {{"--scale"}, false},
        {{"--screenshot"}, false},
        {{"--screenshot", ""}, false},
        {{"--join", "Velmora"}, false},
        {{"window"}, false},
    };
    for (const auto& c : cases) {
        std::string error;
        auto options = plat::ApplicationOptions::parse(c.args, error);
        // An assert, because the rest of the pass relies on the two agreeing: a refused row must
        // leave a message in error and has no options to read.
        ASSERT_EQ(options.has_value(), c.ok) << testing::PrintToString(c.args);
        if (!options) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options->scale, c.scale);
        EXPECT_EQ(options->screenshot.value_or("").string(), c.screenshot);
        EXPECT_EQ(options->screenshotOnExit.value_or("").string(), c.onExit);
        EXPECT_EQ(options->quitAfterFirstFrame, c.firstFrame);
        EXPECT_EQ(options->quitAfterLaunch, c.launch);
    }
}

TEST(SettleRuleTest, TheScreenSettlesWhenQuietAndNoWorkIsAboutToRun) {
    using plat::Seconds;
    // The rows show the rule's limits. Half a second of quiet is too short and one second is
    // enough. A running animation holds the screen back even after 5 s, while a timer that is due
    // soon does so at 1.5 s of quiet but no longer at 3 s.
    const plat::SettleRule rule;
    struct Case {
        // Seconds of quiet so far. nextTimer is the time left until the next timer, empty when
        // none waits, so 1.5 with 0.5 describes a 2 s timer started at the last change.
        double sinceChange;
        bool animating;
        std::optional<double> nextTimer;
        bool settled;
    } cases[] = {
        {0.5, false, std::nullopt, false},                                    // just changed
        {1.0, false, std::nullopt, true},  {1.0, true, std::nullopt, false},  // an animation runs
        {1.5, false, 0.5, false},  // the launch screen's 2 s wait is about to end
        {1.5, false, 2.5, true},   // a far timer is no work to wait for
        {3.0, false, 0.2, true},   // a steadily ticking timer does not hold it back for ever
        {5.0, true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        std::optional<Seconds> next;
        if (c.nextTimer) next = Seconds(*c.nextTimer);
        EXPECT_EQ(rule.settled(Seconds(c.sinceChange), c.animating, next), c.settled)
            << c.sinceChange << " " << c.animating;
    }
}

}  // namespace
}  // namespace vtest
