/*
 * Tests how touch sequences turn into control events and gesture recognizer actions. The tests put
 * views into the fixture's window, play touches at window positions through `touches`, and then
 * check what their callbacks recorded. Holds and pauses pass in the fixture's loop, so durations
 * and speeds can be compared with worked-out numbers. Where a test walks through a table of cases,
 * one recognizer and one counter serve all of them, so the expected counts are running totals and
 * the order of the cases matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/CaseName.h"

namespace {

using namespace plat;
using namespace std::chrono_literals;
using GestureTest = vtest::UiFixture;

// The frame is in the parent's coordinates, and the parent holds the view from then on, so callers
// may use the returned pointer just to reach it.
std::shared_ptr<View> addView(View& parent, Rect frame) {
    auto v = std::make_shared<View>(frame);
    parent.addSubview(v);
    return v;
}

TEST_F(GestureTest, TapReachesButtonTouchUpInsideNotTheParentsTapRecognizer) {
    auto panel = addView(*window, {0, 100, 375, 200});
    int panelTaps = 0;
    panel->addGestureRecognizer(TapGestureRecognizer::make([&](GestureRecognizer&) { ++panelTaps; }));
    auto button = Button::make();
    button->setFrame({10, 10, 100, 40});
    panel->addSubview(button);
    std::vector<std::string> events;
    button->addTarget([&](Control&) { events.push_back("down"); }, ControlEventTouchDown);
    // Records the highlight as it is when the action runs: plain "up" proves that the button drops
    // its highlight before it calls its targets.
    button->addTarget([&](Control& c) { events.push_back(c.isHighlighted() ? "up-highlighted" : "up"); },
                      ControlEventTouchUpInside);

    // The button covers (10, 110) to (110, 150) in the window, so this tap hits it. The later tap
    // at (300, 250) is inside the panel but off the button, which is why only that one reaches the
    // panel's recognizer.
    touches->tap({60, 130});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
    EXPECT_EQ(panelTaps, 0);
    touches->tap({300, 250});
    EXPECT_EQ(panelTaps, 1);

    button->setEnabled(false);
    events.clear();
    touches->tap({60, 130});
    EXPECT_TRUE(events.empty());
}

TEST_F(GestureTest, DraggingOffAButtonEndsOutside) {
    auto button = Button::make();
    button->setFrame({100, 100, 50, 50});
    window->addSubview(button);
    std::vector<std::string> events;
    button->addTarget([&](Control&) { events.push_back("inside"); }, ControlEventTouchUpInside);
    button->addTarget([&](Control&) { events.push_back("outside"); }, ControlEventTouchUpOutside);
    button->addTarget([&](Control&) { events.push_back("exit"); }, ControlEventTouchDragExit);
    // The finger ends 250 points below the button, far enough to count as having left it. Leaving
    // is reported once, and the lift then counts as outside instead of inside.
    touches->drag({125, 125}, {125, 400}, 0.3s);
    EXPECT_EQ(events, (std::vector<std::string>{"exit", "outside"}));
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(GestureTest, TapRecognizerActionAndRawTouchesOfTheView) {
    struct Recording : View {
        using View::View;
        std::vector<std::string> log;
        void touchesBegan(const TouchList& t) override { log.push_back("began " + where(t)); }
        void touchesMoved(const TouchList& t) override { log.push_back("moved " + where(t)); }
        void touchesEnded(const TouchList& t) override { log.push_back("ended " + where(t)); }
        void touchesCancelled(const TouchList&) override { log.push_back("cancelled"); }
        std::string where(const TouchList& t) {
            // Takes the first touch only and turns it into this view's own coordinates, so with
            // the view at (50, 50) a touch at (60, 60) is logged as 10,10.
            Point p = t.front()->locationInView(this);
            return std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
        }
    };
    auto raw = std::make_shared<Recording>(Rect{50, 50, 100, 100});
    window->addSubview(raw);
    // The lift happens at the last point without a further move, so the log ends with 40,40 twice,
    // once moved and once ended.
    touches->drag({{60, 60}, {70, 80}, {90, 90}}, 0.2s);
    EXPECT_EQ(raw->log,
              (std::vector<std::string>{"began 10,10", "moved 20,30", "moved 40,40", "ended 40,40"}));

    raw->log.clear();
    Point tapped;
    int taps = 0;
    auto tap = TapGestureRecognizer::make([&](GestureRecognizer& g) {
        // A tap has no duration of its own: its action runs once, already in the ended state.
        EXPECT_EQ(g.state(), GestureState::Ended);
        tapped = g.locationInView(raw.get());
        ++taps;
    });
    raw->addGestureRecognizer(tap);
    touches->tap({75, 85});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(tapped, (Point{25, 35}));
    // The recognized tap cancels the view's own touch.
    EXPECT_EQ(raw->log, (std::vector<std::string>{"began 25,35", "cancelled"}));
    // After its action the recognizer has gone back to its starting state, ready for the next
    // touch.
    EXPECT_EQ(tap->state(), GestureState::Possible);
    // Moving too far is no tap.
    touches->drag({60, 60}, {120, 60}, 0.1s);
    // The drag covered 60 points, so the count is still the one from the tap before.
    EXPECT_EQ(taps, 1);
}

TEST_F(GestureTest, DoubleTapNeedsTwoQuickTaps) {
    auto v = addView(*window, {0, 0, 375, 667});
    int doubles = 0;
    auto tap = TapGestureRecognizer::make([&](GestureRecognizer&) { ++doubles; });
    tap->numberOfTapsRequired = 2;
    v->addGestureRecognizer(tap);
    // Both taps come from one call and count as a single double tap. The two below have a second
    // between them, so neither completes a pair.
    touches->tap({100, 100}, 2);
    EXPECT_EQ(doubles, 1);
    touches->tap({100, 100});
    loop().runFor(1s);
    touches->tap({100, 100});
    // Lets the wait for a second tap run out, so that the count is checked only after the last tap
    // can no longer be part of a pair.
    loop().runFor(1s);
    EXPECT_EQ(doubles, 1);
}

TEST_F(GestureTest, PanReportsTranslationAndVelocityInItsView) {
    auto container = addView(*window, {0, 0, 375, 667});
    // In a view turned upside down the directions flip.
    auto flipped = std::make_shared<View>(Rect{0, 0, 375, 667});
    // Half a turn negates both components of a direction, so 400 and 100 points per second become
    // -400 and -100.
    flipped->setTransform(AffineTransform::rotation(M_PI));
    // This view lies on top of the container with the same frame. If it took touches, the pan
    // would never see them.
    flipped->userInteractionEnabled = false;
    window->addSubview(flipped);
    std::vector<GestureState> states;
    Point translation, velocity, flippedVelocity;
    auto pan = PanGestureRecognizer::make([&](GestureRecognizer& g) {
        states.push_back(g.state());
        auto& p = static_cast<PanGestureRecognizer&>(g);
        translation = p.translationInView(container.get());
        velocity = p.velocityInView(container.get());
        flippedVelocity = p.velocityInView(flipped.get());
    });
    container->addGestureRecognizer(pan);
    // 200 points right and 50 down over 0.5 s in ten even steps: 400 and 100 points per second.
    touches->drag({100, 300}, {300, 350}, 0.5s, 10);
    // Guarantees a middle state, so that the second entry is neither the first nor the last. The
    // assertion also stops the test before it would read a missing entry.
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), GestureState::Began);
    EXPECT_EQ(states[1], GestureState::Changed);
    EXPECT_EQ(states.back(), GestureState::Ended);
    EXPECT_NEAR(translation.x, 200, 1e-9);
    EXPECT_NEAR(translation.y, 50, 1e-9);
    EXPECT_NEAR(velocity.x, 400, 1e-6);
    EXPECT_NEAR(velocity.y, 100, 1e-6);
    EXPECT_NEAR(flippedVelocity.x, -400, 1e-6);
    EXPECT_NEAR(flippedVelocity.y, -100, 1e-6);
}

struct ReleaseCase {
    const char* name;
    Seconds pause;  // between the last move and the lift
    double liftDx;  // movement the lift itself adds
    double minSpeed, maxSpeed;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << c.name;
}

// Joins the window fixture with a table of cases, so each case starts with a fresh window and no
// speed left over from another one.
class PanReleaseTest : public vtest::UiFixture, public testing::WithParamInterface<ReleaseCase> {};

// Six 10-point moves a frame (16 ms) apart, 625 points a second, then the lift.
TEST_P(PanReleaseTest, SpeedAtTheLiftComesFromTheRecentMoves) {
    const ReleaseCase& c = GetParam();
    auto v = addView(*window, {0, 0, 375, 667});
    std::vector<GestureState> states;
    // Starts below every expected range, so a case that allows a speed of 0 still fails if the
    // action never stores one.
    Point velocity{-1, -1};
    v->addGestureRecognizer(PanGestureRecognizer::make([&](GestureRecognizer& g) {
        states.push_back(g.state());
        velocity = static_cast<PanGestureRecognizer&>(g).velocityInView(v.get());
    }));
    touches->touchDown({100, 300});
    double x = 100;
    // The moves bring the finger from 100 to 160. Each covers 10 points in 0.016 s, which is 625
    // points per second.
    for (int i = 0; i < 6; ++i) {
        loop().runFor(16ms);
        touches->touchMove({x += 10, 300});
    }
    loop().runFor(c.pause);
    // The lift can carry movement of its own: with `liftDx` of 10 the finger leaves at 170
    // although the last move was at 160.
    touches->touchUp({x + c.liftDx, 300});
    loop().runPending();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), GestureState::Ended);
    EXPECT_GE(velocity.x, c.minSpeed);
    EXPECT_LE(velocity.x, c.maxSpeed);
    EXPECT_NEAR(velocity.y, 0, 1e-9);
}

// A pause may only lower the speed, so 625 is the upper bound for the short ones. After 300 ms at
// rest nothing of the movement may remain. A nudge of 1 point after that pause is about 3.3 points
// per second, well under the limit of 10, so the earlier moves must not count again.
INSTANTIATE_TEST_SUITE_P(Pauses, PanReleaseTest,
                         testing::Values(ReleaseCase{"same instant", Seconds(0), 0, 624, 626},
                                         ReleaseCase{"same instant further on", Seconds(0), 10, 625, 800},
                                         ReleaseCase{"five ms later", Seconds(0.005), 0, 500, 625},
                                         ReleaseCase{"a frame later", Seconds(0.016), 0, 450, 625},
                                         ReleaseCase{"held still 300 ms", Seconds(0.3), 0, 0, 0},
                                         ReleaseCase{"held still then nudged", Seconds(0.3), 1, 0, 10}),
                         vtest::CaseName());

TEST_F(GestureTest, CancelledTouchCancelsARunningPan) {
    auto v = addView(*window, {0, 0, 375, 667});
    std::vector<GestureState> states;
    v->addGestureRecognizer(
        PanGestureRecognizer::make([&](GestureRecognizer& g) { states.push_back(g.state()); }));
    touches->touchDown({100, 100});
    loop().runFor(0.1s);
    // One jump of 50 points is enough to begin the pan, so the states hold just the beginning and
    // the cancellation.
    touches->touchMove({150, 100});
    touches->touchCancel();
    EXPECT_EQ(states, (std::vector<GestureState>{GestureState::Began, GestureState::Cancelled}));
    touches->drag({100, 100}, {200, 100}, 0.2s, 2);
    // The cancelled pan must not block the next one. Two steps give began, changed and ended, and
    // with the two states from before that makes 5.
    EXPECT_EQ(states.size(), 5u);
}

TEST_F(GestureTest, PanSetTranslationRebasesAndShortMovesDoNotBegin) {
    auto container = addView(*window, {0, 0, 375, 667});
    std::vector<double> xs;
    auto pan = PanGestureRecognizer::make([&](GestureRecognizer& g) {
        auto& p = static_cast<PanGestureRecognizer&>(g);
        xs.push_back(p.translationInView(nullptr).x);
        // Rebasing happens once, at the beginning. The first report is 20 (100 to 120); after the
        // reset the next one counts from 120 and gives 30, and the lift repeats it.
        if (g.state() == GestureState::Began) p.setTranslation({0, 0}, nullptr);
    });
    container->addGestureRecognizer(pan);
    // The finger goes 8 points in all, too little to begin a pan, so the action must not run at
    // all, not even with a failed state.
    touches->drag({{100, 100}, {105, 100}, {108, 100}}, 0.2s);
    EXPECT_TRUE(xs.empty());
    touches->drag({{100, 100}, {120, 100}, {150, 100}}, 0.2s);
    EXPECT_EQ(xs, (std::vector<double>{20, 30, 30}));
}

TEST_F(GestureTest, ScreenEdgePanStartsOnlyAtItsEdge) {
    auto container = addView(*window, {0, 0, 375, 667});
    int began = 0;
    auto edge = ScreenEdgePanGestureRecognizer::make(RectEdgeLeft, [&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began) ++began;
    });
    container->addGestureRecognizer(edge);
    struct Case {
        Point from;
        int expected;
    };
    // Starts 5 and 19 points from the left edge each add one. From 60, and from 370 near the right
    // edge, the total stays at 2.
    std::vector<Case> cases = {{{5, 300}, 1}, {{19, 300}, 2}, {{60, 300}, 2}, {{370, 300}, 2}};
    for (auto& c : cases) {
        touches->drag(c.from, c.from + Point{150, 0}, 0.3s);
        EXPECT_EQ(began, c.expected) << c.from.x;
    }
}

TEST_F(GestureTest, SwipeRecognizesItsDirectionOnly) {
    auto v = addView(*window, {0, 0, 375, 667});
    int swipes = 0;
    v->addGestureRecognizer(SwipeGestureRecognizer::make(SwipeLeft, [&](GestureRecognizer&) { ++swipes; }));
    struct Case {
        Point from, to;
        double seconds;
        int expected;
    };
    // Only the first and last cases add to the count; the others repeat the total to show that
    // nothing was recognized. The last is shorter, 70 points, but quick and nearly level with its
    // drop of 10.
    std::vector<Case> cases = {
        {{300, 300}, {150, 300}, 0.2, 1},  // left and quick
        {{150, 300}, {300, 300}, 0.2, 1},  // right
        {{300, 300}, {150, 420}, 0.2, 1},  // too steep
        {{300, 300}, {150, 300}, 2.0, 1},  // too slow
        {{300, 300}, {230, 310}, 0.1, 2},
    };
    for (auto& c : cases) {
        touches->drag(c.from, c.to, Seconds(c.seconds));
        EXPECT_EQ(swipes, c.expected) << c.from.x << "->" << c.to.x;
    }
}

TEST_F(GestureTest, DelegateMayRefuseTouchesOrTheBeginning) {
    // Has one switch for each question the recognizer asks. The test keeps the pointer and flips
    // the switches between taps.
    struct Refuser : GestureRecognizerDelegate {
        bool receive = true, begin = true;
        bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) override {
            return receive;
        }
        bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
    };
    auto v = addView(*window, {0, 0, 375, 667});
    int taps = 0;
    auto tap = TapGestureRecognizer::make([&](GestureRecognizer&) { ++taps; });
    auto delegate = std::make_shared<Refuser>();
    tap->delegate = delegate;
    v->addGestureRecognizer(tap);
    delegate->receive = false;
    touches->tap({10, 10});
    // Touches are let in again, so that the next tap can be stopped only by the refusal to begin.
    delegate->receive = true;
    delegate->begin = false;
    touches->tap({10, 10});
    EXPECT_EQ(taps, 0);
    delegate->begin = true;
    touches->tap({10, 10});
    EXPECT_EQ(taps, 1);
    tap->enabled = false;
    touches->tap({10, 10});
    EXPECT_EQ(taps, 1);
}

TEST_F(GestureTest, ActionWithAGoneOwnerIsSkipped) {
    auto v = addView(*window, {0, 0, 375, 667});
    int taps = 0;
    auto owner = std::make_shared<int>(0);
    // The recognizer must watch the owner without keeping it alive: once the test drops its
    // pointer the owner is gone, and the action is skipped although the recognizer still sits on
    // the view.
    v->addGestureRecognizer(TapGestureRecognizer::make([&](GestureRecognizer&) { ++taps; }, owner));
    touches->tap({10, 10});
    owner.reset();
    touches->tap({10, 10});
    EXPECT_EQ(taps, 1);
}

TEST_F(GestureTest, LongPressBeginsAfterItsDuration) {
    auto v = addView(*window, {0, 0, 375, 667});
    std::vector<GestureState> states;
    v->addGestureRecognizer(
        LongPressGestureRecognizer::make([&](GestureRecognizer& g) { states.push_back(g.state()); }));
    touches->touchDown({50, 50});
    // 0.49 s is just short of the half second a long press takes. The 0.01 s below completes it
    // with the finger still down, so the press begins before the lift ends it.
    loop().runFor(0.49s);
    EXPECT_TRUE(states.empty());
    loop().runFor(0.01s);
    touches->touchUp({50, 50});
    EXPECT_EQ(states, (std::vector<GestureState>{GestureState::Began, GestureState::Ended}));
}

TEST_F(GestureTest, SliderFollowsTheThumbAndKeepsAncestorPansAway) {
    auto panel = addView(*window, {0, 0, 375, 667});
    int pans = 0;
    panel->addGestureRecognizer(PanGestureRecognizer::make([&](GestureRecognizer&) { ++pans; }));
    // The thumb's centre starts at 34, the slider's left edge at 20 plus half the thumb. It can
    // travel 228 - 28 = 200 points.
    auto slider = std::make_shared<Slider>(Rect{20, 100, 228, 31});
    panel->addSubview(slider);
    std::vector<double> values;
    slider->addTarget([&](Control& c) { values.push_back(static_cast<Slider&>(c).value()); },
                      ControlEventValueChanged);
    // The thumb (28 wide) starts at the left; dragging it 100 points moves the value 100/200.
    touches->drag({34, 115}, {134, 115}, 0.2s, 4);
    EXPECT_NEAR(slider->value(), 0.5, 1e-9);
    EXPECT_FALSE(values.empty());
    // The panel's pan recognizer sees the same 100-point drag, long enough to begin a pan, so it
    // stays silent only because the slider claims the touch.
    EXPECT_EQ(pans, 0);
    // A touch away from the thumb does not move it.
    touches->drag({200, 115}, {240, 115}, 0.2s, 4);
    EXPECT_NEAR(slider->value(), 0.5, 1e-9);
}

}  // namespace
