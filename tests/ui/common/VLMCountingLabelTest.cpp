/*
 * Drives a counting label through simulated time and checks the text it shows, its timer and its
 * completion block. A count sets a start, a target and a duration; as the loop runs, a counter
 * turns elapsed time into eased progress, and the resulting value goes through a format string or
 * a block into the text. The loop moves only when a test calls runFor, so what is read between
 * calls belongs to an exact moment. The remaining tests cover the start values chosen for a count
 * and the easing curves on their own.
 */
#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/PlatformFixture.h"
#include "ui/common/VLMCountingLabel.h"

namespace {

using namespace std::chrono_literals;

class CountingLabelTest : public vtest::PlatformFixture {
protected:
    std::shared_ptr<VLMCountingLabel> label = std::make_shared<VLMCountingLabel>();
};

std::string noDecimals(float v) {
    return fmt::format("{:.0f}", v);
}

// What the label shows at chosen times of one count (the timer ticks every 1/30 s; a time that is a
// whole number of ticks shows the value of that tick).
TEST_F(CountingLabelTest, ShowsEasedValuesThroughItsFormatOrBlock) {
    struct Sample {
        // Measured from the start of the count, not from the previous sample, so samples must be
        // listed in rising order.
        double at;  // seconds since the count began
        std::string text;
    };
    struct Case {
        const char* name;
        std::int32_t method;
        float from, to;
        double duration;
        std::optional<std::string> format;
        VLMCountingLabel::FormatBlock block;
        std::string prefix, suffix;
        std::vector<Sample> samples;
    };
    // Eased values are cubic. Ease-in-out at 0.2 s gives (2 * 0.2)^3 / 2 = 0.032, shown as 3.2,
    // and at 0.8 s gives 1 - 0.4^3 / 2 = 0.968. Ease-in at half time gives 0.5^3 = 0.125 and
    // ease-out 1 - 0.125 = 0.875. The 25.4 rows stand at 12.7 half way, which tells truncation
    // (12) from rounding (13). Samples at 1.1 s lie past the end and must show the exact target.
    const std::vector<Case> cases = {
        {"ease-in-out",
         0,
         0,
         100,
         1.0,
         "%.1f",
         {},
         "",
         "",
         {{0.2, "3.2"}, {0.5, "50.0"}, {0.8, "96.8"}, {1.1, "100.0"}}},
        {"ease-in", 1, 0, 100, 1.0, "%.2f", {}, "", "", {{0.5, "12.50"}, {1.1, "100.00"}}},
        {"ease-out", 2, 0, 100, 1.0, "%.2f", {}, "", "", {{0.5, "87.50"}, {1.1, "100.00"}}},
        {"linear over 2 s", 3, 0, 1000, 2.0, "%d", {}, "", "", {{0.5, "250"}, {1.0, "500"}, {2.1, "1000"}}},
        {"counting down", 3, 100, 0, 1.0, "%.0f", {}, "", "", {{0.5, "50"}, {1.1, "0"}}},
        {"%i truncates", 3, 0, 25.4f, 1.0, "%i", {}, "", "", {{0.5, "12"}}},
        {"%d truncates", 3, 0, 25.4f, 1.0, "%d", {}, "", "", {{0.5, "12"}}},
        {"no decimals rounds", 3, 0, 25.4f, 1.0, "%.0f", {}, "", "", {{0.5, "13"}}},
        {"no format means %f", 3, 0, 25.4f, 1.0, std::nullopt, {}, "", "", {{0.5, "12.700000"}}},
        {"literal text", 3, 0, 10, 1.0, "%.1f min", {}, "", "", {{0.5, "5.0 min"}, {1.1, "10.0 min"}}},
        {"block with prefix and suffix",
         3,
         0,
         100,
         1.0,
         "%d",
         noDecimals,
         "¥",
         "元",
         {{0.5, "¥50元"}, {1.1, "¥100元"}}},
        {"format with suffix", 0, 0, 3012.5f, 1.0, "%.1f", {}, "", " 点", {{1.1, "3012.5 点"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto l = std::make_shared<VLMCountingLabel>();
        l->method = c.method;
        // A case without a format never calls setFormat, so the label's own default is what gets
        // tested.
        if (c.format) l->setFormat(c.format);
        l->formatBlock = c.block;
        l->prefix = c.prefix;
        l->suffix = c.suffix;
        l->countFrom(c.from, c.to, c.duration);
        double elapsed = 0;
        for (const auto& s : c.samples) {
            // Runs only the time since the last sample: for samples at 0.5 and 1.1 the second step
            // is 0.6 s.
            loop().runFor(plat::Seconds(s.at - elapsed));
            elapsed = s.at;
            EXPECT_EQ(l->text(), s.text) << "at " << s.at << " s";
        }
        // Some cases stop sampling in the middle of the count. Another full duration takes each of
        // them past its end, where the timer must have stopped.
        loop().runFor(plat::Seconds(c.duration));
        EXPECT_FALSE(l->timer.isActive());
    }
}

TEST_F(CountingLabelTest, FormatsAreParsedNeverPassedThrough) {
    struct Case {
        std::string format;
        float value;
        std::string text;
    };
    // Integer conversions cut the fraction toward zero, so 42.9 gives 42 and -12.7 gives -12, and
    // 3e10 is held at the largest 32-bit integer. Flags, width and precision still apply: "%+05d"
    // pads 42 to five characters with the sign counted, "+0042". In "%x d" the later "d" makes
    // 255.9 the integer 255, hence "ff d".
    const std::vector<Case> cases = {
        {"%d%%", 42.9f, "42%"},
        {"%+05d", 42, "+0042"},
        {"%-5dkm", 42, "42   km"},
        {"%5.1f", 3.14159f, "  3.1"},
        {"%ld", 42.5f, "42"},
        {"%.3d", 7, "007"},
        {"%d", -12.7f, "-12"},
        {"%d", 3e10f, "2147483647"},
        {"%e", 1500, "1.500000e+03"},
        {"%g", 0.5f, "0.5"},
        {"%.f", 2.7f, "3"},
        // No conversion: the literal text alone, as printf gives it.
        {"no conversion", 1.5f, "no conversion"},
        {"100%%", 1.5f, "100%"},
        {"", 1.5f, ""},
        // A conversion printf would hand a value it does not take: the value shows as "%f".
        {"%s", 1.5f, "1.500000"},
        {"%d and %d", 1.5f, "1.500000"},
        {"%n", 1.5f, "1.500000"},
        {"%*d", 1.5f, "1.500000"},
        // A "d" or an "i" after the "%" makes the value an integer, which the unsigned conversions
        // take; without one they would be handed a double.
        {"%x d", 255.9f, "ff d"},
        {"%#o items", 8, "010 items"},
        {"%08X id", -1, "FFFFFFFF id"},
        {"%c grade", 65, "A grade"},
        {"%-3c|d", 66, "B  |d"},
        {"%x", 1.5f, "1.500000"},
        {"%c", 65, "65.000000"},
        {"%", 1.5f, "1.500000"},
        {"%99999999999d", 1.5f, "1.500000"},
        {"%(.*)d", 1.5f, "1.500000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // A zero duration puts the value in place at once. The format is set afterwards on
        // purpose: setFormat has to redraw the text itself, since no tick follows.
        label->countFrom(0, c.value, 0);
        label->setFormat(c.format);
        EXPECT_EQ(label->text(), c.text);
    }
}

TEST_F(CountingLabelTest, FirstCountTakesOneSecondAndLaterCountsKeepIt) {
    EXPECT_EQ(label->animationDuration, 0);
    label->setFormat("%.0f");
    label->countFrom(0, 100);
    // No duration was passed and none was stored, so the count falls back to one second and stores
    // it for later counts.
    EXPECT_EQ(label->animationDuration, 1.0);
    EXPECT_EQ(label->totalTime, 1.0);
    ASSERT_TRUE(label->counter);
    EXPECT_TRUE(dynamic_cast<VLMLabelCounterEaseInOut*>(label->counter.get()));
    EXPECT_EQ(label->counter->rate, 3.0f);
    loop().runFor(1.1s);
    label->animationDuration = 2.0;
    label->countFromZeroTo(10);
    EXPECT_EQ(label->totalTime, 2.0);
    // 1.1 s would have ended a one-second count; the timer still running shows that the stored 2 s
    // were used. The next second brings the total to 2.1 s.
    loop().runFor(1.1s);
    EXPECT_TRUE(label->timer.isActive());
    loop().runFor(1.0s);
    EXPECT_EQ(label->text(), "10");
}

TEST_F(CountingLabelTest, ZeroDurationShowsTheTargetAtOnceWithoutATimer) {
    int completions = 0;
    label->setFormat("%.1f");
    label->completionBlock = [&] { ++completions; };
    label->countFrom(3, 7.26f, 0);
    // The loop has not run since countFrom, so both the text and the completion come from inside
    // that call.
    EXPECT_EQ(label->text(), "7.3");
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(label->timer.isActive());
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
}

TEST_F(CountingLabelTest, CompletionRunsOnceAtTheEndOfOneCount) {
    int completions = 0;
    label->completionBlock = [&] { ++completions; };
    label->countFrom(0, 10, 1.0);
    loop().runFor(0.9s);
    EXPECT_EQ(completions, 0);
    loop().runFor(0.2s);
    EXPECT_EQ(completions, 1);
    // The block is cleared when it has run, so the second count below finishes without calling it
    // and the total stays at 1.
    EXPECT_FALSE(label->completionBlock);
    label->countFrom(0, 20, 1.0);
    loop().runFor(1.5s);
    EXPECT_EQ(completions, 1);
}

TEST_F(CountingLabelTest, ANewCountStopsTheRunningOne) {
    label->setFormat("%.0f");
    label->method = VLMLabelCountingMethodLinear;
    label->countFrom(0, 100, 1.0);
    loop().runFor(0.5s);
    // Half way through 0 to 100 the linear count stands at 50, which becomes the new start. Half a
    // second later the new count shows 25; a leftover first timer would disturb that value or
    // remain among the pending timers.
    label->countFromCurrentValueTo(0, 1.0);
    EXPECT_EQ(label->startingValue, 50);
    loop().runFor(0.5s);
    EXPECT_EQ(label->text(), "25");
    loop().runFor(0.6s);
    EXPECT_EQ(label->text(), "0");
    EXPECT_EQ(loop().pendingTimerCount(), 0u);
}

// The running count holds its label weakly: a label dropped in the middle of a count goes at once,
// with its timer, also when the loop was reset during the count.
TEST_F(CountingLabelTest, ALabelDroppedDuringACountGoesWithItsTimer) {
    for (bool resetLoop : {false, true}) {
        SCOPED_TRACE(resetLoop ? "loop reset first" : "dropped");
        auto l = std::make_shared<VLMCountingLabel>();
        std::weak_ptr<VLMCountingLabel> weak = l;
        bool completed = false;
        l->completionBlock = [&completed] { completed = true; };
        l->countFrom(0, 9, 1.0);
        loop().runFor(0.5s);
        if (resetLoop) loop().reset();
        l.reset();
        // Checked before the loop runs again: the label must go with its last owner, not at the
        // timer's next tick.
        EXPECT_TRUE(weak.expired());
        EXPECT_EQ(loop().pendingTimerCount(), 0u);
        // Longer than the 0.5 s the count had left, so a surviving timer would have reached the
        // completion block.
        loop().runFor(1s);
        EXPECT_FALSE(completed);
    }
}

TEST_F(CountingLabelTest, UnknownMethodOnAFirstCountShowsTheStartUntilTheEnd) {
    label->setFormat("%.0f");
    // 7 selects none of the curves, so there is no progress to show and the text stays at 5. The
    // end of the count puts the target in directly, without a curve.
    label->method = 7;
    label->countFrom(5, 10, 1.0);
    loop().runFor(0.5s);
    EXPECT_EQ(label->text(), "5");
    loop().runFor(0.6s);
    EXPECT_EQ(label->text(), "10");
}

TEST_F(CountingLabelTest, AttributedBlockWinsAndPrefixOrSuffixLeavePlainText) {
    plat::TextAttributes red;
    red.foregroundColor = plat::Color::redColor();
    // Both blocks are set so that the shown text tells which one ran: "block" from the plain one,
    // "42" from the attributed one.
    label->formatBlock = [](float) { return std::string("block"); };
    label->attributedFormatBlock = [red](float v) { return plat::AttributedString(noDecimals(v), red); };
    label->countFrom(0, 42, 0);
    EXPECT_EQ(label->text(), "42");
    EXPECT_EQ(label->attributedText(), plat::AttributedString("42", red));
    // With a suffix the number still comes from the attributed block, but the joined result is
    // plain: it equals an attributed string without the red colour.
    label->suffix = "%";
    label->countFrom(0, 42, 0);
    EXPECT_EQ(label->text(), "42%");
    EXPECT_EQ(label->attributedText(), plat::AttributedString("42%"));
}

TEST_F(CountingLabelTest, CountsToStartAtThePowerOfTenBelow) {
    struct Case {
        double value;
        std::int64_t intStart;
        double doubleStart;
    };
    // The integer search works on the value with its fraction cut, so 350.2 is searched as 350 and
    // starts from 100. Below 10 the two searches differ: 5 and -3 start from 1 as integers and
    // from 0 as doubles.
    const std::vector<Case> cases = {
        {0, 0, 0.0},        {5, 1, 0.0},          {-3, 1, 0.0},          {7.5, 1, 0.0},
        {10, 10, 0.0},      {10.5, 10, 10.0},     {50, 10, 10.0},        {99, 10, 10.0},
        {99.5, 10, 100.0},  {100, 100, 100.0},    {350.2, 100, 100.0},   {1000, 1000, 1000.0},
        {2016, 1000, 1000}, {3012.5, 1000, 1000}, {88000, 10000, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(VLMCountingLabel::findIntStartValue(static_cast<std::int64_t>(c.value)), c.intStart);
        EXPECT_EQ(VLMCountingLabel::findDoubleStartValue(c.value), c.doubleStart);
    }
    // An infinite target starts from 0 instead of searching for ever; NaN passes no comparison and
    // starts from 1.
    EXPECT_EQ(VLMCountingLabel::findDoubleStartValue(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(VLMCountingLabel::findDoubleStartValue(std::nan("")), 1.0);

    label->countToDouble(350.2);
    // The label keeps both ends as floats, so the target is compared with 350.2f and not with the
    // double that was passed in.
    EXPECT_EQ(label->startingValue, 100.0f);
    EXPECT_EQ(label->destinationValue, 350.2f);
    label->countToInt(2016);
    EXPECT_EQ(label->startingValue, 1000.0f);
    EXPECT_EQ(label->destinationValue, 2016.0f);
}

TEST(LabelCounterTest, CubicCurvesAtTheirKeyPoints) {
    struct Case {
        const char* name;
        std::shared_ptr<VLMLabelCounter> counter;
        float t, expected;
    };
    const std::vector<Case> cases = {
        {"base", std::make_shared<VLMLabelCounter>(), 0.5f, 0.0f},
        {"ease-in-out mid", std::make_shared<VLMLabelCounterEaseInOut>(), 0.5f, 0.5f},
        {"ease-in-out quarter", std::make_shared<VLMLabelCounterEaseInOut>(), 0.25f, 0.0625f},
        {"ease-in-out end", std::make_shared<VLMLabelCounterEaseInOut>(), 1.0f, 1.0f},
        {"ease-in", std::make_shared<VLMLabelCounterEaseIn>(), 0.5f, 0.125f},
        {"ease-out", std::make_shared<VLMLabelCounterEaseOut>(), 0.5f, 0.875f},
        {"linear", std::make_shared<VLMLabelCounterLinear>(), 0.3f, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rate is the exponent of the eased curves: with 3, ease-in-out at 0.25 gives 0.5^3 /
        // 2 = 0.0625. The linear counter returns its input whatever the rate, and the base counter
        // returns 0.
        c.counter->rate = 3.0f;
        EXPECT_FLOAT_EQ(c.counter->update(c.t), c.expected);
    }
}

}  // namespace
