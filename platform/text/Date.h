#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Time.h"

namespace plat {

// A point in time: seconds since 1970-01-01 00:00:00 UTC, fractions included.
class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(double secondsSince1970) : seconds_(secondsSince1970) {}

    // Wall time of the main loop's clock (the manual clock in tests).
    static Date now();
    static constexpr Date fromMillisecondsSince1970(std::int64_t ms) {
        return Date(static_cast<double>(ms) / 1000.0);
    }

    constexpr double timeIntervalSince1970() const { return seconds_; }
    // Whole milliseconds, rounded down (a date before 1970 gives the earlier millisecond); 0 for a
    // date that is not finite.
    std::int64_t millisecondsSince1970() const;
    constexpr double timeIntervalSinceDate(Date other) const { return seconds_ - other.seconds_; }
    constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

    friend constexpr bool operator==(Date, Date) = default;
    friend constexpr auto operator<=>(Date, Date) = default;
    friend constexpr Date operator+(Date d, Seconds s) { return d.addingTimeInterval(s.count()); }
    friend constexpr Date operator-(Date d, Seconds s) { return d.addingTimeInterval(-s.count()); }
    friend constexpr Seconds operator-(Date a, Date b) { return Seconds(a.seconds_ - b.seconds_); }

private:
    double seconds_ = 0;
};

// The zone in which dates are written, read and split into calendar fields: the device's zone (the
// TZ environment variable, read again at each use) or a fixed offset from GMT.
class TimeZone {
public:
    static TimeZone local() { return TimeZone(true, 0); }
    static TimeZone utc() { return TimeZone(false, 0); }
    static TimeZone fixed(int secondsEastOfGMT) { return TimeZone(false, secondsEastOfGMT); }

    bool isLocal() const { return local_; }
    int secondsFromGMT(Date at) const;

private:
    TimeZone(bool local, int offset) : local_(local), offset_(offset) {}
    bool local_;
    int offset_;
};

// Calendar fields of a date in the Gregorian calendar.
struct DateComponents {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;   // 0-23
    int minute = 0;
    int second = 0;
    int nanosecond = 0;
    int weekday = 5;  // 1 Sunday ... 7 Saturday
};

// Years 1 to 9999 are supported; dates outside give the components of 1970-01-01.
DateComponents calendarComponents(Date date, TimeZone zone = TimeZone::local());
// The date of the given wall-clock time in `zone`; nullopt when a field is out of range (month 13,
// February 30, hour 24...). A wall-clock time skipped by a daylight-saving change resolves to the
// offset in force before the change.
std::optional<Date> dateFromComponents(int year, int month, int day, int hour = 0, int minute = 0,
                                       double second = 0, TimeZone zone = TimeZone::local());

// Fixed-format dates with Unicode date pattern letters, read and written as in the POSIX locale
// (English month and day names, ASCII digits) and the Gregorian calendar:
//   y year (yy: two digits), Y year of the week (Sunday-first weeks; for writing only), M month
//   (MMM "Jan", MMMM "January"), d day, E weekday (EEE "Mon", EEEE "Monday"), H hour 0-23,
//   m minute, s second, S fraction of a second, Z zone ("+0800"; ZZZZ "GMT+08:00"; ZZZZZ "+08:00"
//   or "Z"), z zone ("GMT", "GMT+8"; zzzz "GMT+08:00").
// Text in single quotes is literal ('T'; '' is a quote); other characters stand for themselves.
// Any other letter makes the pattern invalid.

// The text of `date`; empty for an invalid pattern or a date outside years 1 to 9999.
std::string formatDate(Date date, std::string_view pattern, TimeZone zone = TimeZone::local());
// The date written in `text`, which must match the whole pattern; nullopt otherwise. A zone in the
// text (Z or z: "+0800", "-05:00", "Z", "GMT", "GMT+8") wins over `zone`. Missing fields default to
// 1970-01-01 00:00:00.
std::optional<Date> parseDate(std::string_view text, std::string_view pattern,
                              TimeZone zone = TimeZone::local());

}  // namespace plat
