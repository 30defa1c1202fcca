/*
 * Drives a stack of screens by push, pop, back button and edge swipe, then checks where the
 * screens stand, which ones remain children and whether the bottom bar is hidden. The stack tests
 * start from one root shown in a window. Time passes when a test runs the loop, so a test can look
 * just after a call, partway through the 0.4 s slide and after it. Two positions matter
 * throughout: the model frame, which jumps to the end at once, and the drawn frame, which travels
 * there. The last two tests lay out a navigation bar by itself, without a stack.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Layer.h"
#include "tests/platform/ui/UiFixture.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMNavigationViewController.h"

namespace {

using namespace std::chrono_literals;
using plat::Point;
using plat::Rect;

const Rect kScreen{0, 0, 375, 667};

class NavigationTest : public vtest::UiFixture {
protected:
    void SetUp() override {
        // The base fixture goes first because window and loop() come from it.
        UiFixture::SetUp();
        root = std::make_shared<VLMViewController>();
        stack = VLMNavigationViewController::initWithRootViewController(root);
        // Fills the last 49 points of the screen (618 + 49 = 667). The bar is a subview of the
        // root's view as well as the stack's bottomBar, so it travels with the root when a push
        // parks that screen to the left.
        bottomBar = std::make_shared<plat::View>(Rect{0, 618, 375, 49});
        root->view()->addSubview(bottomBar);
        stack->bottomBar = bottomBar;
        window->setRootViewController(stack);
        // Lets work queued by installing the stack finish, so that a test starts from a settled
        // window.
        loop().runPending();
    }

    // Makes a screen but does not push it. The title is set before the push, which lets a test
    // check that the screen's bar shows a title given that early.
    std::shared_ptr<VLMViewController> pushed(const std::string& title = "detail") {
        auto screen = std::make_shared<VLMViewController>();
        screen->setTitle(title);
        return screen;
    }

    // Where the layer is drawn now, as a frame (the model may already hold the animation's end).
    static Rect shownFrame(const plat::View& view) {
        // The position is the layer's centre, so half the size is taken off to get the origin: a
        // 375-wide screen drawn at x = 562.5 gives 562.5 - 187.5 = 375. The optional is
        // dereferenced unchecked, so the layer must have a position to report.
        auto position = view.layer()->presentationValue("position");
        Point p = std::get<Point>(*position);
        const Rect b = view.bounds();
        return {p.x - b.width() / 2, p.y - b.height() / 2, b.width(), b.height()};
    }

    // Counts the root too, and a screen that is still sliding out, because that one remains a
    // child until its slide ends.
    std::size_t depth() const { return stack->childViewControllers().size(); }

    std::shared_ptr<VLMViewController> root;
    std::shared_ptr<VLMNavigationViewController> stack;
    std::shared_ptr<plat::View> bottomBar;
};

TEST_F(NavigationTest, RootIsPushedWithoutBarAndFillsTheContainer) {
    EXPECT_TRUE(root->isRoot);
    EXPECT_FALSE(root->customNavigationBar());
    EXPECT_EQ(root->customNavigationController.lock(), stack);
    EXPECT_EQ(stack->childViewControllers(), (std::vector<std::shared_ptr<plat::ViewController>>{root}));
    EXPECT_EQ(root->view()->frame(), kScreen);
    EXPECT_EQ(root->view()->superview(), stack->view());
    // Asserted rather than expected, since the next statement indexes the first recognizer.
    ASSERT_EQ(stack->view()->gestureRecognizers().size(), 1u);
    auto edge = std::dynamic_pointer_cast<plat::ScreenEdgePanGestureRecognizer>(
        stack->view()->gestureRecognizers()[0]);
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->edges, static_cast<unsigned>(plat::RectEdgeLeft));

    // Setting a title on the root must not bring a bar into being.
    root->setTitle("首页");
    EXPECT_EQ(root->title(), "首页");
    EXPECT_FALSE(root->customNavigationBar());
}

TEST_F(NavigationTest, AnimatedPushSpringsInFromTheRightAndHidesTheBottomBar) {
    auto detail = pushed("详情");
    stack->pushViewController(detail, true);

    EXPECT_EQ(depth(), 2u);
    EXPECT_EQ(detail->customNavigationController.lock(), stack);
    EXPECT_EQ(stack->view()->subviews().back(), detail->view());
    // The model holds the end at once; what is drawn starts one width to the right.
    EXPECT_EQ(detail->view()->frame(), kScreen);
    // The covered root is parked 250 points to the left while the new screen travels the full 375,
    // so the two move at different rates.
    EXPECT_EQ(root->view()->frame(), (Rect{-250, 0, 375, 667}));
    EXPECT_EQ(shownFrame(*detail->view()), (Rect{375, 0, 375, 667}));
    EXPECT_EQ(shownFrame(*root->view()), kScreen);
    EXPECT_TRUE(bottomBar->isHidden());

    // Midway through the spring just the open range 0 to 375 is checked, so the test does not
    // depend on the exact shape of the curve.
    loop().runFor(0.2s);
    EXPECT_GT(shownFrame(*detail->view()).x(), 0);
    EXPECT_LT(shownFrame(*detail->view()).x(), 375);

    loop().runFor(0.2s);
    EXPECT_EQ(shownFrame(*detail->view()), kScreen);
    EXPECT_EQ(shownFrame(*root->view()), (Rect{-250, 0, 375, 667}));
    // Finished animations must be taken off the layer; one left behind could go on overriding the
    // model position.
    EXPECT_TRUE(detail->view()->layer()->animationKeys().empty());
    // Covered screens stay in the stack and in the view tree.
    EXPECT_EQ(root->view()->superview(), stack->view());

    ASSERT_TRUE(detail->customNavigationBar());
    EXPECT_EQ(detail->customNavigationBar()->title(), "详情");
    EXPECT_EQ(detail->customNavigationBar()->frame(), (Rect{0, 0, 375, 64}));
}

TEST_F(NavigationTest, AnimatedPushOnAnEmptyStackMovesOnlyTheNewScreen) {
    // This stack has no root, no bottomBar assigned and no place in the window, so an animated
    // push has to work with no screen below to park and no bar to hide.
    auto empty = std::make_shared<VLMNavigationViewController>();
    auto first = pushed();
    empty->pushViewController(first, true);
    EXPECT_EQ(empty->childViewControllers().size(), 1u);
    EXPECT_EQ(first->view()->frame(), kScreen);
    EXPECT_EQ(shownFrame(*first->view()), (Rect{375, 0, 375, 667}));
    loop().runFor(0.4s);
    EXPECT_EQ(shownFrame(*first->view()), kScreen);
}

TEST_F(NavigationTest, PushAndPopWithoutAnimationLeaveTheBottomBarAlone) {
    // Both starting values are tried because a push that forced the bar to one fixed state would
    // pass with one of them by chance.
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        bottomBar->setHidden(hidden);
        auto detail = pushed();
        stack->pushViewController(detail, false);
        // Model and drawn frames agree without the loop being run, which shows that no animation
        // was started.
        EXPECT_EQ(detail->view()->frame(), kScreen);
        EXPECT_EQ(shownFrame(*detail->view()), kScreen);
        EXPECT_EQ(root->view()->frame(), (Rect{-250, 0, 375, 667}));
        EXPECT_EQ(bottomBar->isHidden(), hidden);

        stack->popViewControllerAnimated(false);
        EXPECT_EQ(depth(), 1u);
        EXPECT_FALSE(detail->view()->superview());
        EXPECT_FALSE(detail->parentViewController());
        EXPECT_EQ(root->view()->frame(), kScreen);
        EXPECT_EQ(bottomBar->isHidden(), hidden);
    }
}

TEST_F(NavigationTest, AnimatedPopSlidesOutAndRemovesTheScreenAfterTheSpring) {
    auto first = pushed("one");
    auto second = pushed("two");
    // The first push is not animated and so leaves the bar alone; the second is animated and hides
    // it, which the assertion below needs as its starting point.
    stack->pushViewController(first, false);
    stack->pushViewController(second, true);
    loop().runFor(0.4s);
    ASSERT_TRUE(bottomBar->isHidden());

    // Uncovering a screen that is not the root shows the bar too (it sits in the covered root).
    stack->popViewControllerAnimated(true);
    EXPECT_FALSE(bottomBar->isHidden());
    // As with a push, the model holds the end at once: the leaving screen is already one width to
    // the right, while the drawn frames still show the positions from before the pop.
    EXPECT_EQ(second->view()->frame(), (Rect{375, 0, 375, 667}));
    EXPECT_EQ(first->view()->frame(), kScreen);
    EXPECT_EQ(shownFrame(*second->view()), kScreen);
    EXPECT_EQ(shownFrame(*first->view()), (Rect{-250, 0, 375, 667}));
    EXPECT_EQ(depth(), 3u);

    // Pins the moment of removal: at 0.39 s the screen is still a child with a superview, and 0.01
    // s later, at 0.4 s, both are gone. A longer or shorter slide breaks one of the two checks.
    loop().runFor(0.39s);
    EXPECT_EQ(depth(), 3u);
    EXPECT_TRUE(second->view()->superview());
    loop().runFor(0.01s);
    EXPECT_EQ(depth(), 2u);
    EXPECT_FALSE(second->view()->superview());
    EXPECT_EQ(shownFrame(*first->view()), kScreen);
    EXPECT_EQ(root->view()->frame(), (Rect{-250, 0, 375, 667}));
}

// A screen sliding out stays the top until its slide ends: a second pop slides it out again and a
// push parks it, so the screen below is neither popped nor parked.
TEST_F(NavigationTest, TheScreenSlidingOutStaysTheTopUntilItsSlideEnds) {
    struct Case {
        const char* name;
        bool pushAgain;  // else: a second pop
    };
    // Both cases start from root, one, two with "two" sliding out. A second pop leaves root and
    // one, depth 2; a push leaves root, one and three, depth 3. In the push case "one" keeps the
    // full-screen frame, as the parked screen was "two".
    for (const Case c : {Case{"a second pop", false}, Case{"a push", true}}) {
        SCOPED_TRACE(c.name);
        auto first = pushed("one");
        auto second = pushed("two");
        stack->pushViewController(first, false);
        stack->pushViewController(second, false);
        stack->popViewControllerAnimated(true);
        // Stops inside the 0.4 s slide, so the next call meets a screen that is leaving but still
        // on top.
        loop().runFor(0.1s);
        auto third = pushed("three");
        if (c.pushAgain)
            stack->pushViewController(third, true);
        else
            stack->popViewControllerAnimated(true);
        // Long enough for both the first slide and the one started at 0.1 s to end.
        loop().runFor(1s);
        EXPECT_FALSE(second->view()->superview());
        EXPECT_EQ(first->parentViewController(), stack);
        EXPECT_EQ(first->view()->frame(), kScreen);
        EXPECT_EQ(depth(), c.pushAgain ? 3u : 2u);
        // Brings the stack back to the root for the next case. The loop ends because a pop without
        // animation removes its screen before it returns.
        while (depth() > 1) {
            stack->popViewControllerAnimated(false);
        }
    }
}

TEST_F(NavigationTest, TheRootIsNeverPopped) {
    for (bool animated : {false, true}) {
        stack->popViewControllerAnimated(animated);
        // Waits past the 0.4 s slide, so that a removal put off until the end of an animation
        // would be noticed as well.
        loop().runFor(0.5s);
        EXPECT_EQ(depth(), 1u);
        EXPECT_EQ(root->view()->frame(), kScreen);
        EXPECT_EQ(root->view()->superview(), stack->view());
    }
    EXPECT_FALSE(bottomBar->isHidden());
}

TEST_F(NavigationTest, BackButtonPopsItsScreen) {
    auto detail = pushed();
    stack->pushViewController(detail, true);
    loop().runFor(0.4s);
    loop().runPending();
    touches->tapView(*detail->customNavigationBar()->leftButton);
    // The bar reappears at once, which tells that the button asks for an animated pop: one without
    // animation would leave the bar hidden.
    EXPECT_FALSE(bottomBar->isHidden());
    loop().runFor(0.4s);
    EXPECT_EQ(depth(), 1u);
}

class EdgeSwipeTest : public NavigationTest {
protected:
    // Puts the clock on a whole second so that quarter-second steps give exact speeds.
    void alignClock() {
        // Nanoseconds past the last whole second; the loop runs for what remains. At 1.3 s it runs
        // 0.7 s, and on a whole second it runs nothing.
        auto ns = clock().steadyNow().count() % 1000000000;
        if (ns) loop().runFor(std::chrono::nanoseconds(1000000000 - ns));
    }
    enum class Release { Up, Cancel };
    // Down near an edge, a 25-point move to begin, then `dx` in the last quarter second.
    void swipe(double startX, double dx, Release release = Release::Up) {
        // Alignment must come before the touch goes down, or the added wait would count as part of
        // the gesture.
        alignClock();
        touches->touchDown({startX, 300});
        loop().runFor(0.25s);
        touches->touchMove({startX + 25, 300});
        // The final move covers dx points in this quarter second, so the speed is dx / 0.25: 25
        // points give 100 a second, 26 give 104.
        loop().runFor(0.25s);
        touches->touchMove({startX + 25 + dx, 300});
        if (release == Release::Up)
            touches->touchUp({startX + 25 + dx, 300});
        else
            touches->touchCancel();
        loop().runPending();
    }
};

TEST_F(EdgeSwipeTest, OnlyAReleaseFasterThanOneHundredPointsASecondPops) {
    struct Case {
        const char* name;
        double startX, dx;
        Release release;
        bool pops;
    };
    // The limit is exclusive, hence the pair at 100 and 104 points per second. The cancelled swipe
    // moves at 400 and still must not pop, and the leftward one has a speed of -80.
    const std::vector<Case> cases = {
        {"exactly 100 points per second", 5, 25, Release::Up, false},
        {"104 points per second", 5, 26, Release::Up, true},
        {"fast but cancelled", 5, 100, Release::Cancel, false},
        {"released leftwards", 5, -20, Release::Up, false},
        {"not from the left edge", 120, 100, Release::Up, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stack->pushViewController(pushed(), false);
        ASSERT_EQ(depth(), 2u);
        swipe(c.startX, c.dx, c.release);
        // The screens never follow the finger.
        EXPECT_EQ(stack->childViewControllers().back()->view()->frame().x(), c.pops ? 375 : 0);
        loop().runFor(0.4s);
        EXPECT_EQ(depth(), c.pops ? 1u : 2u);
        // Removes the screen that stayed, so the next case again reaches a depth of exactly 2.
        if (!c.pops) stack->popViewControllerAnimated(false);
    }
}

TEST_F(EdgeSwipeTest, AFlickPopsEvenWhenTheLiftComesAfterTheLastMove) {
    struct Case {
        const char* name;
        std::chrono::milliseconds pause;
        bool pops;
    };
    // The pause lies between the last move and the lift. A short one must not erase the speed of
    // the flick, whereas 300 ms of rest must count as having stopped.
    const std::vector<Case> cases = {
        {"lifted with the last move", 0ms, true},
        {"lifted 5 ms later", 5ms, true},
        {"lifted a frame later", 16ms, true},
        {"held still 300 ms first", 300ms, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stack->pushViewController(pushed(), false);
        ASSERT_EQ(depth(), 2u);
        // 120 points in eight frames, as a real window reports a quick flick.
        double x = 5;
        touches->touchDown({x, 300});
        // Eight steps of 15 points every 16 ms take x from 5 to 125 in 128 ms, about 940 points a
        // second and far above the limit of 100.
        for (int i = 0; i < 8; ++i) {
            loop().runFor(16ms);
            touches->touchMove({x += 15, 300});
        }
        loop().runFor(c.pause);
        touches->touchUp({x, 300});
        loop().runPending();
        loop().runFor(0.4s);
        EXPECT_EQ(depth(), c.pops ? 1u : 2u);
        if (!c.pops) stack->popViewControllerAnimated(false);
    }
}

TEST_F(EdgeSwipeTest, ASwipeOnTheRootDoesNothing) {
    // At 200 / 0.25 = 800 points a second this would pop a pushed screen, so speed is not what
    // holds the root in place.
    swipe(5, 200);
    loop().runFor(0.4s);
    EXPECT_EQ(depth(), 1u);
    EXPECT_EQ(root->view()->frame(), kScreen);
}

// Needs no window or stack: its tests size a bar by hand and ask for layout directly.
class NavigationBarLayoutTest : public vtest::PlatformFixture {};

// A screen that adds a full-size subview while loading, which would cover the bar if the bar were
// not kept in front.
class BarScreen : public VLMViewController {
public:
    void viewDidLoad() override {
        VLMViewController::viewDidLoad();
        content = std::make_shared<plat::View>(Rect{0, 0, 375, 667});
        view()->addSubview(content);
    }
    std::shared_ptr<plat::View> content;
};

TEST_F(NavigationTest, PushedScreenBarIsThemedFullWidthAndInFront) {
    auto screen = std::make_shared<BarScreen>();
    screen->setTitle("before load");
    stack->pushViewController(screen, false);
    loop().runPending();
    auto bar = screen->customNavigationBar();
    ASSERT_TRUE(bar);
    // The last subview is drawn on top, so the bar lies over the content added in viewDidLoad.
    EXPECT_EQ(screen->view()->subviews().back(), bar);
    EXPECT_EQ(bar->frame(), (Rect{0, 0, 375, 64}));
    EXPECT_EQ(bar->backgroundColor(), paletteThemeRedColor());
    EXPECT_EQ(bar->titleLabel->text(), "before load");
    EXPECT_EQ(bar->titleLabel->textColor(), paletteWhiteColor());
    EXPECT_EQ(bar->titleLabel->textAlignment(), plat::TextAlignment::Center);
    EXPECT_EQ(bar->leftButton->imageForState(plat::ControlStateNormal)->name(), "icon_nav_back");
    screen->setTitle("after load");
    EXPECT_EQ(screen->title(), "after load");
    EXPECT_EQ(bar->titleLabel->text(), "after load");
}

TEST_F(NavigationBarLayoutTest, RowButtonsTitleAndTitleViewFrames) {
    // An absent rightButton or titleView means that none is set, and right and view are then left
    // unchecked.
    struct Case {
        const char* name;
        std::optional<plat::Size> rightButton;
        std::optional<plat::Size> titleView;
        Rect titleLabel;
        std::optional<Rect> right;
        std::optional<Rect> view;
    };
    // Items are centred in the 44-point row: a height of 30 gives y = (44 - 30) / 2 = 7. A right
    // button ends 2 points from the edge, so 60 wide gives x = 375 - 2 - 60 = 313, and it shortens
    // the title to 255. A title view with a width is centred, (375 - 100) / 2 = 137.5; one with
    // zero width takes the label's x and width.
    const std::vector<Case> cases = {
        {"plain", {}, {}, {36, 7, 303, 30}, {}, {}},
        {"narrow right button", plat::Size{30, 40}, {}, {36, 7, 303, 30}, Rect{343, 2, 30, 40}, {}},
        {"wide right button", plat::Size{60, 30}, {}, {36, 7, 255, 30}, Rect{313, 7, 60, 30}, {}},
        {"sized title view", {}, plat::Size{100, 30}, {36, 7, 303, 30}, {}, Rect{137.5, 7, 100, 30}},
        {"title view without width", {}, plat::Size{0, 28}, {36, 7, 303, 30}, {}, Rect{36, 8, 303, 28}},
        {"stretched title view beside a wide button",
         plat::Size{60, 30},
         plat::Size{0, 28},
         {36, 7, 255, 30},
         Rect{313, 7, 60, 30},
         Rect{36, 8, 255, 28}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = VLMNavigationBar::make();
        // A new bar has its height but no width, so it must be given a frame before the row can be
        // laid out.
        EXPECT_EQ(bar->frame(), (Rect{0, 0, 0, 64}));
        bar->setFrame({0, 0, 375, 64});
        bar->setTitle("标题");
        if (c.rightButton)
            bar->setRightButton(
                std::make_shared<plat::Button>(Rect{0, 0, c.rightButton->width, c.rightButton->height}));
        if (c.titleView)
            bar->setTitleView(
                std::make_shared<plat::View>(Rect{0, 0, c.titleView->width, c.titleView->height}));
        bar->layoutIfNeeded();
        EXPECT_EQ(bar->container->frame(), (Rect{0, 20, 375, 44}));
        EXPECT_EQ(bar->leftButton->frame(), (Rect{2, 2, 30, 40}));
        EXPECT_EQ(bar->titleLabel->frame(), c.titleLabel);
        // The label is laid out even while a title view hides it, which is why its frame is
        // checked in each case.
        EXPECT_EQ(bar->titleLabel->isHidden(), c.titleView.has_value());
        if (c.right) {
            EXPECT_EQ(bar->rightButton()->frame(), *c.right);
        }
        if (c.view) {
            EXPECT_EQ(bar->titleView()->frame(), *c.view);
        }
    }
}

TEST_F(NavigationBarLayoutTest, ReplacedViewsLeaveTheRowAndTheTitleComesBack) {
    auto bar = VLMNavigationBar::make();
    bar->setTitle("旧标题");
    auto first = std::make_shared<plat::View>(Rect{0, 0, 80, 30});
    auto second = std::make_shared<plat::View>(Rect{0, 0, 90, 30});
    bar->setTitleView(first);
    // Setting a second view must detach the first, or both would stay in the row.
    bar->setTitleView(second);
    EXPECT_FALSE(first->superview());
    EXPECT_EQ(second->superview(), bar->container);
    // Null removes the title view and shows the label again, with the text it was given before it
    // was hidden.
    bar->setTitleView(nullptr);
    EXPECT_FALSE(second->superview());
    EXPECT_FALSE(bar->titleLabel->isHidden());
    EXPECT_EQ(bar->titleLabel->text(), "旧标题");

    auto right1 = std::make_shared<plat::Button>(Rect{0, 0, 30, 30});
    bar->setRightButton(right1);
    EXPECT_EQ(right1->superview(), bar->container);
    bar->setRightButton(nullptr);
    EXPECT_FALSE(right1->superview());
    EXPECT_FALSE(bar->rightButton());
}

}  // namespace
