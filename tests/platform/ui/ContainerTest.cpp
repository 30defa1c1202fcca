/*
 * Exercises three containers that swap child screens: a navigation stack, a swipe pager and a side
 * menu. Test screens write their appearance callbacks into one log owned by the fixture, and a
 * test empties that log with take() before the next step, so a comparison covers just the calls
 * since the last one. Time moves when a test runs the loop, so a check placed between two runs
 * sees a transition half done. The container has to be the window's root before its screens appear
 * or touches reach it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageViewController.h"
#include "platform/ui/RevealViewController.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using namespace plat;
using namespace std::chrono_literals;
using Log = std::vector<std::string>;

// Records its callbacks as "name.event" and adds "(animated)" to the two will-calls when the flag
// is set. The did-calls drop their flag, so a log comparison says nothing about it.
class Screen : public ViewController {
public:
    Screen(std::string name, Log& log) : name_(std::move(name)), log_(log) { setTitle(name_); }
    void viewWillAppear(bool a) override { note(a ? "willAppear(animated)" : "willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool a) override { note(a ? "willDisappear(animated)" : "willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    const std::string& name() const { return name_; }

private:
    void note(const std::string& what) { log_.push_back(name_ + "." + what); }
    std::string name_;
    // A reference, so screens of one test share a single log and the order of calls between two
    // screens can be compared.
    Log& log_;
};

class ContainerTest : public vtest::UiFixture {
protected:
    std::shared_ptr<Screen> screen(const std::string& name) { return std::make_shared<Screen>(name, log); }
    // Swapping with an empty log returns the entries and clears them in one step. A test that
    // skips this call sees old entries in its next comparison.
    Log take() {
        Log out;
        out.swap(log);
        return out;
    }
    Log log;
};

// ---------------------------------------------------------------- navigation controller

TEST_F(ContainerTest, PushAndPopSlideScreensWithTheAppearanceCalls) {
    auto root = screen("root");
    auto nav = std::make_shared<NavigationController>(root);
    window->setRootViewController(nav);
    EXPECT_EQ(take(), (Log{"root.willAppear", "root.didAppear"}));

    auto detail = screen("detail");
    // The will-calls come at once, while the did-calls wait for the end of the slide. The runs of
    // 0.3s and then 0.1s place that end after 0.3s and no later than 0.4s.
    nav->pushViewController(detail, true);
    EXPECT_EQ(take(), (Log{"root.willDisappear(animated)", "detail.willAppear(animated)"}));
    EXPECT_EQ(nav->topViewController(), detail);
    EXPECT_EQ(detail->navigationController(), nav);
    EXPECT_EQ(detail->view()->frame().x(), 0);  // the model is where the slide ends
    loop().runFor(0.3s);
    EXPECT_TRUE(log.empty());
    loop().runFor(0.1s);
    EXPECT_EQ(take(), (Log{"root.didDisappear", "detail.didAppear"}));
    // The covered screen stays in the stack, but its view leaves the window once the slide is
    // over.
    EXPECT_FALSE(root->view()->window());
    EXPECT_EQ(nav->navigationBar()->backButtonTitle(), "root");
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "detail");

    // The bar's back button pops.
    nav->view()->layoutIfNeeded();
    touches->tapView(*nav->navigationBar()->backButton());
    EXPECT_EQ(take(), (Log{"detail.willDisappear(animated)", "root.willAppear(animated)"}));
    loop().runFor(0.4s);
    EXPECT_EQ(take(), (Log{"detail.didDisappear", "root.didAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(detail->parentViewController(), nullptr);
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);  // never the root
}

TEST_F(ContainerTest, PopToRootRemovesEveryScreenAboveIt) {
    auto root = screen("root");
    auto nav = std::make_shared<NavigationController>(root);
    window->setRootViewController(nav);
    nav->pushViewController(screen("a"), false);
    nav->pushViewController(screen("b"), false);
    // Throws away the calls from the two pushes, which are not under test here.
    take();
    auto popped = nav->popToRootViewControllerAnimated(false);
    ASSERT_EQ(popped.size(), 2u);
    // The popped screens come in stack order, lowest first, so index 1 is "b", the one that was on
    // top.
    EXPECT_EQ(std::static_pointer_cast<Screen>(popped[1])->name(), "b");
    // Screen "a" gets no calls: it was already covered by "b", so it was not visible when it was
    // removed.
    EXPECT_EQ(take(), (Log{"b.willDisappear", "root.willAppear", "b.didDisappear", "root.didAppear"}));
    EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{root}));
}

TEST_F(ContainerTest, APushDuringASlideWaitsForIt) {
    auto nav = std::make_shared<NavigationController>(screen("root"));
    window->setRootViewController(nav);
    nav->pushViewController(screen("a"), true);
    // The second push arrives while "a" is still sliding in. The stack holds two screens until
    // that slide ends, then grows to three without another call from the test.
    nav->pushViewController(screen("b"), true);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    loop().runFor(1s);
    EXPECT_EQ(nav->viewControllers().size(), 3u);
    EXPECT_EQ(std::static_pointer_cast<Screen>(nav->topViewController())->name(), "b");
}

// The slide's completion holds the controller and both screens, and lives in the screens' layers.
TEST_F(ContainerTest, ASlideCutShortByALoopResetLeavesNothingBehind) {
    for (bool push : {true, false}) {
        SCOPED_TRACE(push ? "push" : "pop");
        auto nav = std::make_shared<NavigationController>(screen("root"));
        window->setRootViewController(nav);
        auto detail = screen("detail");
        // In the push round this slide is the one cut short. In the pop round the push is
        // immediate, so that the animated pop below is the one in progress.
        nav->pushViewController(detail, push);
        if (!push) nav->popViewControllerAnimated(true);
        // 0.1s is well inside the slide, so its completion has not run when the loop is reset.
        loop().runFor(0.1s);
        loop().reset();
        // Weak pointers do not keep the objects alive. Once the window and the two local pointers
        // let go, an object that has not expired is still held by something else, such as a
        // leftover completion.
        std::weak_ptr<ViewController> weakNav = nav, weakDetail = detail;
        window->setRootViewController(nullptr);
        nav.reset();
        detail.reset();
        EXPECT_TRUE(weakNav.expired());
        EXPECT_TRUE(weakDetail.expired());
        take();
    }
}

TEST_F(ContainerTest, NavigationItemsAndTheBarsLook) {
    // The shared look is set before the controller is made, and the bar is then expected to carry
    // it.
    NavigationBar::appearance().tintColor = Color::whiteColor();
    NavigationBar::appearance().backgroundImage = Image::withColor(Color::redColor());
    auto root = screen("root");
    int pressed = 0;
    root->navigationItem()->setRightBarButtonItem(
        BarButtonItem::withTitle("Edit", BarButtonItemStyle::Plain, [&](BarButtonItem&) { ++pressed; }));
    auto nav = std::make_shared<NavigationController>(root);
    window->setRootViewController(nav);
    auto bar = nav->navigationBar();
    EXPECT_EQ(bar->tintColor, Color::whiteColor());
    EXPECT_TRUE(bar->backgroundImage());
    nav->view()->layoutIfNeeded();
    // Asks the item for its view again and expects the button already sitting in the bar. A newly
    // made button would have no superview and the tap would miss.
    auto right = std::dynamic_pointer_cast<Button>(
        root->navigationItem()->rightBarButtonItem()->view(Color::whiteColor()));
    ASSERT_TRUE(right);
    EXPECT_EQ(right->superview(), bar);
    touches->tapView(*right);
    EXPECT_EQ(pressed, 1);

    auto titleView = std::make_shared<View>(Rect{0, 0, 100, 30});
    root->navigationItem()->setTitleView(titleView);
    // The title changes while the custom view covers it. The label is hidden at this point, and
    // has to show the new text once the custom view is gone.
    root->setTitle("renamed");
    bar->layoutIfNeeded();
    EXPECT_TRUE(bar->titleLabel()->isHidden());
    // The view keeps its 100 by 30 size and is centred: (375 - 100) / 2 = 137.5 across, and 7
    // points of space above it, below the first 20 points.
    EXPECT_EQ(titleView->frame(), (Rect{137.5, 20 + 7, 100, 30}));
    root->navigationItem()->setTitleView(nullptr);
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->titleLabel()->text(), "renamed");

    nav->setNavigationBarHidden(true);
    // A hidden bar is moved off the top, so its lower edge ends at about 0 or above.
    EXPECT_LT(bar->frame().maxY(), 1);
}

// ---------------------------------------------------------------- page view controller

class Pages : public PageViewControllerDataSource, public PageViewControllerDelegate {
public:
    std::vector<std::shared_ptr<ViewController>> pages;
    Log asked;
    std::vector<bool> completed;
    // Finds a page by object identity, not by name. Returns -1 for a controller that is not in the
    // list, and both callers have to allow for that.
    int index(ViewController& vc) {
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i].get() == &vc) return int(i);
        return -1;
    }
    std::shared_ptr<ViewController> viewControllerBeforeViewController(PageViewController&,
                                                                       ViewController& vc) override {
        int i = index(vc);
        asked.push_back("before " + std::to_string(i));
        // Null means there is no page on this side. The test i > 0 covers the first page and the
        // unknown index -1 alike.
        return i > 0 ? pages[std::size_t(i - 1)] : nullptr;
    }
    std::shared_ptr<ViewController> viewControllerAfterViewController(PageViewController&,
                                                                      ViewController& vc) override {
        int i = index(vc);
        asked.push_back("after " + std::to_string(i));
        // Without i >= 0, an unknown controller with index -1 would be answered with page 0.
        return i >= 0 && i + 1 < int(pages.size()) ? pages[std::size_t(i + 1)] : nullptr;
    }
    void didFinishAnimating(PageViewController&, bool, const std::vector<std::shared_ptr<ViewController>>&,
                            bool c) override {
        // Keeps the last flag, which says whether a swipe ended on another page or fell back to
        // the old one.
        completed.push_back(c);
    }
};

TEST_F(ContainerTest, SwipingWalksThePagesTheDataSourceGives) {
    auto pages = std::make_shared<Pages>();
    for (auto name : {"p0", "p1", "p2"}) pages->pages.push_back(screen(name));
    auto pager = std::make_shared<PageViewController>();
    pager->dataSource = pages;
    pager->delegate = pages;
    pager->setViewControllers({pages->pages[0]}, PageViewControllerNavigationDirection::Forward, false);
    window->setRootViewController(pager);
    window->layoutIfNeeded();
    auto current = [&] { return std::static_pointer_cast<Screen>(pager->viewControllers().front())->name(); };
    // A positive dx moves the finger left, towards the next page: 200 drags from x 287 to x 87.
    // The extra second lets the pager settle before the next check.
    auto swipe = [&](double dx) {
        touches->drag({187 + dx / 2, 300}, {187 - dx / 2, 300}, 0.1s, 6);
        loop().runFor(1s);
    };
    EXPECT_EQ(take(), (Log{"p0.willAppear", "p0.didAppear"}));

    swipe(-200);  // nothing before the first page
    EXPECT_EQ(current(), "p0");
    swipe(200);
    EXPECT_EQ(current(), "p1");
    // On p1 one page width, 375, lies to the left of the visible page.
    EXPECT_EQ(pager->scrollView()->contentOffset().x, 375);
    swipe(200);
    EXPECT_EQ(current(), "p2");
    swipe(200);  // nothing after the last
    EXPECT_EQ(current(), "p2");
    swipe(-200);
    EXPECT_EQ(current(), "p1");
    // One entry per swipe: the two that ran into an end report false, the other three report true.
    EXPECT_EQ(pages->completed, (std::vector<bool>{false, true, true, false, true}));
    EXPECT_EQ(pages->pages[0]->parentViewController(), nullptr);
    EXPECT_TRUE(pages->pages[1]->view()->window());
    EXPECT_FALSE(pages->pages[2]->view()->window());
}

TEST_F(ContainerTest, SettingPagesWithAnimationCompletesAfterTheSlide) {
    auto pages = std::make_shared<Pages>();
    for (auto name : {"p0", "p1"}) pages->pages.push_back(screen(name));
    auto pager = std::make_shared<PageViewController>();
    pager->dataSource = pages;
    pager->setViewControllers({pages->pages[0]}, PageViewControllerNavigationDirection::Forward, false);
    window->setRootViewController(pager);
    window->layoutIfNeeded();
    bool done = false;
    pager->setViewControllers({pages->pages[1]}, PageViewControllerNavigationDirection::Forward, true,
                              [&](bool) { done = true; });
    // The slide is still going at 0.2s and has ended by 0.4s, and the completion handler must not
    // run before that.
    loop().runFor(0.2s);
    EXPECT_FALSE(done);
    loop().runFor(0.2s);
    EXPECT_TRUE(done);
    EXPECT_FALSE(pages->pages[0]->view()->window());
    // A null target converts to window coordinates, so this checks that the new page fills the
    // window from its top left corner.
    EXPECT_EQ(pages->pages[1]->view()->convertPointToView({0, 0}, nullptr), (Point{0, 0}));
}

// ---------------------------------------------------------------- side menu

class Positions : public RevealViewControllerDelegate {
public:
    // Called when a move has ended, so the list stays empty while the front screen is still
    // sliding.
    void didMoveToPosition(RevealViewController&, FrontViewPosition p) override { reached.push_back(p); }
    std::vector<FrontViewPosition> reached;
};

TEST_F(ContainerTest, TheSideMenuRevealsAndConcealsTheRearScreen) {
    auto rear = screen("rear"), front = screen("front");
    auto reveal = std::make_shared<RevealViewController>(rear, front);
    auto positions = std::make_shared<Positions>();
    reveal->delegate = positions;
    reveal->rearViewRevealWidth = 325;
    reveal->toggleAnimationDuration = 0.5;
    window->setRootViewController(reveal);
    EXPECT_EQ(revealViewController(*front), reveal);
    EXPECT_EQ(take(), (Log{"front.willAppear", "front.didAppear"}));

    reveal->revealToggleAnimated(true);
    // Unlike a navigation push, the rear screen gets both calls at once and without the animated
    // flag, even though the toggle is animated.
    EXPECT_EQ(take(), (Log{"rear.willAppear", "rear.didAppear"}));
    // The rear view is 60 points wider than the revealed strip, while the front screen stops at
    // 325, so the two overlap.
    EXPECT_EQ(rear->view()->frame().width(), 325 + 60);
    EXPECT_EQ(front->view()->convertPointToView({0, 0}, nullptr).x, 325);
    // With a duration of 0.5s, nothing is reported at 0.45s and the position arrives by 0.55s.
    loop().runFor(0.45s);
    EXPECT_TRUE(positions->reached.empty());
    loop().runFor(0.1s);
    EXPECT_EQ(positions->reached, (std::vector<FrontViewPosition>{FrontViewPosition::Right}));

    reveal->revealToggleAnimated(true);
    loop().runFor(0.6s);
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Left);
    // Concealing takes the rear view out of the window instead of leaving it covered.
    EXPECT_FALSE(rear->view()->window());
}

TEST_F(ContainerTest, DraggingTheFrontScreenOpensTheMenuOnlyFromTheBorder) {
    auto rear = screen("rear"), front = screen("front");
    auto reveal = std::make_shared<RevealViewController>(rear, front);
    reveal->draggableBorderWidth = 60;
    window->setRootViewController(reveal);
    // The result is dropped, so the call matters for what it sets up before the first touch.
    reveal->panGestureRecognizer();
    // Starts at x 200, outside the 60 point border, so even a 150 point drag leaves the menu
    // closed. The next drag starts at x 30 and opens it.
    touches->drag({200, 300}, {350, 300}, 0.3s, 10);
    loop().runFor(1s);
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Left);
    touches->drag({30, 300}, {250, 300}, 0.3s, 10);
    loop().runFor(1s);
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Right);
}

}  // namespace
