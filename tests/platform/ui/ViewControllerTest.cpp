/*
 * Checks when view controllers load, appear, disappear and lay out, by comparing a written log
 * with the exact order expected. The recorders made by the fixture append to one vector, so a
 * single comparison covers the order within a controller and between several. Appearance calls are
 * expected as soon as the triggering call returns, while layout and animated endings need the run
 * loop to be driven. Tests clear the log between phases, so each expected list holds what happened
 * since the last clear.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using namespace plat;
using namespace std::chrono_literals;
using Log = std::vector<std::string>;

// Writes every lifecycle call as "<name>.<call>" into a shared log.
class Recorder : public ViewController {
public:
    Recorder(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    // The recorder builds no view of its own, so the base call has to stay: it supplies the view
    // that the tests go on to use.
    void loadView() override {
        note("loadView");
        ViewController::loadView();
    }
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    void viewWillLayoutSubviews() override { note("willLayout"); }
    void viewDidLayoutSubviews() override { note("didLayout"); }
    // A null parent means the controller is being taken out of its parent, and it is logged under
    // a different word so that adding and removing cannot be mistaken for each other.
    void willMoveToParentViewController(ViewController* p) override {
        note(p ? "willMoveTo" : "willMoveToNil");
    }
    void didMoveToParentViewController(ViewController* p) override { note(p ? "didMoveTo" : "didMoveToNil"); }

private:
    void note(const std::string& what) { log_.push_back(name_ + "." + what); }
    std::string name_;
    // Held by reference, so that several recorders share one sequence. The vector must outlive
    // them: the fixture's TearDown drops the window, and with it the window's hold on a
    // controller, while the log still exists.
    Log& log_;
};

class ViewControllerTest : public vtest::UiFixture {
protected:
    std::shared_ptr<Recorder> make(const std::string& name) { return std::make_shared<Recorder>(name, log); }
    // The log without layout calls, which depend on the loop's timing.
    Log calls() const {
        // Filters by the substring "Layout" with a capital L: "root.willLayout" is dropped and
        // "root.loadView" stays. A recorder whose own name held that word would lose all its
        // entries here.
        Log out;
        for (auto& l : log)
            if (l.find("Layout") == std::string::npos) out.push_back(l);
        return out;
    }
    Log log;
};

TEST_F(ViewControllerTest, ViewLoadsOnFirstAccessOnly) {
    auto vc = make("a");
    // Asking whether the view is loaded must not load it; the access on the next line does.
    EXPECT_FALSE(vc->isViewLoaded());
    auto v = vc->view();
    EXPECT_EQ(vc->view(), v);
    // Compared after two accesses, so a second load would show up here as repeated entries.
    EXPECT_EQ(calls(), (Log{"a.loadView", "a.viewDidLoad"}));
    EXPECT_EQ(v->viewController(), vc);
    EXPECT_EQ(v->frame(), (Rect{0, 0, 375, 667}));
}

TEST_F(ViewControllerTest, RootOfAVisibleWindowAppearsAndLaysOut) {
    auto vc = make("root");
    window->setRootViewController(vc);
    // The window is already visible, so setting the root loads the view and runs both appearance
    // calls before returning, without a turn of the loop.
    EXPECT_EQ(calls(), (Log{"root.loadView", "root.viewDidLoad", "root.willAppear", "root.didAppear"}));
    log.clear();
    loop().runPending();
    // Uses the raw log, since calls() would filter out just the entries wanted here. One turn of
    // the loop must give exactly one layout pair.
    EXPECT_EQ(log, (Log{"root.willLayout", "root.didLayout"}));
    EXPECT_EQ(Application::sharedApplication().keyWindow(), window);
}

TEST_F(ViewControllerTest, HiddenWindowMakesNothingAppearUntilShown) {
    auto hidden = std::make_shared<Window>();
    auto vc = make("root");
    hidden->setRootViewController(vc);
    // Setting the root loads its view even in a hidden window; only the appearance waits for the
    // window to be shown.
    EXPECT_EQ(calls(), (Log{"root.loadView", "root.viewDidLoad"}));
    hidden->makeKeyAndVisible();
    // The log was not cleared, so the full list also shows that showing the window does not load
    // the view a second time.
    EXPECT_EQ(calls(), (Log{"root.loadView", "root.viewDidLoad", "root.willAppear", "root.didAppear"}));
    log.clear();
    hidden->setHidden(true);
    EXPECT_EQ(calls(), (Log{"root.willDisappear", "root.didDisappear"}));
}

TEST_F(ViewControllerTest, ANamedScreensPageViewSpansItsVisibleTimeAndAnUnnamedOneReportsNone) {
    // The hook belongs to the class and not to one controller, so it sees the page views of both
    // controllers below. Its entries go into the same log, which fixes their place among the
    // lifecycle calls.
    ViewController::setPageViewHook([this](const std::string& page, bool visible) {
        log.push_back(page + (visible ? ".begin" : ".end"));
    });
    auto named = make("named");
    named->setPageName("NamedView");
    auto unnamed = make("unnamed");
    window->setRootViewController(named);
    window->setRootViewController(unnamed);
    // The hook captures this fixture. Left installed, it would write into a destroyed log as soon
    // as a later test showed a named controller.
    ViewController::setPageViewHook({});
    // The page begins after didAppear and ends between willDisappear and didDisappear. The old
    // root has disappeared completely before the new one even loads its view, and the unnamed
    // controller adds no page entries.
    EXPECT_EQ(calls(),
              (Log{"named.loadView", "named.viewDidLoad", "named.willAppear", "named.didAppear",
                   "NamedView.begin", "named.willDisappear", "NamedView.end", "named.didDisappear",
                   "unnamed.loadView", "unnamed.viewDidLoad", "unnamed.willAppear", "unnamed.didAppear"}));
}

TEST_F(ViewControllerTest, ContainmentForwardsAppearanceInThePlatformOrder) {
    auto parent = make("parent");
    window->setRootViewController(parent);
    auto child = make("child");
    log.clear();

    // Adding a child and its view, as a stack pushes a screen.
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    // Adding a child sends willMoveTo by itself, but didMoveTo has to be called by hand once the
    // view is in place; without this line the last entry below would be absent.
    child->didMoveToParentViewController(parent.get());
    EXPECT_EQ(calls(), (Log{"child.willMoveTo", "child.loadView", "child.viewDidLoad", "child.willAppear",
                            "child.didAppear", "child.didMoveTo"}));
    EXPECT_EQ(parent->childViewControllers().size(), 1u);
    EXPECT_EQ(child->parentViewController(), parent);

    // The parent leaving the window takes its child with it, parent first.
    log.clear();
    parent->view()->removeFromSuperview();
    // The two phases run across the whole tree in turn: both will calls come before either did
    // call, instead of the child's pair being nested inside the parent's.
    EXPECT_EQ(calls(), (Log{"parent.willDisappear", "child.willDisappear", "parent.didDisappear",
                            "child.didDisappear"}));
    log.clear();
    window->addSubview(parent->view());
    // The views were kept while out of the window, so coming back brings appearance calls but no
    // second load.
    EXPECT_EQ(calls(), (Log{"parent.willAppear", "child.willAppear", "parent.didAppear", "child.didAppear"}));

    // Removing the child, as a stack pops a screen.
    log.clear();
    // The mirror of adding: here the will call is made by hand and removeFromParentViewController
    // sends the did call. The view leaves in between, so the disappearance falls between the two.
    child->willMoveToParentViewController(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParentViewController();
    EXPECT_EQ(calls(), (Log{"child.willMoveToNil", "child.willDisappear", "child.didDisappear",
                            "child.didMoveToNil"}));
    EXPECT_TRUE(parent->childViewControllers().empty());
    EXPECT_FALSE(child->parentViewController());
}

TEST_F(ViewControllerTest, AnimatedModalPresentationAndDismissal) {
    auto root = make("root");
    window->setRootViewController(root);
    auto modal = make("modal");
    log.clear();
    bool presented = false;
    root->presentViewController(modal, true, [&] {
        presented = true;
        log.push_back("completion");
    });
    // Before the loop runs, only the will calls have been made, the leaving controller first. The
    // did calls wait for the animation to end.
    EXPECT_EQ(calls(),
              (Log{"modal.loadView", "modal.viewDidLoad", "root.willDisappear", "modal.willAppear"}));
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root);
    EXPECT_EQ(modal->view()->frame(), (Rect{0, 0, 375, 667}));  // the model is final at once
    // Stopping at 0.399 s and then adding 0.001 s pins the length of the animation at 0.4 s: not
    // finished just before, finished on reaching it.
    loop().runFor(0.399s);
    EXPECT_FALSE(presented);
    loop().runFor(0.001s);
    ASSERT_TRUE(presented);
    // The completion comes last, after both did calls, so a caller's block can rely on the
    // transition being over.
    EXPECT_EQ(calls(), (Log{"modal.loadView", "modal.viewDidLoad", "root.willDisappear", "modal.willAppear",
                            "modal.didAppear", "root.didDisappear", "completion"}));
    // A full screen presentation takes the covered view out of the window once it has finished;
    // the dismissal below must put it back.
    EXPECT_FALSE(root->view()->window());

    log.clear();
    bool dismissed = false;
    modal->dismissViewController(true, [&] {
        dismissed = true;
        log.push_back("completion");
    });
    EXPECT_EQ(calls(), (Log{"modal.willDisappear", "root.willAppear"}));
    loop().runFor(0.4s);
    ASSERT_TRUE(dismissed);
    // The modal's did call comes before the root's in both directions, whereas the will calls
    // start with whichever controller is leaving.
    EXPECT_EQ(calls(), (Log{"modal.willDisappear", "root.willAppear", "modal.didDisappear", "root.didAppear",
                            "completion"}));
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(modal->view()->window());
    EXPECT_EQ(root->view()->window(), window);
}

TEST_F(ViewControllerTest, PresentationCutShortByALoopResetLeavesNothingBehind) {
    // The animation's completion lives in the presented view's layer, which the controllers own.
    struct Case {
        const char* name;
        ModalPresentationStyle style;
        bool dismissing;
    };
    for (const Case& c :
         {Case{"presenting", ModalPresentationStyle::FullScreen, false},
          Case{"dismissing", ModalPresentationStyle::FullScreen, true},
          Case{"presenting over full screen", ModalPresentationStyle::OverFullScreen, false},
          Case{"dismissing over full screen", ModalPresentationStyle::OverFullScreen, true}}) {
        SCOPED_TRACE(c.name);
        // Each round has its own window, so that releasing it here drops the last outside hold on
        // the root; the fixture's window would live on until TearDown.
        auto win = std::make_shared<Window>(Rect{0, 0, 375, 667});
        auto root = make("root");
        win->setRootViewController(root);
        win->makeKeyAndVisible();
        auto modal = make("modal");
        modal->modalPresentationStyle = c.style;
        root->presentViewController(modal, true, [] {});
        if (c.dismissing) {
            // One second lets the presentation finish, so the dismissal starts from a settled
            // state. The 0.1 s below then leaves the animation under way when the loop is reset.
            loop().runFor(1s);
            modal->dismissViewController(true, [] {});
        }
        loop().runFor(0.1s);
        loop().reset();
        // Taken while the controllers are still alive. If a completion that never ran still held a
        // strong reference, the matching weak pointer would not expire after the releases below.
        std::weak_ptr<ViewController> weakRoot = root, weakModal = modal;
        win->setHidden(true);
        win.reset();
        root.reset();
        modal.reset();
        EXPECT_TRUE(weakRoot.expired());
        EXPECT_TRUE(weakModal.expired());
    }
}

TEST_F(ViewControllerTest, PresentingFromAChildUsesTheRootAndASecondPresentationIsRefused) {
    auto root = make("root");
    window->setRootViewController(root);
    auto child = make("child");
    root->addChildViewController(child);
    root->view()->addSubview(child->view());
    auto first = make("first");
    child->presentViewController(first, false);
    // The child asked, but the presentation is recorded on the root, the top of the parent chain.
    EXPECT_EQ(first->presentingViewController(), root);
    // Without animation the whole transition is over when the call returns, so the states can be
    // read without running the loop.
    EXPECT_EQ(first->appearance(), ViewController::Appearance::Appeared);
    EXPECT_EQ(child->appearance(), ViewController::Appearance::Disappeared);
    bool called = false;
    root->presentViewController(make("second"), false, [&] { called = true; });
    // Gives a completion that was merely postponed the chance to run, so the check below proves
    // that the refused request drops it.
    loop().runPending();
    EXPECT_FALSE(called);
    EXPECT_EQ(root->presentedViewController(), first);
    // The child presented nothing under its own name, yet dismissing through it ends the
    // presentation held by its root.
    child->dismissViewController(false);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(child->appearance(), ViewController::Appearance::Appeared);
}

TEST_F(ViewControllerTest, TitleAndStatusBarSettings) {
    auto vc = make("a");
    vc->setTitle("登录");
    EXPECT_EQ(vc->title(), "登录");
    EXPECT_EQ(vc->preferredStatusBarStyle(), StatusBarStyle::Default);
    auto& app = Application::sharedApplication();
    app.setStatusBarHidden(true);
    EXPECT_TRUE(app.isStatusBarHidden());
}

TEST_F(ViewControllerTest, WindowsAreListedByLevel) {
    auto alert = std::make_shared<Window>();
    alert->windowLevel = Window::kLevelAlert;
    alert->makeKeyAndVisible();
    auto normal = std::make_shared<Window>();
    normal->makeKeyAndVisible();
    auto list = Application::sharedApplication().windows();
    // The fixture's own window is the third one.
    ASSERT_EQ(list.size(), 3u);
    // The alert window was shown before the normal one and still comes last: level outranks the
    // order of showing.
    EXPECT_EQ(list.back(), alert);
    // Key status goes to the window that asked last, whatever its level, and is taken from the one
    // that had it.
    EXPECT_TRUE(normal->isKeyWindow());
    EXPECT_FALSE(window->isKeyWindow());
}

}  // namespace
