/*
 * Converts between instants, calendar fields and text, for years 1 to 9999. An instant is split
 * into whole seconds and microseconds, shifted by the zone's offset to "wall" seconds, and broken
 * into fields by day-count arithmetic; the way back builds wall seconds from fields and then looks
 * for the instant that shows them in the zone. formatDate and parseDate both compile their pattern
 * into tokens first and work through them in order. The C library is asked only for the local
 * zone's offset.
 */
#include "platform/text/Date.h"

#include <array>
#include <cmath>
#include <ctime>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/text/AsciiText.h"

namespace plat {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Howard Hinnant's proleptic Gregorian day counts, exact for any year.
constexpr std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last in its year.
    y -= m <= 2;
    // A 400-year era always has 146097 days. Taking 399 off a negative year makes the division
    // round down.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // The day within the March-based year; (153 * n + 2) / 5 is the number of days before month n,
    // with March as 0: 31 for April, 306 for January.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count from 0000-03-01 to 1970-01-01, which makes 1970-01-01 day 0.
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year;
    int month;
    int day;
};

// Undoes daysFromCivil, with the same March-based years and eras.
constexpr Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters only on the era's
    // final day, 146096, which would otherwise give year 400 instead of 399.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year after their March-based one.
    return {era * 400 + yoe + (m <= 2), m, d};
}

// Rounds down where plain division rounds towards zero: -1 / 86400 gives -1, so a second before
// 1970 falls on the day before.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// 1 Sunday ... 7 Saturday; day 0 (1970-01-01) was a Thursday.
constexpr int weekdayOfDays(std::int64_t days) {
    // The remainder is negative for days before 1969-12-28 and is lifted by 7: day -5 gives -1,
    // then 6, hence 7, a Saturday.
    const std::int64_t r = (days + 4) % 7;
    return static_cast<int>(r < 0 ? r + 7 : r) + 1;
}

constexpr bool isLeap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

constexpr int daysInMonth(std::int64_t y, int m) {
    constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[static_cast<std::size_t>(m - 1)];
}

constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;
// Two days of slack either way so that any zone offset keeps the wall-clock year in range.
constexpr std::int64_t kMinSeconds = daysFromCivil(kMinYear, 1, 1) * kSecondsPerDay + 2 * kSecondsPerDay;
// With the slack, the last accepted instant is 9999-12-30 00:00:00 UTC.
constexpr std::int64_t kMaxSeconds = daysFromCivil(kMaxYear + 1, 1, 1) * kSecondsPerDay - 2 * kSecondsPerDay;

// Whole seconds and microseconds of a date. Rounding to the microsecond first keeps 0.123 from
// reading back as 0.122999.
bool splitSeconds(double t, std::int64_t& seconds, int& micros) {
    // The range check comes before the conversion, because llround has no defined result for NaN
    // or a value too large for it.
    if (!std::isfinite(t) || t < static_cast<double>(kMinSeconds) || t > static_cast<double>(kMaxSeconds))
        return false;
    const auto us = static_cast<std::int64_t>(std::llround(t * 1e6));
    // Rounds down so that micros stays within 0 to 999999 before 1970 too: -0.5 becomes second -1
    // and 500000 microseconds.
    seconds = floorDiv(us, 1000000);
    micros = static_cast<int>(us - seconds * 1000000);
    return true;
}

// Seconds east of UTC at the given instant, daylight saving included; 0 when the C library can't
// convert the time.
int localOffsetAt(std::int64_t seconds) {
    // TZ is read again each time so that a changed zone (and the tests' zones) take effect.
    ::tzset();
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (!::localtime_r(&t, &parts)) return 0;
    return static_cast<int>(parts.tm_gmtoff);
}

// The local zone is asked directly, because going through secondsFromGMT would apply the range
// check of splitSeconds to a value that is already whole seconds.
int offsetAt(const TimeZone& zone, std::int64_t seconds) {
    return zone.isLocal() ? localOffsetAt(seconds) : zone.secondsFromGMT(Date(static_cast<double>(seconds)));
}

// A date broken down in some zone's wall time; days counts from 1970-01-01 in that same wall time.
// The defaults describe 1970-01-01, a Thursday.
struct Fields {
    std::int64_t year = 1970;
    int month = 1, day = 1, hour = 0, minute = 0, second = 0, micros = 0, weekday = 5;
    std::int64_t days = 0;
};

Fields fieldsOfWallSeconds(std::int64_t wall, int micros) {
    Fields f;
    // Rounding down keeps secOfDay within 0 to 86399: wall second -1 is day -1 at 86399, or
    // 23:59:59 on 1969-12-31.
    f.days = floorDiv(wall, kSecondsPerDay);
    const std::int64_t secOfDay = wall - f.days * kSecondsPerDay;
    const Civil c = civilFromDays(f.days);
    f.year = c.year;
    f.month = c.month;
    f.day = c.day;
    f.hour = static_cast<int>(secOfDay / 3600);
    f.minute = static_cast<int>(secOfDay / 60 % 60);
    f.second = static_cast<int>(secOfDay % 60);
    f.micros = micros;
    f.weekday = weekdayOfDays(f.days);
    return f;
}

// The instant whose wall-clock time in `zone` is `wall`.
std::int64_t instantOfWallSeconds(std::int64_t wall, const TimeZone& zone) {
    // The offset depends on the instant being sought, so the first guess reads the wall time as if
    // it were UTC. In New York on 2024-03-10, 03:30 first gets -5 h and so 08:30 UTC, where the
    // offset is already -4 h; the retry gives 07:30 UTC, which is right.
    const int first = offsetAt(zone, wall);
    std::int64_t t = wall - first;
    const int second = offsetAt(zone, t);
    if (second != first) {
        const std::int64_t retry = wall - second;
        // The retry counts only if its own offset agrees. A wall time skipped by a clock change
        // has no such instant and keeps the first guess: 02:30 on that New York day gives 07:30
        // UTC, which reads as 03:30.
        if (offsetAt(zone, retry) == second) t = retry;
    }
    return t;
}

// ---- patterns ----

struct Token {
    char letter = 0;  // 0: literal
    int count = 0;
    std::string literal;
};

// Tells parseToken which neighbours are read as digits. One or two M are a month number; three or
// more are a name.
bool isNumericToken(const Token& t) {
    switch (t.letter) {
        case 'y':
        case 'Y':
        case 'd':
        case 'H':
        case 'm':
        case 's':
        case 'S':
            return true;
        case 'M':
            return t.count <= 2;
        default:
            return false;
    }
}

// Splits a pattern into runs of one letter and literal text. Neighbouring literals are joined, so
// "HH 'o''clock'" gives H twice and then the single literal " o'clock". The result is nullopt for
// an open quote or an unknown letter.
std::optional<std::vector<Token>> compilePattern(std::string_view pattern) {
    static constexpr std::string_view kLetters = "yYMdEHmsSZz";
    std::vector<Token> tokens;
    auto appendLiteral = [&](std::string_view s) {
        if (tokens.empty() || tokens.back().letter != 0) tokens.push_back(Token{});
        tokens.back().literal.append(s);
    };
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            // Two quotes in a row are one apostrophe, outside quoted text as well as inside it.
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                appendLiteral("'");
                i += 2;
                continue;
            }
            std::string quoted;
            std::size_t j = i + 1;
            for (;;) {
                if (j >= pattern.size()) return std::nullopt;  // unterminated quote
                if (pattern[j] == '\'') {
                    if (j + 1 < pattern.size() && pattern[j + 1] == '\'') {
                        quoted += '\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                quoted += pattern[j++];
            }
            appendLiteral(quoted);
            i = j + 1;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            // Letters outside the list must be quoted: a bare T, as in "ddTHH", refuses the whole
            // pattern.
            if (kLetters.find(c) == std::string_view::npos) return std::nullopt;
            std::size_t j = i;
            while (j < pattern.size() && pattern[j] == c) ++j;
            tokens.push_back(Token{c, static_cast<int>(j - i), {}});
            i = j;
        } else {
            appendLiteral(pattern.substr(i, 1));
            ++i;
        }
    }
    return tokens;
}

constexpr std::array<std::string_view, 12> kMonthShort{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kMonthLong{"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> kDayShort{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kDayLong{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};

// The width is a minimum and leaves out the sign: 7 at width 2 gives "07", and 2024 at width 1
// stays "2024".
void appendPadded(std::string& out, std::int64_t value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) out += '-';
    if (static_cast<int>(digits.size()) < width)
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

// "+0800" (basic), "+08:00" (extended), "GMT+8" / "GMT+5:30" (short GMT), "GMT+08:00" (long GMT).
enum class ZoneStyle { Basic, Extended, ExtendedOrZ, ShortGMT, LongGMT };

void appendZone(std::string& out, int offset, ZoneStyle style) {
    // A zero offset is plain "GMT" or "Z" in these styles, while Basic and Extended write it out
    // as "+0000" and "+00:00".
    if (offset == 0 && (style == ZoneStyle::ShortGMT || style == ZoneStyle::LongGMT)) {
        out += "GMT";
        return;
    }
    if (offset == 0 && style == ZoneStyle::ExtendedOrZ) {
        out += 'Z';
        return;
    }
    const char sign = offset < 0 ? '-' : '+';
    // Splitting the absolute value keeps the sign out of the minutes: -19800 gives '-', 5 and 30.
    // Odd seconds in an offset are dropped.
    const int abs = offset < 0 ? -offset : offset;
    const int hours = abs / 3600;
    const int minutes = abs / 60 % 60;
    switch (style) {
        case ZoneStyle::Basic:
            out += sign;
            appendPadded(out, hours, 2);
            appendPadded(out, minutes, 2);
            break;
        case ZoneStyle::Extended:
        case ZoneStyle::ExtendedOrZ:
            out += sign;
            appendPadded(out, hours, 2);
            out += ':';
            appendPadded(out, minutes, 2);
            break;
        case ZoneStyle::ShortGMT:
            out += "GMT";
            out += sign;
            out += std::to_string(hours);
            if (minutes) {
                out += ':';
                appendPadded(out, minutes, 2);
            }
            break;
        case ZoneStyle::LongGMT:
            out += "GMT";
            out += sign;
            appendPadded(out, hours, 2);
            out += ':';
            appendPadded(out, minutes, 2);
            break;
    }
}

// Year of the week that holds the day, with weeks starting on Sunday and week 1 being the week of
// January 1st (the POSIX locale's rules): the last days of December may belong to the next year.
std::int64_t weekYear(const Fields& f) {
    const std::int64_t nextJan1 = daysFromCivil(f.year + 1, 1, 1);
    // Steps back from January 1st to its Sunday. January 1st 2026 is a Thursday, so the week year
    // 2026 begins on 2025-12-28.
    const std::int64_t firstWeekStart = nextJan1 - (weekdayOfDays(nextJan1) - 1);
    return f.days >= firstWeekStart ? f.year + 1 : f.year;
}

// Two letters write the last two digits, 2024 as "24". Any other count only pads, so the year is
// not cut.
void appendYear(std::string& out, std::int64_t year, int count) {
    if (count == 2)
        appendPadded(out, year % 100, 2);
    else
        appendPadded(out, year, count);
}

// ---- parsing ----

bool startsWithNoCase(std::string_view text, std::size_t pos, std::string_view word) {
    // Needs pos to be at most text.size(), or the unsigned subtraction wraps. The parser keeps to
    // this by moving pos only over characters it has matched.
    return text.size() - pos >= word.size() && equalsIgnoringCase(text.substr(pos, word.size()), word);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads between `minDigits` and `maxDigits` ASCII digits.
std::optional<std::int64_t> readNumber(std::string_view text, std::size_t& pos, int minDigits, int maxDigits,
                                       int* digitsRead = nullptr) {
    std::int64_t value = 0;
    int n = 0;
    // Stops at maxDigits even if more digits follow, which leaves them for the next token. At most
    // 9 digits are asked for, so value can't overflow.
    while (n < maxDigits && pos < text.size() && isDigit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++n;
    }
    if (n < minDigits) return std::nullopt;
    if (digitsRead) *digitsRead = n;
    return value;
}

// Index of the longest name at `pos`, long names tried before short ones.
template <std::size_t N>
std::optional<int> readName(std::string_view text, std::size_t& pos,
                            const std::array<std::string_view, N>& longNames,
                            const std::array<std::string_view, N>& shortNames) {
    // With short names first, "September" would match as "Sep" and leave "tember" behind to fail
    // on the next token.
    for (const auto* names : {&longNames, &shortNames}) {
        for (std::size_t i = 0; i < N; ++i) {
            if (startsWithNoCase(text, pos, (*names)[i])) {
                pos += (*names)[i].size();
                return static_cast<int>(i);
            }
        }
    }
    return std::nullopt;
}

// "Z", "+08", "+0800", "+08:00", "GMT", "UTC", "UT", "GMT+8", "GMT+08:00", "GMT-0530".
std::optional<int> readZone(std::string_view text, std::size_t& pos) {
    bool gmt = false;
    // "UTC" has to be tried before "UT", or its C would be left over.
    if (startsWithNoCase(text, pos, "GMT") || startsWithNoCase(text, pos, "UTC")) {
        pos += 3;
        gmt = true;
    } else if (startsWithNoCase(text, pos, "UT")) {
        pos += 2;
        gmt = true;
    } else if (pos < text.size() && text[pos] == 'Z') {
        ++pos;
        return 0;
    }
    // A zone word without a sign means offset 0; with neither word nor sign there is no zone to
    // read.
    if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) {
        if (gmt) return 0;
        return std::nullopt;
    }
    const int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    int hourDigits = 0;
    // After a zone word one hour digit is enough, as in "GMT+8"; a bare offset needs two.
    auto hours = readNumber(text, pos, gmt ? 1 : 2, 2, &hourDigits);
    if (!hours) return std::nullopt;
    std::int64_t minutes = 0;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        auto m = readNumber(text, pos, 2, 2);
        if (!m) return std::nullopt;
        minutes = *m;
    } else if (hourDigits == 2 && pos + 1 < text.size() && isDigit(text[pos]) && isDigit(text[pos + 1])) {
        // Both digits were checked just above, so readNumber can't come back empty here.
        minutes = *readNumber(text, pos, 2, 2);
    }
    if (*hours > 23 || minutes > 59) return std::nullopt;
    // The sign covers hours and minutes together: "-05:30" is -19800.
    return sign * static_cast<int>(*hours * 3600 + minutes * 60);
}

// What the tokens have filled in so far. Fields the pattern lacks keep January 1st, 00:00:00, and
// offset is set only when the text itself names a zone.
struct Parsed {
    std::optional<std::int64_t> year;
    bool twoDigitYear = false;
    int month = 1, day = 1, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    std::optional<int> offset;
};

// Reads one token at pos and moves pos past it. After a failure pos and p may be half changed, so
// the caller has to give up.
bool parseToken(const Token& token, const Token* next, std::string_view text, std::size_t& pos, Parsed& p) {
    if (token.letter == 0) {
        // Literals must match exactly, letter case and blanks included. Text that ends too early
        // gives a shorter piece and fails too.
        if (text.substr(pos, token.literal.size()) != token.literal) return false;
        pos += token.literal.size();
        return true;
    }
    // Abutting numbers ("yyyyMMdd") can only be told apart by their widths.
    const bool abutting = isNumericToken(token) && next && isNumericToken(*next);
    // In "yyyyMMdd" the year takes exactly 4 digits and the month 2; the day has no numeric
    // neighbour after it and takes 1 to 9. A number standing alone may be shorter than its
    // letters, so "dd" reads "5".
    const int minDigits = abutting ? token.count : 1;
    const int maxDigits = abutting ? token.count : 9;
    int digits = 0;
    switch (token.letter) {
        case 'y': {
            auto v = readNumber(text, pos, minDigits, maxDigits, &digits);
            if (!v) return false;
            p.year = *v;
            // Only "yy" given exactly two digits gets a century later; "2024" read by "yy" stays
            // 2024.
            p.twoDigitYear = token.count == 2 && digits == 2;
            return true;
        }
        case 'M': {
            // Three or more letters accept the long and the short name alike, whichever of them
            // the pattern would write.
            if (token.count >= 3) {
                auto i = readName(text, pos, kMonthLong, kMonthShort);
                if (!i) return false;
                p.month = *i + 1;
                return true;
            }
            auto v = readNumber(text, pos, minDigits, maxDigits);
            // Month 0 still passes here and is turned down by wallSecondsOf.
            if (!v || *v > 12) return false;
            p.month = static_cast<int>(*v);
            return true;
        }
        case 'E':
            // The weekday is read for its shape only; the date comes from the other fields.
            return readName(text, pos, kDayLong, kDayShort).has_value();
        case 'S': {
            auto v = readNumber(text, pos, minDigits, maxDigits, &digits);
            if (!v) return false;
            // Scaled by the digits actually read: "5" is 0.5 and "050" is 0.05.
            p.fraction = static_cast<double>(*v) / std::pow(10.0, digits);
            return true;
        }
        case 'Z':
        case 'z': {
            auto offset = readZone(text, pos);
            if (!offset) return false;
            p.offset = offset;
            return true;
        }
        default: {  // d H m s
            auto v = readNumber(text, pos, minDigits, maxDigits);
            if (!v || *v > 99) return false;
            // Anything that isn't d, H or m lands in the seconds, so a new pattern letter needs
            // its own case above. Exact ranges are checked later by wallSecondsOf.
            int& field = token.letter == 'd'   ? p.day
                         : token.letter == 'H' ? p.hour
                         : token.letter == 'm' ? p.minute
                                               : p.second;
            field = static_cast<int>(*v);
            return true;
        }
    }
}

std::optional<std::int64_t> wallSecondsOf(std::int64_t year, int month, int day, int hour, int minute,
                                          int second) {
    // The month is checked before daysInMonth uses it as an index. February 29th passes only in
    // leap years, and a second of 60 is refused.
    if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59)
        return std::nullopt;
    return daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

}  // namespace

Date Date::now() {
    return Date(currentClock().wallNow());
}

std::int64_t Date::millisecondsSince1970() const {
    // Up to 9e12 seconds, the microseconds still fit in 64 bits. Larger or non-finite values give
    // 0.
    if (!std::isfinite(seconds_) || std::fabs(seconds_) > 9e12) return 0;
    const auto us = static_cast<std::int64_t>(std::llround(seconds_ * 1e6));
    // Rounds down, also before 1970: 1.9996 s gives 1999 and -0.0005 s gives -1.
    return floorDiv(us, 1000);
}

// A fixed zone has the same offset at any date. The local zone is looked up for the instant given,
// and a date out of range gets 0.
int TimeZone::secondsFromGMT(Date at) const {
    if (!local_) return offset_;
    std::int64_t seconds = 0;
    int micros = 0;
    if (!splitSeconds(at.timeIntervalSince1970(), seconds, micros)) return 0;
    return localOffsetAt(seconds);
}

DateComponents calendarComponents(Date date, TimeZone zone) {
    std::int64_t seconds = 0;
    int micros = 0;
    // A date that is out of range or not finite gives default components.
    if (!splitSeconds(date.timeIntervalSince1970(), seconds, micros)) return {};
    const Fields f = fieldsOfWallSeconds(seconds + offsetAt(zone, seconds), micros);
    // Microseconds times 1000 are nanoseconds, so the last three digits are always 0.
    return {static_cast<int>(f.year), f.month, f.day, f.hour, f.minute, f.second, f.micros * 1000, f.weekday};
}

std::optional<Date> dateFromComponents(int year, int month, int day, int hour, int minute, double second,
                                       TimeZone zone) {
    if (!std::isfinite(second) || second < 0 || second >= 60) return std::nullopt;
    // Only whole seconds go through the zone search; the fraction is added to the instant
    // afterwards.
    const double whole = std::floor(second);
    auto wall = wallSecondsOf(year, month, day, hour, minute, static_cast<int>(whole));
    if (!wall) return std::nullopt;
    return Date(static_cast<double>(instantOfWallSeconds(*wall, zone)) + (second - whole));
}

// An invalid pattern or a date out of range gives an empty string.
std::string formatDate(Date date, std::string_view pattern, TimeZone zone) {
    auto tokens = compilePattern(pattern);
    std::int64_t seconds = 0;
    int micros = 0;
    if (!tokens || !splitSeconds(date.timeIntervalSince1970(), seconds, micros)) return {};
    // Looked up once and used for the fields as well as for Z and z, so the printed time and
    // offset belong together.
    const int offset = offsetAt(zone, seconds);
    const Fields f = fieldsOfWallSeconds(seconds + offset, micros);
    std::string out;
    for (const Token& t : *tokens) {
        switch (t.letter) {
            case 0:
                out += t.literal;
                break;
            case 'y':
                appendYear(out, f.year, t.count);
                break;
            case 'Y':
                appendYear(out, weekYear(f), t.count);
                break;
            case 'M':
                if (t.count >= 4)
                    out += kMonthLong[static_cast<std::size_t>(f.month - 1)];
                else if (t.count == 3)
                    out += kMonthShort[static_cast<std::size_t>(f.month - 1)];
                else
                    appendPadded(out, f.month, t.count);
                break;
            case 'd':
                appendPadded(out, f.day, t.count);
                break;
            case 'E':
                out += (t.count >= 4 ? kDayLong : kDayShort)[static_cast<std::size_t>(f.weekday - 1)];
                break;
            case 'H':
                appendPadded(out, f.hour, t.count);
                break;
            case 'm':
                appendPadded(out, f.minute, t.count);
                break;
            case 's':
                appendPadded(out, f.second, t.count);
                break;
            // Adding 1000000 and dropping the leading 1 keeps the zeros in front: 1234
            // microseconds become "001234", and "SSS" writes "001". Beyond six digits only zeros
            // follow.
            case 'S': {
                // Cut, not rounded, like a clock reading.
                std::string six = std::to_string(1000000 + f.micros).substr(1);
                if (t.count <= 6)
                    out += six.substr(0, static_cast<std::size_t>(t.count));
                else
                    out += six + std::string(static_cast<std::size_t>(t.count - 6), '0');
                break;
            }
            // At +8 hours, one to three Z write "+0800", four write "GMT+08:00" and five or more
            // write "+08:00", or "Z" at offset 0.
            case 'Z':
                appendZone(out, offset,
                           t.count <= 3   ? ZoneStyle::Basic
                           : t.count == 4 ? ZoneStyle::LongGMT
                                          : ZoneStyle::ExtendedOrZ);
                break;
            // At +8 hours, up to three z write "GMT+8" and more write "GMT+08:00".
            case 'z':
                appendZone(out, offset, t.count <= 3 ? ZoneStyle::ShortGMT : ZoneStyle::LongGMT);
                break;
        }
    }
    return out;
}

std::optional<Date> parseDate(std::string_view text, std::string_view pattern, TimeZone zone) {
    auto tokens = compilePattern(pattern);
    if (!tokens) return std::nullopt;
    Parsed p;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < tokens->size(); ++i) {
        const Token& t = (*tokens)[i];
        if (t.letter == 'Y') return std::nullopt;  // a week-year alone does not name a day
        // The following token decides whether a number has to be read at its fixed width.
        const Token* next = i + 1 < tokens->size() ? &(*tokens)[i + 1] : nullptr;
        if (!parseToken(t, next, text, pos, p)) return std::nullopt;
    }
    // The pattern must use up the whole text; anything left over makes it fail.
    if (pos != text.size()) return std::nullopt;

    std::int64_t year = p.year.value_or(1970);
    if (p.twoDigitYear) {
        // Two-digit years fall in the 100 years starting 80 years ago, as the platform reads them.
        const std::int64_t start = calendarComponents(Date::now(), zone).year - 80;
        // Puts the two digits into the century of start and moves them up by 100 if they fall
        // before it. In 2024 start is 1944, so 44 stays 1944, while 43 becomes 1943 and then 2043.
        year = start - ((start % 100) + 100) % 100 + year;
        if (year < start) year += 100;
    }
    auto wall = wallSecondsOf(year, p.month, p.day, p.hour, p.minute, p.second);
    if (!wall) return std::nullopt;
    // An offset in the text wins over the zone argument. Wall time is ahead of UTC by the offset,
    // hence the subtraction: 08:00 at "+08:00" is 00:00 UTC.
    const std::int64_t instant = p.offset ? *wall - *p.offset : instantOfWallSeconds(*wall, zone);
    return Date(static_cast<double>(instant) + p.fraction);
}

}  // namespace plat
