/*
 * Animates a number in a label from a start value to a target. countFrom() stores both ends, picks
 * an easing curve and starts a repeating timer; each tick adds the elapsed time to progress, and
 * currentValue() maps that through the curve to the number setTextValue() shows. The tick that
 * reaches totalTime cancels the timer, shows the target itself and runs the completion block. The
 * text comes from a block or from a printf-style format, which is parsed here into its parts and
 * checked before any value is printed with it.
 */
#include "ui/common/VLMCountingLabel.h"

#include <fmt/core.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>

#include "platform/core/WeakSelf.h"
#include "platform/text/Regex.h"
#include "platform/ui/Animation.h"

// ---- easing curves

float VLMLabelCounter::update(float) const {
    return 0;
}

float VLMLabelCounterEaseInOut::update(float t) const {
    // Doubling t gives each half its own power curve. At rate 3, t = 0.25 gives u = 0.5 and 0.5 *
    // 0.125 = 0.0625, while t = 0.75 gives u = 1.5 and 0.5 * (-0.125 + 2) = 0.9375.
    const float u = 2 * t;
    if (u < 1) return 0.5f * std::pow(u, rate);
    // The sign keeps the second half rising for odd and even integer rates alike.
    const float sign = (static_cast<long long>(rate) % 2 != 0) ? 1.0f : -1.0f;
    return sign * 0.5f * (std::pow(u - 2, rate) + sign * 2);
}

float VLMLabelCounterEaseIn::update(float t) const {
    return std::pow(t, rate);
}

float VLMLabelCounterEaseOut::update(float t) const {
    // Ease-in turned around: at rate 3 and t = 0.5 this is already 0.875, where ease-in is at
    // 0.125.
    return 1.0f - std::pow(1.0f - t, rate);
}

float VLMLabelCounterLinear::update(float t) const {
    return t;
}

// ---- formatting

namespace {

struct Conversion {
    std::string before, after;
    bool minus = false, plus = false, space = false, alternate = false, zero = false;
    // -1 means the format gives none; 0 can't serve for that, since it is a valid precision.
    int width = -1, precision = -1;
    char type = 0;
};

constexpr int kMaxFieldSize = 128;  // keeps a hostile width or precision from eating memory

// Reads digits from i into out and leaves i on the first character that is not a digit. False
// means either that there were no digits (out is 0) or that the number passed kMaxFieldSize (out
// is above it), so a caller can tell the two apart by out.
bool readNumber(const std::string& f, std::size_t& i, int& out) {
    out = 0;
    std::size_t start = i;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        out = out * 10 + (f[i] - '0');
        // Stopping at the first excess also keeps a long run of digits from overflowing out.
        if (out > kMaxFieldSize) return false;
        ++i;
    }
    return i > start;
}

// Literal text with "%%" unescaped, then at most one conversion (type 0 when there is none), then
// literal text.
std::optional<Conversion> parseFormat(const std::string& f) {
    Conversion c;
    bool found = false;
    // Points to the text being filled: first before, then after once a conversion has been read,
    // so one loop serves both sides.
    std::string* literal = &c.before;
    for (std::size_t i = 0; i < f.size();) {
        if (f[i] != '%') {
            *literal += f[i++];
            continue;
        }
        ++i;
        if (i < f.size() && f[i] == '%') {
            *literal += '%';
            ++i;
            continue;
        }
        // There is only one value to print, so a second conversion rejects the whole format.
        if (found) return std::nullopt;
        found = true;
        for (; i < f.size(); ++i) {
            char ch = f[i];
            if (ch == '-')
                c.minus = true;
            else if (ch == '+')
                c.plus = true;
            else if (ch == ' ')
                c.space = true;
            else if (ch == '#')
                c.alternate = true;
            else if (ch == '0')
                c.zero = true;
            else
                break;
        }
        // Leading zeros were consumed as flags above, so a width starts with 1 to 9 and readNumber
        // can fail here only on size.
        if (i < f.size() && f[i] >= '1' && f[i] <= '9' && !readNumber(f, i, c.width)) return std::nullopt;
        if (i < f.size() && f[i] == '.') {
            ++i;
            if (!readNumber(f, i, c.precision)) {
                if (c.precision > kMaxFieldSize) return std::nullopt;
                c.precision = 0;  // "%.f" means precision 0
            }
        }
        // Length modifiers change nothing here: the value's type is fixed by the conversion.
        while (i < f.size() && std::string("hlLqjzt").find(f[i]) != std::string::npos) ++i;
        // The format ended inside its conversion, as "50%" does, so there is no type to apply.
        if (i >= f.size()) return std::nullopt;
        c.type = f[i++];
        if (std::string("diouxXcfFeEgGaA").find(c.type) == std::string::npos) return std::nullopt;
        literal = &c.after;
    }
    return c;
}

std::string pad(std::string text, int width, bool left) {
    if (width > 0 && static_cast<int>(text.size()) < width) {
        std::string fill(width - text.size(), ' ');
        text = left ? text + fill : fill + text;
    }
    return text;
}

std::string formatInteger(const Conversion& c, std::int32_t value) {
    // Widened first because the absolute value of the smallest 32-bit integer does not fit in 32
    // bits.
    const long long v = value;
    std::string digits = std::to_string(std::llabs(v));
    // Precision is a minimum number of digits: 7 at precision 3 becomes 007, and 0 at precision 0
    // has no digits at all.
    if (c.precision >= 0) {
        if (c.precision == 0 && v == 0) digits.clear();
        if (static_cast<int>(digits.size()) < c.precision) digits.insert(0, c.precision - digits.size(), '0');
    }
    std::string sign = v < 0 ? "-" : c.plus ? "+" : c.space ? " " : "";
    // Zeros go between sign and digits, so -5 with "%05d" gives -0005. A minus flag or a precision
    // turns zero filling off, as in printf.
    if (c.zero && !c.minus && c.precision < 0 && c.width > 0) {
        int room = c.width - static_cast<int>(sign.size() + digits.size());
        if (room > 0) digits.insert(0, room, '0');
    }
    return pad(sign + digits, c.width, c.minus);
}

std::string formatFloating(const Conversion& c, double value) {
    // Rewrites the conversion in fmt's syntax, whose parts must come in this order: "%-8.2f"
    // becomes "{:<8.2f}". A missing precision becomes 6 as in printf, except for a and A, which
    // then print as many digits as the value needs.
    std::string fmtPattern = "{:";
    if (c.minus) fmtPattern += '<';
    if (c.plus)
        fmtPattern += '+';
    else if (c.space)
        fmtPattern += ' ';
    if (c.alternate) fmtPattern += '#';
    if (c.zero && !c.minus) fmtPattern += '0';
    if (c.width > 0) fmtPattern += std::to_string(c.width);
    if (c.precision >= 0)
        fmtPattern += "." + std::to_string(c.precision);
    else if (c.type != 'a' && c.type != 'A')
        fmtPattern += ".6";
    fmtPattern += c.type;
    fmtPattern += '}';
    // The pattern is built at run time, so fmt reports one it rejects by throwing; the value then
    // shows with six decimals.
    try {
        return fmt::format(fmt::runtime(fmtPattern), value);
    } catch (const std::exception&) {
        return fmt::format("{:.6f}", value);
    }
}

// o, u, x and X print the integer's 32 bits as unsigned, as printf does.
std::string formatUnsigned(const Conversion& c, std::int32_t value) {
    // The plus and space flags are left out, as they apply to signed conversions only.
    std::string pattern = "%";
    if (c.minus) pattern += '-';
    if (c.alternate) pattern += '#';
    if (c.zero) pattern += '0';
    if (c.width > 0) pattern += std::to_string(c.width);
    if (c.precision >= 0) pattern += "." + std::to_string(c.precision);
    pattern += c.type;
    // Sized for the limits readNumber sets: a field or digit run of up to 128 characters, plus
    // prefix and terminator.
    char text[2 * kMaxFieldSize + 32];
    std::snprintf(text, sizeof text, pattern.c_str(), static_cast<unsigned>(value));
    return text;
}

// %c prints the integer's low byte as a character; one outside ASCII is that code point, as text stays
// UTF-8, and a NUL ends the text there, as in a C string.
std::string formatCharacter(const Conversion& c, std::int32_t value) {
    const auto byte = static_cast<unsigned char>(value);
    std::string text;
    // Values from 0x80 up take two bytes in UTF-8: 0xE9 becomes 0xC3 0xA9.
    if (byte >= 0x80) {
        text += static_cast<char>(0xC0 | (byte >> 6));
        text += static_cast<char>(0x80 | (byte & 0x3F));
    } else if (byte != 0) {
        text += static_cast<char>(byte);
    }
    return pad(text, c.width, c.minus);
}

// Whether the format takes the value as an integer: it holds "%" and later on its line a "d" or an
// "i". Anything else takes it as a double.
bool takesInteger(const std::string& format) {
    // Static, so each pattern is compiled once, on the first call.
    static const auto d = plat::Regex::make("%(.*)d");
    static const auto i = plat::Regex::make("%(.*)i");
    return (d && d->firstMatch(format)) || (i && i->firstMatch(format));
}

// The value truncated towards zero into 32 bits, saturating instead of overflowing.
std::int32_t truncatedInt(double value) {
    // NaN would pass both range checks below, and casting it or an out-of-range double to an
    // integer is undefined behaviour.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace

// Picks the formatter by conversion type and puts the literal text back around its result: "%d%%"
// with 41.9 parses to type d followed by "%", truncates to 41 and shows "41%".
std::string VLMFormatCountingValue(const std::string& format, double value) {
    auto conversion = parseFormat(format);
    if (!conversion) return fmt::format("{:.6f}", value);
    const char type = conversion->type;
    // Without a conversion the parser never switched to after, so before holds the whole text.
    if (!type) return conversion->before;
    std::string shown;
    if (type == 'd' || type == 'i') {
        shown = formatInteger(*conversion, truncatedInt(value));
    } else if (std::string_view("ouxXc").find(type) != std::string_view::npos) {
        // Handed a double, these would print garbage.
        if (!takesInteger(format)) return fmt::format("{:.6f}", value);
        shown = type == 'c' ? formatCharacter(*conversion, truncatedInt(value))
                            : formatUnsigned(*conversion, truncatedInt(value));
    } else {
        shown = formatFloating(*conversion, value);
    }
    return conversion->before + shown + conversion->after;
}

// ---- the label

void VLMCountingLabel::countFrom(float startValue, float endValue) {
    // Zero stands for unset; the default is stored, so later counts without a duration use it too.
    if (animationDuration == 0) animationDuration = 1.0;
    countFrom(startValue, endValue, animationDuration);
}

// Starts a count and replaces a running one. The replaced count does not run the completion block,
// which stays set and runs when the new count ends.
void VLMCountingLabel::countFrom(float startValue, float endValue, double duration) {
    startingValue = startValue;
    destinationValue = endValue;
    timer.cancel();
    timer = {};
    if (duration == 0) {
        setTextValue(endValue);
        runCompletionBlock();
        return;
    }
    progress = 0;
    totalTime = duration;
    lastUpdate = plat::currentMediaTime();
    if (!format_) format_ = "%f";
    switch (method) {
        case VLMLabelCountingMethodEaseInOut:
            counter = std::make_shared<VLMLabelCounterEaseInOut>();
            break;
        case VLMLabelCountingMethodEaseIn:
            counter = std::make_shared<VLMLabelCounterEaseIn>();
            break;
        case VLMLabelCountingMethodEaseOut:
            counter = std::make_shared<VLMLabelCounterEaseOut>();
            break;
        case VLMLabelCountingMethodLinear:
            counter = std::make_shared<VLMLabelCounterLinear>();
            break;
        default:
            break;  // an unknown method keeps the previous curve
    }
    // If no curve was ever chosen, counter is null and currentValue() stays at the start value
    // until the time is up.
    if (counter) counter->rate = kRate;
    // Held weakly so that the repeating timer does not keep the label alive; otherwise the
    // destructor that cancels it might never run.
    std::weak_ptr<VLMCountingLabel> weak = plat::weakSelf(this);
    timer = plat::RunLoop::main().scheduleRepeating(plat::Seconds(kTickInterval),
                                                    plat::bindWeak(weak, &VLMCountingLabel::updateValue));
}

VLMCountingLabel::~VLMCountingLabel() {
    timer.cancel();
}

void VLMCountingLabel::countFromCurrentValueTo(float endValue) {
    countFrom(static_cast<float>(currentValue()), endValue);
}

void VLMCountingLabel::countFromCurrentValueTo(float endValue, double duration) {
    countFrom(static_cast<float>(currentValue()), endValue, duration);
}

void VLMCountingLabel::countFromZeroTo(float endValue) {
    countFrom(0, endValue);
}

void VLMCountingLabel::countFromZeroTo(float endValue, double duration) {
    countFrom(0, endValue, duration);
}

void VLMCountingLabel::updateValue() {
    const double now = plat::currentMediaTime();
    // Measures real time instead of counting ticks, so late ticks make the steps larger but not
    // the count longer.
    progress += now - lastUpdate;
    lastUpdate = now;
    if (progress >= totalTime) {
        timer.cancel();
        timer = {};
        // Set to exactly totalTime so that the equality test below holds and currentValue()
        // returns the target without rounding.
        progress = totalTime;
    }
    setTextValue(static_cast<float>(currentValue()));
    // Kept last because the block may start a new count, which resets progress and timer.
    if (progress == totalTime) runCompletionBlock();
}

void VLMCountingLabel::setTextValue(float value) {
    if (attributedFormatBlock) {
        setAttributedText(attributedFormatBlock(value));
    } else if (formatBlock) {
        setText(formatBlock(value));
    } else {
        // Without a format (a count of duration 0 before any timed one) the value shows as "%f".
        setText(VLMFormatCountingValue(format_.value_or("%f"), value));
    }
    if (!prefix.empty()) setText(prefix + text());
    if (!suffix.empty()) setText(text() + suffix);
}

void VLMCountingLabel::setFormat(const std::optional<std::string>& format) {
    format_ = format;
    setTextValue(static_cast<float>(currentValue()));
}

void VLMCountingLabel::runCompletionBlock() {
    if (!completionBlock) return;
    // Moved out and cleared before the call: a block that starts another count can then set a new
    // completion block without losing it, and the old one cannot run twice.
    auto block = std::move(completionBlock);
    completionBlock = nullptr;
    block();
}

double VLMCountingLabel::currentValue() const {
    // Also covers a label that has not counted yet: both times are 0, so this returns
    // destinationValue and avoids dividing by zero.
    if (progress >= totalTime) return destinationValue;
    const float fraction = static_cast<float>(progress / totalTime);
    const float eased = counter ? counter->update(fraction) : 0.0f;
    return startingValue + eased * (destinationValue - startingValue);
}

std::int64_t VLMCountingLabel::findIntStartValue(std::int64_t value) {
    if (value == 0) return 0;
    if (value < 10) return 1;
    // Drops one digit per round: 4567 passes through 456, 45 and 4 while result grows to 1000.
    std::int64_t result = 1;
    while (value >= 10) {
        value /= 10;
        result *= 10;
    }
    return result;
}

double VLMCountingLabel::findDoubleStartValue(double value) {
    // An infinite target would never leave the loop below.
    if (value <= 10.0 || std::isinf(value)) return 0.0;
    // For 250, q goes 25, 2.5, 0.25 while result goes 1, 10, 100, so the count starts at 100.
    double q = value / 10;
    double result = 1.0;
    while (q > 0.99) {
        result *= 10;
        q /= 10;
    }
    return result;
}

void VLMCountingLabel::countToInt(std::int64_t value) {
    // Starting at the target's own power of ten keeps the number of digits steady: a count to 4567
    // runs from 1000.
    countFrom(static_cast<float>(findIntStartValue(value)), static_cast<float>(value));
}

void VLMCountingLabel::countToDouble(double value) {
    countFrom(static_cast<float>(findDoubleStartValue(value)), static_cast<float>(value));
}
