#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Animation.h"

namespace plat {

class View;

// The visual state of a view (every view has one) or of a free-standing layer added to another
// layer. Geometry: `bounds` (its origin is the scroll offset of the content), `position` (the centre
// in the superlayer's or superview's coordinates) and an affine `transform` about the centre.
// Keyed animations change what is drawn (the presentation), never the model values.
class Layer : public std::enable_shared_from_this<Layer> {
public:
    Layer();
    virtual ~Layer();
    static std::shared_ptr<Layer> make() { return std::make_shared<Layer>(); }

    Rect bounds() const { return bounds_; }
    virtual void setBounds(const Rect& b);
    Point position() const { return position_; }
    virtual void setPosition(Point p);
    // The bounding box of the transformed bounds around the position.
    Rect frame() const;
    void setFrame(const Rect& f);
    AffineTransform transform() const { return transform_; }
    void setTransform(const AffineTransform& t) { transform_ = t; }

    double opacity = 1.0;
    bool hidden = false;
    std::optional<Color> backgroundColor;
    bool masksToBounds = false;
    double cornerRadius = 0;
    double borderWidth = 0;
    Color borderColor = Color::blackColor();
    Color shadowColor = Color::blackColor();
    double shadowOpacity = 0;
    Size shadowOffset{0, -3};
    double shadowRadius = 3;
    std::optional<BezierPath> shadowPath;
    // Points of blur (as for shadows) of what is drawn beneath the layer in the same frame, within its
    // bounds, before the layer itself is drawn over it: a live frosted backdrop. 0 draws none.
    double backdropBlurRadius = 0;
    double contentsScale = 1;
    ImagePtr contents;
    std::string name;

    // Free-standing sublayers, drawn over the owner's own content. One inserted at index 0 is
    // drawn below a view's subviews; one appended is drawn over them.
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(const std::shared_ptr<Layer>& layer);
    void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    void removeFromSuperlayer();
    std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
    bool drawsBelowSubviews() const { return belowSubviews_; }

    // The view this layer belongs to (null for a free-standing layer).
    View* view() const { return view_; }

    // Custom drawing of a free-standing layer; it runs in a display pass on the main loop after
    // setNeedsDisplay, and its result becomes what the layer shows (drawnContents, none when it drew
    // nothing).
    virtual void drawInContext(GraphicsContext&) {}
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    void displayIfNeeded();
    ImagePtr drawnContents() const { return drawnContents_; }

    // Keyed animations. Adding copies the animation (its beginTime 0 becomes "now"); a key in use is
    // replaced and the replaced animation stops with finished = false. An empty key is allowed.
    void addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key);
    std::shared_ptr<Animation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    // Every animation on the layer, keyed or not, in the order added.
    std::vector<std::shared_ptr<Animation>> animations() const;
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();

    // The blurred shadow last drawn for the layer, kept with what it was made from: making one costs
    // far more than drawing it, so the renderer makes it again only when one of those changes.
    struct ShadowKey {
        BezierPath shape;  // the shadow path, else the rounded bounds
        double radius = 0;
        Color color;
        double opacity = 0;
        Size offset;
        double scale = 0;  // device pixels per point
        bool operator==(const ShadowKey&) const = default;
    };
    using Shadow = std::optional<GraphicsContext::Shadow>;
    template <class Make>
    const Shadow& shadowFor(const ShadowKey& key, Make&& make) const {
        if (!shadow_ || shadow_->first != key) {
            shadow_.emplace(key, make());
            ++shadowBuilds_;
        }
        return shadow_->second;
    }
    // How many times the shadow was made.
    int shadowBuilds() const { return shadowBuilds_; }

    // Layer time (for pausing: speed 0 and a time offset).
    double speed() const { return speed_; }
    void setSpeed(double s);
    double timeOffset() const { return timeOffset_; }
    void setTimeOffset(double t);
    double beginTime() const { return beginTime_; }
    void setBeginTime(double t);
    // This layer's local time at a media time (see currentMediaTime()).
    double convertTime(double mediaTime) const;
    double localTime() const { return convertTime(currentMediaTime()); }

    // Model and presentation values by key path: "position", "position.x", "bounds", "bounds.size",
    // "opacity", "backgroundColor", "transform", "transform.scale", "transform.rotation",
    // "transform.translation.x", "cornerRadius", "borderWidth", "borderColor", "shadowOpacity",
    // and, on shape layers, "strokeStart", "strokeEnd", "lineWidth", "fillColor", "strokeColor".
    virtual std::optional<AnimValue> modelValue(const std::string& keyPath) const;
    virtual void setModelValue(const std::string& keyPath, const AnimValue& value);
    std::optional<AnimValue> presentationValue(const std::string& keyPath) const;
    // The transition running on the layer now (0...1), if any.
    struct TransitionState {
        std::shared_ptr<Transition> transition;
        double progress = 0;
    };
    std::optional<TransitionState> activeTransition() const;

private:
    friend class View;
    struct Entry {
        std::string key;
        std::shared_ptr<Animation> animation;
        // The animation's end on the loop; `loopOwnsEnd` is shared with the timer's task, which lets go
        // of the stop hooks when the loop drops it unrun.
        TimerHandle timer;
        std::shared_ptr<bool> loopOwnsEnd;
        void stopTimer();
        bool endDroppedByLoop() const;
    };
    void scheduleCompletion(Entry& entry);
    void rescheduleAll();
    void finish(const std::shared_ptr<Animation>& animation);
    static void notifyStopped(const std::shared_ptr<Animation>& animation, bool finished);

    Rect bounds_;
    Point position_;
    AffineTransform transform_;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::weak_ptr<Layer> superlayer_;
    bool belowSubviews_ = false;
    View* view_ = nullptr;
    bool needsDisplay_ = false;
    ImagePtr drawnContents_;
    std::vector<Entry> animations_;
    double speed_ = 1, timeOffset_ = 0, beginTime_ = 0;
    mutable std::optional<std::pair<ShadowKey, Shadow>> shadow_;
    mutable int shadowBuilds_ = 0;
};

// A layer that draws a path: filled, stroked, or both; strokeStart/strokeEnd draw part of it.
class ShapeLayer : public Layer {
public:
    static std::shared_ptr<ShapeLayer> make() { return std::make_shared<ShapeLayer>(); }
    std::optional<BezierPath> path;
    std::optional<Color> fillColor = Color::blackColor();
    std::optional<Color> strokeColor;
    double lineWidth = 1;
    double strokeStart = 0, strokeEnd = 1;
    LineCap lineCap = LineCap::Butt;
    LineJoin lineJoin = LineJoin::Miter;
    double miterLimit = 10;
    std::vector<double> lineDashPattern;
    double lineDashPhase = 0;
    bool evenOddFill = false;

    std::optional<AnimValue> modelValue(const std::string& keyPath) const override;
    void setModelValue(const std::string& keyPath, const AnimValue& value) override;
};

// A layer that fills its bounds with a gradient between two points in unit coordinates.
class GradientLayer : public Layer {
public:
    static std::shared_ptr<GradientLayer> make() { return std::make_shared<GradientLayer>(); }
    std::vector<Color> colors;
    std::vector<double> locations;
    Point startPoint{0.5, 0}, endPoint{0.5, 1};
};

}  // namespace plat
