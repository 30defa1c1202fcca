/*
 * Shows one page in the middle of a three-page-wide scroll view. A drag brings the neighbours into
 * the outer slots, and settle picks the page the scroll view stopped on, makes it current and
 * moves everything back to the middle. setViewControllers takes the same route without a drag,
 * sliding the new page in from an outer slot. While a drag or slide runs, dragging_ and animating_
 * keep layout passes from resetting the offset.
 */
#include "platform/ui/PageViewController.h"

#include <cmath>

#include "platform/core/WeakSelf.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/Window.h"

namespace plat {

// Passes the scroll view's drag events on to the controller. The controller holds this object in
// scroller_, so the way back is a plain pointer and not an owning one, which would be a cycle.
class PageViewController::Scroller : public ScrollViewDelegate {
public:
    explicit Scroller(PageViewController* owner) : owner_(owner) {}
    void scrollViewWillBeginDragging(ScrollView&) override { owner_->beginDrag(); }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        // When the scroll view goes on by itself, settling waits for the end of the deceleration.
        if (!decelerate) owner_->settle();
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { owner_->settle(); }

private:
    PageViewController* owner_;
};

void PageViewController::loadView() {
    auto v = std::make_shared<View>(Screen::bounds());
    v->autoresizingMask = FlexibleWidth | FlexibleHeight;
    setView(v);
    scroll_ = std::make_shared<ScrollView>(v->bounds());
    scroll_->autoresizingMask = FlexibleWidth | FlexibleHeight;
    scroll_->pagingEnabled = true;
    scroll_->showsHorizontalScrollIndicator = false;
    scroll_->showsVerticalScrollIndicator = false;
    scroll_->directionalLockEnabled = true;
    scroller_ = std::make_shared<Scroller>(this);
    scroll_->setDelegate(scroller_);
    v->addSubview(scroll_);
}

std::shared_ptr<ScrollView> PageViewController::scrollView() {
    // Loads the view if need be, since scroll_ is made in loadView.
    view();
    return scroll_;
}

// Slots: 0 the page before, 1 the current page, 2 the page after.
Rect PageViewController::slot(int index) const {
    Size s = scroll_->bounds().size;
    return {s.width * index, 0, s.width, s.height};
}

void PageViewController::viewDidLayoutSubviews() {
    if (!dragging_ && !animating_ && !scroll_->isDecelerating()) layoutPages();
}

void PageViewController::layoutPages() {
    Size s = scroll_->bounds().size;
    auto current = pages_.empty() ? nullptr : pages_.front();
    auto ds = dataSource.lock();
    bool hasBefore = current && ds && ds->viewControllerBeforeViewController(*this, *current);
    bool hasAfter = current && ds && ds->viewControllerAfterViewController(*this, *current);
    // The content always spans three slots; the insets close off the sides without a page.
    scroll_->setContentSize({s.width * 3, s.height});
    // At a width of 320, a left inset of -320 raises the lowest offset from 0 to 320, and a right
    // one lowers the highest from 640 to 320. With neither neighbour the page can't be scrolled
    // away.
    scroll_->setContentInset({0, hasBefore ? 0 : -s.width, 0, hasAfter ? 0 : -s.width});
    if (current) show(current, slot(1));
    scroll_->setContentOffset({s.width, 0});
}

void PageViewController::show(const std::shared_ptr<ViewController>& page, Rect frame) {
    if (page->parentViewController().get() != this) addChildViewController(page);
    auto v = page->view();
    View::performWithoutAnimation([&] { v->setFrame(frame); });
    // A page already in the scroll view is just moved, so it hears of its new parent once.
    if (v->superview() != scroll_) {
        scroll_->addSubview(v);
        page->didMoveToParentViewController(this);
    }
}

void PageViewController::hide(const std::shared_ptr<ViewController>& page) {
    if (!page) return;
    page->willMoveToParentViewController(nullptr);
    if (page->isViewLoaded()) page->view()->removeFromSuperview();
    page->removeFromParentViewController();
}

// Both neighbours are put in place, as the direction of the drag isn't known yet.
void PageViewController::beginDrag() {
    dragging_ = true;
    if (pages_.empty()) return;
    auto current = pages_.front();
    auto ds = dataSource.lock();
    before_ = ds ? ds->viewControllerBeforeViewController(*this, *current) : nullptr;
    after_ = ds ? ds->viewControllerAfterViewController(*this, *current) : nullptr;
    std::vector<std::shared_ptr<ViewController>> pending;
    if (before_) {
        show(before_, slot(0));
        pending.push_back(before_);
    }
    if (after_) {
        show(after_, slot(2));
        pending.push_back(after_);
    }
    if (auto d = delegate.lock(); d && !pending.empty()) d->willTransitionToViewControllers(*this, pending);
}

// Runs once per drag: a stop that no drag began is ignored.
void PageViewController::settle() {
    if (!dragging_) return;
    dragging_ = false;
    // The delegate may drop the last reference to this controller.
    auto keep = shared_from_this();
    double w = scroll_->bounds().width();
    // Rounds to the nearest slot: offset 500 at width 320 is 1.56, so slot 2. A width of zero
    // counts as staying on the middle page.
    int index = w > 0 ? static_cast<int>(std::lround(scroll_->contentOffset().x / w)) : 1;
    auto previous = pages_;
    std::shared_ptr<ViewController> next = index == 0 ? before_ : index == 2 ? after_ : nullptr;
    bool completed = static_cast<bool>(next);
    if (next) pages_ = {next};
    for (auto& page : {before_, after_, previous.empty() ? nullptr : previous.front()})
        if (page && page != pages_.front()) hide(page);
    before_.reset();
    after_.reset();
    // Page and offset both move to the middle slot, so the picture on screen stays the same.
    layoutPages();
    if (auto d = delegate.lock()) d->didFinishAnimating(*this, true, previous, completed);
}

void PageViewController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                            PageViewControllerNavigationDirection direction, bool animated,
                                            Completion completion) {
    // An empty list changes nothing; of a longer one just the first page is used.
    if (controllers.empty()) return;
    view();
    auto old = pages_.empty() ? nullptr : pages_.front();
    auto next = controllers.front();
    pages_ = {next};
    bool onScreen = static_cast<bool>(window()) && old && old != next;
    animated = animated && onScreen && View::areAnimationsEnabled();
    if (!animated) {
        if (old && old != next) hide(old);
        layoutPages();
        // Posted, so completion runs after this call has returned, as it would after a slide.
        if (completion) RunLoop::main().post([completion] { completion(true); });
        return;
    }
    // The new page slides in beside the old one, then the slots are set up again.
    animating_ = true;
    bool forward = direction == PageViewControllerNavigationDirection::Forward;
    show(next, slot(forward ? 2 : 0));
    Size s = scroll_->bounds().size;
    // Opens both sides, which layoutPages may have closed, so the offset can reach the outer slot.
    scroll_->setContentInset({});
    auto weak = weakSelf(this);
    View::animate(
        Seconds(kTransitionDuration),
        [&] {
            scroll_->setContentOffset({forward ? 2 * s.width : 0, 0});
        },
        [weak, old, completion](bool finished) {
            auto self = weak.lock();
            if (!self) return;
            self->animating_ = false;
            // Another call during the slide may have made the old page current again; then it
            // stays.
            if (old && (self->pages_.empty() || old != self->pages_.front())) self->hide(old);
            self->layoutPages();
            if (completion) completion(finished);
        });
}

}  // namespace plat
