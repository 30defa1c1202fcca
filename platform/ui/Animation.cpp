/*
 * Works out what an animation shows at a time t, in seconds from its start. progressAt turns t
 * into a fraction of one run and a repetition number, easing bends the fraction, and valueAt
 * blends the end values or keyframes with it before applying cumulative and additive. Evaluation
 * changes nothing in the animation, so times can be asked for in any order. nullopt means the
 * animation has no effect at that time. A transition yields progress alone.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/RunLoop.h"

namespace plat {

// The clock is steady, so changes to the wall time do not make animations jump.
double currentMediaTime() {
    return RunLoop::main().clock().steadyNow().count() / 1e9;
}

namespace {

// Applies f to each pair of matching components. Values of different types cannot be mixed, so b
// is returned unchanged, which makes interpolate jump straight to its target.
template <class F>
AnimValue combine(const AnimValue& a, const AnimValue& b, F f) {
    if (a.index() != b.index()) return b;
    return std::visit(
        [&](const auto& x) -> AnimValue {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b);
            if constexpr (std::is_same_v<T, double>)
                return f(x, y);
            else if constexpr (std::is_same_v<T, Point>)
                return Point{f(x.x, y.x), f(x.y, y.y)};
            else if constexpr (std::is_same_v<T, Size>)
                return Size{f(x.width, y.width), f(x.height, y.height)};
            else if constexpr (std::is_same_v<T, Rect>)
                return Rect{f(x.x(), y.x()), f(x.y(), y.y()), f(x.width(), y.width()),
                            f(x.height(), y.height())};
            else if constexpr (std::is_same_v<T, Color>)
                return Color{f(x.red, y.red), f(x.green, y.green), f(x.blue, y.blue), f(x.alpha, y.alpha)};
            else
                return AffineTransform{f(x.a, y.a), f(x.b, y.b),   f(x.c, y.c),
                                       f(x.d, y.d), f(x.tx, y.tx), f(x.ty, y.ty)};
        },
        a);
}

}  // namespace

// t is not clamped, because springs overshoot: from 10 to 20 at 1.2 gives 22.
AnimValue interpolate(const AnimValue& from, const AnimValue& to, double t) {
    return combine(from, to, [t](double a, double b) { return a + (b - a) * t; });
}
// Transforms are concatenated, not summed: adding two identities by component would double the
// scale.
AnimValue addValues(const AnimValue& a, const AnimValue& b) {
    if (std::holds_alternative<AffineTransform>(a) && std::holds_alternative<AffineTransform>(b))
        return std::get<AffineTransform>(a).concat(std::get<AffineTransform>(b));
    return combine(a, b, [](double x, double y) { return x + y; });
}
// For an invertible b, adding the result to b gives a again: b followed by its inverse and then a.
AnimValue subtractValues(const AnimValue& a, const AnimValue& b) {
    if (std::holds_alternative<AffineTransform>(a) && std::holds_alternative<AffineTransform>(b))
        return std::get<AffineTransform>(b).inverted().concat(std::get<AffineTransform>(a));
    return combine(a, b, [](double x, double y) { return x - y; });
}

double TimingFunction::solve(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    if (*this == linear()) return t;
    // One coordinate of a cubic Bezier curve from 0 to 1; the term for the start point is zero and
    // left out.
    auto bez = [](double p1, double p2, double s) {
        double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // Find s with x(s) = t by bisection: robust and plenty fast for drawing.
    double lo = 0, hi = 1, s = t;
    // Each step halves the interval, so 40 of them leave s accurate to about 1e-12. Bisection
    // relies on x rising with s, as it does when c1x and c2x lie in 0 to 1.
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (bez(c1x, c2x, s) < t)
            lo = s;
        else
            hi = s;
    }
    return bez(c1y, c2y, s);
}

bool Animation::repeatsForever() const {
    return std::isinf(repeatCount) || repeatCount >= 3.0e38 || std::isinf(repeatDuration);
}

// repeatDuration takes precedence over repeatCount. An effective duration of 2 with autoreverse
// and 3 repeats gives 12; with repeatDuration 5 it gives 5.
double Animation::activeDuration() const {
    if (repeatsForever()) return kForever;
    double cycle = effectiveDuration() * (autoreverses ? 2 : 1);
    if (repeatDuration > 0) return repeatDuration;
    return cycle * (repeatCount > 0 ? repeatCount : 1);
}

// Example with effective duration 2, autoreverse and 2 repeats, active for 8: at t = 7 the cycle
// is 4, the repetition 1 and local 3, so the fraction 1.5 folds back to 0.5.
std::optional<std::pair<double, double>> PropertyAnimation::progressAt(double t) const {
    double d = effectiveDuration();
    double active = activeDuration();
    bool backwards = fillMode == FillMode::Backwards || fillMode == FillMode::Both;
    // Keeping the animation after completion holds its last value, just as a forwards fill does.
    bool forwards = fillMode == FillMode::Forwards || fillMode == FillMode::Both || !removedOnCompletion;
    if (t < 0) {
        if (!backwards) return std::nullopt;
        t = 0;
    }
    if (t >= active) {
        if (!forwards) return std::nullopt;
        t = active;
    }
    double cycle = d * (autoreverses ? 2 : 1);
    double iteration = std::floor(t / cycle);
    double local = t - iteration * cycle;
    // Without this the end would look like the start of another repetition. With duration 2 and 2
    // repeats, t = 4 gives repetition 2 and local 0, corrected to repetition 1 and local 2, so the
    // fraction is 1.
    if (t >= active && t > 0 && local == 0) {
        // Exactly at the end of a repetition: show its last value.
        iteration -= 1;
        local = cycle;
    }
    double fraction = local / d;
    if (autoreverses && fraction > 1) fraction = 2 - fraction;
    return std::make_pair(std::clamp(fraction, 0.0, 1.0), std::max(0.0, iteration));
}

std::shared_ptr<BasicAnimation> BasicAnimation::withKeyPath(const std::string& keyPath) {
    auto a = std::make_shared<BasicAnimation>();
    a->keyPath = keyPath;
    return a;
}

double BasicAnimation::ease(double fraction) const {
    return timingFunction ? timingFunction->solve(fraction) : fraction;
}

std::optional<AnimValue> BasicAnimation::valueAt(double t, const AnimValue& model) const {
    auto p = progressAt(t);
    if (!p) return std::nullopt;
    // The model value stands in for an end that is not given. From 10 by 5 runs 10 to 15, and by 5
    // to 20 runs 15 to 20; with none of the three set, the model value is shown throughout.
    AnimValue start = model, end = model;
    if (fromValue && toValue) {
        start = *fromValue;
        end = *toValue;
    } else if (fromValue && byValue) {
        start = *fromValue;
        end = addValues(*fromValue, *byValue);
    } else if (byValue && toValue) {
        start = subtractValues(*toValue, *byValue);
        end = *toValue;
    } else if (fromValue) {
        start = *fromValue;
        end = model;
    } else if (toValue) {
        start = model;
        end = *toValue;
    } else if (byValue) {
        start = model;
        end = addValues(model, *byValue);
    }
    AnimValue v = interpolate(start, end, ease(p->first));
    // Each finished repetition adds the whole distance: from 0 to 10, halfway through the third
    // run, gives 5 + 10 + 10 = 25. Repeated adding also works for transforms, and the cap bounds
    // the loop.
    if (cumulative && p->second > 0) {
        AnimValue delta = subtractValues(end, start);
        for (int i = 0; i < static_cast<int>(std::min(p->second, 1e6)); ++i) v = addValues(v, delta);
    }
    if (additive) v = addValues(model, v);
    return v;
}

std::shared_ptr<SpringAnimation> SpringAnimation::withKeyPath(const std::string& keyPath) {
    auto a = std::make_shared<SpringAnimation>();
    a->keyPath = keyPath;
    return a;
}

double SpringAnimation::ease(double f) const {
    // The curve is still slightly off its target here, so the end is set exactly.
    if (f >= 1) return 1;
    // A spring that settles within the duration: natural frequency chosen so that the envelope has
    // decayed to about 0.1 % at the end.
    double zeta = std::max(0.01, dampingRatio);
    // Below critical damping zeta * omega is 7, and exp(-7) is about 0.0009.
    double omega = 7.0 / std::min(1.0, zeta);
    // The formulas follow the distance still to go, which shrinks as the value moves forward,
    // hence the minus sign. The duration converts velocity per second to velocity per whole run.
    double v0 = -initialVelocity * effectiveDuration();
    // At zeta 1 wd would be 0 and the division below would fail. Higher ratios use the same
    // critically damped curve.
    if (zeta >= 1) {
        double e = std::exp(-omega * f);
        return 1 - e * (1 + (omega + v0) * f);
    }
    double wd = omega * std::sqrt(1 - zeta * zeta);
    double e = std::exp(-zeta * omega * f);
    return 1 - e * (std::cos(wd * f) + (zeta * omega + v0) / wd * std::sin(wd * f));
}

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::withKeyPath(const std::string& keyPath) {
    auto a = std::make_shared<KeyframeAnimation>();
    a->keyPath = keyPath;
    return a;
}

std::optional<AnimValue> KeyframeAnimation::valueAt(double t, const AnimValue& model) const {
    if (values.empty()) return std::nullopt;
    auto p = progressAt(t);
    if (!p) return std::nullopt;
    double f = timingFunction ? timingFunction->solve(p->first) : p->first;
    std::size_t n = values.size();
    // One value leaves no segment to blend, and n - 1 below would be 0.
    if (n == 1) return values[0];
    std::vector<double> times = keyTimes;
    // Key times that do not match the values in number are replaced by even ones: 5 values get 0,
    // 0.25, 0.5, 0.75 and 1.
    if (times.size() != n) {
        times.clear();
        for (std::size_t i = 0; i < n; ++i) times.push_back(double(i) / double(n - 1));
    }
    // Stops at the last segment so that seg + 1 stays a valid index. With those even times, f =
    // 0.6 falls in segment 2 with local 0.4.
    std::size_t seg = 0;
    while (seg + 2 < n && f >= times[seg + 1]) ++seg;
    double span = times[seg + 1] - times[seg];
    // A segment of no length counts as finished, which avoids dividing by 0.
    double local = span > 0 ? std::clamp((f - times[seg]) / span, 0.0, 1.0) : 1.0;
    AnimValue v;
    if (calculationMode == CalculationMode::Discrete) {
        // Holds each value until the next key time; the last one appears only when the final
        // segment is complete.
        v = local >= 1.0 ? values[seg + 1] : values[seg];
    } else {
        // Per-segment easing comes on top of the overall one; segments without an entry stay
        // linear.
        if (seg < timingFunctions.size()) local = timingFunctions[seg].solve(local);
        v = interpolate(values[seg], values[seg + 1], local);
    }
    if (cumulative && p->second > 0) {
        AnimValue delta = subtractValues(values.back(), values.front());
        for (int i = 0; i < static_cast<int>(std::min(p->second, 1e6)); ++i) v = addValues(v, delta);
    }
    if (additive) v = addValues(model, v);
    return v;
}

std::shared_ptr<Transition> Transition::make(TransitionType type, TransitionSubtype subtype) {
    auto t = std::make_shared<Transition>();
    t->type = type;
    t->subtype = subtype;
    return t;
}

// Runs once and has no fill: at t = d it is already over.
std::optional<double> Transition::progressAt(double t) const {
    double d = effectiveDuration();
    if (t < 0 || t >= d) return std::nullopt;
    double f = t / d;
    return timingFunction ? timingFunction->solve(f) : f;
}

}  // namespace plat
