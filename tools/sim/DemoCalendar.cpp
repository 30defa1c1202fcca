/*
 * Turns clock time into city dates and back by plain arithmetic on day counts, without the
 * system's time zone tables. The other date functions rest on the pair dayNumber and dayOf. The
 * current time passes through secondsNow, so one pinned value moves now() and what is computed
 * from it.
 */
#include "tools/sim/DemoCalendar.h"

#include <atomic>
#include <cmath>
#include <cstdio>

#include "platform/core/Clock.h"

namespace sim::calendar {
namespace {

constexpr double kCityOffset = 8 * 3600;
// Stands for "not pinned" and is compared exactly, which works because it is stored and loaded
// unchanged.
constexpr double kUnpinned = -1e300;
std::atomic<double> pinned{kUnpinned};

}  // namespace

// Civil-from-days and days-from-civil of the proleptic Gregorian calendar.
long dayNumber(const Day& d) {
    // Counts years from March, so that a leap day comes last and shifts no other month. For
    // 1970-01-01 this gives year 1969, day 306 of it, and in the end 0.
    const long y = d.year - (d.month <= 2 ? 1 : 0);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long mp = (d.month + 9) % 12;
    const long doy = (153 * mp + 2) / 5 + d.day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Day dayOf(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Takes out the leap days before dividing by 365, or the last days of a leap cycle would fall
    // into the next year.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

Day addDays(const Day& day, long days) {
    return dayOf(dayNumber(day) + days);
}

int weekday(const Day& day) {
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((dayNumber(day) + 4) % 7 + 7) % 7);
}

const char* weekdayName(const Day& day) {
    static const char* const names[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    return names[weekday(day)];
}

double secondsNow() {
    // Loaded once, so unpinning from another thread cannot slip in between the test and the
    // return.
    const double pin = pinned.load();
    return pin != kUnpinned ? pin : plat::currentClock().wallNow();
}

Moment now() {
    return momentAt(secondsNow());
}

Moment momentAt(double secondsSince1970) {
    const double seconds = secondsSince1970 + kCityOffset;
    // Floor keeps the time of day positive before 1970 too.
    const double days = std::floor(seconds / 86400);
    const long minuteOfDay = static_cast<long>((seconds - days * 86400) / 60);
    return {dayOf(static_cast<long>(days)), static_cast<int>(minuteOfDay / 60),
            static_cast<int>(minuteOfDay % 60)};
}

void pinNow(std::optional<double> secondsSince1970) {
    pinned.store(secondsSince1970.value_or(kUnpinned));
}

std::optional<Day> parseDay(const std::string& text) {
    Day day;
    char rest = 0;
    // The fourth item catches trailing text: "2027-01-05x" yields 4, not 3.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &day.year, &day.month, &day.day, &rest) != 3)
        return std::nullopt;
    if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > 31) return std::nullopt;
    // 2027-02-30 comes back as 2 March and is refused.
    if (dayOf(dayNumber(day)) != day) return std::nullopt;
    return day;
}

std::string serviceTime(const Day& day, int hour, int minute) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00.000+0800", day.year, day.month, day.day,
                  hour, minute);
    return text;
}

std::string isoDay(const Day& day) {
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
    return text;
}

}  // namespace sim::calendar
