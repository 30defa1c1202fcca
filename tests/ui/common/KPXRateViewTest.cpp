/*
 * Rates a row of stars by code and by finger, and reads the result from the stars' values, from
 * the jump animations on their layers and from the rates a delegate hears. Setting the rate in
 * code tells the delegate nothing, while lifting a finger reports the current rating. Touches
 * change the rating only after touchEnable is set, so tests that rate by touch switch it on first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/Layer.h"
#include "tests/platform/ui/UiFixture.h"
#include "ui/common/KPXRateView.h"

namespace {

using plat::Rect;

class Heard : public KPXRateViewDelegate {
public:
    std::vector<double> rates;
    void didChangedRate(double rate) override { rates.push_back(rate); }
};

class KPXRateViewTest : public vtest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // At the window's left edge, so that window and row coordinates agree.
        row = KPXRateView::make({0, 100, 200, 30});
        row->delegate = heard;
        window->addSubview(row);
        // Lays the stars out at once, so tests can read their frames without running the loop.
        window->layoutIfNeeded();
    }
    std::vector<double> values() const {
        std::vector<double> v;
        for (const auto& star : row->rateViews) v.push_back(star->value());
        return v;
    }
    // A star counts as jumping while the animation is attached to its layer. Old jumps therefore
    // have to be cleared before an action whose own jumps are to be told apart.
    std::vector<bool> jumping() const {
        std::vector<bool> v;
        for (const auto& star : row->rateViews)
            v.push_back(static_cast<bool>(star->layer()->animationForKey("jumpAnimation")));
        return v;
    }
    void clearJumps() {
        for (const auto& star : row->rateViews) star->layer()->removeAllAnimations();
    }
    // One finger: down at the first x, through the others, up at the last.
    void slide(const std::vector<double>& xs) {
        // The row spans y 100 to 130, so 110 keeps the finger inside. A single x skips the moves
        // and makes a tap; the list must not be empty, since front() needs an element.
        touches->touchDown({xs.front(), 110});
        for (std::size_t i = 1; i < xs.size(); ++i) touches->touchMove({xs[i], 110});
        touches->touchUp({xs.back(), 110});
    }

    std::shared_ptr<KPXRateView> row;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

TEST_F(KPXRateViewTest, StartsWithFiveGreyStarsAndTouchesOff) {
    EXPECT_EQ(row->rateViews.size(), 5u);
    EXPECT_EQ(row->subviews().size(), 5u);
    EXPECT_EQ(row->rate(), 0);
    EXPECT_FALSE(row->touchEnable);
    EXPECT_EQ(row->midMargin, 8);
    EXPECT_EQ(row->minImageSize, (Rect{0, 0, 12, 12}));
    EXPECT_EQ(values(), (std::vector<double>(5, 0)));
    // (200 - 4 * 8) / 5 = 33.6 wide, the row's height high.
    for (std::size_t i = 0; i < 5; ++i) {
        const Rect f = row->rateViews[i]->frame();
        // Each star starts one width and one gap after the last, 33.6 + 8 = 41.6, so the fifth
        // starts at 166.4 and ends at 200.
        EXPECT_NEAR(f.x(), static_cast<double>(i) * 41.6, 1e-4) << i;
        EXPECT_NEAR(f.width(), 33.6, 1e-4);
        EXPECT_EQ(f.height(), 30);
        // Half the smaller side: the height of 30 is less than 33.6, which gives 15.
        EXPECT_EQ(row->rateViews[i]->radius(), 15);
    }
}

TEST_F(KPXRateViewTest, RatingByCode) {
    struct Case {
        float rate;
        std::vector<double> values;
        std::vector<bool> jumping;
    };
    // Each star shows what the stars before it leave of the rate, held between 0 and 1: 3.5 fills
    // three and leaves 0.5 for the fourth. Stars with a share jump, but the out-of-range 6 fills
    // all five without a jump.
    const std::vector<Case> cases = {
        {3.5f, {1, 1, 1, 0.5, 0}, {true, true, true, true, false}},
        {0, {0, 0, 0, 0, 0}, {false, false, false, false, false}},
        {5, {1, 1, 1, 1, 1}, {true, true, true, true, true}},
        {6, {1, 1, 1, 1, 1}, {false, false, false, false, false}},
        {-2, {0, 0, 0, 0, 0}, {false, false, false, false, false}},
        {0.25f, {0.25, 0, 0, 0, 0}, {true, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // The cases share one row, so jumps from the previous rate would be counted again.
        clearJumps();
        row->setRate(c.rate);
        EXPECT_EQ(values(), c.values);
        EXPECT_EQ(jumping(), c.jumping);
    }
    // Code tells the delegate nothing.
    EXPECT_TRUE(heard->rates.empty());
}

TEST_F(KPXRateViewTest, TheJumpScalesFromLargerBack) {
    row->setRate(2);
    auto jump = std::dynamic_pointer_cast<plat::BasicAnimation>(
        row->rateViews[0]->layer()->animationForKey("jumpAnimation"));
    // The cast also gives null for another kind of animation, so this covers a wrong type as well
    // as a missing jump.
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->keyPath, "transform.scale");
    EXPECT_EQ(std::get<double>(*jump->fromValue), 1.2);
    EXPECT_EQ(std::get<double>(*jump->toValue), 1.0);
    EXPECT_FLOAT_EQ(static_cast<float>(jump->duration), 0.15f);
    EXPECT_EQ(jump->fillMode, plat::FillMode::Forwards);
    EXPECT_FALSE(jump->autoreverses);
}

TEST_F(KPXRateViewTest, TouchGivesWholeStarsByTheSmallestStarsStride) {
    row->touchEnable = true;
    // Stride 12 + 8 = 20, whatever the laid-out star width.
    struct Case {
        double x;
        float rate;
    };
    // The results fit x cut to whole points, divided by 20 and rounded up: 40.9 becomes 40 and
    // gives 2, 41 gives 3, and 0.5 becomes 0. Beyond 100 the rating stays at 5.
    for (const Case& c : {Case{0.5, 0}, Case{1, 1}, Case{20, 1}, Case{21, 2}, Case{40.9, 2}, Case{41, 3},
                          Case{100, 5}, Case{101, 5}, Case{199, 5}}) {
        SCOPED_TRACE(c.x);
        slide({c.x});
        EXPECT_EQ(row->rate(), c.rate);
        EXPECT_EQ(heard->rates.back(), c.rate);
    }
}

TEST_F(KPXRateViewTest, SlidingFollowsTheFingerAndReportsOnLift) {
    row->touchEnable = true;
    touches->touchDown({15, 110});
    EXPECT_EQ(row->rate(), 1);
    // The touch at 15 already made the first star jump; clearing that shows the move to 75 makes
    // it jump again with the other three.
    clearJumps();
    touches->touchMove({75, 110});
    EXPECT_EQ(row->rate(), 4);
    EXPECT_EQ(jumping(), (std::vector<bool>{true, true, true, true, false}));
    touches->touchMove({45, 110});
    EXPECT_EQ(row->rate(), 3);
    EXPECT_TRUE(heard->rates.empty());
    touches->touchUp({45, 110});
    EXPECT_EQ(heard->rates, (std::vector<double>{3}));

    // A cancelled touch tells nothing.
    touches->touchDown({95, 110});
    touches->touchCancel();
    // The cancelled touch still leaves its rating in the row: 95 / 20 rounds up to 5.
    EXPECT_EQ(row->rate(), 5);
    EXPECT_EQ(heard->rates.size(), 1u);
}

TEST_F(KPXRateViewTest, WithTouchesOffTheLiftStillReportsTheUnchangedRating) {
    row->setRate(2);
    // With touches on, these positions would give 1 and then 5.
    slide({10, 90});
    EXPECT_EQ(row->rate(), 2);
    EXPECT_EQ(heard->rates, (std::vector<double>{2}));
}

TEST_F(KPXRateViewTest, MoreStarsButTouchesStopAtFive) {
    row->setMaxRate(7);
    EXPECT_EQ(row->rateViews.size(), 7u);
    EXPECT_EQ(row->subviews().size(), 7u);
    row->touchEnable = true;
    // 139 / 20 rounds up to 7, which seven stars could show, yet a touch gives at most 5.
    slide({139});
    EXPECT_EQ(row->rate(), 5);
    row->setMaxRate(3);
    EXPECT_EQ(row->rateViews.size(), 3u);
    EXPECT_EQ(row->subviews().size(), 3u);
}

TEST_F(KPXRateViewTest, AStarTakesTheSmallerSideAndHoldsItsValue) {
    auto star = std::make_shared<KPXStartView>(Rect{0, 0, 40, 24});
    EXPECT_EQ(star->radius(), 12);
    EXPECT_EQ(star->value(), 1.0);
    // The radius follows a new frame, and now the width is the smaller side: 10 / 2 = 5.
    star->setFrame({0, 0, 10, 50});
    EXPECT_EQ(star->radius(), 5);
    star->setValue(1.7);
    EXPECT_EQ(star->value(), 1.0);
    star->setValue(-0.3);
    EXPECT_EQ(star->value(), 0.0);
}

}  // namespace
