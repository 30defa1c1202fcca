#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenFrames.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/CaseName.h"
#include "ui/common/VLMNavigationViewController.h"

// Every push, pop and dismissal ends with each screen of the stack where it rests, in the model and
// in the last frame the desktop window drew, however the clock stepped while it ran: the window's
// clock is real, its wakes come irregularly and drawing a frame takes time of its own.
namespace {

using plat::Rect;
using plat::Seconds;

const Rect kScreen{0, 0, 375, 667};

// How far apart two values of a layer property lie (0 for kinds not compared).
double gap(const plat::AnimValue& a, const plat::AnimValue& b) {
    if (a.index() != b.index()) return 1e9;
    if (auto* x = std::get_if<double>(&a)) return std::fabs(*x - std::get<double>(b));
    if (auto* p = std::get_if<plat::Point>(&a)) {
        auto q = std::get<plat::Point>(b);
        return std::max(std::fabs(p->x - q.x), std::fabs(p->y - q.y));
    }
    if (auto* r = std::get_if<plat::Rect>(&a)) {
        auto s = std::get<plat::Rect>(b);
        return std::max({std::fabs(r->x() - s.x()), std::fabs(r->y() - s.y()),
                         std::fabs(r->width() - s.width()), std::fabs(r->height() - s.height())});
    }
    if (auto* t = std::get_if<plat::AffineTransform>(&a)) {
        auto u = std::get<plat::AffineTransform>(b);
        return std::max({std::fabs(t->a - u.a), std::fabs(t->b - u.b), std::fabs(t->c - u.c),
                         std::fabs(t->d - u.d), std::fabs(t->tx - u.tx), std::fabs(t->ty - u.ty)});
    }
    return 0;
}

std::string nameOf(const plat::View& view) {
    return view.accessibilityIdentifier.empty() ? "a view" : view.accessibilityIdentifier;
}

// What would be drawn now away from its model: a layer short of its model values, or one moved by a
// running transition.
void collectUnsettled(const plat::View& view, std::vector<std::string>& out) {
    if (view.isHidden()) return;
    const auto& layer = *view.layer();
    if (layer.activeTransition()) out.push_back(nameOf(view) + " in a transition");
    for (const char* key : {"position", "bounds", "transform", "opacity"}) {
        auto shown = layer.presentationValue(key);
        auto model = layer.modelValue(key);
        if (shown && model && gap(*shown, *model) > 0.01)
            out.push_back(nameOf(view) + " shown off its " + key);
    }
    for (const auto& sub : view.subviews()) collectUnsettled(*sub, out);
}

std::vector<std::string> unsettled(const plat::View& root) {
    std::vector<std::string> out;
    collectUnsettled(root, out);
    return out;
}

// Drawn last in every frame: notes what the frame showed off its place, then spends the time that
// drawing a frame takes.
class SlowDrawing : public plat::View {
public:
    using plat::View::View;
    std::function<void()> onDraw;
    void draw(plat::GraphicsContext&, const Rect&) override {
        if (onDraw) onDraw();
    }
};

struct Resting {
    std::shared_ptr<plat::View> view;
    Rect frame;
};

class TransitionEndsTest;

// A transition there and one back, with every screen of the stack and where it rests after each.
struct Walk {
    const char* name;
    double duration;
    std::function<void(TransitionEndsTest&)> build, there, back;
    std::function<std::vector<Resting>(TransitionEndsTest&)> thereStack, backStack;
};

// When the window wakes, as times after the transition began (given its duration), and how long
// each frame takes to draw. `interrupt`: the way back starts at 40 % of the way there.
struct Pattern {
    const char* name;
    std::function<std::vector<double>(double)> wakes;
    double drawCost = 0;
    bool interrupt = false;
};

struct Case {
    std::string name;
    Walk walk;
    Pattern pattern;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<double> every(double step, double until) {
    std::vector<double> at;
    for (double t = step; t < until + 1e-9; t += step) at.push_back(t);
    return at;
}

class TransitionEndsTest : public vtest::UiFixture, public ::testing::WithParamInterface<Case> {
public:
    using UiFixture::window;
    void SetUp() override {
        UiFixture::SetUp();
        overlay = std::make_shared<plat::Window>();
        overlay->windowLevel = plat::Window::kLevelAlert;
        overlay->setFrame({0, 0, 1, 1});
        auto slow = std::make_shared<SlowDrawing>(Rect{0, 0, 1, 1});
        slow->onDraw = [this] {
            lastFrame = unsettled(*window);
            clock().advance(Seconds(GetParam().pattern.drawCost));
        };
        overlay->addSubview(slow);
        overlay->setHidden(false);
    }
    void TearDown() override {
        overlay.reset();
        UiFixture::TearDown();
    }

    // The application's own stack, as the main screen uses it: a root with the bottom bar.
    void buildAppStack() {
        root = std::make_shared<VLMViewController>();
        stack = VLMNavigationViewController::initWithRootViewController(root);
        bottomBar = std::make_shared<plat::View>(Rect{0, 618, 375, 49});
        bottomBar->accessibilityIdentifier = "bottom bar";
        root->view()->addSubview(bottomBar);
        root->view()->accessibilityIdentifier = "root screen";
        stack->bottomBar = bottomBar;
        window->setRootViewController(stack);
        window->accessibilityIdentifier = "window";
        stack->view()->accessibilityIdentifier = "stack";
    }
    std::shared_ptr<VLMViewController> makeScreen(const char* name) {
        auto screen = std::make_shared<VLMViewController>();
        screen->view()->accessibilityIdentifier = name;
        return screen;
    }

    // One wake of the desktop window: whatever the loop has due runs, then a frame when one is due.
    void wake() {
        loop().runPending();
        if (auto next = frames.timeUntilNextFrame(); next && next->count() <= 0) frames.draw();
    }
    // The window woken at the given times after `start`.
    void wakeAt(double start, const std::vector<double>& times) {
        for (double t : times) {
            const double now = plat::currentMediaTime();
            if (start + t > now) loop().runFor(Seconds(start + t - now));
            wake();
        }
    }
    // The window left to itself until nothing is due: it sleeps until the next frame or timer.
    void runUntilIdle() {
        const double bound = plat::currentMediaTime() + 10;
        for (;;) {
            wake();
            auto next = frames.timeUntilNextFrame();
            if (auto timer = loop().timeUntilNextTimer()) next = next ? std::min(*next, *timer) : *timer;
            if (!next) return;
            ASSERT_LT(plat::currentMediaTime(), bound) << "the window never became idle";
            loop().runFor(*next);
        }
    }

    void expectAtRest(const std::vector<Resting>& screens, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(unsettled(*window), std::vector<std::string>{});
        EXPECT_EQ(lastFrame, std::vector<std::string>{})
            << "the last frame drawn shows these off their place";
        for (const auto& s : screens) {
            SCOPED_TRACE(nameOf(*s.view));
            EXPECT_EQ(s.view->window(), window);
            EXPECT_EQ(s.view->frame(), s.frame);
            EXPECT_TRUE(s.view->transform().isIdentity());
            EXPECT_DOUBLE_EQ(s.view->alpha(), 1.0);
            EXPECT_FALSE(s.view->isHidden());
        }
    }

    plat::ScreenFrames frames{2};
    std::shared_ptr<plat::Window> overlay;
    std::vector<std::string> lastFrame;

    std::shared_ptr<VLMViewController> root, detail;
    // A push on the app stack came while a popped screen still slid out: that screen was the top it
    // covered, and the screen below rests where the pop put it.
    bool pushedOverALeavingScreen = false;
    std::shared_ptr<VLMNavigationViewController> stack;
    std::shared_ptr<plat::View> bottomBar;
    std::shared_ptr<plat::NavigationController> navigation;
    std::shared_ptr<plat::ViewController> first, second;
    Rect content;
};

std::shared_ptr<plat::Transition> windowMoveIn(plat::TransitionSubtype from, double duration) {
    auto t = plat::Transition::make(plat::TransitionType::MoveIn, from);
    t->duration = duration;
    return t;
}

const Rect kCovered{-250, 0, 375, 667};

std::vector<Walk> walks() {
    using F = TransitionEndsTest;
    auto appStackAtRoot = [](F& f) {
        return std::vector<Resting>{{f.stack->view(), kScreen}, {f.root->view(), kScreen}};
    };
    return {
        {"app stack push and pop", VLMNavigationViewController::kAnimationDuration,
         [](F& f) {
             f.buildAppStack();
             f.detail = f.makeScreen("pushed screen");
         },
         [](F& f) { f.stack->pushViewController(f.detail, true); },
         [](F& f) { f.stack->popViewControllerAnimated(true); },
         [](F& f) {
             return std::vector<Resting>{{f.detail->view(), kScreen}, {f.root->view(), kCovered}};
         },
         appStackAtRoot},
        {"app stack second push and pop", VLMNavigationViewController::kAnimationDuration,
         [](F& f) {
             f.buildAppStack();
             f.stack->pushViewController(f.makeScreen("first pushed screen"), false);
             f.detail = f.makeScreen("second pushed screen");
         },
         [](F& f) { f.stack->pushViewController(f.detail, true); },
         [](F& f) { f.stack->popViewControllerAnimated(true); },
         [](F& f) {
             return std::vector<Resting>{{f.detail->view(), kScreen},
                                         {f.stack->childViewControllers()[1]->view(), kCovered},
                                         {f.root->view(), kCovered}};
         },
         [](F& f) {
             return std::vector<Resting>{{f.stack->childViewControllers()[1]->view(), kScreen},
                                         {f.root->view(), kCovered}};
         }},
        {"app stack pop and push again", VLMNavigationViewController::kAnimationDuration,
         [](F& f) {
             f.buildAppStack();
             f.stack->pushViewController(f.makeScreen("popped screen"), false);
             f.detail = f.makeScreen("pushed screen");
         },
         [](F& f) { f.stack->popViewControllerAnimated(true); },
         [](F& f) {
             f.pushedOverALeavingScreen = f.stack->childViewControllers().size() > 1;
             f.stack->pushViewController(f.detail, true);
         },
         appStackAtRoot,
         [](F& f) {
             return std::vector<Resting>{{f.detail->view(), kScreen},
                                         {f.root->view(), f.pushedOverALeavingScreen ? kScreen : kCovered}};
         }},
        {"platform stack push and pop", plat::NavigationController::kTransitionDuration,
         [](F& f) {
             f.first = std::make_shared<plat::ViewController>();
             f.first->view()->accessibilityIdentifier = "first screen";
             f.second = std::make_shared<plat::ViewController>();
             f.second->view()->accessibilityIdentifier = "second screen";
             f.navigation = std::make_shared<plat::NavigationController>(f.first);
             f.window->setRootViewController(f.navigation);
             f.window->layoutIfNeeded();
             f.content = f.first->view()->frame();
         },
         [](F& f) { f.navigation->pushViewController(f.second, true); },
         [](F& f) { f.navigation->popViewControllerAnimated(true); },
         [](F& f) {
             return std::vector<Resting>{{f.second->view(), f.content}};
         },
         [](F& f) {
             return std::vector<Resting>{{f.first->view(), f.content}};
         }},
        {"presented screen dismissed", plat::ViewController::kPresentationDuration,
         [](F& f) {
             f.buildAppStack();
             f.detail = f.makeScreen("presented screen");
         },
         [](F& f) { f.root->presentViewController(f.detail, true); },
         [](F& f) { f.detail->dismissViewController(true); },
         [](F& f) {
             return std::vector<Resting>{{f.detail->view(), kScreen}};
         },
         appStackAtRoot},
        // As the weather detail and a radio open and close: the window moves its content in.
        {"screen shown with a window transition", 0.3,
         [](F& f) {
             f.buildAppStack();
             f.detail = f.makeScreen("shown screen");
         },
         [](F& f) {
             f.window->layer()->addAnimation(windowMoveIn(plat::TransitionSubtype::FromRight, 0.3), "moveIn");
             f.root->presentViewController(f.detail, false);
         },
         [](F& f) {
             f.window->layer()->addAnimation(windowMoveIn(plat::TransitionSubtype::FromLeft, 0.3), "moveIn");
             f.detail->dismissViewController(false);
         },
         [](F& f) {
             return std::vector<Resting>{{f.detail->view(), kScreen}};
         },
         appStackAtRoot},
    };
}

std::vector<Pattern> patterns() {
    return {
        {"steps that meet the end exactly", [](double d) { return every(d / 8, d); }},
        {"frame steps with slow frames", [](double d) { return every(1.0 / 60, d + 0.05); }, 0.012},
        {"steps that overshoot the end", [](double d) { return every(d * 0.45, d * 1.5); }, 0.02},
        {"many small irregular steps",
         [](double d) {
             std::vector<double> at;
             const double steps[] = {0.003, 0.017, 0.0009, 0.031, 0.011, 0.0004, 0.023};
             double t = 0;
             for (int i = 0; t < d + 0.05; ++i) at.push_back(t += steps[i % 7]);
             return at;
         },
         0.006},
        {"a step one millisecond before the end then a large one",
         [](double d) {
             return std::vector<double>{d / 2, d - 0.001, d + 0.7};
         },
         0.008},
        {"the way back begins before the way there ended", [](double d) { return every(1.0 / 60, d + 0.05); },
         0.01, true},
    };
}

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const auto& w : walks())
        for (const auto& p : patterns()) out.push_back({std::string(w.name) + " " + p.name, w, p});
    return out;
}

TEST_P(TransitionEndsTest, EveryScreenRestsAtItsOwnFrameWhateverTheClockDid) {
    const auto& c = GetParam();
    c.walk.build(*this);
    runUntilIdle();
    const double d = c.walk.duration;

    double start = plat::currentMediaTime();
    c.walk.there(*this);
    if (!c.pattern.interrupt) {
        wakeAt(start, c.pattern.wakes(d));
        runUntilIdle();
        expectAtRest(c.walk.thereStack(*this), "after the way there");
    } else {
        wakeAt(start, every(1.0 / 60, d * 0.4));
    }
    start = plat::currentMediaTime();
    c.walk.back(*this);
    wakeAt(start, c.pattern.wakes(d));
    runUntilIdle();
    expectAtRest(c.walk.backStack(*this), "after the way back");
}

INSTANTIATE_TEST_SUITE_P(Walks, TransitionEndsTest, ::testing::ValuesIn(cases()), vtest::CaseName{});

}  // namespace
