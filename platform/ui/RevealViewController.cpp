/*
 * Keeps a front controller's view above a rear one and slides it sideways to uncover the rear.
 * Toggles, pushes, taps and the end of a drag all lead to moveFront, which shows the rear, moves
 * the front and, once a closing move is done, hides the rear again. moveGeneration_ ties each
 * completion to its move, so a newer move or a drag makes an older one harmless. The containers
 * exist once loadView has run, which is why several methods call view() first.
 */
#include "platform/ui/RevealViewController.h"

#include <algorithm>

#include "platform/core/WeakSelf.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace plat {

// Lets the tap begin just while the front is aside, so taps on a closed front are left to its
// content. It holds a plain pointer and must not be asked once the controller is gone.
class RevealViewController::Gate : public GestureRecognizerDelegate {
public:
    explicit Gate(RevealViewController* owner) : owner_(owner) {}
    bool gestureRecognizerShouldBegin(GestureRecognizer& r) override {
        if (&r == owner_->tap_.get()) return owner_->position_ == FrontViewPosition::Right;
        return owner_->panMayBegin();
    }

private:
    RevealViewController* owner_;
};

RevealViewController::RevealViewController(std::shared_ptr<ViewController> rear,
                                           std::shared_ptr<ViewController> front)
    : rear_(std::move(rear)), front_(std::move(front)) {}

// Starts at the controller itself and climbs its parents, so the nearest one wins. The controller
// must be owned by a shared_ptr, or shared_from_this throws.
std::shared_ptr<RevealViewController> revealViewController(const ViewController& controller) {
    auto c = std::const_pointer_cast<ViewController>(controller.shared_from_this());
    for (; c; c = c->parentViewController())
        if (auto r = std::dynamic_pointer_cast<RevealViewController>(c)) return r;
    return nullptr;
}

void RevealViewController::loadView() {
    auto v = std::make_shared<View>(Screen::bounds());
    v->autoresizingMask = FlexibleWidth | FlexibleHeight;
    // Set before the rest, because setFrontViewController returns early while no view is loaded.
    // The rear container is added first so that the front covers it; the rear's own view waits for
    // showRear.
    setView(v);
    gate_ = std::make_shared<Gate>(this);
    rearContainer_ = std::make_shared<View>(v->bounds());
    rearContainer_->autoresizingMask = FlexibleHeight;
    v->addSubview(rearContainer_);
    frontContainer_ = std::make_shared<View>(v->bounds());
    frontContainer_->autoresizingMask = FlexibleWidth | FlexibleHeight;
    frontContainer_->layer()->shadowOpacity = 0.4;
    frontContainer_->layer()->shadowRadius = 2.5;
    frontContainer_->layer()->shadowOffset = {0, 2.5};
    v->addSubview(frontContainer_);
    if (rear_) addChildViewController(rear_);
    if (front_) setFrontViewController(front_);
}

void RevealViewController::viewDidLayoutSubviews() {
    Rect b = view()->bounds();
    // A layout pass during a slide would otherwise put the front at its final place at once.
    if (!animating_)
        frontContainer_->setFrame(
            {position_ == FrontViewPosition::Right ? rearViewRevealWidth : 0, 0, b.width(), b.height()});
    rearContainer_->setFrame(
        {0, 0, rearShown_ ? rearViewRevealWidth + rearViewRevealOverdraw : b.width(), b.height()});
    if (rear_ && rear_->isViewLoaded() && rearShown_) rear_->view()->setFrame(rearContainer_->bounds());
}

void RevealViewController::setFrontViewController(const std::shared_ptr<ViewController>& front, bool) {
    auto old = front_;
    front_ = front;
    if (!isViewLoaded()) return;
    // An old front that has since moved to another parent is left alone.
    if (old && old != front && old->parentViewController().get() == this) {
        old->willMoveToParentViewController(nullptr);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        old->removeFromParentViewController();
    }
    if (!front) return;
    addChildViewController(front);
    auto v = front->view();
    v->setFrame(frontContainer_->bounds());
    v->autoresizingMask = FlexibleWidth | FlexibleHeight;
    frontContainer_->addSubview(v);
    front->didMoveToParentViewController(this);
}

void RevealViewController::pushFrontViewController(const std::shared_ptr<ViewController>& front,
                                                   bool animated) {
    if (front != front_) setFrontViewController(front, false);
    setFrontViewPosition(FrontViewPosition::Left, animated);
}

void RevealViewController::revealToggleAnimated(bool animated) {
    setFrontViewPosition(
        position_ == FrontViewPosition::Left ? FrontViewPosition::Right : FrontViewPosition::Left, animated);
}

void RevealViewController::showRear() {
    if (rearShown_ || !rear_) return;
    rearShown_ = true;
    Rect b = view()->bounds();
    rearContainer_->setFrame({0, 0, rearViewRevealWidth + rearViewRevealOverdraw, b.height()});
    auto v = rear_->view();
    v->setFrame(rearContainer_->bounds());
    rearContainer_->addSubview(v);
    rear_->didMoveToParentViewController(this);
}

// The rear stays a child controller and just its view leaves, so the next showRear can add it
// again.
void RevealViewController::hideRear() {
    if (!rearShown_ || !rear_) return;
    rearShown_ = false;
    if (rear_->isViewLoaded()) rear_->view()->removeFromSuperview();
}

void RevealViewController::setFrontViewPosition(FrontViewPosition position, bool animated) {
    view();
    moveFront(position == FrontViewPosition::Right ? rearViewRevealWidth : 0, animated, position);
}

void RevealViewController::moveFront(double x, bool animated, FrontViewPosition position) {
    auto d = delegate.lock();
    if (d) d->willMoveToPosition(*this, position);
    showRear();
    // Takes the target before the slide ends, so a toggle halfway through turns the front back.
    position_ = position;
    // Marks this move as the latest. If an opening is move 5 and a toggle starts move 6, the
    // completion of 5 finds 6 and does nothing, so it can't report a position that no longer
    // holds.
    int generation = ++moveGeneration_;
    Rect f = frontContainer_->frame();
    auto weak = weakSelf(this);
    auto done = [weak, position, generation] {
        auto self = weak.lock();
        if (!self || generation != self->moveGeneration_) return;
        self->animating_ = false;
        // Waits for the end of the slide, since the rear is still in sight while the front closes.
        if (position == FrontViewPosition::Left) self->hideRear();
        if (auto d = self->delegate.lock()) d->didMoveToPosition(*self, position);
    };
    if (animated && View::areAnimationsEnabled()) {
        animating_ = true;
        View::animate(
            Seconds(toggleAnimationDuration), Seconds(0), AnimationOptionCurveEaseOut,
            [&] {
                frontContainer_->setFrame({x, f.y(), f.width(), f.height()});
            },
            [done](bool) { done(); });
    } else {
        frontContainer_->setFrame({x, f.y(), f.width(), f.height()});
        done();
    }
}

std::shared_ptr<PanGestureRecognizer> RevealViewController::panGestureRecognizer() {
    if (!pan_) {
        // Loads the view, which creates the gate_ and frontContainer_ used below.
        view();
        pan_ = PanGestureRecognizer::make();
        pan_->delegate = gate_;
        auto weak = weakSelf(this);
        pan_->addTarget(bindWeak(weak, &RevealViewController::handlePan));
        frontContainer_->addGestureRecognizer(pan_);
    }
    return pan_;
}

std::shared_ptr<TapGestureRecognizer> RevealViewController::tapGestureRecognizer() {
    if (!tap_) {
        view();
        tap_ = TapGestureRecognizer::make();
        tap_->delegate = gate_;
        auto weak = weakSelf(this);
        tap_->addTarget([weak](GestureRecognizer& r) {
            auto self = weak.lock();
            if (self && r.state() == GestureState::Ended)
                self->setFrontViewPosition(FrontViewPosition::Left, true);
        });
        frontContainer_->addGestureRecognizer(tap_);
    }
    return tap_;
}

bool RevealViewController::panMayBegin() {
    auto v = pan_->view();
    if (!v) return false;
    Point t = pan_->translationInView(v.get());
    if (std::abs(t.x) < std::abs(t.y)) return false;  // vertical drags belong to the page
    if (draggableBorderWidth > 0 && position_ == FrontViewPosition::Left) {
        // Where the drag began, in the coordinates of the view that carries the gesture.
        Point now = pan_->locationInView(v.get());
        // Position minus translation is the start: at 50 after moving 20, the drag began at 30, so
        // a border of 25 refuses it. An open front has no such limit.
        if (now.x - t.x > draggableBorderWidth) return false;
    }
    return true;
}

void RevealViewController::handlePan() {
    Rect f = frontContainer_->frame();
    double maxX = rearViewRevealWidth + rearViewRevealOverdraw;
    switch (pan_->state()) {
        case GestureState::Began:
            // Makes a running slide's completion stale, so it can't hide the rear during the drag.
            ++moveGeneration_;
            animating_ = false;
            panStartX_ = f.x();
            showRear();
            [[fallthrough]];
        case GestureState::Changed: {
            // Measured in the outer view, because the front container itself moves with the drag.
            // The front can go past the reveal width by the overdraw; letting go settles it.
            double x = std::clamp(panStartX_ + pan_->translationInView(view().get()).x, 0.0, maxX);
            frontContainer_->setFrame({x, f.y(), f.width(), f.height()});
            break;
        }
        case GestureState::Ended:
        case GestureState::Cancelled: {
            double v = pan_->velocityInView(view().get()).x;
            // A fast flick decides by its direction, otherwise the half-way mark does. With a
            // reveal width of 260, release at 140 opens and at 130 closes. The move runs even when
            // the position is unchanged, so a drag that ends closed hides the rear again.
            FrontViewPosition target = v > quickFlickVelocity            ? FrontViewPosition::Right
                                       : v < -quickFlickVelocity         ? FrontViewPosition::Left
                                       : f.x() > rearViewRevealWidth / 2 ? FrontViewPosition::Right
                                                                         : FrontViewPosition::Left;
            setFrontViewPosition(target, true);
            break;
        }
        default:
            break;
    }
}

}  // namespace plat
