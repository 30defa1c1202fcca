/*
 * Carries a window's touches to gesture recognizers and views, and keeps the window registered
 * with the application while it is shown. Each finger is a Touch owned by touches_ from its began
 * event to its end or cancel, and all of its events funnel into deliver. There the recognizers
 * hear an event first, then a winner among them fails its rivals and may cut the view off, and
 * only then does the view hear it. The view and recognizers are chosen when the touch begins, so a
 * finger that slides elsewhere still reports to them.
 */
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/WeakSelf.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"

namespace plat {

struct Window::TouchState {
    struct Active {
        std::unique_ptr<Touch> touch;
        // Once set, the view hears nothing more of this touch, while its recognizers go on.
        bool viewCancelled = false;
    };
    std::map<int, Active> touches;
    Point lastTapPoint;
    // Negative until a first touch ends, so that the first touch cannot count as a repeat.
    double lastTapTime = -1;
    int lastTapCount = 0;
};

Window::Window() : Window(Screen::bounds()) {}

Window::Window(const Rect& frame) : View(frame), touches_(std::make_unique<TouchState>()) {}

Window::~Window() {
    // Recognizers must not keep pointers to touches that die with the window.
    for (auto& [id, active] : touches_->touches)
        for (auto& weak : active.touch->gestureRecognizers)
            if (auto r = weak.lock()) {
                r->forgetTouch(active.touch.get());
                r->reset();
            }
}

void Window::setVisible(bool visible) {
    if (visible == visible_) return;
    auto self = sharedSelf(this);
    if (visible) {
        visible_ = true;
        Application::sharedApplication().addWindow(self);
        noteWindowChange(nullptr, this, true);
        noteWindowChange(nullptr, this, false);
        setNeedsLayout();
    } else {
        noteWindowChange(this, nullptr, true);
        visible_ = false;
        noteWindowChange(this, nullptr, false);
        auto& app = Application::sharedApplication();
        if (app.keyWindow().get() == this) app.setKeyWindow(nullptr);
        app.removeWindow(this);
    }
}

void Window::makeKeyAndVisible() {
    View::setHidden(false);
    setVisible(true);
    makeKeyWindow();
}

void Window::makeKeyWindow() {
    Application::sharedApplication().setKeyWindow(sharedSelf(this));
}

bool Window::isKeyWindow() const {
    return Application::sharedApplication().keyWindow().get() == this;
}

// isVisible needs both the view's own flag and visible_, so the two change together here.
void Window::setHidden(bool hidden) {
    View::setHidden(hidden);
    setVisible(!hidden);
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
    if (root_ == controller) return;
    if (root_ && root_->isViewLoaded()) root_->view()->removeFromSuperview();
    root_ = controller;
    if (!controller) return;
    auto v = controller->view();
    v->setFrame(bounds());
    v->autoresizingMask = FlexibleWidth | FlexibleHeight;
    insertSubview(v, 0);
}

void Window::sendTouchBegan(int id, Point p) {
    deliver(TouchPhase::Began, id, p);
}
void Window::sendTouchMoved(int id, Point p) {
    deliver(TouchPhase::Moved, id, p);
}
void Window::sendTouchEnded(int id, Point p) {
    deliver(TouchPhase::Ended, id, p);
}
// The empty location is never read: deliver leaves a cancelled touch where it last was.
void Window::sendTouchCancelled(int id) {
    deliver(TouchPhase::Cancelled, id, {});
}

namespace {

bool simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
    if (auto d = a.delegate.lock(); d && d->gestureRecognizerShouldRecognizeSimultaneously(a, b)) return true;
    if (auto d = b.delegate.lock(); d && d->gestureRecognizerShouldRecognizeSimultaneously(b, a)) return true;
    return false;
}

// Gives strong references, so a recognizer dropped by a handler midway through an event survives
// until deliver returns.
std::vector<std::shared_ptr<GestureRecognizer>> recognizersOf(const Touch& touch) {
    std::vector<std::shared_ptr<GestureRecognizer>> list;
    for (auto& weak : touch.gestureRecognizers)
        if (auto r = weak.lock()) list.push_back(r);
    return list;
}

}  // namespace

void Window::deliver(TouchPhase phase, int id, Point location) {
    // Holds the window through handlers that may release it; the window must be owned by a
    // shared_ptr, or this throws.
    auto self = shared_from_this();
    auto& state = *touches_;
    double now = currentMediaTime();

    if (phase == TouchPhase::Began) {
        // A second began for a live id closes the old touch first, so that it ends with a cancel
        // before its entry is replaced.
        if (state.touches.count(id)) deliver(TouchPhase::Cancelled, id, {});
        auto touch = std::make_unique<Touch>();
        touch->identifier = id;
        touch->phase = phase;
        touch->windowLocation = touch->previousWindowLocation = location;
        touch->timestamp = now;
        touch->window = std::static_pointer_cast<Window>(self);
        // The gap runs from the end of the last touch to this start, and the distance limit is
        // inclusive. After an end at (100, 100), a start in time at (118, 124) is 30 away and adds
        // one to the count; at (119, 124) it is about 30.6 away and the count restarts at 1.
        Point d = location - state.lastTapPoint;
        bool repeat = state.lastTapTime >= 0 &&
                      now - state.lastTapTime <= TapGestureRecognizer::kMaxTapInterval &&
                      std::hypot(d.x, d.y) <= 30;
        touch->tapCount = repeat ? state.lastTapCount + 1 : 1;
        auto hit = hitTest(location);
        touch->view = hit;
        // Recognizers of the hit view and its ancestors, unless a view on the way keeps them out.
        std::vector<View*> path;
        for (View* v = hit.get(); v;) {
            for (auto& r : v->gestureRecognizers()) {
                if (!r->enabled) continue;
                bool allowed = true;
                for (View* inner : path)
                    if (!inner->allowsAncestorGesture(*r)) allowed = false;
                if (auto d = r->delegate.lock();
                    allowed && d && !d->gestureRecognizerShouldReceiveTouch(*r, *touch))
                    allowed = false;
                if (allowed) touch->gestureRecognizers.push_back(r);
            }
            // Added after its own recognizers are checked, so a view can keep out its ancestors'
            // gestures but not its own.
            path.push_back(v);
            auto s = v->superview();
            v = s.get();
        }
        state.touches[id] = {std::move(touch), false};
    }

    auto it = state.touches.find(id);
    if (it == state.touches.end()) return;
    Touch* touch = it->second.touch.get();
    if (phase != TouchPhase::Began && phase != TouchPhase::Cancelled) {
        touch->previousWindowLocation = touch->windowLocation;
        touch->windowLocation = location;
    }
    touch->phase = phase;
    touch->timestamp = now;
    TouchList list{touch};
    auto recognizers = recognizersOf(*touch);

    for (auto& r : recognizers) {
        auto rs = r->state();
        // Recognizers that are done sit out the rest; an ended one still hears a new touch begin.
        if (rs == GestureState::Failed || rs == GestureState::Cancelled ||
            (rs == GestureState::Ended && phase != TouchPhase::Began))
            continue;
        switch (phase) {
            case TouchPhase::Began:
                r->touchesBegan(list);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                r->touchesMoved(list);
                break;
            case TouchPhase::Ended:
                r->touchesEnded(list);
                break;
            case TouchPhase::Cancelled:
                r->touchesCancelled(list);
                break;
        }
    }

    // A recognizer that has begun or recognized wins the touch: the others fail and the view stops
    // hearing it when the winner cancels touches in views.
    auto view = touch->view.lock();
    for (auto& r : recognizers) {
        auto rs = r->state();
        bool won = rs == GestureState::Began || rs == GestureState::Changed || rs == GestureState::Ended;
        if (!won) continue;
        // Only rivals still in Possible are failed; one that has already begun keeps going
        // alongside.
        for (auto& other : recognizers)
            if (other != r && other->state() == GestureState::Possible && !simultaneous(*r, *other))
                other->setState(GestureState::Failed);
        if (r->cancelsTouchesInView && !it->second.viewCancelled) {
            it->second.viewCancelled = true;
            // On began the view has heard nothing yet, so it needs no cancel. Otherwise the touch
            // shows Cancelled just for this call, then gets its real phase back; on a cancel event
            // viewCancelled also prevents a second call below.
            if (view && phase != TouchPhase::Began) {
                touch->phase = TouchPhase::Cancelled;
                view->touchesCancelled(list);
                touch->phase = phase;
            }
        }
    }

    if (view && !it->second.viewCancelled) {
        switch (phase) {
            case TouchPhase::Began:
                view->touchesBegan(list);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                view->touchesMoved(list);
                break;
            case TouchPhase::Ended:
                view->touchesEnded(list);
                break;
            case TouchPhase::Cancelled:
                view->touchesCancelled(list);
                break;
        }
    }

    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        if (phase == TouchPhase::Ended) {
            state.lastTapPoint = touch->windowLocation;
            state.lastTapTime = now;
            state.lastTapCount = touch->tapCount;
        }
        // Moved out before the entry is erased, because forgetTouch below still needs the touch
        // alive.
        auto holder = std::move(it->second.touch);
        state.touches.erase(it);
        for (auto& r : recognizers) {
            r->forgetTouch(holder.get());
            auto rs = r->state();
            bool terminal =
                rs == GestureState::Ended || rs == GestureState::Cancelled || rs == GestureState::Failed;
            // A recognizer still tracking another finger keeps its final state until that finger
            // leaves too. One still in Possible is not reset here.
            if (terminal && r->numberOfTouches() == 0) r->reset();
        }
    }
}

}  // namespace plat
