/*
 * Keeps a stack of screens and the bar above them in step. Push, pop and replace edit stack_
 * first, then rebuild the bar's items from it and, where the top screen changes, call transition,
 * which moves the views, sends the appearance and delegate calls and lets the removed screens go.
 * Until the view is loaded these calls just edit stack_, and loadView adopts what it finds there.
 * Pushes and pops made during a slide wait in queued_ until it ends.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/core/WeakSelf.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Window.h"

namespace plat {

NavigationController::NavigationController() = default;

NavigationController::NavigationController(const std::shared_ptr<ViewController>& root) {
    if (root) {
        stack_.push_back(root);
    }
}

// The bar is added after the container, so it lies over the screens. Just the top screen's view
// goes into the container; a covered one is put there by the transition that uncovers it.
void NavigationController::loadView() {
    auto v = std::make_shared<View>(Screen::bounds());
    v->autoresizingMask = FlexibleWidth | FlexibleHeight;
    v->setBackgroundColor(Color::whiteColor());
    setView(v);
    container_ = std::make_shared<View>(v->bounds());
    container_->autoresizingMask = FlexibleWidth | FlexibleHeight;
    v->addSubview(container_);
    // Called for its side effect: it makes bar_ unless somebody asked for the bar earlier.
    navigationBar();
    v->addSubview(bar_);
    // A root given before the view existed joins now.
    for (auto& c : stack_)
        if (c->parentViewController().get() != this) addChildViewController(c);
    if (auto top = topViewController()) {
        top->view()->setFrame(contentFrame());
        top->view()->autoresizingMask = FlexibleWidth | FlexibleHeight;
        container_->addSubview(top->view());
        top->didMoveToParentViewController(this);
    }
    syncBarItems();
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    if (!bar_) {
        bar_ = std::make_shared<NavigationBar>(Rect{0, 0, Screen::bounds().width(), NavigationBar::kHeight});
        bar_->autoresizingMask = FlexibleWidth;
        // The controller owns the bar and the bar owns this callback, so a strong pointer here
        // would be a cycle. The pop goes through the controller, whose syncBarItems then updates
        // the bar.
        auto weak = weakSelf(this);
        bar_->onBack = [weak] {
            if (auto self = weak.lock()) self->popViewControllerAnimated(true);
        };
    }
    return bar_;
}

// With a translucent or hidden bar the screen gets the whole view. Otherwise it starts below the
// bar: a 320 x 568 view under a 64 high bar gives {0, 64, 320, 504}.
Rect NavigationController::contentFrame() {
    Rect b = view()->bounds();
    if (barHidden_ || !bar_ || bar_->translucent) return {0, 0, b.width(), b.height()};
    double top = bar_->frame().maxY();
    return {0, top, b.width(), std::max(0.0, b.height() - top)};
}

void NavigationController::viewDidLayoutSubviews() {
    Rect b = view()->bounds();
    if (bar_)
        bar_->setFrame({0, barHidden_ ? -NavigationBar::kHeight : 0, b.width(), NavigationBar::kHeight});
    // During a slide the two views have their own start and end frames, which a layout pass must
    // not overwrite.
    if (!transitioning_)
        if (auto top = topViewController(); top && top->isViewLoaded()) top->view()->setFrame(contentFrame());
}

// Before the view is loaded only the flag is kept; the next layout pass places the bar from it.
void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    barHidden_ = hidden;
    if (!isViewLoaded()) return;
    auto apply = [this] {
        Rect b = view()->bounds();
        // Hiding parks the bar at y = -64, just above the view, so the change can be animated as a
        // slide.
        bar_->setFrame({0, barHidden_ ? -NavigationBar::kHeight : 0, b.width(), NavigationBar::kHeight});
        if (auto top = topViewController()) top->view()->setFrame(contentFrame());
    };
    if (animated)
        View::animate(Seconds(0.2), apply);
    else
        apply();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (!top) return nullptr;
    auto shown = top;
    while (auto p = shown->presentedViewController()) shown = p;
    return shown;
}

bool NavigationController::isOnScreen() const {
    return appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
}

// Takes the items in stack order, so the bar's top and back items belong to the top screen and the
// one beneath it.
void NavigationController::syncBarItems() {
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (auto& c : stack_) items.push_back(c->navigationItem());
    navigationBar()->setItems(std::move(items));
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller,
                                              bool animated) {
    // A screen can be in the stack once. A queued push passes this test again when it runs.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
    if (transitioning_) {
        auto weak = weakSelf(this);
        queued_.push_back([weak, controller, animated] {
            if (auto self = weak.lock()) self->pushViewController(controller, animated);
        });
        return;
    }
    if (!isViewLoaded()) {
        stack_.push_back(controller);
        return;
    }
    // Read before the push, while the old screen is still on top.
    auto from = topViewController();
    stack_.push_back(controller);
    addChildViewController(controller);
    syncBarItems();
    transition(from, controller, true, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    if (stack_.size() < 2) return nullptr;
    // The target lies directly under the top, so at most one screen comes back. During a slide the
    // pop is queued and the result is null.
    auto popped = popToViewController(stack_[stack_.size() - 2], animated);
    return popped.empty() ? nullptr : popped.front();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(
    bool animated) {
    if (stack_.empty()) return {};
    return popToViewController(stack_.front(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    // Nothing to do for an unknown screen or for the one already on top.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    if (transitioning_) {
        auto weak = weakSelf(this);
        queued_.push_back([weak, controller, animated] {
            if (auto self = weak.lock()) self->popToViewController(controller, animated);
        });
        return {};
    }
    std::vector<std::shared_ptr<ViewController>> removed(it + 1, stack_.end());
    auto from = topViewController();
    // controller may refer to an element of stack_ (both other pops pass one). Erasing behind it
    // leaves that element in place, so the reference stays good.
    stack_.erase(it + 1, stack_.end());
    if (!isViewLoaded()) return removed;
    for (auto& c : removed) c->willMoveToParentViewController(nullptr);
    syncBarItems();
    transition(from, controller, false, animated, removed);
    return removed;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
    if (controllers.empty()) return;
    auto from = topViewController();
    std::vector<std::shared_ptr<ViewController>> removed;
    for (auto& c : stack_)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) removed.push_back(c);
    stack_ = std::move(controllers);
    if (!isViewLoaded()) return;
    for (auto& c : removed) c->willMoveToParentViewController(nullptr);
    for (auto& c : stack_)
        if (c->parentViewController().get() != this) addChildViewController(c);
    syncBarItems();
    auto to = topViewController();
    // Same top screen: nothing slides, and the screens dropped from beneath it just leave their
    // parent.
    if (to == from) {
        for (auto& c : removed) c->removeFromParentViewController();
        return;
    }
    transition(from, to, true, animated, removed);
}

void NavigationController::transition(std::shared_ptr<ViewController> from,
                                      std::shared_ptr<ViewController> to, bool push, bool animated,
                                      std::vector<std::shared_ptr<ViewController>> removed) {
    // Held by finish, so the controller lives until the slide has ended.
    auto self = sharedSelf(this);
    bool onScreen = isOnScreen() && window();
    animated = animated && onScreen && from && View::areAnimationsEnabled();
    Rect frame = contentFrame();
    double w = frame.width();
    auto toView = to->view();
    toView->autoresizingMask = FlexibleWidth | FlexibleHeight;
    if (auto d = delegate.lock()) d->willShowViewController(*this, *to, animated);
    if (onScreen) {
        if (from) from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    {
        AppearanceSuppressor quiet;
        View::performWithoutAnimation(
            [&] { toView->setFrame(animated ? frame.offsetBy(push ? w : -w / 3, 0) : frame); });
        if (push || !from)
            container_->addSubview(toView);
        else
            container_->insertSubviewBelow(toView, from->view());
    }
    auto finish = [self, from, to, push, removed, onScreen, animated] {
        {
            AppearanceSuppressor quiet;
            if (from && from != to && from->isViewLoaded()) {
                from->view()->removeFromSuperview();
                View::performWithoutAnimation(
                    [&] { from->view()->setTransform(AffineTransform::identity()); });
            }
        }
        // Pairs with the begin calls above, using the same onScreen value even if the controller
        // has left the window meanwhile.
        if (onScreen) {
            if (from) from->endAppearanceTransition();
            to->endAppearanceTransition();
        }
        for (auto& c : removed) c->removeFromParentViewController();
        if (push) to->didMoveToParentViewController(self.get());
        // Cleared before the delegate and the queue run, so a push made from either can start at
        // once.
        self->transitioning_ = false;
        if (auto d = self->delegate.lock()) d->didShowViewController(*self, *to, animated);
        // The queue is emptied before its calls run, because they may queue again. With two
        // animated pushes waiting, the first starts a slide and the second goes back into queued_.
        auto queued = std::move(self->queued_);
        self->queued_.clear();
        for (auto& q : queued) q();
    };
    if (!animated) {
        finish();
        return;
    }
    transitioning_ = true;
    auto fromView = from->view();
    View::animate(
        Seconds(kTransitionDuration), Seconds(0), AnimationOptionNone,
        [&] {
            toView->setFrame(frame);
            Rect f = fromView->frame();
            fromView->setFrame(f.offsetBy(push ? -w / 3 : w, 0));
        },
        [finish, fromView, frame](bool) {
            // The slide left the old view shifted aside; it gets the content frame back before
            // finish takes it out.
            View::performWithoutAnimation([&] { fromView->setFrame(frame); });
            finish();
        });
}

}  // namespace plat
