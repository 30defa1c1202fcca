/*
 * Converts between texts and dates with three fixed patterns and splits dates into calendar
 * fields, passing the local time zone in each call. The full pattern serves both reading and
 * writing, so its texts can be read back; the news pattern is only written.
 */
#include "module/common/DateFormatting.h"

namespace {

constexpr std::string_view kStandardPattern = "yyyy-MM-dd'T'HH:mm:ss.SSSZ";
constexpr std::string_view kShortStandardPattern = "yyyy-MM-dd HH:mm:ss";
constexpr std::string_view kNewsPattern = "MM-dd HH:mm";

}  // namespace

std::optional<plat::Date> dateFromStandardString(std::string_view text) {
    return plat::parseDate(text, kStandardPattern, plat::TimeZone::local());
}

std::optional<plat::Date> dateFromShortStandardString(std::string_view text) {
    // This pattern has no zone, so the same text names another instant when the device's time zone
    // differs.
    return plat::parseDate(text, kShortStandardPattern, plat::TimeZone::local());
}

std::string standardStringFromDate(plat::Date date) {
    return plat::formatDate(date, kStandardPattern, plat::TimeZone::local());
}

std::string stringFromNewsStandardDate(plat::Date date) {
    return plat::formatDate(date, kNewsPattern, plat::TimeZone::local());
}

std::optional<plat::Date> dateByFormattedString(std::string_view text) {
    return dateFromStandardString(text);
}

int year(plat::Date date) {
    // The zone can change the year: 20:00 UTC on 31 December is already in the next year at +0800.
    return plat::calendarComponents(date, plat::TimeZone::local()).year;
}

int month(plat::Date date) {
    return plat::calendarComponents(date, plat::TimeZone::local()).month;
}

int day(plat::Date date) {
    return plat::calendarComponents(date, plat::TimeZone::local()).day;
}
