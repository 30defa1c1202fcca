/*
 * Turns touches on a control into control events and passes them to registered handlers. The touch
 * methods update the tracking, inside and highlight flags first and send events last, so handlers
 * see the new state. State setters call stateDidChange() just when a value really changes. The
 * control must be owned by a shared_ptr, because sending events calls shared_from_this().
 */
#include "platform/ui/Control.h"

#include "platform/ui/GestureRecognizer.h"

namespace plat {

void Control::addTarget(Handler handler, unsigned events, std::weak_ptr<const void> owner) {
    std::weak_ptr<const void> none;
    // An empty weak_ptr and one whose owner has died both report expired(). Comparing ownership
    // with an empty pointer tells them apart, and must happen before owner is moved below.
    bool hasOwner = owner.owner_before(none) || none.owner_before(owner);
    targets_.push_back({std::move(handler), events, std::move(owner), hasOwner});
}

void Control::removeTargets(unsigned events) {
    for (auto it = targets_.begin(); it != targets_.end();) {
        // Clears just the given bits: a target for 0b11 stays with 0b10 after removing 0b01, and
        // is erased once nothing is left.
        it->events &= ~events;
        it = it->events == 0 ? targets_.erase(it) : it + 1;
    }
}

bool Control::hasTargets(unsigned events) const {
    for (auto& t : targets_)
        if (t.events & events) return true;
    return false;
}

void Control::sendActionsForControlEvents(unsigned events) {
    // Keeps the control alive if a handler drops the last outside reference to it.
    auto self = shared_from_this();
    // Handlers may add or remove targets, which would invalidate iterators into targets_. Changes
    // take effect at the next send.
    auto targets = targets_;
    for (auto& t : targets) {
        if (!(t.events & events) || !t.handler) continue;
        if (t.hasOwner && t.owner.expired()) continue;
        t.handler(*this);
    }
}

void Control::setEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    // Written directly, not through setHighlighted(), so stateDidChange() runs once.
    if (!e) highlighted_ = false;
    stateDidChange();
}

void Control::setSelected(bool s) {
    if (s == selected_) return;
    selected_ = s;
    stateDidChange();
}

void Control::setHighlighted(bool h) {
    if (h == highlighted_) return;
    highlighted_ = h;
    stateDidChange();
}

unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (highlighted_) s |= ControlStateHighlighted;
    if (!enabled_) s |= ControlStateDisabled;
    if (selected_) s |= ControlStateSelected;
    return s;
}

bool Control::beginTracking(const Touch&) {
    return true;
}
bool Control::continueTracking(const Touch&) {
    return true;
}
void Control::endTracking(const Touch&) {}
void Control::cancelTracking() {}

void Control::touchesBegan(const TouchList& touches) {
    if (!enabled_ || touches.empty()) return;
    const Touch& t = *touches.front();
    touchInside_ = true;
    tracking_ = beginTracking(t);
    setHighlighted(true);
    auto self = shared_from_this();
    // Both bits go in one call, so a handler registered for both runs once per touch.
    if (t.tapCount > 1)
        sendActionsForControlEvents(ControlEventTouchDown | ControlEventTouchDownRepeat);
    else
        sendActionsForControlEvents(ControlEventTouchDown);
}

void Control::touchesMoved(const TouchList& touches) {
    if (!enabled_ || touches.empty()) return;
    const Touch& t = *touches.front();
    auto self = shared_from_this();
    bool wasInside = touchInside_;
    touchInside_ = isInsideForTracking(t.locationInView(this));
    setHighlighted(touchInside_);
    if (tracking_) tracking_ = continueTracking(t);
    unsigned events = touchInside_ ? ControlEventTouchDragInside : ControlEventTouchDragOutside;
    // Crossing the edge adds a second bit: leaving sends DragOutside together with DragExit.
    if (wasInside != touchInside_)
        events |= touchInside_ ? ControlEventTouchDragEnter : ControlEventTouchDragExit;
    sendActionsForControlEvents(events);
}

void Control::touchesEnded(const TouchList& touches) {
    if (touches.empty()) return;
    const Touch& t = *touches.front();
    auto self = shared_from_this();
    // Read before the flags are reset. highlighted_ counts too, so a touch whose beginTracking()
    // returned false can still send a touch-up event.
    bool wasTracking = tracking_ || highlighted_;
    touchInside_ = isInsideForTracking(t.locationInView(this));
    if (tracking_) endTracking(t);
    tracking_ = false;
    setHighlighted(false);
    // Checked late so that a control disabled in mid-touch still ends its tracking, but sends
    // nothing.
    if (!enabled_ || !wasTracking) return;
    sendActionsForControlEvents(touchInside_ ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
}

void Control::touchesCancelled(const TouchList&) {
    auto self = shared_from_this();
    bool was = tracking_ || highlighted_;
    if (tracking_) cancelTracking();
    tracking_ = false;
    setHighlighted(false);
    if (was) sendActionsForControlEvents(ControlEventTouchCancel);
}

}  // namespace plat
