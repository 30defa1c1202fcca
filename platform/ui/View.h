#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Animation.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Touch.h"

namespace plat {

class GestureRecognizer;
class GraphicsContext;
class Layer;
class ViewController;
class Window;

enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};

enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight
};

// Options of a view animation block (bit mask).
enum AnimationOptions : unsigned {
    AnimationOptionNone = 0,
    AnimationOptionLayoutSubviews = 1 << 0,
    AnimationOptionAllowUserInteraction = 1 << 1,
    AnimationOptionBeginFromCurrentState = 1 << 2,
    AnimationOptionRepeat = 1 << 3,
    AnimationOptionAutoreverse = 1 << 4,
    AnimationOptionCurveEaseInOut = 0 << 16,
    AnimationOptionCurveEaseIn = 1 << 16,
    AnimationOptionCurveEaseOut = 2 << 16,
    AnimationOptionCurveLinear = 3 << 16,
    AnimationOptionTransitionCrossDissolve = 5 << 20,
};

// A rectangle in the view tree. Views live in shared_ptr; the superview link is weak. Geometry and
// look are kept in the view's layer. Everything here belongs to the main thread.
class View : public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // ---- geometry and look
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const;
    virtual void setBounds(const Rect& bounds);
    Point center() const;
    void setCenter(Point center);
    AffineTransform transform() const;
    void setTransform(const AffineTransform& t);
    double alpha() const;
    void setAlpha(double alpha);
    bool isHidden() const;
    virtual void setHidden(bool hidden);
    std::optional<Color> backgroundColor() const;
    virtual void setBackgroundColor(const std::optional<Color>& color);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    const std::shared_ptr<Layer>& layer() const { return layer_; }

    bool opaque = false;
    ContentMode contentMode = ContentMode::ScaleToFill;
    std::optional<Color> tintColor;
    int tag = 0;
    bool userInteractionEnabled = true;
    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;
    unsigned autoresizingMask = AutoresizingNone;
    bool autoresizesSubviews = true;
    bool translatesAutoresizingMaskIntoConstraints = true;
    std::string accessibilityIdentifier;

    // ---- hierarchy (subviews back to front)
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<Window> window() const;
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    void exchangeSubviews(std::size_t index1, std::size_t index2);
    void removeFromSuperview();
    bool isDescendantOfView(const View* view) const;
    // This view or the first descendant (depth first, front to back order of the tree) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);

    virtual void willMoveToSuperview(View* /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* /*newWindow*/) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* /*subview*/) {}
    virtual void willRemoveSubview(View* /*subview*/) {}

    // ---- layout
    virtual void layoutSubviews();
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view when it needs it, then its subviews that need it.
    void layoutIfNeeded();
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    // Size the view would like (-1 for "none" in a dimension).
    virtual Size intrinsicContentSize() const { return {-1, -1}; }
    void invalidateIntrinsicContentSize() { setNeedsLayout(); }

    void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
    std::shared_ptr<LayoutConstraint> constraintWithIdentifier(const std::string& identifier) const;

    // ---- drawing (in the bounds' coordinates)
    virtual void draw(GraphicsContext& context, const Rect& rect);
    void setNeedsDisplay() { needsDisplay_ = true; }
    bool needsDisplay() const { return needsDisplay_; }
    void clearNeedsDisplay() { needsDisplay_ = false; }

    // ---- hit testing and coordinates
    // The deepest visible, interactive view under the point (in this view's bounds coordinates).
    virtual std::shared_ptr<View> hitTest(Point point);
    virtual bool pointInside(Point point) const;
    // A null view means the window (the root of the tree).
    Point convertPointToView(Point point, const View* view) const;
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    Rect convertRectFromView(const Rect& rect, const View* view) const;

    // ---- gestures and touches
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    // Default: pass to the superview.
    virtual void touchesBegan(const TouchList& touches);
    virtual void touchesMoved(const TouchList& touches);
    virtual void touchesEnded(const TouchList& touches);
    virtual void touchesCancelled(const TouchList& touches);
    // Whether `recognizer` (attached to an ancestor) may take touches that start in this view.
    virtual bool allowsAncestorGesture(const GestureRecognizer&) const { return true; }

    // ---- first responder
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Resigns the first responder inside this view's tree.
    bool endEditing(bool force);
    // True while endEditing(true) runs: text inputs then resign without asking their delegates.
    static bool isForcingEndEditing();
    static std::shared_ptr<View> currentFirstResponder();

    // The controller whose view this is.
    std::shared_ptr<ViewController> viewController() const { return controller_.lock(); }

    // ---- animation blocks. The model takes the final values at once; the completion runs on the
    // main loop after delay + duration with finished = true, or with false when a newer animation of
    // one of its properties replaced it or the animations were removed.
    using Completion = std::function<void(bool finished)>;
    static void animate(Seconds duration, const std::function<void()>& animations,
                        Completion completion = {});
    static void animate(Seconds duration, Seconds delay, unsigned options,
                        const std::function<void()>& animations, Completion completion = {});
    static void animateWithSpring(Seconds duration, Seconds delay, double dampingRatio,
                                  double initialVelocity, unsigned options,
                                  const std::function<void()>& animations, Completion completion = {});
    static void transition(const std::shared_ptr<View>& view, Seconds duration, unsigned options,
                           const std::function<void()>& animations, Completion completion = {});
    static void performWithoutAnimation(const std::function<void()>& actions);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    static bool inAnimationBlock();

protected:
    friend class ViewController;
    friend class Window;
    void setController(const std::shared_ptr<ViewController>& controller) { controller_ = controller; }

private:
    // Sets a layer property, animating it when an animation block is open.
    void animateKey(const std::string& keyPath, const AnimValue& value);
    void insertSubviewAt(const std::shared_ptr<View>& view, std::size_t index);
    void resizeSubviews(Size oldSize);
    void noteWindowChange(Window* oldWindow, Window* newWindow, bool willPhase);
    Point toSuperview(Point p) const;
    Point fromSuperview(Point p) const;
    void scheduleLayoutPass();

    std::shared_ptr<Layer> layer_;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
    std::weak_ptr<ViewController> controller_;
    bool needsLayout_ = true;
    bool needsDisplay_ = true;
    bool inLayout_ = false;
};

}  // namespace plat
