#pragma once

#include <optional>
#include <string>

// The day the simulator's data is about: the demo's figures and dates follow it, so that they read as
// recent whenever the simulator runs. It is the main loop's clock (the manual clock of a test or a
// render, the real one in velmora-sim) unless a day is pinned. Dates are those of the city (UTC+8).
namespace sim::calendar {

struct Day {
    int year = 1970, month = 1, day = 1;
    bool operator==(const Day&) const = default;
};

// Days since 1970-01-01 and back.
long dayNumber(const Day& day);
Day dayOf(long dayNumber);
Day addDays(const Day& day, long days);
// 0 Sunday .. 6 Saturday.
int weekday(const Day& day);
// "周一" .. "周日".
const char* weekdayName(const Day& day);

// Now in the city: the day and the hour and minute.
struct Moment {
    Day day;
    int hour = 0, minute = 0;
};
Moment now();
// Seconds since 1970 as the simulator's now has them, and the moment in the city of such a time.
double secondsNow();
Moment momentAt(double secondsSince1970);
inline Day today() {
    return now().day;
}

// Pins the simulator's now (seconds since 1970), or lets it follow the clock again.
void pinNow(std::optional<double> secondsSince1970);
// "2027-01-05" as a day; nothing for any other text.
std::optional<Day> parseDay(const std::string& text);

// The service's "yyyy-MM-dd'T'HH:mm:ss.SSSZ" in the city's zone.
std::string serviceTime(const Day& day, int hour = 9, int minute = 0);
// "yyyy-MM-dd".
std::string isoDay(const Day& day);

}  // namespace sim::calendar
