#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Observation.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/View.h"

namespace plat {

class ScrollView;
class PanGestureRecognizer;
class RefreshHeader;
class RefreshFooter;

// Told of scrolling, dragging, deceleration and zooming, on the main loop. Velocities are in points
// per second, in the direction the content offset moves.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    // The delegate may change where the content comes to rest.
    virtual void scrollViewWillEndDragging(ScrollView&, Point /*velocity*/, Point& /*targetContentOffset*/) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
    virtual void scrollViewWillBeginZooming(ScrollView&, View* /*view*/) {}
    virtual void scrollViewDidZoom(ScrollView&) {}
    virtual void scrollViewDidEndZooming(ScrollView&, View* /*view*/, double /*scale*/) {}
};

enum class ScrollViewKeyboardDismissMode { None, OnDrag, Interactive };
enum class ScrollViewIndicatorStyle { Default, Black, White };

// A view whose bounds origin is the content offset. A pan gesture drags the content; when the
// finger lifts, the content decelerates (or snaps to a page) on timers of the main loop, so each
// step is a content-offset change that observers and the delegate hear.
class ScrollView : public View {
public:
    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    // Animated: the offset takes its final value at once and the scrolling animation ends after
    // kScrollAnimationDuration with scrollViewDidEndScrollingAnimation.
    void setContentOffset(Point offset, bool animated);
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& inset);
    EdgeInsets scrollIndicatorInsets;

    bool scrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool pagingEnabled = false;
    bool bounces = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool directionalLockEnabled = false;
    bool scrollsToTop = true;
    bool showsHorizontalScrollIndicator = true;
    bool showsVerticalScrollIndicator = true;
    ScrollViewIndicatorStyle indicatorStyle = ScrollViewIndicatorStyle::Default;
    ScrollViewKeyboardDismissMode keyboardDismissMode = ScrollViewKeyboardDismissMode::None;
    // Fraction of velocity kept per millisecond while decelerating.
    double decelerationRate = kDecelerationRateNormal;
    static constexpr double kDecelerationRateNormal = 0.998, kDecelerationRateFast = 0.99;
    static constexpr double kScrollAnimationDuration = 0.3, kPageSnapDuration = 0.3;
    static constexpr double kFrameInterval = 1.0 / 60;

    std::weak_ptr<ScrollViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer() const { return pan_; }

    // Offsets the content may rest at (content size and insets considered).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    // Scrolls as little as needed to show the rectangle (content coordinates).
    void scrollRectToVisible(const Rect& rect, bool animated);
    void flashScrollIndicators();
    bool scrollIndicatorsVisible() const { return indicatorsVisible_; }

    // ---- zoom: the delegate's view for zooming is scaled, the content size follows it.
    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double scale, bool animated = false);
    double minimumZoomScale = 1;
    double maximumZoomScale = 1;
    bool bouncesZoom = true;
    bool isZooming() const { return zooming_; }
    // Zooms so that `rect` (in the zooming view's coordinates) fills the bounds as far as the limits allow.
    void zoomToRect(const Rect& rect, bool animated);

    // The observer hears every change of the content offset until the subscription ends (one ended
    // while observers are being told is not told afterwards).
    Subscription addContentOffsetObserver(std::function<void(ScrollView&, Point)> observer);

    // Pull-to-refresh and load-more parts; the scroll view holds them and tells them of scrolling.
    std::shared_ptr<RefreshHeader> refreshHeader() const { return header_; }
    void setRefreshHeader(const std::shared_ptr<RefreshHeader>& header);
    std::shared_ptr<RefreshFooter> refreshFooter() const { return footer_; }
    void setRefreshFooter(const std::shared_ptr<RefreshFooter>& footer);

    void setBounds(const Rect& bounds) override;
    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;
    void willMoveToSuperview(View* newSuperview) override;

protected:
    // Hook for subclasses that tile their content (called after every offset change).
    virtual void contentOffsetDidChange() {}
    // Ends a deceleration or scrolling animation in progress (without the delegate's end calls).
    void stopScrolling();

private:
    class PanDelegate;
    friend class PanDelegate;
    void setup();
    void handlePan();
    bool panShouldBegin();
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    Point clampedOffset(Point p) const;
    Point rubberBanded(Point p) const;
    Point restingOffset(Point from, Point velocity) const;
    void animateOffset(Point target, double duration, bool decelerating);
    void finishDeceleration();
    void notifyScroll();
    void updateIndicators();
    void hideIndicatorsLater();
    void applyZoom(double scale);
    std::shared_ptr<View> zoomView();

    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<PanDelegate> panDelegate_;
    Size contentSize_;
    EdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool tracking_ = false, dragging_ = false, decelerating_ = false, scrollAnimating_ = false;
    bool zooming_ = false;
    double zoomScale_ = 1;
    Point dragStartOffset_;
    enum class Lock { None, Horizontal, Vertical } lock_ = Lock::None;
    TimerHandle stepTimer_, indicatorTimer_, scrollAnimationEnd_;
    Point animFrom_, animTo_;
    double animStart_ = 0, animDuration_ = 0;
    bool indicatorsVisible_ = false;
    std::shared_ptr<Layer> hIndicator_, vIndicator_;
    struct Observer {
        int token;
        std::function<void(ScrollView&, Point)> fn;
    };
    std::vector<Observer> observers_;
    int nextToken_ = 1;
    std::shared_ptr<RefreshHeader> header_;
    std::shared_ptr<RefreshFooter> footer_;
    bool inOffsetChange_ = false;
};

}  // namespace plat
