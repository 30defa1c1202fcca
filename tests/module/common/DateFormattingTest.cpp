/*
 * Checks the date readers and writers against fixed moments, with the time zone pinned through TZ
 * so that the results don't depend on the machine. One table drives the readers through a shared
 * function pointer type, and separate tests cover the written strings and the calendar fields. Two
 * tests change TZ halfway and ask about the same Date again, so the zone has to be looked up on
 * each call.
 */
#include "module/common/DateFormatting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/EnvGuard.h"

namespace {

using plat::Date;

// The device's zone is the city's, UTC+8 with no daylight saving; restored afterwards.
class DateFormattingTest : public ::testing::Test {
protected:
    // POSIX gives the offset as what is added to local time to reach UTC, so zones east of
    // Greenwich are negative: -8 means UTC+8.
    void SetUp() override { env_.set("TZ", "<+08>-8"); }

private:
    vtest::EnvGuard env_;
};

// 2016-03-01 00:30:00.250 UTC, 08:30 in the device's zone.
constexpr double kMorning = 1456792200.25;

TEST_F(DateFormattingTest, ReadsTheTwoServerFormats) {
    struct Case {
        const char* name;
        std::optional<Date> (*read)(std::string_view);
        const char* text;
        // Empty when the reader must refuse the text.
        std::optional<double> seconds;
    };
    // 19:30 at -0500 is 00:30 UTC on the next day, 1 March, because 2016 has a 29 February. The
    // short form carries no fraction, so its row expects a quarter second less.
    const Case cases[] = {
        {"standard, device zone written", dateFromStandardString, "2016-03-01T08:30:00.250+0800", kMorning},
        {"standard, other zone written wins", dateFromStandardString, "2016-02-29T19:30:00.250-0500",
         kMorning},
        {"standard, UTC", dateFromStandardString, "2016-03-01T00:30:00.250+0000", kMorning},
        {"standard without zone", dateFromStandardString, "2016-03-01T08:30:00.250", std::nullopt},
        {"standard without fraction", dateFromStandardString, "2016-03-01T08:30:00+0800", std::nullopt},
        {"standard with trailing text", dateFromStandardString, "2016-03-01T08:30:00.250+0800x",
         std::nullopt},
        {"standard, impossible day", dateFromStandardString, "2015-02-29T08:30:00.000+0800", std::nullopt},
        {"short form in the standard reader", dateFromStandardString, "2016-03-01 08:30:00", std::nullopt},
        {"empty", dateFromStandardString, "", std::nullopt},
        {"garbage", dateFromStandardString, "\xff\xfe-not a date", std::nullopt},
        {"the same reading by the second name", dateByFormattedString, "2016-03-01T08:30:00.250+0800",
         kMorning},
        {"short, in the device zone", dateFromShortStandardString, "2016-03-01 08:30:00", kMorning - 0.25},
        {"short with the T", dateFromShortStandardString, "2016-03-01T08:30:00", std::nullopt},
        {"short, hour 24", dateFromShortStandardString, "2016-03-01 24:00:00", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto date = c.read(c.text);
        // Stops on a mismatch, since c.seconds is dereferenced below once date holds a value.
        ASSERT_EQ(date.has_value(), c.seconds.has_value());
        if (date) {
            EXPECT_DOUBLE_EQ(date->timeIntervalSince1970(), *c.seconds);
        }
    }
}

TEST_F(DateFormattingTest, WritesInTheDeviceZoneAndReadsBack) {
    const Date date(kMorning);
    EXPECT_EQ(standardStringFromDate(date), "2016-03-01T08:30:00.250+0800");
    EXPECT_EQ(stringFromNewsStandardDate(date), "03-01 08:30");
    // An empty optional never equals a Date, so an unreadable text fails here too.
    EXPECT_EQ(dateFromStandardString(standardStringFromDate(date)), date);

    setenv("TZ", "UTC0", 1);
    EXPECT_EQ(standardStringFromDate(date), "2016-03-01T00:30:00.250+0000");
}

TEST_F(DateFormattingTest, CalendarFieldsFollowTheDeviceZone) {
    // 2016-02-29 20:00 UTC is already 1 March in the device's zone.
    const Date date(1456776000);
    EXPECT_EQ(year(date), 2016);
    EXPECT_EQ(month(date), 3);
    EXPECT_EQ(day(date), 1);
    setenv("TZ", "UTC0", 1);
    EXPECT_EQ(month(date), 2);
    EXPECT_EQ(day(date), 29);
}

}  // namespace
