#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Touch.h"

namespace plat {

class View;
class GestureRecognizer;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };
constexpr GestureState GestureRecognized = GestureState::Ended;

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    // False keeps the touch away from the recognizer.
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) {
        return false;
    }
};

// Turns the touches that start in its view (or the view's subviews) into a gesture with states.
// Actions run on every state change that the platform reports: Began, Changed, Ended (recognized)
// and Cancelled.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;
    virtual ~GestureRecognizer() = default;

    // With an owner, the action is skipped once the owner is gone.
    void addTarget(Action action, std::weak_ptr<const void> owner = {});
    void removeAllTargets() { targets_.clear(); }

    GestureState state() const { return state_; }
    bool enabled = true;
    bool cancelsTouchesInView = true;
    std::weak_ptr<GestureRecognizerDelegate> delegate;

    std::shared_ptr<View> view() const { return view_.lock(); }
    // The centroid of the current touches in `view` (window coordinates for null).
    Point locationInView(const View* view) const;
    int numberOfTouches() const { return static_cast<int>(touches_.size()); }

    // Touch handling, called by the window.
    virtual void touchesBegan(const TouchList& touches);
    virtual void touchesMoved(const TouchList& touches);
    virtual void touchesEnded(const TouchList& touches);
    virtual void touchesCancelled(const TouchList& touches);
    // Back to Possible once every touch is gone.
    virtual void reset();
    // Continuous gestures report Began/Changed; discrete ones go straight to Ended.
    virtual bool isDiscrete() const { return false; }

    // Moves to a new state and runs the actions. Used by subclasses and the window.
    void setState(GestureState state);
    bool isActive() const { return state_ == GestureState::Began || state_ == GestureState::Changed; }

protected:
    std::vector<Touch*> touches_;
    Point lastCentroid_;  // window coordinates, kept after the touches are gone
    bool shouldBegin();
    Point centroid() const;

private:
    friend class View;
    friend class Window;
    void setView(std::weak_ptr<View> view) { view_ = std::move(view); }
    void forgetTouch(Touch* touch) { track({touch}, false); }
    struct Target {
        Action action;
        std::weak_ptr<const void> owner;
        bool hasOwner;
    };
    std::vector<Target> targets_;
    std::weak_ptr<View> view_;
    GestureState state_ = GestureState::Possible;
    void track(const TouchList& touches, bool add);
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<TapGestureRecognizer> make(Action action = {},
                                                      std::weak_ptr<const void> owner = {});
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;
    // Farthest a finger may move and longest wait between taps.
    static constexpr double kMaxMovement = 10, kMaxTapInterval = 0.35;

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    void reset() override;
    bool isDiscrete() const override { return true; }

private:
    int taps_ = 0;
    int maxTouches_ = 0;
    Point start_;
    TimerHandle timeout_;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<PanGestureRecognizer> make(Action action = {},
                                                      std::weak_ptr<const void> owner = {});
    int minimumNumberOfTouches = 1;
    int maximumNumberOfTouches = 1 << 20;
    static constexpr double kHysteresis = 10;

    // Movement since the gesture began (or since setTranslation), in `view`'s coordinate directions.
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    // Points per second in `view`'s coordinate directions, over the movement of the last kVelocityWindow
    // seconds; a finger held still that long before lifting has none.
    Point velocityInView(const View* view) const;
    static constexpr double kVelocityWindow = 0.1;

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    void reset() override;

protected:
    // Whether movement so far may start the gesture (screen-edge pans look at the start point).
    virtual bool canBeginAt(Point /*startInWindow*/) const { return true; }
    Point startWindow_;

private:
    void sample(Point windowPoint, double time);
    Point translationBase_;  // window-space offset subtracted from the raw movement
    struct Sample {
        Point point;
        double time;
    };
    std::deque<Sample> samples_;  // window-space points where the finger moved, oldest first
    Point velocityWindow_;        // points per second, window space
};

enum RectEdge : unsigned {
    RectEdgeNone = 0,
    RectEdgeTop = 1,
    RectEdgeLeft = 2,
    RectEdgeBottom = 4,
    RectEdgeRight = 8,
    RectEdgeAll = 15
};

// A pan that starts only within a few points of the chosen edges of the window.
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
public:
    static std::shared_ptr<ScreenEdgePanGestureRecognizer> make(unsigned edges, Action action = {},
                                                                std::weak_ptr<const void> owner = {});
    unsigned edges = RectEdgeNone;
    static constexpr double kEdgeWidth = 20;

protected:
    bool canBeginAt(Point startInWindow) const override;
};

enum SwipeDirection : unsigned { SwipeRight = 1, SwipeLeft = 2, SwipeUp = 4, SwipeDown = 8 };

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<SwipeGestureRecognizer> make(unsigned direction, Action action = {},
                                                        std::weak_ptr<const void> owner = {});
    unsigned direction = SwipeRight;
    int numberOfTouchesRequired = 1;
    // Distance along the direction, and the most time it may take.
    static constexpr double kMinDistance = 50, kMaxDuration = 0.5;

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    bool isDiscrete() const override { return true; }

private:
    bool check(Point now, double time);
    Point start_;
    double startTime_ = 0;
};

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<LongPressGestureRecognizer> make(Action action = {},
                                                            std::weak_ptr<const void> owner = {});
    double minimumPressDuration = 0.5;
    double allowableMovement = 10;

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    void reset() override;

private:
    Point start_;
    TimerHandle timer_;
};

}  // namespace plat
