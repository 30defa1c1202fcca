#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/Date.h"

// Dates of server data and of the connection events: fixed patterns read and written in the POSIX
// locale and the Gregorian calendar, in the device's time zone (a zone written in the text wins).

// "yyyy-MM-dd'T'HH:mm:ss.SSSZ" ("2016-03-01T08:30:00.000+0800"); nothing when the text does not match.
std::optional<plat::Date> dateFromStandardString(std::string_view text);
// "yyyy-MM-dd HH:mm:ss"; nothing when the text does not match.
std::optional<plat::Date> dateFromShortStandardString(std::string_view text);
// The date as "yyyy-MM-dd'T'HH:mm:ss.SSSZ".
std::string standardStringFromDate(plat::Date date);
// The date as "MM-dd HH:mm".
std::string stringFromNewsStandardDate(plat::Date date);
// The same reading as dateFromStandardString.
std::optional<plat::Date> dateByFormattedString(std::string_view text);

// Calendar fields of the date in the device's time zone.
int year(plat::Date date);
int month(plat::Date date);  // 1-12
int day(plat::Date date);    // day of the month
