/*
 * Defines bit masks for control events and states, and a view class built on them. Events are
 * separate bits, so one registration can cover several of them in a single targets_ entry, next to
 * its handler and optional owner. Subclasses adapt the control by overriding the tracking hooks,
 * the state setters or stateDidChange(), which asks for a redraw and a new layout.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace plat {

enum ControlEvents : unsigned {
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchDownRepeat = 1u << 1,
    ControlEventTouchDragInside = 1u << 2,
    ControlEventTouchDragOutside = 1u << 3,
    ControlEventTouchDragEnter = 1u << 4,
    ControlEventTouchDragExit = 1u << 5,
    ControlEventTouchUpInside = 1u << 6,
    ControlEventTouchUpOutside = 1u << 7,
    ControlEventTouchCancel = 1u << 8,
    ControlEventValueChanged = 1u << 12,
    ControlEventEditingDidBegin = 1u << 16,
    ControlEventEditingChanged = 1u << 17,
    ControlEventEditingDidEnd = 1u << 18,
    ControlEventEditingDidEndOnExit = 1u << 19,
    // Covers bits 0 to 11, so ValueChanged at bit 12 lies outside it: 0x1000 & 0x0FFF is 0. The
    // editing mask below covers bits 16 to 19 and leaves it out as well.
    ControlEventAllTouchEvents = 0x00000FFFu,
    ControlEventAllEditingEvents = 0x000F0000u,
    ControlEventAllEvents = 0xFFFFFFFFu,
};

// State bits; Normal is no bit.
enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1u << 0,
    ControlStateDisabled = 1u << 1,
    ControlStateSelected = 1u << 2,
};

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

// A view that tracks touches and sends actions for control events. Handlers are called in the
// order they were added; a handler with an owner is skipped once the owner is gone.
class Control : public View {
public:
    using Handler = std::function<void(Control& sender)>;
    using View::View;

    void addTarget(Handler handler, unsigned events, std::weak_ptr<const void> owner = {});
    void removeTargets(unsigned events);
    void removeAllTargets() { targets_.clear(); }
    bool hasTargets(unsigned events) const;
    virtual void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    ContentHorizontalAlignment contentHorizontalAlignment = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment contentVerticalAlignment = ContentVerticalAlignment::Center;

    // Tracking hooks for subclasses (locations in the control's coordinates).
    virtual bool beginTracking(const Touch& touch);
    virtual bool continueTracking(const Touch& touch);
    virtual void endTracking(const Touch& touch);
    virtual void cancelTracking();

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;

    // How far outside its bounds a tracked touch still counts as inside.
    static constexpr double kTouchSlop = 70;

protected:
    // Negative insets grow the rectangle, here by 70 points on each side. With bounds from (0, 0)
    // to (100, 40), a touch at (160, 20) still counts as inside and one at (180, 20) does not.
    bool isInsideForTracking(Point p) const { return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p); }
    // An override that does not call this version loses both requests.
    virtual void stateDidChange() {
        setNeedsDisplay();
        setNeedsLayout();
    }

private:
    struct Target {
        Handler handler;
        unsigned events;
        std::weak_ptr<const void> owner;
        // An empty weak_ptr reports expired() just like one whose owner has died, so this flag
        // tells a handler that never had an owner from one to skip.
        bool hasOwner;
    };
    std::vector<Target> targets_;
    bool enabled_ = true, selected_ = false, highlighted_ = false;
    bool tracking_ = false, touchInside_ = false;
};

}  // namespace plat
