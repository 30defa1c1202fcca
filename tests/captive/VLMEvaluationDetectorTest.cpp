/*
 * Checks when the evaluation survey is offered and which controller it is laid over, using a
 * simulated ranking endpoint and application states that the tests switch by hand. An activation
 * makes a monitoring detector query the server, and a survey found due becomes a child of the
 * controller in front. The fixture follows this chain from outside: queries in the journal, due
 * surveys in the log, and finished ones among a controller's children. The detector, login manager
 * and coordinator are shared instances, so set-up installs its own login state and screens before
 * each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "captive/VLMAuthenticationCoordinator.h"
#include "captive/VLMEvaluationDetector.h"
#include "module/login/VLMLoginManager.h"
#include "platform/system/Application.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/CaseName.h"
#include "tests/support/SimFixture.h"
#include "tests/support/WebServiceIdle.h"
#include "tools/sim/EvaluationEndpoints.h"

namespace {

using namespace std::chrono_literals;
using State = plat::ApplicationCore::State;

// The screen layer's survey: a plain controller, counted.
class SurveyScreens : public VLMAuthenticationScreens {
public:
    // Every survey handed out, in order. Tests recognise a survey by comparing pointers with this
    // list, and an empty list means that none was ever asked for.
    std::vector<std::shared_ptr<plat::ViewController>> made;
    bool hasMainWindow() const override { return true; }
    bool isShowingConnectionViewController() const override { return false; }
    bool isShowingLoginAlertView() const override { return false; }
    void presentConnectionViewController(bool, bool, std::shared_ptr<VLMConnectionVCDelegate>) override {}
    void dismissConnectionViewController() override {}
    void showLoginAlertView(const std::string&, const std::string&, std::function<void()>) override {}
    std::shared_ptr<plat::ViewController> makeSpotEvaluationViewController() override {
        made.push_back(std::make_shared<plat::ViewController>());
        return made.back();
    }
};

// Sets the level and the root but does not show the window; callers do that with
// makeKeyAndVisible().
std::shared_ptr<plat::Window> makeWindow(double level, std::shared_ptr<plat::ViewController> root) {
    auto window = std::make_shared<plat::Window>(plat::Rect{0, 0, 375, 667});
    window->windowLevel = level;
    if (root) window->setRootViewController(root);
    return window;
}

class VLMEvaluationDetectorTest : public vtest::SimFixture {
public:
    // The windows and the root are public because the arrange functions of FrontCase reach them
    // from outside the class.
    std::shared_ptr<plat::ViewController> root;
    std::shared_ptr<plat::Window> mainWindow;
    // Keeps an alert window alive after the arrange function that made it has returned; empty in
    // the other tests.
    std::shared_ptr<plat::Window> alert;

protected:
    void SetUp() override {
        SimFixture::SetUp();
        endpoints = std::make_unique<sim::EvaluationEndpoints>(sim());
        // No real login takes place here, just the flag set below, so the endpoints must answer
        // without a session.
        endpoints->setRequireSession(false);
        VLMLoginManager::sharedInstance().wsAuthenticated = true;
        screens = std::make_shared<SurveyScreens>();
        VLMAuthenticationCoordinator::sharedInstance().setScreens(screens);
        root = std::make_shared<plat::ViewController>();
        mainWindow = makeWindow(plat::Window::kLevelNormal, root);
        mainWindow->makeKeyAndVisible();
    }
    void TearDown() override {
        sim().stop();  // its handlers call the endpoints
        alert.reset();
        mainWindow.reset();
        // Released after the server has stopped and before the base class is torn down, since the
        // endpoints were built on its sim().
        endpoints.reset();
        SimFixture::TearDown();
    }
    VLMEvaluationDetector& detector() { return VLMEvaluationDetector::sharedInstance(); }
    // Goes through Inactive first, so that becoming active is a real change even if the
    // application was active already.
    void becomeActive() {
        plat::ApplicationCore::shared().transitionTo(State::Inactive);
        plat::ApplicationCore::shared().transitionTo(State::Active);
    }
    // Counts the requests sent, whether or not a survey came of them.
    std::size_t siteQueries() { return sim().journal().matching("GET", "/api/ranking/site/last").size(); }
    // How many queries have called the detector back; it logs each.
    std::size_t surveysDue() const {
        constexpr std::string_view kLine = "begin evaluation";
        const std::string log = allLogText();
        std::size_t count = 0;
        for (auto at = log.find(kLine); at != std::string::npos; at = log.find(kLine, at + 1)) ++count;
        return count;
    }
    // Lets the queries under way answer until `due` of them in all have found a survey due, or, when
    // none should, until every query is answered.
    void settle(std::size_t due) {
        if (due) {
            ASSERT_TRUE(loop().runUntil([&] { return surveysDue() >= due; }, 10s));
        } else {
            // A query that finds no survey due leaves no line in the log to wait for, so the end
            // of all web requests is the sign to use.
            ASSERT_TRUE(loop().runUntil([] { return vtest::webServiceIdle(); }, 10s));
        }
    }
    // Returns the children of vc that the screens made, in the order of the children, so a later
    // survey follows an earlier one.
    std::vector<std::shared_ptr<plat::ViewController>> surveysOver(
        const std::shared_ptr<plat::ViewController>& vc) {
        std::vector<std::shared_ptr<plat::ViewController>> list;
        for (const auto& child : vc->childViewControllers())
            for (const auto& made : screens->made)
                if (child == made) list.push_back(child);
        return list;
    }

    std::unique_ptr<sim::EvaluationEndpoints> endpoints;
    std::shared_ptr<SurveyScreens> screens = std::make_shared<SurveyScreens>();
};

TEST_F(VLMEvaluationDetectorTest, OffersTheSurveyWhenTheServerAsksForIt) {
    detector().startMonitoring();
    detector().startMonitoring();  // still one observation
    becomeActive();
    settle(1);
    EXPECT_EQ(siteQueries(), 1u);
    ASSERT_EQ(surveysOver(root).size(), 1u);
    const auto survey = surveysOver(root)[0];
    // The last subview is the one drawn on top, so the survey covers whatever the root shows.
    EXPECT_EQ(root->view()->subviews().back(), survey->view());
    EXPECT_EQ(survey->view()->frame(), root->view()->frame());
}

// The getter decides when a survey is due; each time it calls back a survey is laid over the front
// screen, also over one still showing.
TEST_F(VLMEvaluationDetectorTest, EveryDueSurveyShowsEvenOverOneStillShowing) {
    detector().startMonitoring();
    becomeActive();
    settle(1);
    EXPECT_EQ(siteQueries(), 1u);
    ASSERT_EQ(surveysOver(root).size(), 1u);

    // Within four hours the getter declines: nothing more.
    loop().runFor(plat::Seconds(14399));
    becomeActive();
    settle(0);
    EXPECT_EQ(siteQueries(), 1u);
    EXPECT_EQ(surveysOver(root).size(), 1u);

    // Due again while the first still shows: a second survey over it.
    loop().runFor(1s);
    becomeActive();
    settle(2);
    EXPECT_EQ(siteQueries(), 2u);
    const auto shown = surveysOver(root);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(root->view()->subviews().back(), shown[1]->view());
}

// Each case takes away one of the two conditions for a query, monitoring or login, and leaves the
// other in place.
struct QuietCase {
    const char* name;
    bool started;
    bool loggedIn;
};

// GoogleTest calls this to show the parameter in its output; without it the bytes of the struct
// would be printed.
void PrintTo(const QuietCase& c, std::ostream* os) {
    *os << c.name;
}

class VLMEvaluationDetectorQuietTest : public VLMEvaluationDetectorTest,
                                       public ::testing::WithParamInterface<QuietCase> {};

TEST_P(VLMEvaluationDetectorQuietTest, NothingWhenStoppedOrNotLoggedIn) {
    const QuietCase& c = GetParam();
    detector().startMonitoring();
    // Stopped only after it was started, so the case shows that stopping ends an observation that
    // was really there.
    if (!c.started) detector().stopMonitoring();
    VLMLoginManager::sharedInstance().wsAuthenticated = c.loggedIn;
    becomeActive();
    settle(0);
    // Not even a query may go out; a missing survey alone could also mean that the server found
    // none due.
    EXPECT_EQ(siteQueries(), 0u);
    EXPECT_TRUE(screens->made.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, VLMEvaluationDetectorQuietTest,
                         ::testing::Values(QuietCase{"stopped", false, true},
                                           QuietCase{"not logged in", true, false}),
                         vtest::CaseName{});

struct FrontCase {
    const char* name;
    // Arranges the windows and returns the controller expected in front.
    std::function<std::shared_ptr<plat::ViewController>(VLMEvaluationDetectorTest&)> arrange;
};

void PrintTo(const FrontCase& c, std::ostream* os) {
    *os << c.name;
}

class VLMEvaluationDetectorFrontTest : public VLMEvaluationDetectorTest,
                                       public ::testing::WithParamInterface<FrontCase> {};

// Checks the lookup alone first, then presents directly, without an activation or a query, and
// expects the survey over that same controller.
TEST_P(VLMEvaluationDetectorFrontTest, FindsTheControllerInFront) {
    const auto expected = GetParam().arrange(*this);
    EXPECT_EQ(detector().getCurrentVC(), expected);
    detector().presentEvaluationView();
    if (expected) {
        EXPECT_EQ(surveysOver(expected).size(), 1u);
    } else {
        EXPECT_EQ(screens->made.size(), 1u) << "made, but shown nowhere";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VLMEvaluationDetectorFrontTest,
    ::testing::Values(
        FrontCase{"the key window's root", [](auto& t) { return t.root; }},
        FrontCase{"an alert window is key: the first normal window",
                  [](auto& t) {
                      // The alert window is key but not at the normal level, so it is passed over
                      // and the root of the main window is expected.
                      auto alertRoot = std::make_shared<plat::ViewController>();
                      t.alert = makeWindow(plat::Window::kLevelAlert, alertRoot);
                      t.alert->makeKeyAndVisible();
                      return t.root;
                  }},
        FrontCase{"a bare view in front: the root",
                  [](auto& t) {
                      // Index 0 puts this view before the root's own. It belongs to no controller,
                      // so the lookup has to fall back to the root.
                      t.mainWindow->insertSubview(std::make_shared<plat::View>(plat::Rect{0, 0, 10, 10}), 0);
                      return t.root;
                  }},
        FrontCase{"a controller's view first: that controller",
                  [](auto& t) {
                      // This controller is neither the window's root nor a child of it; just its
                      // view is in the window, and the lookup must get from that view to its
                      // controller.
                      auto other = std::make_shared<plat::ViewController>();
                      t.mainWindow->insertSubview(other->view(), 0);
                      return other;
                  }},
        FrontCase{"no window",
                  [](auto& t) {
                      // Hides the window before letting go of it, so that none is left to search.
                      // TearDown resets the same pointer again, which does nothing when it is
                      // empty.
                      t.mainWindow->setHidden(true);
                      t.mainWindow.reset();
                      return std::shared_ptr<plat::ViewController>();
                  }}),
    vtest::CaseName{});

}  // namespace
