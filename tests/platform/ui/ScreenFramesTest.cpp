/*
 * Checks when the screen needs a new frame. A test changes a view, a layer or an animation, asks
 * how long to wait, moves the clock by that much and draws. The answer has three shapes: no value
 * means nothing is due, zero means a frame is due now, and a positive number is the wait. The
 * fixture draws once after putting its views in the window, so a test begins with nothing pending
 * and whatever comes due later stems from its own change.
 */
#include "platform/ui/ScreenFrames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "tests/platform/ui/UiFixture.h"

namespace vtest {
namespace {

using plat::Rect;
using plat::Seconds;
constexpr double kStep = plat::ScreenFrames::kAnimationFrameInterval;

class ScreenFramesTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        box = std::make_shared<plat::View>(Rect{10, 10, 100, 100});
        box->setBackgroundColor(plat::Color::whiteColor());
        label = std::make_shared<plat::Label>(Rect{10, 120, 200, 30});
        label->setText("城市");
        window->addSubview(box);
        window->addSubview(label);
        // Uses up the frame that adding the two views asks for; without it no test could begin
        // from the idle state.
        frames.draw();
    }
    // True just for a wait of exactly zero: no value and a positive wait, however short, both
    // count as not now.
    bool needsFrameNow() {
        auto next = frames.timeUntilNextFrame();
        return next && next->count() == 0;
    }
    bool idle() { return !frames.timeUntilNextFrame().has_value(); }
    // Draws as the desktop window does while anything is due, moving the clock to each frame.
    int drawUntilIdle(int limit = 1000) {
        int drawn = 0;
        while (auto next = frames.timeUntilNextFrame()) {
            // Stops a test whose animation does not end. The count is raised before leaving, so a
            // normal end returns the number of frames drawn, while hitting the limit returns one
            // more: 1001 after 1000 frames.
            if (drawn++ >= limit) break;
            loop().runFor(*next);
            frames.draw();
        }
        return drawn;
    }

    plat::ScreenFrames frames{2};
    std::vector<std::shared_ptr<plat::Window>> extraWindows;
    std::shared_ptr<plat::View> box;
    std::shared_ptr<plat::Label> label;
};

TEST_F(ScreenFramesTest, NothingIsDueUntilSomethingOnScreenChanges) {
    EXPECT_TRUE(idle());
    // Timers that touch nothing on screen draw no frame.
    auto ticking = loop().scheduleRepeating(0.5s, [] {});
    loop().runFor(3s);
    EXPECT_TRUE(idle());
    ticking.cancel();
    EXPECT_EQ(frames.frameCount(), 1u);
}

TEST_F(ScreenFramesTest, EveryKindOfChangeAsksForOneFrame) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases share one box and run in this order, each starting from what the last one left.
    // "shown again" needs the hiding before it, and "removed subview" takes out the view that
    // "added subview" put in; moved ahead of it, front() would be called on an empty list.
    const std::vector<Case> cases = {
        {"frame",
         [&] {
             box->setFrame({20, 10, 100, 100});
         }},
        {"alpha", [&] { box->setAlpha(0.5); }},
        {"hidden", [&] { box->setHidden(true); }},
        {"shown again", [&] { box->setHidden(false); }},
        {"transform", [&] { box->setTransform(plat::AffineTransform::identity().rotated(0.3)); }},
        {"background set on the layer", [&] { box->layer()->backgroundColor = plat::Color::redColor(); }},
        {"corner radius", [&] { box->layer()->cornerRadius = 8; }},
        {"border", [&] { box->layer()->borderWidth = 2; }},
        {"backdrop blur", [&] { box->layer()->backdropBlurRadius = 20; }},
        // Content scrolled under a translucent bar: the bar's backdrop is blurred anew.
        {"scroll offset",
         [&] {
             box->setBounds({0, 30, 100, 100});
         }},
        {"contents",
         [&] {
             box->layer()->contents = plat::Image::withColor(plat::Color::blueColor(), {4, 4});
         }},
        {"text", [&] { label->setText("城市无线"); }},
        {"added subview",
         [&] {
             box->addSubview(std::make_shared<plat::View>(Rect{0, 0, 5, 5}));
         }},
        {"removed subview", [&] { box->subviews().front()->removeFromSuperview(); }},
        {"free-standing layer", [&] { box->layer()->addSublayer(plat::Layer::make()); }},
        {"shape path",
         [&] {
             auto shape = plat::ShapeLayer::make();
             box->layer()->addSublayer(shape);
             // Adding the shape asks for a frame by itself. Drawing it here leaves the new path as
             // the one pending change, so the case can fail if the path goes unnoticed.
             frames.draw();
             shape->path = plat::BezierPath::ovalInRect({0, 0, 10, 10});
         }},
        {"a second window",
         [&] {
             auto alert = std::make_shared<plat::Window>();
             alert->windowLevel = plat::Window::kLevelAlert;
             alert->setHidden(false);
             extraWindows.push_back(alert);
         }},
    };
    for (const auto& c : cases) {
        c.change();
        EXPECT_TRUE(needsFrameNow()) << c.what;
        frames.draw();
        EXPECT_TRUE(idle()) << c.what;
    }
}

TEST_F(ScreenFramesTest, AHiddenViewThatWantsRedrawingDrawsNothing) {
    box->setHidden(true);
    frames.draw();
    box->setNeedsDisplay();
    EXPECT_TRUE(idle());
    box->setHidden(false);
    EXPECT_TRUE(needsFrameNow());
}

TEST_F(ScreenFramesTest, AnAnimationDrawsAFrameEveryStepAndOneWhereItEnds) {
    plat::View::animate(0.5s, [&] { box->setFrame({200, 10, 100, 100}); });
    EXPECT_TRUE(needsFrameNow());  // the model moved at once
    frames.draw();
    auto next = frames.timeUntilNextFrame();
    ASSERT_TRUE(next);
    EXPECT_DOUBLE_EQ(next->count(), kStep);
    const int drawn = drawUntilIdle();
    // The frame drawn above is not counted, hence the lower bound one short of the full number.
    // With a step of 0.02 s, for example, 0.5 s holds 25 steps and 24 to 28 frames pass.
    EXPECT_GE(drawn, int(0.5 / kStep) - 1);
    EXPECT_LE(drawn, int(0.5 / kStep) + 3);
    EXPECT_TRUE(idle());
}

TEST_F(ScreenFramesTest, AForeverAnimationDrawsUntilRemovedAndAKeptEndStateDrawsNoMore) {
    auto pulse = plat::BasicAnimation::withKeyPath("backgroundColor");
    pulse->fromValue = plat::Color::rgb(220, 84, 97, 0);
    pulse->toValue = plat::Color::rgb(220, 84, 97, 0.5333);
    pulse->duration = 1;
    pulse->autoreverses = true;
    // At one second a run, this count cannot run out within the test, so the pulse ends only by
    // being removed.
    pulse->repeatCount = 3.4028235e38;
    pulse->removedOnCompletion = false;
    box->layer()->addAnimation(pulse, "network-highlight");
    loop().runFor(10s);
    auto next = frames.timeUntilNextFrame();
    ASSERT_TRUE(next);
    // Nothing was drawn during the ten seconds, so the frame may be overdue; the wait is therefore
    // bounded from above instead of compared with the step.
    EXPECT_LE(next->count(), kStep);
    frames.draw();
    box->layer()->removeAnimationForKey("network-highlight");
    EXPECT_EQ(drawUntilIdle(), 1);

    auto once = plat::BasicAnimation::withKeyPath("opacity");
    once->fromValue = 0.0;
    once->toValue = 1.0;
    once->duration = 0.2;
    once->removedOnCompletion = false;
    box->layer()->addAnimation(once, "fade");
    // Runs well past the 0.2 s fade. The draw that follows shows its end state, and although the
    // animation stays on the layer it must not count as running.
    loop().runFor(1s);
    frames.draw();
    EXPECT_TRUE(idle());  // finished and kept: it no longer changes
}

// The desktop window asks again each time it wakes, drawing only what is due: the steps are counted
// from the last frame, so animations are drawn step by step even beside one that runs for ever.
TEST_F(ScreenFramesTest, AskedAgainAfterEachWaitAnimationsAreDueOneStepAfterTheLastFrame) {
    auto pulse = plat::BasicAnimation::withKeyPath("opacity");
    pulse->fromValue = 0.2;
    pulse->toValue = 1.0;
    pulse->duration = 1;
    pulse->repeatCount = 3.4028235e38;
    label->layer()->addAnimation(pulse, "pulse");
    plat::View::animate(0.5s, [&] { box->setFrame({200, 10, 100, 100}); });
    int drawn = 0;
    double elapsed = 0;
    while (elapsed < 1) {
        auto next = frames.timeUntilNextFrame();
        ASSERT_TRUE(next);
        // Drawing leaves the clock where it is, so the loop ends only if a draw makes the next
        // wait positive.
        if (next->count() <= 0) {
            frames.draw();
            ++drawn;
            continue;
        }
        EXPECT_LE(next->count(), kStep + 1e-9);
        // The window may wake early, for an event or a timer: then the rest of the step is due.
        const plat::Seconds wait = std::min(*next, plat::Seconds(kStep / 3));
        // Waking after a third of a step means asking about three times per frame. Were the step
        // counted from the question instead of the last frame, the wait would start afresh each
        // time and never reach zero.
        loop().runFor(wait);
        elapsed += wait.count();
    }
    EXPECT_GE(drawn, int(1 / kStep) - 3);
    EXPECT_LE(drawn, int(1 / kStep) + 3);
}

// An animation that begins later does not hold back the frame that shows where another one ended.
TEST_F(ScreenFramesTest, TheEndOfAnAnimationIsDrawnWhileAnotherWaitsToBegin) {
    auto later = plat::BasicAnimation::withKeyPath("opacity");
    later->fromValue = 0.0;
    later->toValue = 1.0;
    later->duration = 1;
    // Counted on the layer's own clock, five seconds from now, so this animation is still waiting
    // during the whole test.
    later->beginTime = label->layer()->localTime() + 5;
    label->layer()->addAnimation(later, "later");
    const double start = plat::currentMediaTime();
    // Its end falls between two steps.
    plat::View::animate(0.21s, [&] { box->setFrame({200, 10, 100, 100}); });
    double lastFrame = 0;
    while (plat::currentMediaTime() - start < 1) {
        auto next = frames.timeUntilNextFrame();
        ASSERT_TRUE(next);
        if (next->count() <= 0) {
            frames.draw();
            lastFrame = plat::currentMediaTime();
            continue;
        }
        // The cap keeps the long wait for the later animation from carrying the clock up to its
        // beginning; the loop is left before two seconds have gone by.
        loop().runFor(std::min(*next, plat::Seconds(1)));
    }
    EXPECT_GT(lastFrame, start + 0.21) << "the box's last position was never drawn";
    auto next = frames.timeUntilNextFrame();
    ASSERT_TRUE(next);
    // Less than two of the five seconds are gone, so more than three remain.
    EXPECT_GT(next->count(), 3) << "nothing else is due before the other animation begins";
}

// Drawing a frame takes time on the window's clock: an animation that ends while one is drawn was
// drawn short of its end, and one more frame shows the end.
TEST_F(ScreenFramesTest, AnAnimationThatEndsWhileAFrameIsDrawnGetsOneMoreFrame) {
    // Lets a test move the clock in the middle of a frame, from within a view's drawing. With no
    // onDraw set it draws nothing and takes no time.
    struct SlowView : plat::View {
        using plat::View::View;
        std::function<void()> onDraw;
        void draw(plat::GraphicsContext&, const Rect&) override {
            if (onDraw) onDraw();
        }
    };
    auto slow = std::make_shared<SlowView>(Rect{0, 0, 1, 1});
    window->addSubview(slow);
    struct Case {
        const char* what;
        std::function<void()> start;
    };
    const std::vector<Case> cases = {
        {"moved in an animation block",
         [&] { plat::View::animate(0.3s, [&] {
                   box->setFrame({box->frame().x() + 50, 10, 100, 100});
               }); }},
        {"an animation without a key",
         [&] {
             auto fade = plat::BasicAnimation::withKeyPath("opacity");
             fade->fromValue = 0.0;
             fade->toValue = 1.0;
             fade->duration = 0.3;
             box->layer()->addAnimation(fade, "");
         }},
        {"a transition of the window",
         [&] {
             auto moveIn = plat::Transition::make(plat::TransitionType::MoveIn);
             moveIn->duration = 0.3;
             window->layer()->addAnimation(moveIn, "moveIn");
         }},
    };
    for (const auto& c : cases) {
        c.start();
        frames.draw();
        loop().runFor(0.29s);
        // The frame starts at 0.29 s and its drawing adds 0.02 s, so the clock reads 0.31 s when
        // it is done and the 0.3 s animation has ended in between.
        slow->onDraw = [&] { clock().advance(Seconds(0.02)); };
        frames.draw();
        // Without the hook the following frames take no clock time, so the loop below can reach
        // the end and go idle.
        slow->onDraw = nullptr;
        loop().runPending();
        EXPECT_TRUE(needsFrameNow()) << c.what;
        drawUntilIdle();
        EXPECT_TRUE(idle()) << c.what;
    }
}

TEST_F(ScreenFramesTest, FrameAnimationsOfImagesStepAtTheirOwnPace) {
    auto radio = std::make_shared<plat::ImageView>(Rect{10, 26, 32, 32});
    for (int i = 1; i <= 5; ++i)
        radio->animationImages.push_back(plat::Image::named("icon_radio0" + std::to_string(i)));
    radio->animationDuration = 1.0;
    window->addSubview(radio);
    frames.draw();
    radio->startAnimating();
    auto next = frames.timeUntilNextFrame();
    ASSERT_TRUE(next);
    // Five images over one second give 0.2 s each; the wait is that of the image, not the
    // animation step.
    EXPECT_DOUBLE_EQ(next->count(), 0.2);
    loop().runFor(0.2s);
    frames.draw();
    radio->stopAnimating();
    EXPECT_EQ(drawUntilIdle(), 1);

    auto spinner = std::make_shared<plat::ActivityIndicatorView>();
    window->addSubview(spinner);
    frames.draw();
    spinner->startAnimating();
    next = frames.timeUntilNextFrame();
    ASSERT_TRUE(next);
    EXPECT_LE(next->count(), kStep);
}

TEST_F(ScreenFramesTest, TheLastFrameIsWrittenAsAPictureOfTheScreen) {
    const auto path = home() / "screen.png";
    ASSERT_TRUE(frames.writePNG(path));
    auto image = plat::Image::fromFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 750);
    EXPECT_EQ(image->pixelHeight(), 1334);
}

}  // namespace
}  // namespace vtest
