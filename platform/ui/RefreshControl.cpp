/*
 * Pull-to-refresh headers and load-more footers that live inside a scroll view and change its
 * insets. The scrollView...DidChange methods read the offset and the drag and choose a state;
 * setState then does the work that goes with it: insets, texts, spinner and the delayed
 * refreshingBlock. Overrides of setState compare with state_ before calling their base, which
 * overwrites it. A refresh lasts until endRefreshing or another change of state.
 */
#include "platform/ui/RefreshControl.h"

#include <algorithm>
#include <ctime>

#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace plat {

// ---------------------------------------------------------------- component

RefreshComponent::RefreshComponent() {
    setBackgroundColor(std::nullopt);
}

RefreshComponent::~RefreshComponent() {
    // The delayed callback has no use once the component is gone.
    callbackTimer_.cancel();
}

// Runs prepare once, on the first move to a superview. A constructor couldn't do it, as a virtual
// call made there wouldn't reach the subclass.
void RefreshComponent::prepareIfNeeded() {
    if (prepared_) return;
    prepared_ = true;
    autoresizingMask = FlexibleWidth;
    prepare();
}

void RefreshComponent::willMoveToSuperview(View* newSuperview) {
    prepareIfNeeded();
    auto* scroll = dynamic_cast<ScrollView*>(newSuperview);
    // Under any other kind of parent, or none, the component has no scroll view to act on.
    if (!scroll) {
        scrollView_.reset();
        return;
    }
    scrollView_ = plat::sharedSelf(scroll);
    // The insets as they were before the component changes them; the header returns to this top
    // inset after a refresh.
    originalInset_ = scroll->contentInset();
    Rect f = frame();
    // The negative x cancels the left inset, so the component starts at the scroll view's edge.
    setFrame({-originalInset_.left, f.y(), scroll->bounds().width(), f.height()});
    placeSubviews();
}

void RefreshComponent::layoutSubviews() {
    View::layoutSubviews();
    placeSubviews();
}

void RefreshComponent::setState(RefreshState state) {
    state_ = state;
    setNeedsLayout();
}

void RefreshComponent::beginRefreshing() {
    if (isRefreshing()) return;
    pullingPercent_ = 1;
    setState(RefreshState::Refreshing);
}

void RefreshComponent::endRefreshing() {
    if (!isRefreshing()) return;
    setState(RefreshState::Idle);
}

void RefreshComponent::executeRefreshingCallback() {
    auto weak = weakSelf(this);
    // One callback at a time: a new refresh replaces a waiting one.
    callbackTimer_.cancel();
    callbackTimer_ = RunLoop::main().dispatchAfter(Seconds(kFastAnimationDuration), [weak] {
        auto self = weak.lock();
        // Checked again after the delay, as the refresh may have ended by then.
        if (self && self->isRefreshing() && self->refreshingBlock) self->refreshingBlock();
    });
}

// ---------------------------------------------------------------- header

void RefreshHeader::prepare() {
    Rect f = frame();
    setFrame({f.x(), f.y(), f.width(), kDefaultHeight});
}

void RefreshHeader::placeSubviews() {
    Rect f = frame();
    // Sits just above the content, out of sight at rest: a height of 60 with 10 ignored gives y =
    // -70.
    setFrame({f.x(), -f.height() - ignoredScrollViewContentInsetTop, f.width(), f.height()});
}

void RefreshHeader::scrollViewContentOffsetDidChange() {
    auto scroll = scrollView();
    if (!scroll || isRefreshing()) return;
    // Taken again only when idle, because during a refresh the scroll view's top inset includes
    // the header.
    if (state_ == RefreshState::Idle) originalInset_ = scroll->contentInset();
    double offsetY = scroll->contentOffset().y;
    // The offset at which the content rests at its top; anything lower is a pull.
    double happenOffsetY = -originalInset_.top;
    if (offsetY > happenOffsetY) {
        if (pullingPercent_ != 0) setPullingPercent(0);
        return;
    }
    // At least 1, so a header without height doesn't divide by zero.
    double height = std::max(1.0, frame().height());
    // With a top inset of 64 and a height of 50, offset -89 gives 25 / 50 = 0.5, and -114 gives 1,
    // the point where letting go refreshes.
    double percent = (happenOffsetY - offsetY) / height;
    if (scroll->isDragging()) {
        setPullingPercent(percent);
        if (state_ == RefreshState::Idle && percent >= 1)
            setState(RefreshState::Pulling);
        else if (state_ == RefreshState::Pulling && percent < 1)
            setState(RefreshState::Idle);
    } else if (state_ != RefreshState::Pulling && percent < 1) {
        // Follows the content as it springs back after a short pull.
        setPullingPercent(percent);
    }
}

void RefreshHeader::scrollViewPanStateDidChange() {
    auto scroll = scrollView();
    if (!scroll || scroll->isDragging()) return;
    // The finger has lifted while the header was pulled far enough.
    if (state_ == RefreshState::Pulling) beginRefreshing();
}

void RefreshHeader::setState(RefreshState state) {
    RefreshState old = state_;
    if (state == old) return;
    RefreshComponent::setState(state);
    if (state == RefreshState::Pulling) LOG_INFO("refresh header: pulled far enough, refreshes when let go");
    auto scroll = scrollView();
    // Without a scroll view the state changes, but no inset moves and no callback is started.
    if (!scroll) return;
    double height = frame().height();
    if (state == RefreshState::Refreshing) {
        // The content moves down by the header's height so that the header stays in view.
        EdgeInsets inset = originalInset_;
        inset.top += height;
        scroll->setContentInset(inset);
        // For a refresh started from code: at rest with inset 64 and height 50 the offset -64 is
        // above -114, so the header is still hidden and is scrolled into view. After a pull that
        // is still moving, the offset is left alone.
        if (!scroll->isDragging() && !scroll->isDecelerating() && scroll->contentOffset().y > -inset.top)
            scroll->setContentOffset({scroll->contentOffset().x, -inset.top}, true);
        executeRefreshingCallback();
    } else if (state == RefreshState::Idle &&
               (old == RefreshState::Refreshing || old == RefreshState::WillRefresh)) {
        // A refresh that ends within the callback's delay never calls refreshingBlock.
        callbackTimer_.cancel();
        // Starts from the current insets and puts back just the top, keeping changes made to the
        // other sides during the refresh.
        EdgeInsets inset = scroll->contentInset();
        inset.top = originalInset_.top;
        scroll->setContentInset(inset);
        Point offset = scroll->contentOffset();
        // Content still held down for the header, say at -114 with a top inset of 64, scrolls back
        // to -64.
        if (offset.y < -inset.top) scroll->setContentOffset({offset.x, -inset.top}, true);
        pullingPercent_ = 0;
        if (endRefreshingCompletionBlock) {
            auto weak = weakSelf(this);
            // Waits for the scroll back; the block is looked up again then, as it may have been
            // replaced or cleared.
            RunLoop::main().dispatchAfter(Seconds(kSlowAnimationDuration), [weak] {
                auto self = weak.lock();
                if (self && self->endRefreshingCompletionBlock) self->endRefreshingCompletionBlock();
            });
        }
    }
}

// ---------------------------------------------------------------- state header

void RefreshStateHeader::prepare() {
    // First the base, which sets the height the labels share.
    RefreshHeader::prepare();
    titles_ = {{RefreshState::Idle, "Pull down to refresh"},
               {RefreshState::Pulling, "Release to refresh"},
               {RefreshState::Refreshing, "Loading..."}};
    lastUpdated_ = "Last updated: never";
    for (auto* label : {&stateLabel_, &lastUpdatedTimeLabel_}) {
        *label = std::make_shared<Label>();
        (*label)->setFont(Font::boldSystemFont(14));
        (*label)->setTextColor(Color::white(0.35));
        (*label)->setTextAlignment(TextAlignment::Center);
        addSubview(*label);
    }
    lastUpdatedTimeLabel_->setFont(Font::systemFont(12));
    stateLabel_->setText(titles_[RefreshState::Idle]);
    lastUpdatedTimeLabel_->setText(lastUpdated_);
}

void RefreshStateHeader::placeSubviews() {
    RefreshHeader::placeSubviews();
    // Layout can come before prepare has made the labels.
    if (!stateLabel_) return;
    Rect b = bounds();
    if (lastUpdatedTimeLabel_->isHidden()) {
        // With the time hidden the state text is centred over the full height; otherwise each
        // label gets half.
        stateLabel_->setFrame({0, 0, b.width(), b.height()});
    } else {
        stateLabel_->setFrame({0, 0, b.width(), b.height() / 2});
        lastUpdatedTimeLabel_->setFrame({0, b.height() / 2, b.width(), b.height() / 2});
    }
}

void RefreshStateHeader::setTitle(const std::string& title, RefreshState state) {
    titles_[state] = title;
    // A title for another state is stored and shows when that state comes.
    if (state == state_ && stateLabel_) stateLabel_->setText(title);
}

std::string RefreshStateHeader::titleForState(RefreshState state) const {
    // A state without a title gives an empty text.
    auto it = titles_.find(state);
    return it == titles_.end() ? std::string() : it->second;
}

void RefreshStateHeader::setState(RefreshState state) {
    // Kept because the base call changes state_, and the time below depends on the state being
    // left.
    RefreshState old = state_;
    if (state == old) return;
    RefreshHeader::setState(state);
    if (stateLabel_) stateLabel_->setText(titleForState(state));
    // Stamps the end of a refresh in local time, such as "Last updated: 09:05", whatever the
    // refresh brought.
    if (old == RefreshState::Refreshing && state == RefreshState::Idle && lastUpdatedTimeLabel_) {
        std::time_t now = static_cast<std::time_t>(RunLoop::main().clock().wallNow());
        std::tm local{};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%H:%M", &local);
        lastUpdated_ = std::string("Last updated: ") + text;
        lastUpdatedTimeLabel_->setText(lastUpdated_);
    }
}

// ---------------------------------------------------------------- footer

void RefreshFooter::prepare() {
    Rect f = frame();
    setFrame({f.x(), f.y(), f.width(), kDefaultHeight});
    titles_ = {{RefreshState::Idle, "Pull up to load more"},
               {RefreshState::Refreshing, "Loading more..."},
               {RefreshState::NoMoreData, "No more data"}};
    stateLabel_ = std::make_shared<Label>();
    stateLabel_->setFont(Font::boldSystemFont(14));
    stateLabel_->setTextColor(Color::white(0.35));
    stateLabel_->setTextAlignment(TextAlignment::Center);
    stateLabel_->setText(titles_[RefreshState::Idle]);
    addSubview(stateLabel_);
    spinner_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::Gray);
    spinner_->setHidden(true);
    addSubview(spinner_);
}

void RefreshFooter::willMoveToSuperview(View* newSuperview) {
    auto old = scrollView();
    // Gives the old scroll view its bottom inset back before the base forgets it. This fits as
    // long as the footer's height is what it was when added: 10 became 60 for a height of 50, and
    // returns to 10.
    if (old && insetAdded_) {
        EdgeInsets inset = old->contentInset();
        inset.bottom -= frame().height();
        old->setContentInset(inset);
        insetAdded_ = false;
    }
    RefreshComponent::willMoveToSuperview(newSuperview);
    if (auto scroll = scrollView()) {
        // Room under the content for the footer.
        EdgeInsets inset = scroll->contentInset();
        inset.bottom += frame().height();
        scroll->setContentInset(inset);
        insetAdded_ = true;
        placeSubviews();
    }
}

void RefreshFooter::placeSubviews() {
    if (auto scroll = scrollView()) {
        Rect f = frame();
        // Directly under the content, in the room made by the bottom inset.
        setFrame({f.x(), scroll->contentSize().height, f.width(), f.height()});
    }
    if (!stateLabel_) return;
    Rect b = bounds();
    stateLabel_->setFrame({0, 0, b.width(), b.height()});
    // Left of the centred text: at a width of 320 the spinner's centre is at x = 70.
    spinner_->setCenter({b.width() / 2 - 90, b.height() / 2});
}

void RefreshFooter::setTitle(const std::string& title, RefreshState state) {
    titles_[state] = title;
    if (state == state_ && stateLabel_) stateLabel_->setText(title);
}

bool RefreshFooter::contentFillsView() const {
    auto scroll = scrollView();
    if (!scroll) return false;
    EdgeInsets inset = scroll->contentInset();
    // The footer's own height is taken out of the bottom inset. With insets 64 and 50, a footer of
    // 50 and a view of 568, content of 510 counts 574 and fills it, while 500 counts 564 and
    // doesn't.
    return scroll->contentSize().height + inset.top + inset.bottom - frame().height() >
           scroll->bounds().height();
}

void RefreshFooter::scrollViewContentSizeDidChange() {
    // New rows push the footer down to the new end of the content.
    placeSubviews();
}

void RefreshFooter::scrollViewContentOffsetDidChange() {
    auto scroll = scrollView();
    // In NoMoreData, or during a refresh, reaching the end starts nothing. Short content is
    // handled on release instead, since its end is in view from the start.
    if (!scroll || state_ != RefreshState::Idle || !contentFillsView() || isHidden()) return;
    // The whole footer has come into view.
    double bottom = scroll->contentOffset().y + scroll->bounds().height();
    // With content of 1000, a bottom inset of 50 and a view of 568, loading starts at offset
    // 481.5. The half point allows for offsets that stop just short.
    if (bottom >= scroll->contentSize().height + scroll->contentInset().bottom - 0.5) beginRefreshing();
}

void RefreshFooter::scrollViewPanStateDidChange() {
    auto scroll = scrollView();
    if (!scroll || scroll->isDragging() || state_ != RefreshState::Idle || isHidden() || contentFillsView())
        return;
    // Short content: an upward drag asks for more.
    if (scroll->contentOffset().y > -scroll->contentInset().top) beginRefreshing();
}

void RefreshFooter::setState(RefreshState state) {
    if (state == state_) return;
    RefreshComponent::setState(state);
    if (stateLabel_) {
        auto it = titles_.find(state);
        // Pulling has no title here by default, so its text is empty.
        stateLabel_->setText(it == titles_.end() ? std::string() : it->second);
    }
    if (spinner_) {
        spinner_->setHidden(state != RefreshState::Refreshing);
        if (state == RefreshState::Refreshing)
            spinner_->startAnimating();
        else
            spinner_->stopAnimating();
    }
    if (state == RefreshState::Refreshing)
        executeRefreshingCallback();
    else
        callbackTimer_.cancel();
}

}  // namespace plat
