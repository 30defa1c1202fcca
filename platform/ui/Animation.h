#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace plat {

// A value of an animatable layer property.
using AnimValue = std::variant<double, Point, Size, Rect, Color, AffineTransform>;

// Mixes two values of one kind (t = 0 gives `from`); values of different kinds give `to`.
AnimValue interpolate(const AnimValue& from, const AnimValue& to, double t);
AnimValue addValues(const AnimValue& a, const AnimValue& b);
AnimValue subtractValues(const AnimValue& a, const AnimValue& b);

// The current media time: seconds of the main loop's steady clock.
double currentMediaTime();

// A cubic Bezier timing curve from (0,0) to (1,1).
struct TimingFunction {
    double c1x = 0, c1y = 0, c2x = 1, c2y = 1;
    bool operator==(const TimingFunction&) const = default;
    static TimingFunction linear() { return {0, 0, 1, 1}; }
    static TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
    static TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
    static TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }
    static TimingFunction defaultTiming() { return {0.25, 0.1, 0.25, 1}; }
    // Progress of the curve at time fraction t.
    double solve(double t) const;
};

enum class FillMode { Removed, Forwards, Backwards, Both };

class Animation;

// Told when an animation starts and when it stops (finished = false when it was removed or replaced
// before its end). Called on the main loop.
class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    virtual void animationDidStart(Animation&) {}
    virtual void animationDidStop(Animation&, bool /*finished*/) {}
};

// Timing shared by every layer animation. A repeat count of HUGE_VALF or infinity repeats for good.
class Animation {
public:
    virtual ~Animation() = default;
    virtual std::shared_ptr<Animation> clone() const = 0;

    double duration = 0;   // 0 means the default of 0.25 s
    double beginTime = 0;  // in the layer's time; 0 means "when added"
    double timeOffset = 0;
    double speed = 1;
    double repeatCount = 0;  // 0 means once
    double repeatDuration = 0;
    bool autoreverses = false;
    FillMode fillMode = FillMode::Removed;
    bool removedOnCompletion = true;
    std::optional<TimingFunction> timingFunction;  // none: even pace
    std::weak_ptr<AnimationDelegate> delegate;
    // For owners that are not delegates (view animation blocks): run after animationDidStop.
    std::function<void(bool finished)> onStop;

    static constexpr double kForever = std::numeric_limits<double>::infinity();
    double effectiveDuration() const { return duration > 0 ? duration : 0.25; }
    bool repeatsForever() const;
    // Length of all repetitions, in the animation's own time (infinity when forever).
    double activeDuration() const;
};

// Animates one key path of the layer ("position", "bounds", "opacity", "transform.scale", ...).
class PropertyAnimation : public Animation {
public:
    std::string keyPath;
    bool additive = false;
    bool cumulative = false;
    // The value at local time `t` (seconds since the animation began, already scaled by its speed),
    // given the model value; nullopt when the animation has no effect then.
    virtual std::optional<AnimValue> valueAt(double t, const AnimValue& model) const = 0;

protected:
    // Fraction 0...1 within the current repetition and the repetition's index; nullopt outside.
    std::optional<std::pair<double, double>> progressAt(double t) const;
};

class BasicAnimation : public PropertyAnimation {
public:
    static std::shared_ptr<BasicAnimation> withKeyPath(const std::string& keyPath);
    std::shared_ptr<Animation> clone() const override { return std::make_shared<BasicAnimation>(*this); }
    std::optional<AnimValue> fromValue, toValue, byValue;
    std::optional<AnimValue> valueAt(double t, const AnimValue& model) const override;

protected:
    virtual double ease(double fraction) const;
};

// A basic animation moving like a damped spring; dampingRatio 1 settles without overshoot.
class SpringAnimation : public BasicAnimation {
public:
    static std::shared_ptr<SpringAnimation> withKeyPath(const std::string& keyPath);
    std::shared_ptr<Animation> clone() const override { return std::make_shared<SpringAnimation>(*this); }
    double dampingRatio = 1.0;
    double initialVelocity = 0;  // in units of the whole distance per second

protected:
    double ease(double fraction) const override;
};

enum class CalculationMode { Linear, Discrete, Paced };

class KeyframeAnimation : public PropertyAnimation {
public:
    static std::shared_ptr<KeyframeAnimation> withKeyPath(const std::string& keyPath);
    std::shared_ptr<Animation> clone() const override { return std::make_shared<KeyframeAnimation>(*this); }
    std::vector<AnimValue> values;
    std::vector<double> keyTimes;                 // empty: evenly spaced
    std::vector<TimingFunction> timingFunctions;  // one per segment, optional
    CalculationMode calculationMode = CalculationMode::Linear;
    std::optional<AnimValue> valueAt(double t, const AnimValue& model) const override;
};

enum class TransitionType { Fade, MoveIn, Push, Reveal };
enum class TransitionSubtype { FromRight, FromLeft, FromTop, FromBottom };

// A layer transition: the new content moves in, or the old content reveals it.
class Transition : public Animation {
public:
    static std::shared_ptr<Transition> make(TransitionType type,
                                            TransitionSubtype subtype = TransitionSubtype::FromRight);
    std::shared_ptr<Animation> clone() const override { return std::make_shared<Transition>(*this); }
    TransitionType type = TransitionType::Fade;
    TransitionSubtype subtype = TransitionSubtype::FromRight;
    // 0...1 at local time t; nullopt outside.
    std::optional<double> progressAt(double t) const;
};

}  // namespace plat
