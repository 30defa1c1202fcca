#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/RunLoop.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/Label.h"

// Easing curve of a count: maps the time fraction t in [0, 1] to the value fraction.
class VLMLabelCounter {
public:
    virtual ~VLMLabelCounter() = default;
    virtual float update(float t) const;
    float rate = 0;
};

class VLMLabelCounterEaseInOut : public VLMLabelCounter {
public:
    float update(float t) const override;
};

class VLMLabelCounterEaseIn : public VLMLabelCounter {
public:
    float update(float t) const override;
};

class VLMLabelCounterEaseOut : public VLMLabelCounter {
public:
    float update(float t) const override;
};

class VLMLabelCounterLinear : public VLMLabelCounter {
public:
    float update(float t) const override;
};

enum VLMLabelCountingMethod : std::int32_t {
    VLMLabelCountingMethodEaseInOut = 0,
    VLMLabelCountingMethodEaseIn = 1,
    VLMLabelCountingMethodEaseOut = 2,
    VLMLabelCountingMethodLinear = 3,
};

// A label whose number counts from a start value to a target, eased, ticking 30 times a second on
// the main loop. The count stops when the label goes.
class VLMCountingLabel : public plat::Label {
public:
    using FormatBlock = std::function<std::string(float value)>;
    using AttributedFormatBlock = std::function<plat::AttributedString(float value)>;

    using plat::Label::Label;
    ~VLMCountingLabel() override;

    static constexpr double kTickInterval = 1.0 / 30.0;
    static constexpr float kRate = 3.0f;

    void countFrom(float startValue, float endValue);
    void countFrom(float startValue, float endValue, double duration);
    void countFromCurrentValueTo(float endValue);
    void countFromCurrentValueTo(float endValue, double duration);
    void countFromZeroTo(float endValue);
    void countFromZeroTo(float endValue, double duration);
    // One tick of the timer.
    void updateValue();
    void setTextValue(float value);
    const std::optional<std::string>& format() const { return format_; }
    // Stores the format and shows the current value with it at once.
    void setFormat(const std::optional<std::string>& format);
    void runCompletionBlock();
    double currentValue() const;
    // Where a count to `value` starts: 0 for 0, 1 below 10, else the power of ten not above it.
    static std::int64_t findIntStartValue(std::int64_t value);
    // 0 up to 10; else the power of ten that the target, divided by ten, stays above 0.99 of.
    static double findDoubleStartValue(double value);
    void countToInt(std::int64_t value);
    void countToDouble(double value);

    std::int32_t method = VLMLabelCountingMethodEaseInOut;
    double animationDuration = 0;
    FormatBlock formatBlock;
    // Wins over formatBlock.
    AttributedFormatBlock attributedFormatBlock;
    // Runs once when a count ends, then is cleared.
    std::function<void()> completionBlock;
    std::string prefix;
    std::string suffix;
    float startingValue = 0;
    float destinationValue = 0;
    double progress = 0;
    double totalTime = 0;
    double lastUpdate = 0;
    plat::TimerHandle timer;
    std::shared_ptr<VLMLabelCounter> counter;

private:
    std::optional<std::string> format_;
};

// `format` applied to `value` the way the counting label shows it: literal text around at most one
// printf-style conversion (flags, width, precision, length, conversion); d and i take the value
// truncated to an integer, as o, u, x and X do where the format holds a "d" or an "i" after its "%",
// the floating conversions take it as a double, and without a conversion the literal text shows
// alone. Anything else shows the value as "%f".
std::string VLMFormatCountingValue(const std::string& format, double value);
