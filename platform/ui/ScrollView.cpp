/*
 * Scrolls by moving the origin of the view's own bounds. Drags, timed deceleration, animated jumps
 * and zooming end in setBounds, which on a new origin runs notifyScroll to update the indicators,
 * observers, delegate and refresh parts. A drag goes from panShouldBegin to handlePan, and on
 * release restingOffset picks the target that animateOffset eases towards. The flags dragging_,
 * decelerating_, scrollAnimating_ and indicatorsVisible_ are shared between these paths, so a new
 * movement calls stopScrolling first.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/WeakSelf.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Window.h"

namespace plat {

namespace {
constexpr double kFlickVelocity = 250;  // points per second that turn a page without half of it dragged
constexpr double kIndicatorThickness = 2.5, kIndicatorMinLength = 36, kIndicatorFadeDelay = 0.5;

// The lower limit wins when the limits cross: with lo 0 and hi -50 the result is 0. std::clamp is
// undefined for such a range.
double clampAxis(double v, double lo, double hi) {
    return std::max(lo, std::min(v, std::max(lo, hi)));
}
}  // namespace

class ScrollView::PanDelegate : public GestureRecognizerDelegate {
public:
    // The owner is a raw pointer, so this object must not be asked anything once the scroll view
    // is gone.
    explicit PanDelegate(ScrollView* owner) : owner_(owner) {}
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return owner_->panShouldBegin(); }

private:
    ScrollView* owner_;
};

ScrollView::ScrollView() {
    setup();
}
ScrollView::ScrollView(const Rect& frame) : View(frame) {
    setup();
}

ScrollView::~ScrollView() {
    // The callbacks lock a weak reference first, so one that still ran would return without
    // touching the view.
    stepTimer_.cancel();
    indicatorTimer_.cancel();
    scrollAnimationEnd_.cancel();
}

void ScrollView::setup() {
    setClipsToBounds(true);
    panDelegate_ = std::make_shared<PanDelegate>(this);
    pan_ = std::make_shared<PanGestureRecognizer>();
    pan_->delegate = panDelegate_;
    // Captures a plain this because setup runs inside the constructors, where no shared_ptr owns
    // the view yet.
    pan_->addTarget([this](GestureRecognizer&) { handlePan(); });
    // A gesture outlives nothing: the recognizer belongs to this view and dies with it.
    addGestureRecognizer(pan_);
    for (auto* indicator : {&hIndicator_, &vIndicator_}) {
        *indicator = Layer::make();
        (*indicator)->backgroundColor = Color::white(0, 0.35);
        (*indicator)->cornerRadius = kIndicatorThickness / 2;
        (*indicator)->hidden = true;
        // The indicators sit in the scrolled layer itself, so their frames are in content
        // coordinates and have to be set again whenever the offset changes.
        layer()->addSublayer(*indicator);
    }
}

// ---------------------------------------------------------------- geometry

void ScrollView::setBounds(const Rect& b) {
    // Read before the base class stores the new rectangle. Setting the same origin again notifies
    // nobody, and a change of size alone only refreshes the indicators.
    Point old = bounds().origin;
    bool sizeChanged = !(bounds().size == b.size);
    View::setBounds(b);
    if (!(old == b.origin))
        notifyScroll();
    else if (sizeChanged)
        updateIndicators();
}

void ScrollView::setFrame(const Rect& f) {
    View::setFrame(f);
    updateIndicators();
}

void ScrollView::setContentOffset(Point offset) {
    // Without this the next step of a running deceleration would overwrite the new offset. The
    // offset is not clamped here; callers that need it in range pass it through clampedOffset.
    stopScrolling();
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    stopScrolling();
    scrollAnimating_ = true;
    Rect b = bounds();
    b.origin = offset;
    // The bounds take their final value inside the animation block, so observers hear of the
    // scroll once, with the end offset, and not at each step as in animateOffset.
    View::animate(Seconds(kScrollAnimationDuration), Seconds(0), AnimationOptionNone, [&] { setBounds(b); });
    auto weak = weakSelf(this);
    // Reports the end by a timer of the same length as the animation. stopScrolling cancels it, so
    // an interrupted animation sends no end callback.
    scrollAnimationEnd_ = RunLoop::main().dispatchAfter(Seconds(kScrollAnimationDuration), [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->scrollAnimating_ = false;
        if (auto d = self->delegate_.lock()) d->scrollViewDidEndScrollingAnimation(*self);
    });
}

void ScrollView::setContentSize(Size size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    // The offset is not brought back into range here when the content shrinks.
    updateIndicators();
    if (footer_) footer_->scrollViewContentSizeDidChange();
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
    contentInset_ = inset;
    updateIndicators();
}

Point ScrollView::minimumContentOffset() const {
    return {-contentInset_.left, -contentInset_.top};
}

Point ScrollView::maximumContentOffset() const {
    Size s = bounds().size;
    Point lo = minimumContentOffset();
    // The largest offset puts the end of the content plus its inset at the far edge: content 1000
    // high, bottom inset 20 and a view 480 high give 540. Content shorter than the view gives the
    // minimum, which leaves no room to scroll.
    return {std::max(lo.x, contentSize_.width + contentInset_.right - s.width),
            std::max(lo.y, contentSize_.height + contentInset_.bottom - s.height)};
}

Point ScrollView::clampedOffset(Point p) const {
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return {clampAxis(p.x, lo.x, hi.x), clampAxis(p.y, lo.y, hi.y)};
}

Point ScrollView::rubberBanded(Point p) const {
    if (!bounces) return clampedOffset(p);
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    // Past a limit the content follows at half the distance: with a lower limit of 0, a drag to
    // -40 shows -20.
    auto band = [](double v, double a, double b) {
        if (v < a) return a + (v - a) / 2;
        if (v > b) return b + (v - b) / 2;
        return v;
    };
    return {band(p.x, lo.x, hi.x), band(p.y, lo.y, hi.y)};
}

bool ScrollView::canScrollHorizontally() const {
    // The half point of slack keeps a rounding difference between content and view size from
    // making the axis scrollable.
    return alwaysBounceHorizontal ||
           contentSize_.width + contentInset_.left + contentInset_.right > bounds().width() + 0.5;
}

bool ScrollView::canScrollVertically() const {
    return alwaysBounceVertical ||
           contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height() + 0.5;
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Size s = bounds().size;
    Point o = contentOffset();
    // Per axis: bring the far edge in, then the near edge wins when the rectangle is too big.
    auto axis = [](double offset, double lo, double hi, double insetLo, double insetHi, double size) {
        // With offset 0, size 480 and no insets, a span from 600 to 650 moves the offset to 170. A
        // span from 600 to 1200 first gives 720, then falls back to 600 so that its start is
        // visible.
        double visibleHi = offset + size - insetHi;
        if (hi > visibleHi) offset += hi - visibleHi;
        if (lo < offset + insetLo) offset = lo - insetLo;
        return offset;
    };
    o.x = axis(o.x, rect.minX(), rect.maxX(), contentInset_.left, contentInset_.right, s.width);
    o.y = axis(o.y, rect.minY(), rect.maxY(), contentInset_.top, contentInset_.bottom, s.height);
    o = clampedOffset(o);
    if (!(o == contentOffset())) setContentOffset(o, animated);
}

void ScrollView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    // Only dragging is switched off; offsets set from code still apply.
    pan_->enabled = enabled;
}

// ---------------------------------------------------------------- observers

Subscription ScrollView::addContentOffsetObserver(std::function<void(ScrollView&, Point)> observer) {
    const int token = nextToken_++;
    observers_.push_back({token, std::move(observer)});
    // The subscription may outlive the view, so the weak reference is checked before this is used.
    // The token finds the entry even after others were erased and positions shifted.
    return Subscription([weak = weakSelf(this), this, token] {
        if (!weak.lock()) return;
        std::erase_if(observers_, [token](const Observer& o) { return o.token == token; });
    });
}

void ScrollView::notifyScroll() {
    // Keeps the view alive if a callback drops its last other reference. shared_from_this throws
    // when no shared_ptr owns the object, so the offset must not change before one does.
    auto keep = shared_from_this();
    contentOffsetDidChange();
    updateIndicators();
    Point offset = contentOffset();
    // Walks a copy of the tokens because an observer may add or remove entries while it runs. One
    // removed meanwhile is skipped, and one added waits for the next scroll.
    std::vector<int> tokens;
    for (const auto& o : observers_) tokens.push_back(o.token);
    for (int token : tokens) {
        auto found = std::find_if(observers_.begin(), observers_.end(),
                                  [token](const Observer& o) { return o.token == token; });
        if (found == observers_.end() || !found->fn) continue;
        auto fn = found->fn;  // the observer may end its subscription while it runs
        fn(*this, offset);
    }
    if (auto d = delegate_.lock()) d->scrollViewDidScroll(*this);
    if (header_) header_->scrollViewContentOffsetDidChange();
    if (footer_) footer_->scrollViewContentOffsetDidChange();
}

// ---------------------------------------------------------------- dragging and deceleration

bool ScrollView::panShouldBegin() {
    if (!scrollEnabled_) return false;
    // The longer axis of the movement decides, with a tie counted as vertical. A sideways drag on
    // content that scrolls only vertically is refused.
    Point t = pan_->translationInView(this);
    if (std::fabs(t.x) > std::fabs(t.y)) return canScrollHorizontally();
    return canScrollVertically();
}

void ScrollView::handlePan() {
    auto keep = shared_from_this();
    auto d = delegate_.lock();
    switch (pan_->state()) {
        case GestureState::Began: {
            stopScrolling();
            tracking_ = dragging_ = true;
            // Fixed for the whole drag: later offsets are worked out from it, and paging uses it
            // to limit a release to the neighbouring pages.
            dragStartOffset_ = contentOffset();
            lock_ = Lock::None;
            if (keyboardDismissMode != ScrollViewKeyboardDismissMode::None)
                if (auto w = window()) w->endEditing(true);
            if (d) d->scrollViewWillBeginDragging(*this);
            [[fallthrough]];
        }
        case GestureState::Changed: {
            Point t = pan_->translationInView(this);
            if (directionalLockEnabled && lock_ == Lock::None) {
                // One axis must exceed twice the other: a move of (30, 10) locks horizontally,
                // while (30, 20) stays free and scrolls both ways. Once taken, the lock holds
                // until the next drag begins.
                if (std::fabs(t.x) > 2 * std::fabs(t.y))
                    lock_ = Lock::Horizontal;
                else if (std::fabs(t.y) > 2 * std::fabs(t.x))
                    lock_ = Lock::Vertical;
            }
            if (lock_ == Lock::Vertical || !canScrollHorizontally()) t.x = 0;
            if (lock_ == Lock::Horizontal || !canScrollVertically()) t.y = 0;
            Rect b = bounds();
            // The offset runs against the finger: from 100, a finger 30 points up gives 130.
            // Starting from the drag's origin, not the last offset, keeps the halving past a limit
            // from being applied again at each move.
            b.origin = rubberBanded(dragStartOffset_ - t);
            setBounds(b);
            break;
        }
        case GestureState::Ended:
        case GestureState::Cancelled: {
            tracking_ = dragging_ = false;
            // Turned round so that it is the velocity of the offset, not of the finger.
            Point v = pan_->velocityInView(this) * -1.0;
            if (lock_ == Lock::Vertical || !canScrollHorizontally()) v.x = 0;
            if (lock_ == Lock::Horizontal || !canScrollVertically()) v.y = 0;
            // A pull-to-refresh header may take the release to start refreshing (changing the insets).
            if (header_) header_->scrollViewPanStateDidChange();
            if (footer_) footer_->scrollViewPanStateDidChange();
            // Read after the header and footer had their turn, since changed insets move the
            // limits that restingOffset clamps to.
            Point current = contentOffset();
            Point target = restingOffset(current, v);
            if (d) d->scrollViewWillEndDragging(*this, v, target);
            // A release past a limit also counts as decelerating, even at zero speed, because its
            // target is back inside the range.
            bool decelerate = !(target == current);
            if (d) d->scrollViewDidEndDragging(*this, decelerate);
            if (!decelerate) {
                hideIndicatorsLater();
                break;
            }
            if (d) d->scrollViewWillBeginDecelerating(*this);
            double duration = kPageSnapDuration;
            if (!pagingEnabled) {
                Point dist = target - current;
                double speed = std::hypot(v.x, v.y), length = std::hypot(dist.x, dist.y);
                // The easing curve in animateOffset starts at 3 * length / duration, so this
                // duration carries on at the finger's speed: 500 points at 1000 per second take
                // 1.5 seconds. A speed below 1 is kept out of the division.
                duration = speed < 1 ? kPageSnapDuration : std::clamp(3 * length / speed, 0.2, 2.5);
            }
            animateOffset(target, duration, true);
            break;
        }
        default:
            break;
    }
}

Point ScrollView::restingOffset(Point from, Point v) const {
    if (pagingEnabled) {
        Size page = bounds().size;
        auto snap = [](double offset, double start, double velocity, double size) {
            if (size <= 0) return offset;
            double current = offset / size, startPage = std::round(start / size);
            // A flick goes to the next page edge in its direction, a slow release to the nearest
            // page. With pages of 320 and offset 100, velocity 300 gives page 1 and velocity 0
            // gives page 0.
            double p = velocity > kFlickVelocity    ? std::floor(current) + 1
                       : velocity < -kFlickVelocity ? std::ceil(current) - 1
                                                    : std::round(current);
            // However far the drag went, it ends at most one page from where it started.
            return std::clamp(p, startPage - 1, startPage + 1) * size;
        };
        Point p{snap(from.x, dragStartOffset_.x, v.x, page.width),
                snap(from.y, dragStartOffset_.y, v.y, page.height)};
        return clampedOffset(p);
    }
    // The distance an exponential slow-down at the rate per millisecond covers.
    double factor = decelerationRate / (1 - decelerationRate) / 1000;
    // At a rate of 0.998 the factor is 0.499, so 1000 points per second carry 499 points further.
    // The rate must stay below 1, where the division would break down.
    return clampedOffset(from + v * factor);
}

void ScrollView::animateOffset(Point target, double duration, bool decelerating) {
    stepTimer_.cancel();
    animFrom_ = contentOffset();
    animTo_ = target;
    animStart_ = currentMediaTime();
    // At least one frame long, so the progress below never divides by zero.
    animDuration_ = std::max(duration, kFrameInterval);
    decelerating_ = decelerating;
    auto weak = weakSelf(this);
    stepTimer_ = RunLoop::main().scheduleRepeating(Seconds(kFrameInterval), [weak] {
        auto self = weak.lock();
        if (!self) return;
        double u = std::clamp((currentMediaTime() - self->animStart_) / self->animDuration_, 0.0, 1.0);
        double e = 1 - std::pow(1 - u, 3);
        Rect b = self->bounds();
        // The last step takes the target itself, free of rounding from the interpolation.
        b.origin = u >= 1 ? self->animTo_ : self->animFrom_ + (self->animTo_ - self->animFrom_) * e;
        // Goes straight to setBounds, because setContentOffset would cancel the timer that is
        // running this step.
        self->setBounds(b);
        if (u >= 1) self->finishDeceleration();
    });
}

void ScrollView::finishDeceleration() {
    stepTimer_.cancel();
    // False when a scroll callback stopped the movement during the last step; the delegate then
    // hears of no end. The flag is cleared before the delegate runs, so that it can start a new
    // scroll.
    bool wasDecelerating = decelerating_;
    decelerating_ = false;
    hideIndicatorsLater();
    if (auto d = delegate_.lock(); d && wasDecelerating) d->scrollViewDidEndDecelerating(*this);
}

// Stops silently: neither the deceleration nor the scrolling-animation end callback is sent.
void ScrollView::stopScrolling() {
    stepTimer_.cancel();
    decelerating_ = false;
    if (scrollAnimating_) {
        scrollAnimationEnd_.cancel();
        scrollAnimating_ = false;
    }
}

// ---------------------------------------------------------------- indicators

namespace {
// An indicator along one axis: as long as the visible share of the content (never shorter than the
// minimum), and as far along `areaLength` as the content is scrolled.
struct IndicatorSpan {
    double start, length;
};
IndicatorSpan indicatorSpan(double areaLength, double visible, double content, double offset) {
    // An area and view of 480 over content of 1920, scrolled by 720, give a length of 120 and a
    // start of 180, half of the 360 left to travel. Callers pass only content longer than the
    // view, so the division holds. Past a limit the indicator stays at its end.
    const double length = std::max(kIndicatorMinLength, areaLength * visible / content);
    const double travel = std::max(0.0, areaLength - length);
    const double range = std::max(1.0, content - visible);
    return {travel * std::clamp(offset / range, 0.0, 1.0), length};
}
}  // namespace

void ScrollView::updateIndicators() {
    // Null until setup has made the layers.
    if (!hIndicator_) return;
    // Shown while dragging, decelerating or within the delay that hideIndicatorsLater starts; an
    // animated offset change does not show them by itself.
    bool active = dragging_ || decelerating_ || indicatorsVisible_;
    Rect b = bounds();
    Rect area = b.inset(scrollIndicatorInsets);
    double contentH = contentSize_.height + contentInset_.top + contentInset_.bottom;
    double contentW = contentSize_.width + contentInset_.left + contentInset_.right;
    Color c =
        indicatorStyle == ScrollViewIndicatorStyle::White ? Color::white(1, 0.5) : Color::white(0, 0.35);
    bool showV = active && showsVerticalScrollIndicator && contentH > b.height() + 0.5;
    vIndicator_->hidden = !showV;
    if (showV) {
        // Adding the inset measures from the resting position: with a top inset of 64 the view
        // rests at -64, which counts as 0.
        const auto span = indicatorSpan(area.height(), b.height(), contentH, b.y() + contentInset_.top);
        vIndicator_->backgroundColor = c;
        vIndicator_->setFrame({area.maxX() - kIndicatorThickness - 1, area.minY() + span.start,
                               kIndicatorThickness, span.length});
    }
    bool showH = active && showsHorizontalScrollIndicator && contentW > b.width() + 0.5;
    hIndicator_->hidden = !showH;
    if (showH) {
        const auto span = indicatorSpan(area.width(), b.width(), contentW, b.x() + contentInset_.left);
        hIndicator_->backgroundColor = c;
        hIndicator_->setFrame({area.minX() + span.start, area.maxY() - kIndicatorThickness - 1, span.length,
                               kIndicatorThickness});
    }
}

void ScrollView::flashScrollIndicators() {
    indicatorsVisible_ = true;
    updateIndicators();
    hideIndicatorsLater();
}

void ScrollView::hideIndicatorsLater() {
    // Keeps the indicators up for the delay after the drag or deceleration flag has been cleared.
    // Calling again restarts the delay.
    indicatorsVisible_ = true;
    indicatorTimer_.cancel();
    auto weak = weakSelf(this);
    indicatorTimer_ = RunLoop::main().dispatchAfter(Seconds(kIndicatorFadeDelay), [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->indicatorsVisible_ = false;
        self->updateIndicators();
    });
}

// ---------------------------------------------------------------- zoom

std::shared_ptr<View> ScrollView::zoomView() {
    auto d = delegate_.lock();
    // Without a delegate, or when it returns null, there is nothing to zoom.
    return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

void ScrollView::applyZoom(double scale) {
    auto view = zoomView();
    if (!view) return;
    zoomScale_ = scale;
    Size s = view->bounds().size;
    view->setTransform(AffineTransform::scale(scale, scale));
    // Scaling works about the centre, so moving the centre keeps the top left corner at the
    // content origin: a 200 by 100 view at scale 2 gets centre (200, 100) and content size 400 by
    // 200.
    view->setCenter({s.width * scale / 2, s.height * scale / 2});
    setContentSize({s.width * scale, s.height * scale});
    if (auto d = delegate_.lock()) d->scrollViewDidZoom(*this);
}

void ScrollView::setZoomScale(double scale, bool animated) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    scale = std::clamp(scale, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale));
    auto view = zoomView();
    if (!view || scale == zoomScale_) {
        // With no view to zoom the clamped scale is just stored, and no zoom callbacks are sent.
        zoomScale_ = view ? zoomScale_ : scale;
        return;
    }
    auto d = delegate_.lock();
    if (d) d->scrollViewWillBeginZooming(*this, view.get());
    zooming_ = true;
    auto finish = [weak = weakSelf(this), view, scale] {
        auto self = weak.lock();
        if (!self) return;
        self->zooming_ = false;
        // Zooming out shrinks the content, which can leave the old offset past the new maximum.
        self->setContentOffset(self->clampedOffset(self->contentOffset()));
        if (auto d = self->delegate_.lock()) d->scrollViewDidEndZooming(*self, view.get(), scale);
    };
    if (animated) {
        View::animate(
            Seconds(kScrollAnimationDuration), Seconds(0), AnimationOptionNone, [&] { applyZoom(scale); },
            [finish](bool) { finish(); });
    } else {
        applyZoom(scale);
        finish();
    }
}

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
    if (rect.isEmpty()) return;
    Size s = bounds().size;
    // The smaller ratio makes the whole rectangle fit: 100 by 100 in a view of 320 by 480 gives
    // 3.2, before the zoom limits apply.
    double scale = std::min(s.width / rect.width(), s.height / rect.height());
    scale = std::clamp(scale, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale));
    setZoomScale(scale, animated);
    // The rectangle is in unzoomed coordinates, so its middle is scaled by the zoom now in force:
    // (150, 150) at 3.2 becomes (480, 480), and a 320 by 480 view gets offset (320, 240).
    Point centre{rect.midX() * zoomScale_, rect.midY() * zoomScale_};
    setContentOffset(clampedOffset({centre.x - s.width / 2, centre.y - s.height / 2}), animated);
}

// ---------------------------------------------------------------- refresh parts

void ScrollView::setRefreshHeader(const std::shared_ptr<RefreshHeader>& header) {
    if (header_ == header) return;
    if (header_) header_->removeFromSuperview();
    header_ = header;
    // Goes in at the back, behind the other subviews, whereas the footer is added on top.
    if (header_) insertSubview(header_, 0);
}

void ScrollView::setRefreshFooter(const std::shared_ptr<RefreshFooter>& footer) {
    if (footer_ == footer) return;
    if (footer_) footer_->removeFromSuperview();
    footer_ = footer;
    if (footer_) addSubview(footer_);
}

void ScrollView::willMoveToSuperview(View*) {
    // Recognizers added while the view was being built could not learn their view yet.
    auto recognizers = gestureRecognizers();
    // Removing and adding again gives the recognizer its view. The loop runs over a copy, since
    // both calls change the view's own list.
    for (auto& r : recognizers) {
        if (r->view()) continue;
        removeGestureRecognizer(r);
        addGestureRecognizer(r);
    }
}

void ScrollView::layoutSubviews() {
    View::layoutSubviews();
    // Placed after the base class layout, so that the refresh parts have the last word on their
    // subviews.
    if (header_) header_->placeSubviews();
    if (footer_) footer_->placeSubviews();
}

}  // namespace plat
