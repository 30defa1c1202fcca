/*
 * Checks how animated changes to views and layers play out over time, with the test itself moving
 * the clock. A test starts an animation, advances the fixture's loop with runFor or lets due work
 * through with runPending, and then compares two readings: the model value, which is final at
 * once, and the presentation value, which the layer works out for the current moment. Completions
 * and delegate calls are collected in local variables and are looked at after the loop has turned,
 * since a check placed before that turn would not find them yet.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using namespace plat;
using namespace std::chrono_literals;
using AnimationTest = vtest::UiFixture;

// The layer's position is the view's centre, so a frame of {0, 0, 100, 100} reads as {50, 50}. The
// value must exist and hold a Point, as std::get throws on another type.
Point presentedCenter(const View& v) {
    return std::get<Point>(*v.layer()->presentationValue("position"));
}
double presentedAlpha(const View& v) {
    return std::get<double>(*v.layer()->presentationValue("opacity"));
}

TEST_F(AnimationTest, ModelTakesFinalValuesAtOnceAndCompletionComesAfterExactlyTheDuration) {
    auto v = std::make_shared<View>(Rect{0, 0, 100, 100});
    window->addSubview(v);
    // Empty means that the completion has not run at all, which a plain bool could not tell apart
    // from a run that reported false.
    std::optional<bool> finished;
    View::animate(
        0.4s,
        [&] {
            v->setFrame({100, 0, 100, 100});
            v->setAlpha(0.5);
        },
        [&](bool f) { finished = f; });
    EXPECT_EQ(v->frame(), (Rect{100, 0, 100, 100}));
    EXPECT_EQ(v->alpha(), 0.5);
    EXPECT_EQ(presentedCenter(*v), (Point{50, 50}));

    // Half of the 0.4 s. The centre travels from 50 to 150, so the reading to expect is 50 + 100 *
    // 0.5 = 100.
    loop().runFor(0.2s);
    EXPECT_FALSE(finished);
    // Ease in and out: halfway in time is halfway in place.
    EXPECT_NEAR(presentedCenter(*v).x, 100, 1.0);
    // Opacity falls from 1 and reaches 0.5 only at the end, so a reading on the way lies above it.
    EXPECT_GT(presentedAlpha(*v), 0.5);
    // 0.2 + 0.199 stops one millisecond short of 0.4 s and the next step lands on it, which pins
    // the completion to the end of the duration.
    loop().runFor(0.199s);
    EXPECT_FALSE(finished);
    loop().runFor(0.001s);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(*finished);
    EXPECT_EQ(presentedCenter(*v), (Point{150, 50}));
    EXPECT_TRUE(v->layer()->animationKeys().empty());
}

// Both animations start at time 0. The first waits 0.2 s and then runs for 0.3 s, so it ends at
// 0.5 s; the second has no delay and ends at 0.4 s, its spring adding nothing to that. The checks
// fall at 0.1, 0.35, 0.4, 0.499 and 0.5 s, and the animation started later reports first.
TEST_F(AnimationTest, DelayAndSpringAddToTheTime) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    std::vector<std::string> done;
    View::animate(
        0.3s, 0.2s, AnimationOptionCurveLinear,
        [&] {
            v->setCenter({100, 100});
        },
        [&](bool) { done.push_back("delayed"); });
    View::animateWithSpring(
        0.4s, 0s, 1.0, 0, AnimationOptionNone, [&] { v->setAlpha(0); },
        [&](bool) { done.push_back("spring"); });
    loop().runFor(0.1s);
    EXPECT_EQ(presentedCenter(*v), (Point{5, 5}));  // still waiting out the delay
    loop().runFor(0.25s);
    // At 0.35 s the move is 0.15 s into its 0.3 s, which on a linear curve is half of the way:
    // 52.5.
    EXPECT_NEAR(presentedCenter(*v).x, 5 + 95 * 0.5, 1e-6);
    EXPECT_TRUE(done.empty());
    loop().runFor(0.05s);
    EXPECT_EQ(done, (std::vector<std::string>{"spring"}));
    loop().runFor(0.099s);
    EXPECT_EQ(done, (std::vector<std::string>{"spring"}));
    loop().runFor(0.001s);
    EXPECT_EQ(done, (std::vector<std::string>{"spring", "delayed"}));
}

TEST_F(AnimationTest, NewerAnimationOfAPropertyWinsAndTheOlderEndsUnfinished) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    std::vector<std::pair<std::string, bool>> done;
    View::animate(
        1s,
        [&] {
            v->setCenter({100, 0});
        },
        [&](bool f) { done.emplace_back("old", f); });
    // The first move is replaced halfway, so the end it reports cannot come from its time running
    // out.
    loop().runFor(0.5s);
    View::animate(
        1s,
        [&] {
            v->setCenter({0, 100});
        },
        [&](bool f) { done.emplace_back("new", f); });
    // Lets the old completion through without a duration having to pass. The new animation has a
    // full second to go, so one entry is expected here.
    loop().runPending();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], std::make_pair(std::string("old"), false));
    EXPECT_EQ(v->center(), (Point{0, 100}));
    loop().runFor(1s);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1], std::make_pair(std::string("new"), true));
}

// The inner centre change runs for its own 0.25 s and not for the 1 s of the block around it, and
// the outer block still ends at 0.25 + 0.75 = 1 s.
TEST_F(AnimationTest, NestedBlocksKeepTheirOwnTimingAndNoChangeCompletesAtOnce) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    std::vector<std::string> done;
    View::animate(
        1s,
        [&] {
            v->setAlpha(0.2);
            View::animate(
                0.25s,
                [&] {
                    v->setCenter({50, 50});
                },
                [&](bool) { done.push_back("inner"); });
        },
        [&](bool) { done.push_back("outer"); });
    // This block changes nothing, so there is no animation to wait for: the completion comes with
    // the pending work and reports true, and the 2 s are not waited out.
    View::animate(
        2s, [] {}, [&](bool f) { done.push_back(f ? "empty" : "empty-unfinished"); });
    loop().runPending();
    EXPECT_EQ(done, (std::vector<std::string>{"empty"}));
    loop().runFor(0.25s);
    EXPECT_EQ(done, (std::vector<std::string>{"empty", "inner"}));
    loop().runFor(0.75s);
    EXPECT_EQ(done, (std::vector<std::string>{"empty", "inner", "outer"}));
}

TEST_F(AnimationTest, RemovingTheAnimationsEndsTheBlockUnfinished) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    std::optional<bool> finished;
    View::animate(
        1s, [&] { v->setBackgroundColor(Color::redColor()); }, [&](bool f) { finished = f; });
    // Taking the animations away ends the block early, hence the false. The model colour was set
    // when the block ran and stays red.
    v->layer()->removeAllAnimations();
    loop().runPending();
    ASSERT_TRUE(finished);
    EXPECT_FALSE(*finished);
    EXPECT_EQ(v->backgroundColor(), Color::redColor());
}

// A reset loop never ends what was running, so nothing may run or stay alive for that end: the first
// completion holds the animated view (whose layer holds the completion), and the view's subview, freed
// with it during the reset, is in the middle of an animation of its own.
TEST_F(AnimationTest, AnimationsCutShortByALoopResetFreeWhatTheirCompletionsHoldWithoutRunningThem) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    auto sub = std::make_shared<View>(Rect{0, 0, 10, 10});
    window->addSubview(v);
    v->addSubview(sub);
    std::vector<std::string> ran;
    View::animate(
        1s,
        [&] {
            v->setCenter({100, 100});
        },
        [v, &ran](bool) { ran.push_back("holder"); });
    View::animate(
        2s, [&] { sub->setAlpha(0.5); }, [&ran](bool) { ran.push_back("subview"); });
    // Weak pointers watch the views without keeping them alive, so their expiry shows that the
    // last owner has let go.
    std::weak_ptr<View> weakView = v, weakSub = sub;
    // Leaves both animations, of 1 s and 2 s, under way when the reset comes.
    loop().runFor(0.5s);
    // After these three lines neither the window nor the test holds the views. The copy of v in
    // the first completion keeps v alive, and v holds sub as its subview. The assert that follows
    // proves it; without that, an expired pointer after the reset would show nothing.
    v->removeFromSuperview();
    v.reset();
    sub.reset();
    ASSERT_FALSE(weakView.expired());
    loop().reset();
    EXPECT_TRUE(weakView.expired());
    EXPECT_TRUE(weakSub.expired());
    // Runs past the end of both animations, so a completion that had outlived the reset would show
    // up in ran.
    loop().runFor(2s);
    EXPECT_TRUE(ran.empty()) << ::testing::PrintToString(ran);
}

TEST_F(AnimationTest, PerformWithoutAnimationAndZeroDurationChangeAtOnce) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    bool done = false;
    // The inner call switches animation off for the alpha change although it sits in a 1 s block.
    // The block is left with nothing to animate, so its completion is due with the pending work.
    View::animate(
        1s, [&] { View::performWithoutAnimation([&] { v->setAlpha(0.3); }); }, [&](bool) { done = true; });
    EXPECT_TRUE(v->layer()->animationKeys().empty());
    EXPECT_EQ(presentedAlpha(*v), 0.3);
    loop().runPending();
    EXPECT_TRUE(done);
    View::animate(0s, [&] { v->setAlpha(0.7); });
    EXPECT_TRUE(v->layer()->animationKeys().empty());
}

// Keeps what animations tell their delegate: a count of starts and, for a stop, the key path and
// whether the end was reached. The cast is unchecked, so this may be attached only to animations
// that derive from PropertyAnimation, as BasicAnimation does.
class RecordingDelegate : public AnimationDelegate {
public:
    std::vector<std::pair<std::string, bool>> stops;
    int starts = 0;
    void animationDidStart(Animation&) override { ++starts; }
    void animationDidStop(Animation& a, bool finished) override {
        stops.emplace_back(static_cast<PropertyAnimation&>(a).keyPath, finished);
    }
};

TEST_F(AnimationTest, KeyedLayerAnimationIsFoundByItsKeyUntilRemoved) {
    auto layer = Layer::make();
    auto delegate = std::make_shared<RecordingDelegate>();
    auto pulse = BasicAnimation::withKeyPath("backgroundColor");
    pulse->fromValue = Color::rgb(220, 84, 97, 0);
    pulse->toValue = Color::rgb(220, 84, 97, 136 / 255.0);
    pulse->autoreverses = true;
    pulse->duration = 1.0;
    // A round there and back takes 2 s, so with this count the animation is far from its end after
    // the hour the test lets pass.
    pulse->repeatCount = 3.4028235e38;
    pulse->removedOnCompletion = false;
    pulse->delegate = delegate;
    // The layer copies the animation here, so its fields have to be set before this call to reach
    // the one that runs.
    layer->addAnimation(pulse, "network-highlight");
    ASSERT_TRUE(layer->animationForKey("network-highlight"));
    EXPECT_NE(layer->animationForKey("network-highlight"), pulse);  // a copy runs
    loop().runFor(3600s);
    EXPECT_TRUE(layer->animationForKey("network-highlight"));
    EXPECT_EQ(delegate->starts, 1);
    EXPECT_TRUE(delegate->stops.empty());
    // Stopping by removal is reported as unfinished once pending work has run, under the key path
    // and not under the key.
    layer->removeAnimationForKey("network-highlight");
    EXPECT_FALSE(layer->animationForKey("network-highlight"));
    loop().runPending();
    EXPECT_EQ(delegate->stops, (std::vector<std::pair<std::string, bool>>{{"backgroundColor", false}}));
}

TEST_F(AnimationTest, FiniteLayerAnimationEndsByItsFillMode) {
    struct Case {
        bool removedOnCompletion;
        FillMode fill;
        bool keptAfterEnd;
        double valueAfterEnd;
    };
    // The model's strokeEnd is not set here and reads 1.0. Removing the animation uncovers that
    // value again, while one kept with Forwards goes on showing its toValue, 0.0.
    std::vector<Case> cases = {
        {true, FillMode::Removed, false, 1.0},
        {false, FillMode::Forwards, true, 0.0},
    };
    for (auto& c : cases) {
        auto layer = ShapeLayer::make();
        auto delegate = std::make_shared<RecordingDelegate>();
        auto a = BasicAnimation::withKeyPath("strokeEnd");
        a->fromValue = 1.0;
        a->toValue = 0.0;
        a->duration = 0.75;
        a->removedOnCompletion = c.removedOnCompletion;
        a->fillMode = c.fill;
        a->delegate = delegate;
        layer->addAnimation(a, "bas");
        loop().runFor(0.375s);
        EXPECT_NEAR(std::get<double>(*layer->presentationValue("strokeEnd")), 0.5, 1e-9);
        loop().runFor(0.375s);
        // The delegate hears of a finished end in both cases, even when the animation stays on the
        // layer.
        EXPECT_EQ(delegate->stops, (std::vector<std::pair<std::string, bool>>{{"strokeEnd", true}}));
        EXPECT_EQ(static_cast<bool>(layer->animationForKey("bas")), c.keptAfterEnd);
        EXPECT_DOUBLE_EQ(std::get<double>(*layer->presentationValue("strokeEnd")), c.valueAfterEnd);
    }
}

TEST_F(AnimationTest, KeyframesRepeatsAutoreverseAndCumulativeValues) {
    auto layer = Layer::make();
    auto k = KeyframeAnimation::withKeyPath("position.x");
    k->values = {0.0, 100.0, 50.0};
    // Key times are fractions of the duration, one for each value. At 0.4 s the value is half of
    // the way from 0 to 100, so 50; at 0.9 s it is half of the way between 0.8 and 1, from 100 to
    // 50, so 75.
    k->keyTimes = {0, 0.8, 1};
    k->duration = 1;
    layer->addAnimation(k, "k");
    loop().runFor(0.4s);
    EXPECT_NEAR(std::get<Point>(*layer->presentationValue("position")).x, 50, 1e-9);
    loop().runFor(0.5s);
    EXPECT_NEAR(std::get<Point>(*layer->presentationValue("position")).x, 75, 1e-9);

    auto spin = BasicAnimation::withKeyPath("transform.rotation");
    spin->fromValue = 0.0;
    spin->toValue = 1.0;
    spin->duration = 1;
    spin->repeatCount = 3;
    // Each repeat builds on the end of the one before: at 1.5 s, one full round of 1.0 and half of
    // the next give 1.5. Without this the reading would be 0.5. After three rounds, at 3 s, the
    // animation is gone.
    spin->cumulative = true;
    layer->addAnimation(spin, "spin");
    loop().runFor(1.5s);
    EXPECT_NEAR(std::get<double>(*layer->presentationValue("transform.rotation")), 1.5, 1e-9);
    EXPECT_TRUE(layer->animationForKey("spin"));
    loop().runFor(1.5s);
    EXPECT_FALSE(layer->animationForKey("spin"));

    auto breathe = BasicAnimation::withKeyPath("opacity");
    breathe->fromValue = 1.0;
    breathe->toValue = 0.0;
    breathe->duration = 1;
    // At 1.5 s the opacity has fallen from 1 to 0 and climbed half of the way back.
    breathe->autoreverses = true;
    breathe->repeatCount = Animation::kForever;
    layer->addAnimation(breathe, "breathe");
    loop().runFor(1.5s);
    EXPECT_NEAR(std::get<double>(*layer->presentationValue("opacity")), 0.5, 1e-9);
}

TEST_F(AnimationTest, PausedLayerStandsStillAndResumesFromTheSameAngle) {
    auto layer = Layer::make();
    auto spin = BasicAnimation::withKeyPath("transform.rotation");
    spin->fromValue = 0.0;
    spin->toValue = 2 * M_PI;
    spin->duration = 12;
    spin->repeatCount = Animation::kForever;
    layer->addAnimation(spin, "connecting-animation");
    // Folds a negative reading into the positive range, since the same rotation can be read as -pi
    // or as pi and the last check expects pi.
    auto angle = [&] {
        double a = std::get<double>(*layer->presentationValue("transform.rotation"));
        return a < 0 ? a + 2 * M_PI : a;
    };
    loop().runFor(3s);
    EXPECT_NEAR(angle(), M_PI / 2, 1e-9);
    // Pause: speed 0 at the current local time.
    double paused = layer->convertTime(currentMediaTime());
    // The local time has to be read before the speed becomes 0. From then on it no longer follows
    // the clock but stands at the time offset, so the spin stays where 3 of its 12 s brought it,
    // at a quarter turn.
    layer->setSpeed(0);
    layer->setTimeOffset(paused);
    loop().runFor(5s);
    EXPECT_NEAR(angle(), M_PI / 2, 1e-9);
    // Resume.
    double offset = layer->timeOffset();
    // The offset is saved before it is cleared, and the begin time goes to 0 before the conversion
    // so that no earlier shift is counted. If the pause came at T + 3 and it is now T + 8, the
    // begin time becomes 5 and local time goes on from T + 3.
    layer->setSpeed(1);
    layer->setTimeOffset(0);
    layer->setBeginTime(0);
    layer->setBeginTime(layer->convertTime(currentMediaTime()) - offset);
    EXPECT_NEAR(angle(), M_PI / 2, 1e-9);
    loop().runFor(3s);
    EXPECT_NEAR(angle(), M_PI, 1e-9);
}

TEST_F(AnimationTest, TransitionRunsForItsDurationAndThenLeaves) {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    auto t = Transition::make(TransitionType::MoveIn, TransitionSubtype::FromTop);
    t->duration = 0.3;
    v->layer()->addAnimation(t, "transition");
    loop().runFor(0.15s);
    // Progress is the share of the duration that has passed, 0.15 of 0.3 s. At 0.3 s both this
    // state and the keyed animation are gone.
    auto state = v->layer()->activeTransition();
    ASSERT_TRUE(state);
    EXPECT_NEAR(state->progress, 0.5, 1e-9);
    EXPECT_EQ(state->transition->subtype, TransitionSubtype::FromTop);
    loop().runFor(0.15s);
    EXPECT_FALSE(v->layer()->activeTransition());
    EXPECT_FALSE(v->layer()->animationForKey("transition"));
}

TEST_F(AnimationTest, TimingCurvesHaveTheirShapes) {
    // The result of solve(at) must lie from lo to hi. At half time ease in lags behind linear and
    // ease out runs ahead, so their ranges lie on either side of 0.5. Where lo equals hi, the
    // slack of 1e-9 below is all that is allowed.
    struct Case {
        TimingFunction f;
        double at;
        double lo, hi;
    };
    std::vector<Case> cases = {
        {TimingFunction::linear(), 0.25, 0.25, 0.25},
        {TimingFunction::easeIn(), 0.5, 0.2, 0.45},
        {TimingFunction::easeOut(), 0.5, 0.55, 0.8},
        {TimingFunction::easeInEaseOut(), 0.5, 0.5 - 1e-6, 0.5 + 1e-6},
        {TimingFunction::easeInEaseOut(), 1.0, 1.0, 1.0},
    };
    for (auto& c : cases) {
        double v = c.f.solve(c.at);
        EXPECT_GE(v, c.lo - 1e-9);
        EXPECT_LE(v, c.hi + 1e-9);
    }
}

}  // namespace
