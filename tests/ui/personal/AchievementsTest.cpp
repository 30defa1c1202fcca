/*
 * Checks the achievements screen, from the helpers that turn figures into text up to swiped pages
 * and failed fetches. The plain tests run tables of values through static converters; the fixture
 * tests log in, push a new screen and let it fetch from the simulated web service. The getter is
 * one shared object that keeps its figures between visits, so it is emptied before each fixture
 * test. A test shapes the answer before it opens the screen, then waits for lastAnimationPageIndex
 * to become 1, which shows that a usable answer came and the middle page animates. Counts and
 * snaps then run on the loop's manual clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/text/Localization.h"
#include "platform/ui/Toast.h"
#include "tests/ui/personal/PersonalFixture.h"
#include "tools/sim/WebService.h"
#include "ui/personal/VLMAchieveChartView.h"
#include "ui/personal/VLMAchieveViewController.h"
#include "ui/personal/VLMAchievementDataGetter.h"

namespace vtest {
namespace {

// The expected texts take their unit names from the same localized table as the screen, so the
// cases below do not depend on the language in use.
std::string sec(long n) {
    return std::to_string(n) + " " + plat::localized("time_sec");
}
std::string min(long n) {
    return std::to_string(n) + " " + plat::localized("time_min");
}
std::string hour(long n) {
    return std::to_string(n) + " " + plat::localized("time_hour");
}
std::string day(long n) {
    return std::to_string(n) + " " + plat::localized("time_day");
}

TEST(AchievementTexts, Durations) {
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, sec(0)},
        {-30, sec(0)},
        {1, sec(1)},
        {45, sec(45)},
        {60, sec(60)},
        {61, min(1)},
        {62, min(1) + " " + sec(2)},
        {90, min(1) + " " + sec(30)},
        {3599, min(59) + " " + sec(59)},
        {3600, min(60)},
        {3660, hour(1)},
        {5400, hour(1) + " " + min(30)},
        {86399, hour(23) + " " + min(60)},
        {86400, hour(24)},
        {86400 + 3600, day(1)},
        {86400 + 5400, day(1) + " " + hour(2)},
        {129600, day(1) + " " + hour(12)},
        {86400 * 400LL + 7200, day(400) + " " + hour(2)},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(VLMAchieveLabelView::onlineDurationFromValue(value), text) << value;
}

// Sizes are cut down to whole units, not rounded: one byte short of a megabyte is 1023 KB, and
// three and a half gigabytes are 3 GB. Unlike the durations, a unit changes exactly at its limit.
// From 1024 GB upwards one fixed text stands for every size in the table, and a negative size
// reads as 0 B.
TEST(AchievementTexts, ByteSizesAcrossEveryUnit) {
    constexpr std::int64_t K = 1024, M = K * K, G = M * K, T = G * K;
    const std::pair<std::int64_t, std::string> cases[] = {
        {-1, "0 B"},        {0, "0 B"},         {1023, "1023 B"},
        {K, "1 KB"},        {M - 1, "1023 KB"}, {M, "1 MB"},
        {G - 1, "1023 MB"}, {G, "1 GB"},        {G * 3 + G / 2, "3 GB"},
        {T - 1, "1023 GB"}, {T, ">1024 GB"},    {T * 5, ">1024 GB"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(VLMAchieveLabelView::downloadOctetsFromValue(value), text) << value;
}

TEST(AchievementTexts, DaysAndRanks) {
    EXPECT_EQ(VLMAchieveLabelView::onlineDaysFromValue(0), day(0));
    EXPECT_EQ(VLMAchieveLabelView::onlineDaysFromValue(12), day(12));
    EXPECT_EQ(VLMAchieveLabelView::onlineDaysFromValue(-3), day(0));
    // A rank is a share that becomes whole percent by cutting, so 0.999 gives 99. Exactly 1.0
    // gives 100, but anything above it is held at 99; negative shares and NaN give 0.
    const std::pair<double, double> ranks[] = {{0, 0},     {0.372, 37}, {0.5, 50}, {0.999, 99}, {1.0, 100},
                                               {1.05, 99}, {1.2, 99},   {-0.3, 0}, {NAN, 0}};
    for (const auto& [p, shown] : ranks) EXPECT_EQ(VLMAchieveViewController::floorFunc(p), shown) << p;
}

class AchievementsTest : public PersonalFixture {
protected:
    void SetUp() override {
        PersonalFixture::SetUp();
        auto& getter = VLMAchievementDataGetter::sharedInstance();
        // The getter outlives a test, and figures left by an earlier one would show up as kept
        // values. They must be gone before a screen opens.
        getter.onlineDuration = getter.downloadOctets = getter.onlineDays = nullptr;
        logIn();
        // An empty root gives the navigation something to return to when a test pops the
        // achievements screen.
        show(std::make_shared<plat::ViewController>());
    }
    void TearDown() override {
        // Lets go of the test's own reference before the base fixture takes down what the screen
        // was using.
        screen.reset();
        PersonalFixture::TearDown();
    }
    // Makes a new screen on each call, so its page index and rings start afresh while the getter's
    // figures carry over. Shape the answer first, because opening the screen starts the fetch.
    void open() {
        screen = std::make_shared<VLMAchieveViewController>();
        push(screen);
    }
    void serve(const plat::Json& answer) {
        sim().webService().serveJson("api/account/achievement/general", answer);
    }
    std::string sentence(long n) {
        return plat::localized("achievement_prefix") + std::to_string(n) +
               plat::localized("achievement_onlineDuration");
    }

    std::shared_ptr<VLMAchieveViewController> screen;
};

// The middle page animates when the answer comes: the arc, its timing and both counted texts, for a
// table of ranks.
TEST_F(AchievementsTest, TheRingDrawsTheRank) {
    struct Case {
        double rank;
        long shown;
    };
    for (const Case& c :
         {Case{0, 0}, Case{0.5, 50}, Case{0.999, 99}, Case{1.0, 100}, Case{1.2, 99}, Case{-0.2, 0}}) {
        SCOPED_TRACE(c.rank);
        // Only the middle page's figure is in the answer. The other two stay null as SetUp left
        // them, and the screen has to cope with that.
        serve({{"downloadOctets", {{"name", "上网流量"}, {"value", 2048}, {"percentRank", c.rank}}}});
        // There is no screen to pop in the first round. Later rounds need a new one, because the
        // old screen's index is already 1 and would end the wait below at once.
        if (screen) navigation->popViewControllerAnimated(false);
        open();
        waitFor([&] { return screen->lastAnimationPageIndex == 1; });
        auto ring = screen->achieveChartView->circleViewSecond;
        EXPECT_EQ(ring->myPercent, c.shown);
        // The bands' paths are built on display, so display is forced on the ring's layer and then
        // on each band before the path is read.
        ring->layer()->displayIfNeeded();
        for (const auto& band : {ring->percentLayer, ring->percentLayerShadow}) {
            band->displayIfNeeded();
            EXPECT_DOUBLE_EQ(band->percent, c.shown / 100.0);
            ASSERT_TRUE(band->path);
            const auto& arc = band->path->elements().back();
            EXPECT_DOUBLE_EQ(arc.startAngle, -std::numbers::pi / 2);
            // The arc starts at the top, at minus a quarter turn, and covers its share of a full
            // turn. For 50 percent the end is 2π × 0.5 − π/2 = π/2, the bottom of the ring.
            EXPECT_NEAR(arc.endAngle, 2 * std::numbers::pi * c.shown / 100.0 - std::numbers::pi / 2, 1e-9);
            EXPECT_TRUE(arc.clockwise);
            // An empty ring has no stroke to animate.
            auto animation = band->animationForKey("bas");
            ASSERT_EQ(animation != nullptr, c.shown > 0);
            if (animation) {
                // The time grows with the arc so that the drawing speed is the same for each rank:
                // 50 percent takes 0.75 s and a full ring 1.5 s. That is why running the clock for
                // 1.6 s below covers the longest count.
                EXPECT_DOUBLE_EQ(animation->duration, 1.5 * c.shown / 100.0);
            }
        }
        EXPECT_EQ(ring->percentLayer->lineWidth, 40);
        EXPECT_EQ(ring->percentLayerShadow->lineWidth, 8);
        // Through the count on the manual clock.
        loop().runFor(1.6s);
        EXPECT_EQ(ring->percentLabel->text(), " " + std::to_string(c.shown) + "%");
        EXPECT_EQ(screen->achieveChartView->labelSecond->text(),
                  plat::localized("achievement_prefix") + std::to_string(c.shown) +
                      plat::localized("achievement_downloadOctets"));
        EXPECT_EQ(screen->achieveLabelView->numberView[1]->text(), "2 KB");
        EXPECT_EQ(screen->achieveLabelView->labelView[1]->text(), "上网流量");
    }
}

TEST_F(AchievementsTest, FetchesOverTlsAndFillsTheColumns) {
    open();
    waitFor([&] { return screen->lastAnimationPageIndex == 1; });
    // Paths in the journal begin with a slash, while those given to the web service for shaping
    // answers do not.
    const auto request = sim().journal().matching("GET", "/api/account/achievement/general");
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].scheme, "https");
    EXPECT_EQ(screen->title(), plat::localized("my_achievement"));
    const auto& labels = *screen->achieveLabelView;
    // 131580 s: one whole day, then 12.55 hours rounded to the nearest hour.
    EXPECT_EQ(labels.numberView[0]->text(), day(1) + " " + hour(13));
    // The sample holds 3758096384 bytes, which is 3.5 GB and is cut to 3.
    EXPECT_EQ(labels.numberView[1]->text(), "3 GB");
    EXPECT_EQ(labels.numberView[2]->text(), day(57));
    EXPECT_EQ(labels.pointViewWidth[1], VLMAchieveLabelView::kDotWide);
    EXPECT_EQ(labels.pointViewWidth[0], VLMAchieveLabelView::kDotNarrow);
}

// A swipe of either strip moves the other by its share; 4.9 points off a page counts, 5 does not.
TEST_F(AchievementsTest, TheStripsMoveTogether) {
    open();
    waitFor([&] { return screen->lastAnimationPageIndex == 1; });
    const double W = screen->chartScrollView->bounds().width();
    screen->chartScrollView->setContentOffset({4.9, 0});
    EXPECT_EQ(screen->pageIndex, 0);
    // A page of the label strip is 5/12 as wide as a chart page, so 4.9 points on the chart become
    // about 2.04 on the labels.
    EXPECT_NEAR(screen->labelScrollView->contentOffset().x, 4.9 * 5 / 12, 1e-9);
    screen->labelScrollView->setContentOffset({W * 5 / 12 * 2, 0});
    EXPECT_EQ(screen->pageIndex, 2);
    EXPECT_NEAR(screen->chartScrollView->contentOffset().x, 2 * W, 1e-9);
    // Mid-swipe, 12 points past the middle page (5 on the label strip): unchanged.
    screen->chartScrollView->setContentOffset({W + 12, 0});
    EXPECT_EQ(screen->pageIndex, 2);
    screen->chartScrollView->setContentOffset({W * 2, 0});
    // Setting an offset moves the strips but starts no ring. The ring belongs to the end of a
    // swipe, so the test makes that delegate call itself.
    screen->scrollViewDidEndDecelerating(*screen->chartScrollView);
    EXPECT_EQ(screen->lastAnimationPageIndex, 2);
    EXPECT_EQ(screen->achieveChartView->circleViewThree->myPercent, 61);
    EXPECT_EQ(screen->achieveLabelView->pointViewWidth[2], VLMAchieveLabelView::kDotWide);
    // Touches anywhere across the back view go to the label strip.
    EXPECT_EQ(screen->labelScrollViewBackView->hitTest({2, 2}), screen->labelScrollView);
    EXPECT_EQ(screen->labelScrollViewBackView->hitTest({-1, 2}), nullptr);
}

// Swipes as a finger makes them, on either strip: both come to rest on the same page, that page's ring
// counts up to its rank and its column is highlighted; a swipe past either end springs back onto it.
TEST_F(AchievementsTest, SwipedStripsLandTogetherOnAnimatedPages) {
    struct Step {
        const char* name;
        bool chart;    // the strip swiped
        double share;  // of its page width, negative to the left
        long page;
        double percent;  // the ring of the page after landing
    };
    // The steps depend on their order, as each starts on the page where the one before landed:
    // from the middle page to 2, held at 2, back to 1, to 0, and held at 0 twice.
    const Step steps[] = {
        {"chart to the last page", true, -0.6, 2, 61},
        {"chart past the last page", true, -0.6, 2, 61},
        {"labels back to the middle", false, 0.6, 1, 86},
        {"labels to the first page", false, 0.6, 0, 37},
        {"chart past the first page", true, 0.6, 0, 37},
        {"short chart drag springs back", true, -0.1, 0, 37},
    };
    open();
    waitFor([&] { return screen->lastAnimationPageIndex == 1; });
    const double W = screen->chartScrollView->bounds().width();
    const double labelPage = W * VLMAchieveViewController::kLabelPageShare;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        auto& strip = s.chart ? *screen->chartScrollView : *screen->labelScrollView;
        const double width = s.chart ? W : labelPage;
        // The strip's middle is taken in window coordinates, where the drag is played, so the
        // finger lands on the strip wherever it is laid out.
        const plat::Rect frame = strip.convertRectToView(strip.bounds(), nullptr);
        const plat::Point from{frame.midX(), frame.midY()};
        touches->drag(from, {from.x + s.share * width, from.y}, plat::Seconds(0.3));
        // The longest snap takes 2.5 s on the clock.
        loop().runFor(3s);
        EXPECT_FALSE(screen->chartScrollView->isDecelerating() || screen->labelScrollView->isDecelerating());
        EXPECT_EQ(screen->pageIndex, s.page);
        EXPECT_NEAR(screen->chartScrollView->contentOffset().x, s.page * W, 1e-6);
        EXPECT_NEAR(screen->labelScrollView->contentOffset().x, s.page * labelPage, 1e-6);
        std::shared_ptr<VLMGoalBar> rings[] = {screen->achieveChartView->circleViewFirst,
                                               screen->achieveChartView->circleViewSecond,
                                               screen->achieveChartView->circleViewThree};
        EXPECT_EQ(rings[s.page]->myPercent, s.percent);
        for (long k = 0; k < 3; ++k)
            EXPECT_EQ(screen->achieveLabelView->pointViewWidth[k],
                      k == s.page ? VLMAchieveLabelView::kDotWide : VLMAchieveLabelView::kDotNarrow)
                << k;
    }
}

TEST_F(AchievementsTest, AFailureSaysSoAndKeepsEarlierFigures) {
    open();
    // This first visit must succeed, since it fills the getter with the figures that the failing
    // visits are expected to keep.
    waitFor([&] { return screen->lastAnimationPageIndex == 1; });
    navigation->popViewControllerAnimated(false);
    struct Case {
        const char* name;
        std::function<void()> shape;
    };
    const Case cases[] = {
        {"refused",
         [&] { sim().webService().serveError("GET", "api/account/achievement/general", "维护", 500); }},
        {"not an object",
         [&] {
             serve(plat::Json::array({1, 2}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.shape();
        open();
        waitFor([&] {
            for (const auto& t : plat::Toast::visibleToasts())
                if (t->message() == plat::localized("server_error")) return true;
            return false;
        });
        // A failed fetch starts no animation, so the index stays at its initial 0.
        EXPECT_EQ(screen->lastAnimationPageIndex, 0);
        // A swipe's end shows what the getter kept from the earlier visit.
        screen->chartScrollView->setContentOffset({screen->chartScrollView->bounds().width() * 2, 0});
        screen->scrollViewDidEndDecelerating(*screen->chartScrollView);
        EXPECT_EQ(screen->achieveChartView->circleViewThree->myPercent, 61);
        navigation->popViewControllerAnimated(false);
        // Gives the message time to go. If it were still visible, the next round's wait would be
        // met before that round's answer came.
        loop().runFor(1.5s);
    }
    // A figure missing from a usable answer keeps its earlier value.
    serve({{"onlineDays", {{"name", 7}, {"value", "x"}, {"percentRank", 0.1}}}});
    open();
    waitFor([&] { return screen->lastAnimationPageIndex == 1; });
    auto& getter = VLMAchievementDataGetter::sharedInstance();
    // Fields of the wrong type do not spoil the answer: the number 7 becomes the text "7", and a
    // value that is no number becomes 0.
    EXPECT_EQ(getter.onlineDays->name, "7");
    EXPECT_EQ(getter.onlineDays->value, 0);
    EXPECT_EQ(getter.downloadOctets->value, 3758096384LL);
}

TEST_F(AchievementsTest, ASwipeBeforeTheAnswerAnimatesWithRankZeroOnce) {
    sim().webService().serveSlow("GET", "api/account/achievement/general", std::chrono::hours(1),
                                 sim::sampleAchievements());
    open();
    screen->chartScrollView->setContentOffset({0, 0});
    screen->scrollViewDidEndDecelerating(*screen->chartScrollView);
    EXPECT_EQ(screen->lastAnimationPageIndex, 0);
    EXPECT_EQ(screen->achieveChartView->circleViewFirst->myPercent, 0);
    // The request has to be waiting in the service before the waits are released, or the release
    // could come too early and leave it held.
    waitFor([&] { return count("GET", "/api/account/achievement/general") == 1; });
    sim().releaseWaits();
    waitFor([&] { return screen->achieveLabelView->numberView[2]->text() == day(57); });
    // The answer has filled the columns by now, but the first ring already ran with no figure and
    // is not run again.
    EXPECT_EQ(screen->achieveChartView->circleViewFirst->myPercent, 0);
}

}  // namespace
}  // namespace vtest
