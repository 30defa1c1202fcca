/*
 * Runs a screen controller's life around its view: loading it on first use, telling it when it
 * appears and disappears, linking it to parents and children, and showing one controller over
 * another. A begin call moves appearance_ into a transitional state and the matching end call
 * settles it; both then pass down to children. Views changing windows drive that pair, except
 * while an AppearanceSuppressor lives. The modal code holds one whenever it adds or removes views,
 * and makes the begin and end calls itself so that they fit its animation. The hooks and the
 * suppression depth are shared by all controllers.
 */
#include "platform/ui/ViewController.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace plat {

namespace {
// A depth rather than a flag, so that scopes can nest: with two suppressors alive, the end of the
// inner one takes it from 2 to 1 and suppression goes on.
int& suppressDepth() {
    static int depth = 0;
    return depth;
}
ViewController::AppearanceHook& appearanceHook() {
    static ViewController::AppearanceHook hook;
    return hook;
}
ViewController::PageViewHook& pageViewHook() {
    static ViewController::PageViewHook hook;
    return hook;
}
}  // namespace

AppearanceSuppressor::AppearanceSuppressor() {
    ++suppressDepth();
}
AppearanceSuppressor::~AppearanceSuppressor() {
    --suppressDepth();
}
bool AppearanceSuppressor::active() {
    return suppressDepth() > 0;
}

ViewController::ViewController() = default;

ViewController::~ViewController() {
    // The view may be held elsewhere and outlive its controller, so its link back is cleared.
    if (view_) view_->controller_.reset();
    for (auto& child : children_) child->parent_.reset();
}

// loading_ guards against recursion: a loadView override that calls view() gets the current,
// possibly null, view_ instead of loading again. viewDidLoad runs with view_ already set, so it
// may use view() freely.
std::shared_ptr<View> ViewController::view() {
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        // Covers an override of loadView that set no view.
        if (!view_) setView(std::make_shared<View>(Screen::bounds()));
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

// Needs the controller to be owned by a shared_ptr already, since shared_from_this throws
// otherwise; hence view() cannot load from a constructor. The old view only loses its link here
// and stays in whatever superview it has.
void ViewController::setView(const std::shared_ptr<View>& view) {
    if (view_) view_->controller_.reset();
    view_ = view;
    if (view_) view_->setController(shared_from_this());
}

void ViewController::loadView() {
    auto v = std::make_shared<View>(Screen::bounds());
    v->autoresizingMask = FlexibleWidth | FlexibleHeight;
    v->setBackgroundColor(Color::whiteColor());
    setView(v);
}

std::shared_ptr<Window> ViewController::window() const {
    return view_ ? view_->window() : nullptr;
}

void ViewController::setTitle(const std::string& title) {
    title_ = title;
    // An item not made yet needs nothing: navigationItem() will start it with title_.
    if (navigationItem_) navigationItem_->setTitle(title);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>(title_);
    return navigationItem_;
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // The search starts at the parent, so a navigation controller does not find itself.
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    return nullptr;
}

// ---------------------------------------------------------------- appearance

void ViewController::forwardToChildren(const std::function<void(ViewController&)>& f) {
    // A container that returns false here must make the begin and end calls on its children
    // itself.
    if (!shouldAutomaticallyForwardAppearanceMethods()) return;
    // A copy, because the callbacks may add or remove children during the loop. Reading view_
    // directly below keeps the check from loading a view; children not loaded, or outside this
    // view's tree, are skipped.
    auto children = children_;
    for (auto& child : children)
        if (child->view_ && view_ && child->view_->isDescendantOfView(view_.get())) f(*child);
}

// Asking for the direction already under way or reached does nothing, so repeated calls give one
// callback. The opposite direction is accepted midway: Appearing can turn into Disappearing, and
// viewDidAppear is then not called for the interrupted half. The state changes before the
// callback, so a nested call from it sees the new one.
void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    if (isAppearing) {
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
        appearance_ = Appearance::Appearing;
        animatedTransition_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
        appearance_ = Appearance::Disappearing;
        animatedTransition_ = animated;
        viewWillDisappear(animated);
    }
    forwardToChildren([&](ViewController& c) { c.beginAppearanceTransition(isAppearing, animated); });
}

// Settles whichever transition is open, with the animated flag its begin call stored. When none is
// open it returns without callbacks or forwarding, so a second end call is harmless to the order
// of events.
void ViewController::endAppearanceTransition() {
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        LOG_INFO("screen: {} on show", className());
        viewDidAppear(animatedTransition_);
        if (auto& hook = pageViewHook(); hook && !pageName_.empty()) hook(pageName_, true);
        if (auto hook = appearanceHook()) hook(*this, true);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        if (auto& hook = pageViewHook(); hook && !pageName_.empty()) hook(pageName_, false);
        viewDidDisappear(animatedTransition_);
        if (auto hook = appearanceHook()) hook(*this, false);
    } else {
        return;
    }
    forwardToChildren([](ViewController& c) { c.endAppearanceTransition(); });
}

// Entering a visible window counts as appearing; any other move out of a window, even into one
// that is not visible, counts as disappearing. Moving from no window into one not visible does
// neither.
void ViewController::viewWillMoveToWindow(Window* oldWindow, Window* newWindow) {
    if (AppearanceSuppressor::active()) return;
    // Holds the controller through the callbacks, which might drop its last other owner.
    auto keep = shared_from_this();
    if (newWindow && newWindow->isVisible())
        beginAppearanceTransition(true, false);
    else if (oldWindow)
        beginAppearanceTransition(false, false);
}

void ViewController::viewDidMoveToWindow(Window*, Window*) {
    if (AppearanceSuppressor::active()) return;
    auto keep = shared_from_this();
    endAppearanceTransition();
}

void ViewController::setAppearanceHook(AppearanceHook hook) {
    appearanceHook() = std::move(hook);
}

void ViewController::setPageViewHook(PageViewHook hook) {
    pageViewHook() = std::move(hook);
}

std::string ViewController::className() const {
    // typeid on a polymorphic object gives the dynamic type, so a subclass reports its own name.
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // __cxa_demangle allocates with malloc, so the caller frees; on failure the pointer is null,
    // which free accepts.
    std::free(demangled);
    // In "plat::NavigationController" the last "::" is at 4, so the name is taken from 6 on.
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// ---------------------------------------------------------------- containment

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this) return;
    if (child->parent_.lock().get() == this) return;
    // A child has one parent at most: leaving the old one, with its didMove call, comes before the
    // new willMove call.
    child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void ViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) return;
    // The parent's list may hold the last strong reference; without this one the erase could
    // destroy the controller in the middle of the method.
    auto self = shared_from_this();
    auto& v = parent->children_;
    v.erase(std::remove(v.begin(), v.end(), self), v.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

// Follows parent links only, not presenting_, so it stops at the top of a presented controller's
// own containers.
std::shared_ptr<ViewController> ViewController::rootAncestor() {
    auto top = shared_from_this();
    while (auto p = top->parent_.lock()) top = p;
    return top;
}

// ---------------------------------------------------------------- modal presentation

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller) return;
    // The topmost container presents, whichever descendant was asked, so that its whole view is
    // covered. A refusal below drops the completion without running it.
    auto host = rootAncestor();
    if (host->presented_) {
        LOG_WARN("presentViewController: already presenting; ignored");
        return;
    }
    auto win = host->window();
    if (!win) {
        LOG_WARN("presentViewController: the presenting view is not in a window; ignored");
        return;
    }
    // Set before the view loads, so that a presentation attempted from the new controller's
    // viewDidLoad through the same host is refused. The host owns what it presents; the link back
    // is weak, which avoids a cycle.
    host->presented_ = controller;
    controller->presenting_ = host;
    auto presentedView = controller->view();
    Rect b = win->bounds();
    if (controller->modalPresentationStyle == ModalPresentationStyle::OverFullScreen) {
        presentOverFullScreen(host, controller, animated, std::move(completion));
        return;
    }
    // Starts one window height down: in a window 800 high at y 0, the view slides from y 800 to 0.
    presentedView->setFrame(animated ? b.offsetBy(0, b.height()) : b);
    host->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    {
        // Without this, entering the window would end the transition at once, and viewDidAppear
        // would run before the slide.
        AppearanceSuppressor quiet;
        win->addSubview(presentedView);
    }
    // Weak: the animation that runs this lives in the presented view's layer.
    auto finish = [weakHost = std::weak_ptr(host), weakController = std::weak_ptr(controller),
                   completion = std::move(completion)](bool finished) {
        auto host = weakHost.lock();
        auto controller = weakController.lock();
        // With either controller gone, the completion is dropped as well.
        if (!host || !controller) return;
        controller->endAppearanceTransition();
        host->endAppearanceTransition();
        // Cut short, it was a dismissal that moved the screen: what it uncovers stays.
        if (finished && host->isViewLoaded() && controller->view()->window()) {
            AppearanceSuppressor quiet;
            host->view()->removeFromSuperview();
        }
        if (completion) completion();
    };
    if (animated) {
        View::animate(
            Seconds(kPresentationDuration), Seconds(0), AnimationOptionNone,
            [&] { presentedView->setFrame(b); }, finish);
    } else {
        finish(true);
    }
}

// Picks the pair to take apart: first what this controller presents, then this controller itself
// if presented, else the request goes to the root ancestor. So a page inside a presented
// navigation controller can dismiss the whole stack by calling this on itself.
void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    std::shared_ptr<ViewController> host, presented;
    if (presented_) {
        host = shared_from_this();
        presented = presented_;
    } else if (auto p = presenting_.lock()) {
        host = p;
        presented = shared_from_this();
    } else {
        auto root = rootAncestor();
        if (root.get() != this) {
            root->dismissViewController(animated, std::move(completion));
            return;
        }
        // Nothing to dismiss: the completion still runs, but later from the main loop, not inside
        // this call.
        if (completion) RunLoop::main().post(std::move(completion));
        return;
    }
    // Anything presented further up goes first, without animation. With A showing B and B showing
    // C, dismissing from A removes C, which also puts B's view back in the window, so that the
    // window lookup below finds one.
    if (presented->presented_) presented->dismissViewController(false);
    if (presented->modalPresentationStyle == ModalPresentationStyle::OverFullScreen) {
        dismissOverFullScreen(host, presented, animated, std::move(completion));
        return;
    }
    auto presentedView = presented->view();
    auto win = presentedView->window();
    // If the presentation is still sliding, this reverses both states. Its replaced animation then
    // completes with finished false and settles them in the new direction, and the end calls in
    // finish below find nothing open.
    presented->beginAppearanceTransition(false, animated);
    host->beginAppearanceTransition(true, animated);
    // A completed full-screen presentation took the host's view out; it returns underneath before
    // the slide uncovers it. After one cut short it is still there.
    if (win && host->isViewLoaded() && !host->view()->window()) {
        AppearanceSuppressor quiet;
        win->insertSubviewBelow(host->view(), presentedView);
    }
    // Weak: the animation that runs this lives in the presented view's layer.
    auto finish = [weakHost = std::weak_ptr(host), weakPresented = std::weak_ptr(presented),
                   completion = std::move(completion)] {
        auto host = weakHost.lock();
        auto presented = weakPresented.lock();
        if (!host || !presented) return;
        auto presentedView = presented->view();
        {
            AppearanceSuppressor quiet;
            presentedView->removeFromSuperview();
        }
        presented->endAppearanceTransition();
        host->endAppearanceTransition();
        // Compared first, since a finish running late must not clear a newer presentation. The
        // completion comes after the reset, so it can present another controller from the same
        // host.
        if (host->presented_ == presented) host->presented_.reset();
        presented->presenting_.reset();
        if (completion) completion();
    };
    if (animated) {
        Rect f = presentedView->frame();
        View::animate(
            Seconds(kPresentationDuration), Seconds(0), AnimationOptionNone,
            [&] { presentedView->setFrame(f.offsetBy(0, f.height())); }, [finish](bool) { finish(); });
    } else {
        finish();
    }
}

}  // namespace plat

namespace plat {

// The presenter stays on screen (and appeared) under a controller shown over it.
void ViewController::presentOverFullScreen(const std::shared_ptr<ViewController>& host,
                                           const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    // The host gets no appearance calls here, as it stays visible; only the presented controller
    // goes through the cycle.
    auto win = host->window();
    auto presentedView = controller->view();
    presentedView->setFrame(win->bounds());
    controller->beginAppearanceTransition(true, animated);
    {
        AppearanceSuppressor quiet;
        // Keeps the starting alpha from being animated if the caller has an animation block open.
        View::performWithoutAnimation([&] { presentedView->setAlpha(animated ? 0 : 1); });
        win->addSubview(presentedView);
    }
    // Weak: the animation that runs this lives in the presented view's layer.
    auto finish = [weakController = std::weak_ptr(controller), completion = std::move(completion)] {
        auto controller = weakController.lock();
        if (!controller) return;
        controller->endAppearanceTransition();
        if (completion) completion();
    };
    if (animated) {
        View::animate(
            Seconds(kFadePresentationDuration), Seconds(0), AnimationOptionNone,
            [&] { presentedView->setAlpha(1); }, [finish](bool) { finish(); });
    } else {
        finish();
    }
}

void ViewController::dismissOverFullScreen(const std::shared_ptr<ViewController>& host,
                                           const std::shared_ptr<ViewController>& presented, bool animated,
                                           std::function<void()> completion) {
    auto presentedView = presented->view();
    presented->beginAppearanceTransition(false, animated);
    // Weak: the animation that runs this lives in the presented view's layer.
    auto finish = [weakHost = std::weak_ptr(host), weakPresented = std::weak_ptr(presented),
                   completion = std::move(completion)] {
        auto host = weakHost.lock();
        auto presented = weakPresented.lock();
        if (!host || !presented) return;
        auto presentedView = presented->view();
        {
            AppearanceSuppressor quiet;
            presentedView->removeFromSuperview();
            // A fade leaves alpha at 0; it is restored once the view is out of the window, so that
            // nothing flashes and a later full-screen presentation, which does not set alpha,
            // shows the view.
            View::performWithoutAnimation([&] { presentedView->setAlpha(1); });
        }
        presented->endAppearanceTransition();
        if (host->presented_ == presented) host->presented_.reset();
        presented->presenting_.reset();
        if (completion) completion();
    };
    if (animated) {
        View::animate(
            Seconds(kFadePresentationDuration), Seconds(0), AnimationOptionNone,
            [&] { presentedView->setAlpha(0); }, [finish](bool) { finish(); });
    } else {
        finish();
    }
}

}  // namespace plat
