#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/RunLoop.h"
#include "platform/ui/View.h"

namespace plat {

class ScrollView;
class Label;
class ActivityIndicatorView;
class RefreshStateHeader;

enum class RefreshState { Idle = 1, Pulling = 2, Refreshing = 3, WillRefresh = 4, NoMoreData = 5 };

// A part of a scroll view that refreshes its content: it follows the scroll view's offset and drags,
// keeps the refresh state, moves the content inset while refreshing and runs the refreshing block.
// Subclasses override prepare (once, before first use), placeSubviews, setState and
// setPullingPercent, calling the base first.
class RefreshComponent : public View {
public:
    using RefreshingBlock = std::function<void()>;
    static constexpr double kFastAnimationDuration = 0.25, kSlowAnimationDuration = 0.4;

    RefreshComponent();
    ~RefreshComponent() override;

    RefreshingBlock refreshingBlock;
    // Runs after refreshing ended and the inset is back.
    std::function<void()> endRefreshingCompletionBlock;

    RefreshState state() const { return state_; }
    virtual void setState(RefreshState state);
    double pullingPercent() const { return pullingPercent_; }
    virtual void setPullingPercent(double percent) { pullingPercent_ = percent; }

    void beginRefreshing();
    void endRefreshing();
    bool isRefreshing() const {
        return state_ == RefreshState::Refreshing || state_ == RefreshState::WillRefresh;
    }

    std::shared_ptr<ScrollView> scrollView() const { return scrollView_.lock(); }
    // The scroll view's inset as it was before any refresh changed it.
    EdgeInsets scrollViewOriginalInset() const { return originalInset_; }

    // Runs prepare once (the factories do so right after construction).
    void prepareIfNeeded();
    virtual void prepare() {}
    // Lays out the component (its own frame in the scroll view and its subviews).
    virtual void placeSubviews() {}

    // Told by the scroll view.
    virtual void scrollViewContentOffsetDidChange() {}
    virtual void scrollViewContentSizeDidChange() {}
    virtual void scrollViewPanStateDidChange() {}

    void willMoveToSuperview(View* newSuperview) override;
    void layoutSubviews() override;

protected:
    // Calls the refreshing block from the loop.
    void executeRefreshingCallback();
    // Changes the state without the subclass hooks (used by the base's own logic).
    RefreshState state_ = RefreshState::Idle;
    double pullingPercent_ = 0;
    std::weak_ptr<ScrollView> scrollView_;
    EdgeInsets originalInset_;
    TimerHandle callbackTimer_;

private:
    bool prepared_ = false;
};

// Pull-to-refresh: sits above the content; pulled past its height it arms (pulling), released it
// refreshes with the content inset grown by its height, so it stays in view.
class RefreshHeader : public RefreshComponent {
public:
    template <class T = RefreshStateHeader>
    static std::shared_ptr<T> headerWithRefreshingBlock(RefreshingBlock block) {
        auto header = std::make_shared<T>();
        header->refreshingBlock = std::move(block);
        header->prepareIfNeeded();
        return header;
    }
    static constexpr double kDefaultHeight = 54;

    // Insets added by the screen that the header should ignore when placing itself.
    double ignoredScrollViewContentInsetTop = 0;

    void setState(RefreshState state) override;
    void prepare() override;
    void placeSubviews() override;
    void scrollViewContentOffsetDidChange() override;
    void scrollViewPanStateDidChange() override;
};

// A header with a state text and a last-update text.
class RefreshStateHeader : public RefreshHeader {
public:
    std::shared_ptr<Label> stateLabel() const { return stateLabel_; }
    std::shared_ptr<Label> lastUpdatedTimeLabel() const { return lastUpdatedTimeLabel_; }
    void setTitle(const std::string& title, RefreshState state);
    std::string titleForState(RefreshState state) const;

    void prepare() override;
    void placeSubviews() override;
    void setState(RefreshState state) override;

private:
    std::shared_ptr<Label> stateLabel_, lastUpdatedTimeLabel_;
    std::map<RefreshState, std::string> titles_;
    std::string lastUpdated_;
};

// Load-more: sits under the content; scrolled into view (or dragged when the content is shorter than
// the scroll view) it refreshes once, until endRefreshing; with no more data it stays quiet.
class RefreshFooter : public RefreshComponent {
public:
    template <class T = RefreshFooter>
    static std::shared_ptr<T> footerWithRefreshingBlock(RefreshingBlock block) {
        auto footer = std::make_shared<T>();
        footer->refreshingBlock = std::move(block);
        footer->prepareIfNeeded();
        return footer;
    }
    static constexpr double kDefaultHeight = 44;

    void endRefreshingWithNoMoreData() { setState(RefreshState::NoMoreData); }
    void resetNoMoreData() { setState(RefreshState::Idle); }
    void setTitle(const std::string& title, RefreshState state);
    std::shared_ptr<Label> stateLabel() const { return stateLabel_; }

    void setState(RefreshState state) override;
    void prepare() override;
    void placeSubviews() override;
    void scrollViewContentOffsetDidChange() override;
    void scrollViewContentSizeDidChange() override;
    void scrollViewPanStateDidChange() override;
    void willMoveToSuperview(View* newSuperview) override;

private:
    bool contentFillsView() const;
    std::shared_ptr<Label> stateLabel_;
    std::shared_ptr<ActivityIndicatorView> spinner_;
    std::map<RefreshState, std::string> titles_;
    bool insetAdded_ = false;
};

}  // namespace plat
