/*
 * These tests pin down how dates are written, read, split into calendar fields, built from fields
 * and compared. Table rows name a zone by a short string, which zone() turns into UTC, a fixed
 * offset or the device's own zone. The last kind is set through the TZ environment variable, which
 * is state of the whole process, so the fixture keeps the value found at the start and puts it
 * back at the end. Most expectations derive from one sample instant seen from several zones.
 * Failure shows as an empty string when writing and as an empty optional when reading or building.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <tuple>

#include "platform/text/Date.h"
#include "tests/support/PlatformFixture.h"

namespace {

using namespace std::chrono_literals;
using plat::Date;
using plat::TimeZone;

// POSIX zone rules need no zone database: the city's UTC+8 all year, and a zone five hours behind UTC
// with daylight saving from March to November.
constexpr const char* kCityZone = "<+08>-8";
// The sign in a POSIX zone value is reversed, so 5 means five hours behind UTC. The changes fall
// on the second Sunday of March and the first Sunday of November, at 02:00 by default. In 2016
// that is March 13 (07:00 UTC) and November 6 (06:00 UTC), the days used in the parsing rows.
constexpr const char* kWesternZone = "<-05>5<-04>,M3.2.0,M11.1.0";
// The quotes around T make it literal text. The trailing Z writes the offset, such as +0800, so a
// text in this pattern names one instant whatever zone reads it.
constexpr const char* kStandard = "yyyy-MM-dd'T'HH:mm:ss.SSSZ";
constexpr const char* kHttp = "EEE, dd MMM yyyy HH:mm:ss zzz";

// 2016-03-02T02:20:30.123Z, a Wednesday.
constexpr double kSample = 1456885230.123;

// Guards the process-wide TZ variable, which zone() overwrites, so that a zone chosen by one test
// does not leak into the next.
class DateTest : public vtest::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        // The text is copied because a later setenv may overwrite or free what getenv pointed to.
        // A null result leaves the optional empty.
        if (const char* tz = std::getenv("TZ")) savedTZ_ = tz;
    }
    void TearDown() override {
        // An unset TZ and an empty one mean different things to the C library, so an empty
        // optional leads to unsetenv and not to an empty value.
        if (savedTZ_)
            setenv("TZ", savedTZ_->c_str(), 1);
        else
            unsetenv("TZ");
        // The C library caches the zone rules. Changing the variable alone would leave the old
        // rules in force for calls that do not read it again.
        tzset();
        PlatformFixture::TearDown();
    }

    // "utc", a fixed offset such as "+19800", or a POSIX TZ value that becomes the device's zone.
    TimeZone zone(const std::string& name) {
        // The order of the checks matters: "utc" and signed numbers are taken out first, and
        // whatever is left goes to TZ. The POSIX values used here begin with '<', so their inner
        // signs are not mistaken for an offset.
        if (name == "utc") return TimeZone::utc();
        // Offsets are in seconds east of UTC, and stoi accepts the leading plus: "+19800" is 5 h
        // 30 min, "-18000" is five hours behind.
        if (name[0] == '+' || name[0] == '-') return TimeZone::fixed(std::stoi(name));
        // TZ must be set before the local zone is asked for, otherwise the returned zone would
        // follow the previous row.
        setenv("TZ", name.c_str(), 1);
        return TimeZone::local();
    }

private:
    // Empty when TZ was not set at the start of the test.
    std::optional<std::string> savedTZ_;
};

// Checks both the letters and the shift into the zone. The sample is 02:20:30 UTC, so eight hours
// more give 10:20:30 on the same day, while five hours less give 21:20:30 on March 1.
TEST_F(DateTest, FormatsWithEachPatternLetterInTheRightZone) {
    struct Case {
        double date;
        const char* pattern;
        const char* zone;
        // An empty string stands for failure, either from an invalid pattern or from a date too
        // far out to have a calendar form, such as 1e300.
        const char* expected;
    };
    // The row for -0.5 shows that the second is found by rounding down: the whole part is -1,
    // which is 23:59:59 on the last day of 1969, and the fraction is then +0.5. Cutting toward
    // zero would give 00:00:00 of the next day. The "+19800" row lists the zone letters side by
    // side, since they differ just in the GMT prefix, the colon and the leading zero of the hour.
    const Case cases[] = {
        {kSample, kStandard, kCityZone, "2016-03-02T10:20:30.123+0800"},
        {kSample, kStandard, kWesternZone, "2016-03-01T21:20:30.123-0500"},
        {1467374400, kStandard, kWesternZone, "2016-07-01T08:00:00.000-0400"},  // daylight-saving time
        {kSample, kStandard, "utc", "2016-03-02T02:20:30.123+0000"},
        {kSample, kHttp, "utc", "Wed, 02 Mar 2016 02:20:30 GMT"},
        {kSample, "MMMM d, yyyy EEEE", "utc", "March 2, 2016 Wednesday"},
        {1456862400, "MM月dd日", kCityZone, "03月02日"},  // 20:00 UTC is already the next day
        {1456862400, "yyyy-MM-dd HH:mm", kWesternZone, "2016-03-01 15:00"},
        {kSample, "yyyy.MM.dd / MM.dd / MM/dd / HH:mm / yy", kCityZone,
         "2016.03.02 / 03.02 / 03/02 / 10:20 / 16"},
        {kSample, "HH:mm Z|ZZZZ|ZZZZZ|zzz|zzzz", "+19800", "07:50 +0530|GMT+05:30|+05:30|GMT+5:30|GMT+05:30"},
        {kSample, "Z|ZZZZZ|zzz", "-18000", "-0500|-05:00|GMT-5"},
        {kSample, "ZZZZZ|zzzz", "utc", "Z|GMT"},
        {kSample, "'It''s' h'h'", "utc", ""},  // h is not a supported letter: the pattern is invalid
        {kSample, "yyyy-MM-dd'T", "utc", ""},  // unterminated quote
        {kSample, "'It''s' HH'h' ''", "utc", "It's 02h '"},
        // The fraction is cut, not rounded, and dates before 1970 count down correctly.
        {0.9999, "ss.SSS", "utc", "00.999"},
        {-0.5, "yyyy-MM-dd HH:mm:ss.SSS", "utc", "1969-12-31 23:59:59.500"},
        {kSample, "s.S|s.SSSSSS", "utc", "30.1|30.123000"},
        // Calendar year against week-year: Sunday-first weeks put the last days of 2014 in 2015's
        // first week, which is what a wrongly chosen YYYY would print.
        {1420027200, "yyyy|YYYY", "utc", "2014|2015"},
        {1419768000, "yyyy|YYYY", "utc", "2014|2015"},  // Sunday 28th starts that week
        {1419681600, "yyyy|YYYY", "utc", "2014|2014"},  // Saturday 27th ends the week before
        {1e300, kStandard, "utc", ""},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since the assertion below is shared by the whole
        // table.
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.zone);
        EXPECT_EQ(plat::formatDate(Date(c.date), c.pattern, zone(c.zone)), c.expected);
    }
}

// The text must match the pattern from start to end, so one trailing blank is enough to fail. A
// zone read from the text decides the instant; otherwise the zone argument does.
TEST_F(DateTest, ParsesWholeTextsAndRejectsEverythingElse) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* zone;
        // Seconds since 1970, or nullopt where the text must be refused.
        std::optional<double> expected;
    };
    // For the row at 06:00 on March 13 the right offset is -4, giving 10:00 UTC. Looking up the
    // offset at 06:00 UTC, one hour before the change, would give -5 and an answer an hour late.
    // The November row is the mirror case: 03:00 UTC still has -4, but the answer needs -5. In the
    // row without a year, March 2 of 1970 is 60 days after January 1, and 60 times 86400 is
    // 5184000.
    const Case cases[] = {
        // A zone in the text wins over the device's.
        {"2016-03-02T10:20:30.123+0800", kStandard, kWesternZone, kSample},
        {"2016-03-01T21:20:30.123-0500", kStandard, kCityZone, kSample},
        {"2016-03-02T02:20:30.123Z", kStandard, kCityZone, kSample},
        {"2016-03-02T10:20:30.123+08:00", kStandard, "utc", kSample},
        {"2016-03-02T10:20:30.5+0800", kStandard, "utc", 1456885230.5},
        {"Wed, 02 Mar 2016 02:20:30 GMT", kHttp, kCityZone, 1456885230},
        {"wed, 02 MAR 2016 10:20:30 GMT+8", kHttp, "utc", 1456885230},
        // Without a zone in the text, the given zone.
        {"2016-03-02 10:20:30", "yyyy-MM-dd HH:mm:ss", kCityZone, 1456885230},
        {"2016-03-02 10:20:30", "yyyy-MM-dd HH:mm:ss", kWesternZone, 1456932030},
        {"2016-03-02 10:20:30", "yyyy-MM-dd HH:mm:ss", "+28800", 1456885230},
        // Skipped by the spring change: read with the offset before it, so 03:30 daylight time.
        {"2016-03-13 02:30:00", "yyyy-MM-dd HH:mm:ss", kWesternZone, 1457854200},
        // Hours just after each change, where the offset of the wall-clock time read as UTC is
        // not the offset of the answer.
        {"2016-03-13 06:00:00", "yyyy-MM-dd HH:mm:ss", kWesternZone, 1457863200},
        {"2016-11-06 03:00:00", "yyyy-MM-dd HH:mm:ss", kWesternZone, 1478419200},
        {"2016-02-29", "yyyy-MM-dd", "utc", 1456704000},
        {"2016-3-2", "yyyy-MM-dd", "utc", 1456876800},
        {"20160302", "yyyyMMdd", "utc", 1456876800},
        {"March 2, 2016", "MMMM d, yyyy", "utc", 1456876800},
        {"mar 2, 2016", "MMM d, yyyy", "utc", 1456876800},
        {"03月02日", "MM月dd日", "utc", 5184000},  // no year: 1970
        {"16-03-02", "yy-MM-dd", "utc", 1456876800},
        {"50-01-01", "yy-MM-dd", "utc", -631152000},  // two-digit years reach 80 years back
        // Failures.
        {"2015-02-29", "yyyy-MM-dd", "utc", std::nullopt},
        {"2016-13-01", "yyyy-MM-dd", "utc", std::nullopt},
        {"2016-00-10", "yyyy-MM-dd", "utc", std::nullopt},
        {"2016-03-02 24:00:00", "yyyy-MM-dd HH:mm:ss", "utc", std::nullopt},
        {"2016-03-02 10:60:00", "yyyy-MM-dd HH:mm:ss", "utc", std::nullopt},
        {"2016-03-02T10:20:30.123+0800 ", kStandard, "utc", std::nullopt},
        {"2016-03-02T10:20:30.123+2500", kStandard, "utc", std::nullopt},
        {"2016-03-02T10:20:30.123", kStandard, "utc", std::nullopt},
        {"2016-03-02T10:20:30+0800", kStandard, "utc", std::nullopt},
        {"2016-03-02", kStandard, "utc", std::nullopt},
        {"", "yyyy-MM-dd", "utc", std::nullopt},
        {"２０１６-03-02", "yyyy-MM-dd", "utc", std::nullopt},  // full-width digits
        {"Wex, 02 Mar 2016 02:20:30 GMT", kHttp, "utc", std::nullopt},
        {"2016-03-02 10:20:30 CST", "yyyy-MM-dd HH:mm:ss zzz", "utc", std::nullopt},  // ambiguous name
        {"0000-01-01", "yyyy-MM-dd", "utc", std::nullopt},
        {"2016", "YYYY", "utc", std::nullopt},  // week-year is for writing only
        {"2016-03-02 10:20", "yyyy-MM-dd hh:mm", "utc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " as " + c.pattern + " in " + c.zone);
        auto parsed = plat::parseDate(c.text, c.pattern, zone(c.zone));
        // Stops at the first row where success and failure are mixed up. Past this point a parsed
        // value implies an expected one, which the dereference below relies on.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            // Near 1.46e9 neighbouring doubles are about 2.4e-7 apart, so a sum of seconds and
            // fraction may differ from the literal in the last bit. The tolerance is a few such
            // steps and far below a millisecond.
            EXPECT_NEAR(parsed->timeIntervalSince1970(), *c.expected, 1e-6);
        }
    }
}

// The dates include zero, a millisecond before 1970, a leap day, the half hour after the 2016
// spring change, the last second of 2099 and the start of 1900, each taken through four zones.
TEST_F(DateTest, WhatIsWrittenReadsBackToTheSameMillisecond) {
    const double dates[] = {kSample, 0, -0.001, 951782400.999, 1457854200.5, 4102444799.25, -2208988800};
    const char* zones[] = {kCityZone, kWesternZone, "utc", "+19800"};
    for (const char* name : zones) {
        for (double d : dates) {
            SCOPED_TRACE(std::to_string(d) + " in " + name);
            // The pattern writes the offset, so even a wall-clock hour that occurs twice in autumn
            // would read back to one instant.
            const std::string text = plat::formatDate(Date(d), kStandard, zone(name));
            auto back = plat::parseDate(text, kStandard, zone(name));
            ASSERT_TRUE(back) << text;
            // Compared in milliseconds because the pattern keeps three digits of the fraction, and
            // finer parts of the double are not written.
            EXPECT_EQ(back->millisecondsSince1970(), Date(d).millisecondsSince1970()) << text;
        }
    }
}

// The weekday counts from Sunday as 1, so a Wednesday is 4. The first two rows are one instant,
// 20:00 UTC on March 1, which is already Wednesday at UTC+8 and still Tuesday, 3, five hours
// behind UTC.
TEST_F(DateTest, CalendarComponentsFollowTheZone) {
    struct Case {
        double date;
        const char* zone;
        // Filled in the order year, month, day, hour, minute, second, nanosecond, weekday.
        plat::DateComponents expected;
    };
    // The double nearest to the sample has a fraction of about 0.1229999, so the expected
    // 123000000 nanoseconds can't be the raw fraction times 1e9; it has to be rounded to a coarser
    // step.
    const Case cases[] = {
        {1456862400, kCityZone, {2016, 3, 2, 4, 0, 0, 0, 4}},
        {1456862400, kWesternZone, {2016, 3, 1, 15, 0, 0, 0, 3}},
        {kSample, "utc", {2016, 3, 2, 2, 20, 30, 123000000, 4}},
        {-0.5, "utc", {1969, 12, 31, 23, 59, 59, 500000000, 4}},
        {951782400, "utc", {2000, 2, 29, 0, 0, 0, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.date) + " in " + c.zone);
        const auto got = plat::calendarComponents(Date(c.date), zone(c.zone));
        const auto& e = c.expected;
        // Comparing tuples of references checks the eight fields in one assertion without needing
        // an equality operator on the struct.
        EXPECT_EQ(std::tie(got.year, got.month, got.day, got.hour, got.minute, got.second, got.nanosecond,
                           got.weekday),
                  std::tie(e.year, e.month, e.day, e.hour, e.minute, e.second, e.nanosecond, e.weekday));
    }
}

TEST_F(DateTest, DateFromComponentsRefusesFieldsOutOfRange) {
    // The same instant is built from two wall clocks: 10:20 at UTC+8 and 21:20 of the day before
    // at UTC-5 both come to 02:20 UTC.
    EXPECT_EQ(plat::dateFromComponents(2016, 3, 2, 10, 20, 30.123, zone(kCityZone))->millisecondsSince1970(),
              1456885230123);
    EXPECT_EQ(
        plat::dateFromComponents(2016, 3, 1, 21, 20, 30.123, zone(kWesternZone))->millisecondsSince1970(),
        1456885230123);
    struct Bad {
        int year, month, day, hour, minute;
        double second;
    };
    // Each row has one field out of range. Values are refused and not carried over: February 29 of
    // 2015 does not become March 1, and second 60 does not become the next minute.
    const Bad bad[] = {{2015, 2, 29, 0, 0, 0}, {2016, 4, 31, 0, 0, 0}, {2016, 0, 1, 0, 0, 0},
                       {2016, 1, 0, 0, 0, 0},  {2016, 1, 1, 24, 0, 0}, {2016, 1, 1, 0, -1, 0},
                       {2016, 1, 1, 0, 0, 60}, {10000, 1, 1, 0, 0, 0}};
    for (const Bad& b : bad) {
        EXPECT_FALSE(
            plat::dateFromComponents(b.year, b.month, b.day, b.hour, b.minute, b.second, TimeZone::utc()))
            << b.year << "-" << b.month << "-" << b.day << " " << b.hour << ":" << b.minute << ":"
            << b.second;
    }
}

TEST_F(DateTest, NowFollowsTheLoopClockAndArithmeticKeepsMilliseconds) {
    const Date start = Date::now();
    EXPECT_EQ(start.timeIntervalSince1970(), plat::ManualClock::kDefaultStartWall);
    // Moves the manual clock on by 1.5 s without waiting in real time. As 1.5 has an exact binary
    // form, the checks below ask for equality and not nearness.
    loop().runFor(1.5s);
    EXPECT_EQ(Date::now() - start, plat::Seconds(1.5));
    EXPECT_EQ(Date::now(), start + 1500ms);
    EXPECT_LT(start, Date::now());
    EXPECT_EQ(Date::now().timeIntervalSinceDate(start), 1.5);

    // The stored fraction lies just under .123, so splitting it off and cutting it at three digits
    // would give 122. The conversion has to allow for that.
    EXPECT_EQ(Date(kSample).millisecondsSince1970(), 1456885230123);
    EXPECT_EQ(Date::fromMillisecondsSince1970(1456885230123).millisecondsSince1970(), 1456885230123);
    EXPECT_EQ(Date(-0.0005).millisecondsSince1970(), -1);  // the earlier millisecond
    EXPECT_EQ(Date(0.0009).millisecondsSince1970(), 0);
    // Converting NaN to an integer is undefined in C++, so it needs a defined answer of its own,
    // which is 0.
    EXPECT_EQ(Date(std::numeric_limits<double>::quiet_NaN()).millisecondsSince1970(), 0);
}

}  // namespace
