/*
 * Plays a user answering the spot survey against a simulated web service, and checks what the
 * screen shows and what is sent. SetUp builds a window with a bare front screen, serves a list of
 * reasons and starts the detector; offer() then reports the application active and returns the
 * survey once it has dropped in. From there the tests inject touches and run the loop until the
 * journal, the endpoints or the screen show the result. The reason list sits in a shared getter,
 * so what one survey adds to it can reach a later one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "captive/VLMAuthenticationCoordinator.h"
#include "captive/VLMEvaluationDetector.h"
#include "module/evaluation/VLMEvaluationDataGetter.h"
#include "module/login/VLMLoginManager.h"
#include "platform/core/NotificationCenter.h"
#include "platform/net/NetworkStatus.h"
#include "platform/system/Application.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MapAnnotation.h"
#include "platform/ui/MapView.h"
#include "platform/ui/Toast.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/Window.h"
#include "tests/support/CaseName.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/EvaluationEndpoints.h"
#include "tools/sim/WebService.h"
#include "ui/wifi/VLMSpotEvaluationViewController.h"

namespace {

using namespace std::chrono_literals;
using plat::Json;
using Survey = VLMSpotEvaluationViewController;

// What the service hands out. "其他" is left out on purpose: the survey adds that box itself, so the
// tests expect it as a fourth entry after these three.
const std::vector<std::string> kReasons = {"信号弱", "网速慢", "经常掉线"};

// The least the coordinator needs to offer a survey: a main window exists and neither the
// connection screen nor the login alert is up. The presenting calls do nothing, and the factory
// below is the one member that builds something.
class SurveyScreens : public VLMAuthenticationScreens {
public:
    bool hasMainWindow() const override { return true; }
    bool isShowingConnectionViewController() const override { return false; }
    bool isShowingLoginAlertView() const override { return false; }
    void presentConnectionViewController(bool, bool, std::shared_ptr<VLMConnectionVCDelegate>) override {}
    void dismissConnectionViewController() override {}
    void showLoginAlertView(const std::string&, const std::string&, std::function<void()>) override {}
    std::shared_ptr<plat::ViewController> makeSpotEvaluationViewController() override {
        return std::make_shared<VLMSpotEvaluationViewController>();
    }
};

// Its members are public because the lambdas in commitCases() call rate(), tick() and star() on
// the fixture from outside the class.
class SpotEvaluationTest : public vtest::SimFixture {
public:
    // Public for the steps of case tables.
    void SetUp() override {
        // The base goes first: sim(), which the next line hands to the endpoints, belongs to it.
        SimFixture::SetUp();
        endpoints = std::make_unique<sim::EvaluationEndpoints>(sim());
        endpoints->setRequireSession(false);
        endpoints->setReasons(Json(kReasons));
        // No login is played. The flag is set by hand, and the endpoints above are told not to ask
        // for a session.
        VLMLoginManager::sharedInstance().wsAuthenticated = true;
        plat::NetworkStatus::sharedInstance().setOverride({plat::kReachabilityWifi, "Velmora", "10.1.2.3"});
        window = std::make_shared<plat::Window>();
        front = std::make_shared<plat::ViewController>();
        window->setRootViewController(front);
        window->makeKeyAndVisible();
        touches = std::make_unique<plat::TouchInjector>(window);
        VLMAuthenticationCoordinator::sharedInstance().setScreens(std::make_shared<SurveyScreens>());
        // Monitoring starts last, when the reasons, the network state, the window and the screens
        // factory are in place, so the notification posted by offer() finds all of them ready.
        VLMEvaluationDetector::sharedInstance().startMonitoring();
    }
    void TearDown() override {
        // The service stops before the objects around it go. The injector was built on the window
        // and is dropped before it, and the endpoints were built on sim(), so they go before the
        // base tears that down.
        sim().stop();
        touches.reset();
        window.reset();
        front.reset();
        endpoints.reset();
        SimFixture::TearDown();
    }

    // The application becomes active; the survey is laid over the front screen and has dropped in.
    std::shared_ptr<Survey> offer() {
        plat::NotificationCenter::defaultCenter().post(plat::kApplicationDidBecomeActiveNotification);
        std::shared_ptr<Survey> shown;
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
        // After a timeout the result is null, so callers check it with ASSERT_TRUE before using
        // it.
        EXPECT_TRUE(loop().runUntil(
            [&] {
                shown = survey();
                return static_cast<bool>(shown);
            },
            10s));
        // Lets the drop-in finish, so that frames and alpha read afterwards are the resting ones
        // and touches land where the views stay.
        loop().runFor(1100ms);
        return shown;
    }
    // Looks through the children of the front screen. Null therefore means that no survey is
    // attached there, which is how the tests tell that one has closed, even while they still hold
    // a pointer to it.
    std::shared_ptr<Survey> survey() {
        for (const auto& child : front->childViewControllers())
            if (auto s = std::dynamic_pointer_cast<Survey>(child)) return s;
        return nullptr;
    }
    // Reads the rows in display order from showCellsArray, the ones now shown; allCellsArray is
    // the other list, from which the tests fetch a cell by position.
    std::vector<std::string> rows(const Survey& s) {
        std::vector<std::string> names;
        for (const auto& cell : s.showCellsArray) names.push_back(cell->reuseIdentifier());
        return names;
    }
    // A finger on the stars: down at `x` of the row (in its own coordinates), up where it was.
    void rate(const Survey& s, double x, std::optional<double> moveTo = std::nullopt) {
        // Points are given in the row's own coordinates and converted for the injector, so they
        // stay right wherever the table has moved the row.
        auto row = s.starsCell()->rateView;
        const double y = row->bounds().height() / 2;
        touches->touchDown(row->convertPointToView({x, y}, nullptr));
        if (moveTo) touches->touchMove(row->convertPointToView({*moveTo, y}, nullptr));
        // Without moveTo the finger lifts at x, a plain tap. With it the lift is at the new place,
        // so the rating the tests read back is that of the end of the slide.
        touches->touchUp(row->convertPointToView({moveTo.value_or(x), y}, nullptr));
        // Gives the table time to insert or remove rows before the caller looks at them or taps
        // again.
        loop().runFor(1s);
    }
    // The middle of the n-th star (from 1).
    static double star(const Survey& s, int n) {
        // One star takes its width plus one gap, and the result is n minus a half of those steps:
        // 0.5 steps from the left edge for the first star, 2.5 for the third.
        const auto& row = *s.starsCell()->rateView;
        return (n - 0.5) * (row.minImageSize.width() + row.midMargin);
    }
    void tick(const Survey& s, const std::string& text) {
        // The search covers the boxes of the reasons cell whether or not its row is shown, so a
        // hidden box is still found. The tap goes to a place on the screen, however, and then does
        // not reach the box.
        for (const auto& box : s.reasonsCell()->checkBoxView->checkboxes)
            if (box->text() == text) {
                touches->tapView(*box);
                loop().runFor(700ms);
                return;
            }
        // Records a failure but does not stop the test; a misspelt reason shows up here rather
        // than as a puzzling difference later.
        ADD_FAILURE() << "no box " << text;
    }
    // No loop run follows here, unlike in rate() and tick(). Callers choose what to wait for, and
    // two calls in a row act as a double tap.
    void commit(const Survey& s) { touches->tapView(*s.commitCell()->commitButton); }
    bool waitForRanks(std::size_t count) {
        // Waits for at least count ratings. A test that must rule out a duplicate counts the
        // journal's requests as well.
        return loop().runUntil([&] { return endpoints->ranks().size() >= count; }, 10s);
    }
    std::vector<std::string> toasts() {
        std::vector<std::string> texts;
        for (const auto& toast : plat::Toast::visibleToasts()) texts.push_back(toast->message());
        return texts;
    }

    std::unique_ptr<sim::EvaluationEndpoints> endpoints;
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<plat::ViewController> front;
    std::unique_ptr<plat::TouchInjector> touches;
};

TEST_F(SpotEvaluationTest, TheSurveyDropsInWithFiveLitStarsAndFourRows) {
    auto s = offer();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->view()->superview(), front->view());
    EXPECT_EQ(s->view()->frame(), front->view()->frame());
    EXPECT_EQ(rows(*s), (std::vector<std::string>{"VLMSETitleTableViewCell", "VLMSEMessageTableViewCell",
                                                  "VLMSEStarsTableViewCell", "VLMSEButtonTableViewCell"}));
    // The height of the four rows together. Later tests state theirs as this 208 plus 68 for the
    // reasons and 50 for the comment.
    EXPECT_EQ(s->tableView->frame().height(), 208);
    EXPECT_EQ(s->tableView->frame().width(), 375 - 64);
    // 333.5 is half of the 667 high screen. The table's middle lies (64 + 10 + 54) / 2 = 64 above
    // it, at 269.5.
    EXPECT_DOUBLE_EQ(s->tableView->frame().midY(), 333.5 - (2 * 32 + 10 + 54) / 2.0);
    EXPECT_EQ(s->leftBgView->frame().y(), 0);
    EXPECT_EQ(s->leftBgView->alpha(), 1);
    EXPECT_EQ(s->view()->backgroundColor(), plat::Color::blackColor().withAlpha(0.75));
    EXPECT_EQ(s->starsCell()->rateView->rate(), 5);
    EXPECT_TRUE(s->starsCell()->rateView->touchEnable);
    auto title = std::dynamic_pointer_cast<VLMSETitleTableViewCell>(s->allCellsArray[0]);
    EXPECT_EQ(title->title->text(), "欢迎回到Velmora");
    EXPECT_EQ(title->tip->text(), "请花几秒时间反馈一下上次的使用体验吧");
    auto message = s->messageCell();
    EXPECT_EQ(message->address->text(), "上次使用场点:  望澜广场站");
    EXPECT_EQ(message->time->text(), "上次使用时间:  2026-03-01 18:20");
    EXPECT_FALSE(message->mapButton->isHidden());
    EXPECT_EQ(s->commitCell()->notBotherCheckBox->text(), "两周之内不再评价");
    EXPECT_FALSE(s->commitCell()->notBotherCheckBox->checked());
    // The comment cell exists from the start though its row is not shown, and it takes no input
    // until the free-text reason is ticked.
    EXPECT_FALSE(s->commentCell()->commentView->userInteractionEnabled);
    // Becoming active again within the getter's quiet time asks it, and it declines: no second survey.
    plat::NotificationCenter::defaultCenter().post(plat::kApplicationDidBecomeActiveNotification);
    // Time for a second survey to turn up if one were coming; the count of one child means little
    // without this wait.
    settle();
    EXPECT_EQ(front->childViewControllers().size(), 1u);
}

TEST_F(SpotEvaluationTest, RatingAndTickingMoveTheRowsAndKeepWhatWasEntered) {
    auto s = offer();
    ASSERT_TRUE(s);
    using Rows = std::vector<std::string>;
    const Rows four = {"VLMSETitleTableViewCell", "VLMSEMessageTableViewCell", "VLMSEStarsTableViewCell",
                       "VLMSEButtonTableViewCell"};
    const Rows five = {"VLMSETitleTableViewCell", "VLMSEMessageTableViewCell", "VLMSEStarsTableViewCell",
                       "VLMSECheckBoxTableViewCell", "VLMSEButtonTableViewCell"};
    const Rows six = {"VLMSETitleTableViewCell",    "VLMSEMessageTableViewCell", "VLMSEStarsTableViewCell",
                      "VLMSECheckBoxTableViewCell", "VLMSECommentTableViewCell", "VLMSEButtonTableViewCell"};
    // Three stars count as low and bring in the reasons row between the stars and the button. The
    // button row stays last in all three lists above.
    rate(*s, star(*s, 3));
    EXPECT_EQ(s->starsCell()->rateView->rate(), 3);
    EXPECT_EQ(rows(*s), five);
    // 208 + 68 = 276. With the comment row open further down it becomes 276 + 50 = 326.
    EXPECT_EQ(s->tableView->frame().height(), 208 + 68);
    // A second low rating inserts nothing.
    rate(*s, star(*s, 1));
    EXPECT_EQ(rows(*s), five);

    tick(*s, "网速慢");
    tick(*s, "其他");
    // It takes the tick on "其他" to open the comment row; "网速慢" is ticked too and has no row of its
    // own.
    EXPECT_EQ(rows(*s), six);
    EXPECT_EQ(s->tableView->frame().height(), 208 + 68 + 50);
    auto box = s->commentCell()->commentView;
    EXPECT_TRUE(box->userInteractionEnabled);
    ASSERT_TRUE(box->becomeFirstResponder());
    box->insertText("晚上很慢");
    tick(*s, "其他");
    // Unticking removes the row, ends editing and shuts off input, yet the text is kept so that
    // ticking again brings it back.
    EXPECT_EQ(rows(*s), five);
    EXPECT_FALSE(box->isFirstResponder());
    EXPECT_FALSE(box->userInteractionEnabled);
    EXPECT_EQ(box->text(), "晚上很慢");

    // A finger sliding from the first star to the fourth hides the reasons; their ticks stay.
    rate(*s, star(*s, 1), star(*s, 4));
    EXPECT_EQ(s->starsCell()->rateView->rate(), 4);
    EXPECT_EQ(rows(*s), four);
    EXPECT_EQ(s->tableView->frame().height(), 208);
    tick(*s, "其他");  // hidden: the tap lands elsewhere
    // Five rows and not six: "其他" was unticked before the reasons were hidden, and the tap above
    // did not change that.
    rate(*s, star(*s, 2));
    EXPECT_EQ(rows(*s), five);
    // Index 1 is "网速慢", ticked near the start of the test; the tick has outlived the time its row
    // was hidden.
    EXPECT_TRUE(s->reasonsCell()->checkBoxView->checkboxes[1]->checked());
    // Now the free-text reason is ticked while the rows go. The next low rating must bring back
    // both rows at once, since the rows follow the rating and the ticks together.
    tick(*s, "其他");
    rate(*s, star(*s, 5));
    EXPECT_EQ(rows(*s), four);
    rate(*s, star(*s, 2));
    EXPECT_EQ(rows(*s), six);
    EXPECT_EQ(box->text(), "晚上很慢");
}

// One way of filling in the survey, with the exact JSON body it must lead to. The fill step gets
// the fixture for its touches and the survey for direct access to the comment box.
struct CommitCase {
    std::string name;
    std::function<void(SpotEvaluationTest&, Survey&)> fill;
    Json body;
    // Lets gtest print a failing parameter by its name; its default printing has no readable form
    // for a struct that holds a function.
    friend void PrintTo(const CommitCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<CommitCase> commitCases() {
    // The body has a site code and the rank as a string; the other keys depend on the answers.
    // Listed reasons go under "reasons" when some are ticked, and "remarks" is present when "其他"
    // is ticked at a low rating. A slide from the first star to x = -4, left of the row, gives
    // rank "0".
    return {
        {"five stars untouched", [](auto&, auto&) {}, {{"siteCode", "PS-0101"}, {"rank", "5"}}},
        {"three stars, nothing ticked",
         [](auto& t, auto& s) { t.rate(s, t.star(s, 3)); },
         {{"siteCode", "PS-0101"}, {"rank", "3"}}},
        {"left of the first star",
         [](auto& t, auto& s) { t.rate(s, t.star(s, 1), -4); },
         {{"siteCode", "PS-0101"}, {"rank", "0"}}},
        {"two stars, two reasons and a comment",
         [](auto& t, auto& s) {
             // Three boxes are ticked but two reasons are expected: "其他" is not sent as a reason,
             // it brings the "remarks" key with the typed text instead.
             t.rate(s, t.star(s, 2));
             t.tick(s, "信号弱");
             t.tick(s, "经常掉线");
             t.tick(s, "其他");
             s.commentCell()->commentView->insertText("晚上很慢");
         },
         {{"siteCode", "PS-0101"},
          {"rank", "2"},
          {"remarks", "晚上很慢"},
          {"reasons", Json::array({"信号弱", "经常掉线"})}}},
        {"the free-text reason with no comment",
         [](auto& t, auto& s) {
             // The tick alone decides that "remarks" is sent. With nothing typed the key is there
             // and holds an empty string.
             t.rate(s, t.star(s, 3));
             t.tick(s, "其他");
         },
         {{"siteCode", "PS-0101"}, {"rank", "3"}, {"remarks", ""}}},
        {"reasons ticked while low, then four stars",
         [](auto& t, auto& s) {
             // Entered while the rating is one star, then hidden by four stars. Ticks and text
             // survive in the cells, but neither may appear in the body.
             t.rate(s, t.star(s, 1));
             t.tick(s, "网速慢");
             t.tick(s, "其他");
             s.commentCell()->commentView->insertText("不要发送");
             t.rate(s, t.star(s, 4));
         },
         {{"siteCode", "PS-0101"}, {"rank", "4"}}},
        {"a comment typed, then the free-text reason unticked",
         [](auto& t, auto& s) {
             // The box still holds the text after the second tap on "其他", so the body has to go by
             // the tick and not by whether there is text.
             t.rate(s, t.star(s, 2));
             t.tick(s, "其他");
             s.commentCell()->commentView->insertText("不要发送");
             t.tick(s, "其他");
         },
         {{"siteCode", "PS-0101"}, {"rank", "2"}}},
    };
}

// Joins the fixture with the parameter; each entry of the table runs as a test of its own, with a
// fresh SetUp and TearDown.
class WhatACommitSends : public SpotEvaluationTest, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(WhatACommitSends, RankReasonsAndRemarksOnTheWire) {
    const CommitCase& c = GetParam();
    auto s = offer();
    ASSERT_TRUE(s);
    c.fill(*this, *s);
    commit(*s);
    ASSERT_TRUE(waitForRanks(1));
    // Checks the rating as the endpoint took it in. The journal below then shows the request
    // itself: sent once, over https, with the same body.
    EXPECT_EQ(endpoints->ranks().at(0), c.body);
    const auto sent = sim().journal().matching("POST", "/api/ranking/site/rank");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].scheme, "https");
    EXPECT_EQ(Json::parse(sent[0].body), c.body);
    // The opt-out box was left alone in all the cases, so no opt-out request may have counted.
    EXPECT_EQ(endpoints->optOuts(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WhatACommitSends, ::testing::ValuesIn(commitCases()), vtest::CaseName());

TEST_F(SpotEvaluationTest, ASuccessfulCommitWithTheOptOutThanksAndCloses) {
    auto s = offer();
    ASSERT_TRUE(s);
    rate(*s, star(*s, 2));
    tick(*s, "其他");
    s->commentCell()->commentView->insertText("我的私人备注");
    touches->tapView(*s->commitCell()->notBotherCheckBox);
    EXPECT_TRUE(s->commitCell()->notBotherCheckBox->checked());
    // Holds the answers back for longer than the 10 s waits below, so the survey can be observed
    // while its requests are still open.
    sim().setResponseDelay(60s);
    commit(*s);
    // A second tap while the rating is on its way sends nothing.
    commit(*s);
    // The journal lists requests whose answers are still held, so it can be polled here. The
    // endpoints' own counts are waited for after the release.
    ASSERT_TRUE(loop().runUntil(
        [&] {
            return sim().journal().matching("POST", "/api/ranking/site/rank").size() == 1 &&
                   sim().journal().matching("POST", "/api/ranking/do_not_bother_me").size() == 1;
        },
        10s));
    EXPECT_TRUE(s->commiting);
    sim().setResponseDelay(0s);
    // The new delay of zero is for later requests; the ones already waiting are let go by this
    // call.
    sim().releaseWaits();
    ASSERT_TRUE(waitForRanks(1));
    ASSERT_TRUE(loop().runUntil([&] { return endpoints->optOuts() == 1; }, 10s));
    // Gives a request from the second tap time to arrive, so that the count of one below means
    // something.
    settle();
    EXPECT_EQ(sim().journal().matching("POST", "/api/ranking/site/rank").size(), 1u);
    const auto optOut = sim().journal().matching("POST", "/api/ranking/do_not_bother_me").at(0);
    EXPECT_TRUE(optOut.body.empty());
    // The thanks appear while the survey is still up. It stops being busy within the next second
    // and is gone by the end of the second after that.
    EXPECT_EQ(toasts(), (std::vector<std::string>{"提交完成"}));
    EXPECT_TRUE(survey());
    loop().runFor(1s);
    EXPECT_FALSE(s->commiting);
    loop().runFor(1s);
    EXPECT_FALSE(survey());
    EXPECT_FALSE(s->view()->superview());

    // The body goes to the log as it is sent, the remarks included.
    const std::string log = allLogText();
    EXPECT_NE(log.find("我的私人备注"), std::string::npos);
    EXPECT_NE(log.find("PS-0101"), std::string::npos);
}

TEST_F(SpotEvaluationTest, AFailedCommitKeepsTheSurveyAndMayBeRepeated) {
    // Set before the survey is offered, so the first commit already meets the error. These paths
    // have no leading slash, while the journal is searched with one.
    sim().webService().serveError("POST", "api/ranking/site/rank", "服务器忙", 500);
    sim().webService().serveError("POST", "api/ranking/do_not_bother_me", "服务器忙", 500);
    auto s = offer();
    ASSERT_TRUE(s);
    rate(*s, star(*s, 3));
    tick(*s, "信号弱");
    touches->tapView(*s->commitCell()->notBotherCheckBox);
    commit(*s);
    ASSERT_TRUE(loop().runUntil([&] { return toasts() == std::vector<std::string>{"提交失败"}; }, 10s));
    // The flag has to be cleared on failure: while it is set a tap on the button sends nothing,
    // and the repeated commit below would be lost.
    EXPECT_FALSE(s->commiting);
    // The opt-out went out too, right after the rating.
    EXPECT_TRUE(loop().runUntil(
        [&] { return sim().journal().matching("POST", "/api/ranking/do_not_bother_me").size() == 1; }, 10s));
    // Longer than the two seconds in which a successful commit closes the survey, so one that
    // closed by mistake would be gone by now.
    loop().runFor(3s);
    ASSERT_TRUE(survey());
    EXPECT_TRUE(s->reasonsCell()->checkBoxView->checkboxes[0]->checked());
    commit(*s);
    ASSERT_TRUE(loop().runUntil(
        [&] { return sim().journal().matching("POST", "/api/ranking/site/rank").size() == 2; }, 10s));
}

TEST_F(SpotEvaluationTest, TheCloseButtonClosesAtOnceAndSendsNothing) {
    auto s = offer();
    ASSERT_TRUE(s);
    rate(*s, star(*s, 2));
    // Offering the survey has caused requests of its own, so the test compares with the count at
    // this point and not with zero.
    const auto sent = sim().journal().size();
    touches->tapView(*s->leftCancelButton);
    loop().runFor(1100ms);
    EXPECT_FALSE(survey());
    EXPECT_FALSE(s->view()->superview());
    settle();
    EXPECT_EQ(sim().journal().size(), sent);
}

TEST_F(SpotEvaluationTest, EverySurveyAppendsTheFreeTextReasonToTheGettersList) {
    auto first = offer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->reasonsCell()->checkBoxView->displaytexts,
              (std::vector<std::string>{"信号弱", "网速慢", "经常掉线", "其他"}));
    // The free-text reason is added to the getter's own list.
    const std::vector<std::string> withOther = {"信号弱", "网速慢", "经常掉线", "其他"};
    // The list in the shared getter has grown from three entries to four, not just the survey's
    // copy of it.
    EXPECT_EQ(VLMEvaluationDataGetter::sharedInstance().reasonArray, withOther);
    touches->tapView(*first->leftCancelButton);
    loop().runFor(1100ms);
    ASSERT_FALSE(survey());

    // The next survey, four hours later, from the same reasons.
    loop().runFor(plat::Seconds(VLMEvaluationDataGetter::kQueryInterval));
    auto second = offer();
    ASSERT_TRUE(second);
    // Four entries and not five: the list was filled afresh with the three served reasons before
    // this survey added its own.
    EXPECT_EQ(second->reasonsCell()->checkBoxView->displaytexts,
              (std::vector<std::string>{"信号弱", "网速慢", "经常掉线", "其他"}));

    EXPECT_EQ(VLMEvaluationDataGetter::sharedInstance().reasonArray, withOther);

    // A third survey on the same answer appends its own "其他" to the same list, as every survey does.
    auto third = std::make_shared<Survey>();
    // Not offered by the detector, so no new answer refills the list. The test sets the frame and
    // calls initLeftBgView() itself before it reads the reasons.
    third->view()->setFrame(window->bounds());
    third->initLeftBgView();
    const std::vector<std::string> twice = {"信号弱", "网速慢", "经常掉线", "其他", "其他"};
    EXPECT_EQ(third->reasonsCell()->checkBoxView->displaytexts, twice);
    EXPECT_EQ(VLMEvaluationDataGetter::sharedInstance().reasonArray, twice);
}

TEST_F(SpotEvaluationTest, NoReasonsLeaveTheFreeTextReasonAlone) {
    // An object stands where a list is expected. The survey still opens and is left with just the
    // box it adds itself.
    endpoints->setReasons(Json::object());
    auto s = offer();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->reasonsCell()->checkBoxView->displaytexts, (std::vector<std::string>{"其他"}));
    // One box needs a lower row than four do: the table grows by 36 to 244 here, against 68 with
    // the full list.
    EXPECT_EQ(s->reasonsCell()->cellHight, 36);
    rate(*s, star(*s, 2));
    EXPECT_EQ(s->tableView->frame().height(), 208 + 36);
}

TEST_F(SpotEvaluationTest, TheCommentHoldsAtMost140CharactersAndReturnEndsEditing) {
    auto s = offer();
    ASSERT_TRUE(s);
    rate(*s, star(*s, 1));
    tick(*s, "其他");
    auto box = s->commentCell()->commentView;
    ASSERT_TRUE(box->becomeFirstResponder());
    // Each of these characters takes three bytes in UTF-8, 417 bytes in all, so a limit that
    // counted bytes would have refused the text long before 140.
    const std::string chars139 = [] {
        std::string text;
        for (int i = 0; i < 139; ++i) text += "好";
        return text;
    }();
    ASSERT_TRUE(box->insertText(chars139));
    EXPECT_TRUE(plat::AlertView::visibleAlertViews().empty());
    // 139 + 2 = 141 goes over the limit. The whole insertion is refused, not cut to the one
    // character that would still fit.
    EXPECT_FALSE(box->insertText("很好"));
    EXPECT_EQ(box->text(), chars139);
    auto alerts = plat::AlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title, "提示");
    EXPECT_EQ(alerts[0]->message, "您已输入140个字,超过字数上限");
    ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "返回");
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    // 139 + 1 = 140 is accepted, so the limit itself is allowed. The replacement below swaps two
    // characters for two and stays at 140.
    EXPECT_TRUE(box->insertText("好"));
    EXPECT_EQ(plat::utf8Length(box->text()), 140u);
    // Replacing keeps within the limit.
    EXPECT_TRUE(box->replaceCharacters({0, 2}, "不好"));

    EXPECT_TRUE(box->isFirstResponder());
    // Return is taken as the end of editing and not as text: the call gives false, the focus goes
    // and the length stays at 140.
    EXPECT_FALSE(box->insertText("\n"));
    EXPECT_FALSE(box->isFirstResponder());
    EXPECT_EQ(plat::utf8Length(box->text()), 140u);
}

TEST_F(SpotEvaluationTest, TheSurveyMovesUpOverTheKeyboardAndBack) {
    auto s = offer();
    ASSERT_TRUE(s);
    rate(*s, star(*s, 1));
    tick(*s, "其他");
    auto box = s->commentCell()->commentView;
    const double bottom = box->convertRectToView(box->bounds(), nullptr).maxY();
    const double above = 667 - plat::Keyboard::kHeight;
    // A precondition of the test: the box must end lower than 60 above the keyboard, or there
    // would be nothing to move.
    ASSERT_GT(bottom + 60, above);
    ASSERT_TRUE(box->becomeFirstResponder());
    loop().runFor(500ms);
    // The view rises until the box ends 60 above the keyboard. With a bottom at 420 and a keyboard
    // top at 400 the offset would be 400 - 420 - 60 = -80, which puts the bottom at 340.
    EXPECT_DOUBLE_EQ(s->view()->frame().y(), above - bottom - 60);
    // Showing again while moved changes nothing.
    s->moveViewUp(-30);
    loop().runFor(500ms);
    EXPECT_DOUBLE_EQ(s->view()->frame().y(), above - bottom - 60);

    // A tap inside the table keeps the keyboard; one on the dimmed background ends editing.
    touches->tapView(*s->allCellsArray[0]);
    loop().runFor(100ms);
    EXPECT_TRUE(box->isFirstResponder());
    touches->tap({187, 600});
    loop().runFor(500ms);
    EXPECT_FALSE(box->isFirstResponder());
    EXPECT_EQ(s->view()->frame().y(), 0);
}

TEST_F(SpotEvaluationTest, TheMapOfTheLastSiteSlidesInAndOut) {
    auto s = offer();
    ASSERT_TRUE(s);
    touches->tapView(*s->messageCell()->mapButton);
    loop().runFor(600ms);
    ASSERT_TRUE(s->rightBgView);
    EXPECT_EQ(s->rightBgView->frame().x(), 0);
    EXPECT_EQ(s->rightBgView->alpha(), 1);
    // The survey's half has gone one screen width to the left as the map's half came to 0. On the
    // way back the map's half ends one width to the right, at 375.
    EXPECT_EQ(s->leftBgView->frame().x(), -375);
    ASSERT_TRUE(s->mapView);
    EXPECT_EQ(s->mapView->frame().width(), 375 - 64);
    // The map is a quarter higher than wide: 1.25 * 311 = 388.75.
    EXPECT_DOUBLE_EQ(s->mapView->frame().height(), 1.25 * (375 - 64));

    // The site is a purple pin that shows its name; a pin that leaves the map serves the next site.
    auto map = std::dynamic_pointer_cast<plat::MapView>(s->mapView);
    ASSERT_TRUE(map);
    const auto annotations = map->annotations();
    ASSERT_EQ(annotations.size(), 1u);
    auto pin = std::dynamic_pointer_cast<plat::PinAnnotationView>(map->viewForAnnotation(annotations[0]));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->reuseIdentifier(), "annotationReuseIndetifier");
    EXPECT_EQ(pin->pinColor, plat::PinAnnotationColor::Purple);
    EXPECT_TRUE(pin->canShowCallout);
    // The callout is open although nobody has tapped the pin.
    EXPECT_TRUE(map->calloutView());
    map->removeAnnotation(annotations[0]);
    auto next = std::make_shared<plat::PointAnnotation>(plat::LocationCoordinate{-35.0, -120.0}, "乙站");
    map->addAnnotation(next);
    EXPECT_EQ(map->viewForAnnotation(next), pin);
    EXPECT_EQ(pin->annotation(), next);
    // No view is given for the user's own location, so it does not end up with a site's purple
    // pin.
    EXPECT_EQ(map->viewForAnnotation(map->userLocation()), nullptr);

    touches->tapView(*s->rightCancelButton);
    loop().runFor(600ms);
    EXPECT_EQ(s->leftBgView->frame().x(), 0);
    EXPECT_EQ(s->rightBgView->frame().x(), 375);
}

TEST_F(SpotEvaluationTest, ASiteWithoutLocationHasNoMapButton) {
    // Replaces the served site by one without coordinates. It is done before offer(), since the
    // survey takes the site as it is when offered.
    endpoints->setLastSite(
        {{"name", "望澜广场站"}, {"code", "PS-0101"}, {"lastLoginStr", "2026-03-01 18:20"}});
    auto s = offer();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->messageCell()->mapButton->isHidden());
}

}  // namespace
