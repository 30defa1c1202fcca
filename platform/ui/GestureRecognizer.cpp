/*
 * Recognizes taps, pans, edge pans, swipes and long presses from touch events. The base class
 * keeps the current touches and the last centroid; the subclasses test movement, time and finger
 * count around its touch methods and move on through setState(), which runs the actions. Once a
 * gesture has ended or failed, reset() has to bring it back to Possible before it can be
 * recognized again. Timers give up on an unfinished multi-tap and begin a long press, holding only
 * weak references. Distances are measured in window coordinates.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/WeakSelf.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace plat {

// ---------------------------------------------------------------- base

void GestureRecognizer::addTarget(Action action, std::weak_ptr<const void> owner) {
    // An empty weak_ptr and an expired one both report expired(), so ownership is compared
    // instead. An owner that is already gone still differs from none and its action is skipped,
    // while an action added without an owner keeps running.
    std::weak_ptr<const void> none;
    bool hasOwner = owner.owner_before(none) || none.owner_before(owner);
    targets_.push_back({std::move(action), std::move(owner), hasOwner});
}

void GestureRecognizer::setState(GestureState state) {
    state_ = state;
    if (state == GestureState::Possible || state == GestureState::Failed) return;
    // Holding self and a copy of the targets lets an action drop the recognizer or change its
    // targets while the loop runs. shared_from_this() needs an object owned by a shared_ptr, as
    // the make() functions create.
    auto self = shared_from_this();
    auto targets = targets_;
    for (auto& t : targets) {
        if (t.hasOwner && t.owner.expired()) continue;
        if (t.action) t.action(*this);
    }
}

bool GestureRecognizer::shouldBegin() {
    if (auto d = delegate.lock()) return d->gestureRecognizerShouldBegin(*this);
    return true;
}

Point GestureRecognizer::centroid() const {
    if (touches_.empty()) return lastCentroid_;
    Point sum;
    for (auto* t : touches_) sum = sum + t->windowLocation;
    return sum * (1.0 / touches_.size());
}

Point GestureRecognizer::locationInView(const View* view) const {
    Point p = centroid();
    return view ? view->convertPointFromView(p, nullptr) : p;
}

void GestureRecognizer::track(const TouchList& touches, bool add) {
    for (auto* t : touches) {
        auto it = std::find(touches_.begin(), touches_.end(), t);
        if (add && it == touches_.end()) touches_.push_back(t);
        if (!add && it != touches_.end()) touches_.erase(it);
    }
    // Skipped when the list becomes empty, so centroid() can still give actions the last position
    // after the final lift.
    if (!touches_.empty()) lastCentroid_ = centroid();
}

void GestureRecognizer::touchesBegan(const TouchList& touches) {
    track(touches, true);
}
void GestureRecognizer::touchesMoved(const TouchList& touches) {
    lastCentroid_ = centroid();
    (void)touches;
}
void GestureRecognizer::touchesEnded(const TouchList& touches) {
    track(touches, false);
}
void GestureRecognizer::touchesCancelled(const TouchList& touches) {
    // The touches leave the list before the state changes. An active gesture then reports
    // Cancelled to its actions, while one still Possible fails silently.
    track(touches, false);
    if (isActive())
        setState(GestureState::Cancelled);
    else if (state_ == GestureState::Possible)
        state_ = GestureState::Failed;
}

void GestureRecognizer::reset() {
    state_ = GestureState::Possible;
    touches_.clear();
}

// ---------------------------------------------------------------- tap

std::shared_ptr<TapGestureRecognizer> TapGestureRecognizer::make(Action action,
                                                                 std::weak_ptr<const void> owner) {
    auto r = std::make_shared<TapGestureRecognizer>();
    if (action) r->addTarget(std::move(action), std::move(owner));
    return r;
}

void TapGestureRecognizer::touchesBegan(const TouchList& touches) {
    // Has to be read before the base call adds the new touches.
    bool firstOfTap = touches_.empty();
    GestureRecognizer::touchesBegan(touches);
    if (state() != GestureState::Possible) return;
    timeout_.cancel();
    // Only the first tap sets the start, so movement during a second tap is measured from there
    // too.
    if (firstOfTap && taps_ == 0) start_ = centroid();
    // Fingers may lift one by one, so the highest count is kept for touchesEnded() to compare with
    // the required number.
    maxTouches_ = std::max(maxTouches_, numberOfTouches());
    if (numberOfTouches() > numberOfTouchesRequired) setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchList& touches) {
    GestureRecognizer::touchesMoved(touches);
    if (state() != GestureState::Possible) return;
    Point d = centroid() - start_;
    if (std::hypot(d.x, d.y) > kMaxMovement) setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchList& touches) {
    // True when this event lifts all the fingers that are left; tested before the base call
    // removes them.
    bool last = touches.size() >= touches_.size();
    if (state() == GestureState::Possible && last) {
        lastCentroid_ = centroid();
        // With two taps required, the first lift makes taps_ 1 and starts the 0.35 s wait, and a
        // second lift makes it 2 and ends the gesture. If fewer fingers came down than required,
        // the tap fails.
        if (maxTouches_ != numberOfTouchesRequired) {
            setState(GestureState::Failed);
        } else if (++taps_ >= numberOfTapsRequired) {
            setState(shouldBegin() ? GestureState::Ended : GestureState::Failed);
        } else {
            maxTouches_ = 0;
            auto weak = weakSelf(this);
            // A finger on the screen means the next tap has begun, so the timer leaves the gesture
            // alone. Otherwise it fails and resets it here, and the next touch counts as a first
            // tap.
            timeout_ = RunLoop::main().dispatchAfter(Seconds(kMaxTapInterval), [weak] {
                if (auto self = weak.lock();
                    self && self->state() == GestureState::Possible && self->numberOfTouches() == 0) {
                    self->setState(GestureState::Failed);
                    self->reset();
                }
            });
        }
    }
    // Comes last so that the actions run above still see the lifting fingers in numberOfTouches().
    GestureRecognizer::touchesEnded(touches);
}

void TapGestureRecognizer::touchesCancelled(const TouchList& touches) {
    GestureRecognizer::touchesCancelled(touches);
    setState(GestureState::Failed);
}

void TapGestureRecognizer::reset() {
    GestureRecognizer::reset();
    taps_ = 0;
    maxTouches_ = 0;
    // A wait left running could fail the next gesture.
    timeout_.cancel();
}

// ---------------------------------------------------------------- pan

std::shared_ptr<PanGestureRecognizer> PanGestureRecognizer::make(Action action,
                                                                 std::weak_ptr<const void> owner) {
    auto r = std::make_shared<PanGestureRecognizer>();
    if (action) r->addTarget(std::move(action), std::move(owner));
    return r;
}

namespace {
Point directionIn(const View* view, Point windowVector) {
    if (!view) return windowVector;
    // Subtracting the converted origin removes the view's position and leaves a pure direction.
    // For an unscaled view at (100, 50), the vector (10, 0) becomes (-90, -50) - (-100, -50) =
    // (10, 0).
    return view->convertPointFromView(windowVector, nullptr) -
           view->convertPointFromView(Point{0, 0}, nullptr);
}
}  // namespace

Point PanGestureRecognizer::translationInView(const View* view) const {
    return directionIn(view, centroid() - startWindow_ - translationBase_);
}

void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
    Point inWindow =
        view ? view->convertPointToView(translation, nullptr) - view->convertPointToView(Point{0, 0}, nullptr)
             : translation;
    // Chosen so that translationInView() returns the given value right now. With the start at 100
    // and the centroid at 130, setting 0 makes the base 30; at 145 the translation then reads 15.
    translationBase_ = centroid() - startWindow_ - inWindow;
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
    return directionIn(view, velocityWindow_);
}

void PanGestureRecognizer::sample(Point p, double time) {
    // Only movement is kept: a release where the finger already was must not read as a stop.
    if (samples_.empty() || !(p == samples_.back().point)) {
        // A move with no later time replaces the last point, so the times in the list strictly
        // increase.
        if (!samples_.empty() && time <= samples_.back().time)
            samples_.back().point = p;
        else
            samples_.push_back({p, time});
    }
    while (samples_.size() > 2 && samples_[1].time < time - kVelocityWindow) samples_.pop_front();

    // The trimming above keeps at least two samples once there are two, so a lone recent move has
    // one to be measured from. Points x = 0, 10 and 30 at 0, 0.05 and 0.1 s give 30 / 0.1 = 300
    // points per second. If the finger then lifts at 0.25 s without moving, no sample is recent
    // enough and the velocity becomes zero.
    auto inWindow = std::find_if(samples_.begin(), samples_.end(),
                                 [&](const Sample& s) { return s.time >= time - kVelocityWindow; });
    if (inWindow == samples_.end()) {
        velocityWindow_ = {};  // held still for the whole window
        return;
    }
    // A lone recent move is measured from the one before it, however long ago that was.
    if (inWindow == samples_.end() - 1 && inWindow != samples_.begin()) --inWindow;
    // With no time passed the earlier velocity stays, which avoids dividing by zero.
    if (time > inWindow->time) velocityWindow_ = (p - inWindow->point) * (1.0 / (time - inWindow->time));
}

void PanGestureRecognizer::touchesBegan(const TouchList& touches) {
    bool first = touches_.empty();
    GestureRecognizer::touchesBegan(touches);
    if (first && state() == GestureState::Possible) {
        startWindow_ = centroid();
        samples_.assign(1, {startWindow_, touches.empty() ? currentMediaTime() : touches.front()->timestamp});
        velocityWindow_ = {};
        translationBase_ = {};
    }
}

void PanGestureRecognizer::touchesMoved(const TouchList& touches) {
    GestureRecognizer::touchesMoved(touches);
    double time = touches.empty() ? currentMediaTime() : touches.front()->timestamp;
    Point c = centroid();
    if (state() == GestureState::Possible) {
        // Sampling starts before the gesture does, so the Began actions can already read a
        // velocity.
        sample(c, time);
        Point d = c - startWindow_;
        int n = numberOfTouches();
        // A move of (6, 8) is exactly 10 points and is enough. With the wrong number of fingers
        // the gesture stays Possible and may begin on a later move, but a refused start fails it.
        // The start point is not moved, so the first translation includes these points.
        if (std::hypot(d.x, d.y) >= kHysteresis && n >= minimumNumberOfTouches &&
            n <= maximumNumberOfTouches) {
            if (canBeginAt(startWindow_) && shouldBegin())
                setState(GestureState::Began);
            else
                setState(GestureState::Failed);
        }
    } else if (isActive()) {
        sample(c, time);
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchList& touches) {
    double time = touches.empty() ? currentMediaTime() : touches.front()->timestamp;
    // Taken while the lifting fingers still count; after a long hold this sample is what brings
    // the velocity to zero.
    if (isActive()) sample(centroid(), time);
    GestureRecognizer::touchesEnded(touches);
    if (touches_.empty()) {
        if (isActive())
            setState(GestureState::Ended);
        else if (state() == GestureState::Possible)
            setState(GestureState::Failed);
    }
}

void PanGestureRecognizer::touchesCancelled(const TouchList& touches) {
    GestureRecognizer::touchesCancelled(touches);
}

void PanGestureRecognizer::reset() {
    GestureRecognizer::reset();
    samples_.clear();
    velocityWindow_ = {};
    translationBase_ = {};
}

std::shared_ptr<ScreenEdgePanGestureRecognizer> ScreenEdgePanGestureRecognizer::make(
    unsigned edges, Action action, std::weak_ptr<const void> owner) {
    auto r = std::make_shared<ScreenEdgePanGestureRecognizer>();
    r->edges = edges;
    if (action) r->addTarget(std::move(action), std::move(owner));
    return r;
}

bool ScreenEdgePanGestureRecognizer::canBeginAt(Point p) const {
    auto v = view();
    auto w = v ? v->window() : nullptr;
    // Without a window a 375 by 667 rectangle is used. At that width a left-edge pan must start at
    // x = 20 or less, and a right-edge one at x = 355 or more.
    Rect b = w ? w->bounds() : Rect{0, 0, 375, 667};
    return ((edges & RectEdgeLeft) && p.x - b.minX() <= kEdgeWidth) ||
           ((edges & RectEdgeRight) && b.maxX() - p.x <= kEdgeWidth) ||
           ((edges & RectEdgeTop) && p.y - b.minY() <= kEdgeWidth) ||
           ((edges & RectEdgeBottom) && b.maxY() - p.y <= kEdgeWidth);
}

// ---------------------------------------------------------------- swipe

std::shared_ptr<SwipeGestureRecognizer> SwipeGestureRecognizer::make(unsigned direction, Action action,
                                                                     std::weak_ptr<const void> owner) {
    auto r = std::make_shared<SwipeGestureRecognizer>();
    r->direction = direction;
    if (action) r->addTarget(std::move(action), std::move(owner));
    return r;
}

void SwipeGestureRecognizer::touchesBegan(const TouchList& touches) {
    bool first = touches_.empty();
    GestureRecognizer::touchesBegan(touches);
    // The first finger overwrites both values, so nothing from an earlier swipe carries over.
    if (first) {
        start_ = centroid();
        startTime_ = touches.empty() ? currentMediaTime() : touches.front()->timestamp;
    }
    if (numberOfTouches() > numberOfTouchesRequired && state() == GestureState::Possible)
        setState(GestureState::Failed);
}

bool SwipeGestureRecognizer::check(Point now, double time) {
    if (time - startTime_ > kMaxDuration) return false;
    Point d = now - start_;
    // Sideways drift may be at most half the distance: (60, 20) passes as a right swipe, (60, 40)
    // does not, since 40 is over 30. If direction holds several bits, one match is enough.
    auto along = [&](double primary, double secondary) {
        return primary >= kMinDistance && std::fabs(secondary) <= primary / 2;
    };
    return ((direction & SwipeRight) && along(d.x, d.y)) || ((direction & SwipeLeft) && along(-d.x, d.y)) ||
           ((direction & SwipeDown) && along(d.y, d.x)) || ((direction & SwipeUp) && along(-d.y, d.x));
}

void SwipeGestureRecognizer::touchesMoved(const TouchList& touches) {
    GestureRecognizer::touchesMoved(touches);
    if (state() != GestureState::Possible) return;
    double time = touches.empty() ? currentMediaTime() : touches.front()->timestamp;
    // Recognized as soon as the distance is covered, without waiting for the lift. A move that is
    // still too short stays Possible until 0.5 s have passed.
    if (numberOfTouches() == numberOfTouchesRequired && check(centroid(), time))
        setState(shouldBegin() ? GestureState::Ended : GestureState::Failed);
    else if (time - startTime_ > kMaxDuration)
        setState(GestureState::Failed);
}

void SwipeGestureRecognizer::touchesEnded(const TouchList& touches) {
    if (state() == GestureState::Possible) {
        double time = touches.empty() ? currentMediaTime() : touches.front()->timestamp;
        lastCentroid_ = centroid();
        // The first lift decides, while the lifting fingers still count, so a two-finger swipe
        // does not wait for the second finger.
        if (numberOfTouches() == numberOfTouchesRequired && check(centroid(), time))
            setState(shouldBegin() ? GestureState::Ended : GestureState::Failed);
        else
            setState(GestureState::Failed);
    }
    GestureRecognizer::touchesEnded(touches);
}

void SwipeGestureRecognizer::touchesCancelled(const TouchList& touches) {
    GestureRecognizer::touchesCancelled(touches);
    setState(GestureState::Failed);
}

// ---------------------------------------------------------------- long press

std::shared_ptr<LongPressGestureRecognizer> LongPressGestureRecognizer::make(
    Action action, std::weak_ptr<const void> owner) {
    auto r = std::make_shared<LongPressGestureRecognizer>();
    if (action) r->addTarget(std::move(action), std::move(owner));
    return r;
}

void LongPressGestureRecognizer::touchesBegan(const TouchList& touches) {
    bool first = touches_.empty();
    GestureRecognizer::touchesBegan(touches);
    if (!first || state() != GestureState::Possible) return;
    start_ = centroid();
    auto weak = weakSelf(this);
    timer_ = RunLoop::main().dispatchAfter(Seconds(minimumPressDuration), [weak] {
        auto self = weak.lock();
        // By the time the timer fires, the press may have failed or lost its fingers. The delegate
        // is asked only after this test, when the press has lasted long enough.
        if (!self || self->state() != GestureState::Possible || self->numberOfTouches() == 0) return;
        self->setState(self->shouldBegin() ? GestureState::Began : GestureState::Failed);
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchList& touches) {
    GestureRecognizer::touchesMoved(touches);
    Point d = centroid() - start_;
    // The movement limit holds only before Began; afterwards moves of any length report Changed.
    if (state() == GestureState::Possible && std::hypot(d.x, d.y) > allowableMovement) {
        timer_.cancel();
        setState(GestureState::Failed);
    } else if (isActive()) {
        setState(GestureState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchList& touches) {
    // Stored before the touches are removed, because track() leaves the centroid alone once the
    // list is empty and the Ended actions read it.
    lastCentroid_ = centroid();
    GestureRecognizer::touchesEnded(touches);
    if (!touches_.empty()) return;
    timer_.cancel();
    if (isActive())
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void LongPressGestureRecognizer::touchesCancelled(const TouchList& touches) {
    timer_.cancel();
    GestureRecognizer::touchesCancelled(touches);
}

void LongPressGestureRecognizer::reset() {
    GestureRecognizer::reset();
    // Without this, the timer of a press that was reset could fire during the next one.
    timer_.cancel();
}

}  // namespace plat
