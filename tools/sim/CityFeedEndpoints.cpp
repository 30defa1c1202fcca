/*
 * Builds the JSON answers of the city information feeds and puts them on the simulator's web
 * service. serveCityFeed registers a handler that calls cityFeedAnswer at each request, which
 * picks the builder for the feed; serveCityFeedFault puts an error, a misshapen, an empty or a
 * late answer on the same path. Builders that need dates take them from calendar, while figures
 * come from fixed tables or from formulas on an hour, a month or a release number. The air,
 * traffic and sun scales near the end are used by the builders above them.
 */
#include "tools/sim/CityFeedEndpoints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/sim/CityMap.h"
#include "tools/sim/DemoCalendar.h"
#include "tools/sim/Simulator.h"
#include "tools/sim/WebService.h"

namespace sim {

namespace {

using plat::Json;

// The double nearest to the decimal a service would write ("7.39", not 7.390000000000001).
double rounded(double value, double step) {
    // Dividing by a whole number of steps gives the double nearest to the decimal, where
    // multiplying by the step would bring its own error in. A step of 0.01 gives 100, so 7.6368
    // becomes 764 / 100 = 7.64. The step has to be one over a whole number; the inner round
    // removes the error of 1 / step.
    const double perUnit = std::round(1 / step);
    return std::round(value * perUnit) / perUnit;
}

// The month and day of a day as people write it: "3月9日".
std::string monthDay(const calendar::Day& day) {
    return std::to_string(day.month) + "月" + std::to_string(day.day) + "日";
}

// Every closure's sections, then its period as one more line: until when a running closure lasts, or
// from when a planned one starts, days from today.
Json roadClosures() {
    struct Closure {
        const char* road;
        const char* side;
        std::vector<const char*> sections;
        int fromDay, untilDay;
    };
    const Closure closures[] = {
        {"岚桥路", "北向南", {"望澜路至鹤汀路", "鹤汀路至琴湾路"}, -6, 9},
        {"岚桥路", "南向北", {"望澜路至晓渚路"}, -2, 5},
        {"松岚路", "双向", {"桐岭路至汐晖路"}, 3, 12},
        {"滨澜快速路", "东向西", {"岚桥路至蓼汀路"}, -10, 2},
        {"晓渚大道", "西向东", {"苇渡路至芷兰路", "芷兰路至棠汐路"}, -4, 20},
        {"翎湾大道", "双向", {"杉渚路至槐屿路"}, 6, 16},
    };
    const calendar::Day today = calendar::today();
    Json data = Json::array();
    for (const auto& closure : closures) {
        // The row is reused: only "part" is replaced between pushes, so the lines of a closure
        // share road and side. The first closure has two sections and so gives three rows.
        Json row = {{"road", closure.road}, {"side", closure.side}};
        for (const char* section : closure.sections) {
            row["part"] = section;
            data.push_back(row);
        }
        // Day 0 counts as running. With -6 and 9 the line names the day nine days from now as the
        // end; with 3 and 12 it names the day three days from now as the start, and the 12 is not
        // shown.
        row["part"] = closure.fromDay <= 0 ? "封闭至" + monthDay(calendar::addDays(today, closure.untilDay))
                                           : monthDay(calendar::addDays(today, closure.fromDay)) + "起封闭";
        data.push_back(row);
    }
    return {{"data", data}};
}

// The ten reference values add up to 481.6, so the average of 48.16 words the whole city as 基本畅通.
// The index is a fixed figure and does not follow the table.
Json traffic() {
    struct Road {
        const char* road;
        double current, reference;
    };
    const Road roads[] = {{"望澜高架", 38, 62.5}, {"鹤汀高架", 31, 71.2},   {"一环高架", 45, 48.0},
                          {"二环路", 52, 29.4},   {"滨澜快速路", 66, 18.6}, {"琴湾高架", 29, 74.9},
                          {"雁汀高架", 47, 30.0}, {"苍澜隧道", 58, 50.0},   {"松岚路", 24, 55.3},
                          {"晓渚大道", 33, 41.7}};
    Json data = Json::array();
    double sum = 0;
    for (const auto& r : roads) {
        // The words rest on the reference value alone; current enters only the deviation, which is
        // negative when current is lower (38 against 62.5 gives -24.5).
        sum += r.reference;
        data.push_back({{"road", r.road},
                        {"status", trafficStatus(r.reference)},
                        {"current", r.current},
                        {"reference", r.reference},
                        {"deviation", rounded(r.current - r.reference, 0.1)}});
    }
    // The city's word is that of its roads on average, from the same scale.
    return {{"index", 5.8}, {"status", trafficStatus(sum / std::size(roads))}, {"data", data}};
}

// A match's kick-off as the feed writes it for people: "11-28 15:30".
std::string kickOff(const calendar::Day& day, int hour, int minute) {
    char text[48];  // room for any int, which gcc checks
    std::snprintf(text, sizeof text, "%02d-%02d %02d:%02d", day.month, day.day, hour, minute);
    return text;
}

Json football() {
    const char* teams[] = {"凯斯蒙特灯塔", "雁汀白鹭", "澄屿潮声", "蓼岸红枫", "桐汐蓝鲸",     "栖渚飞鱼",
                           "翎湾银帆",     "鸥矶石狮", "芷港青松", "荻川猎隼", "德罗万克铁锚", "望澜星辰",
                           "琴湾海鸥",     "鹤汀火炬", "晓渚雷霆", "松岚猛虎"};
    const char* scores[] = {"2 - 1", "0 - 0", "3 - 2", "1 - 1", "0 - 2", "4 - 0", "1 - 3", "2 - 2"};
    // The last round was played on the latest weekend over before today; the next one is on the first
    // weekend after today.
    calendar::Day sunday = calendar::addDays(calendar::today(), -1);
    while (calendar::weekday(sunday) != 0) sunday = calendar::addDays(sunday, -1);
    // Starting one day away from today keeps today out of both rounds: on a Sunday the last round
    // ended seven days before, and on a Saturday the next one starts seven days ahead.
    calendar::Day saturday = calendar::addDays(calendar::today(), 1);
    while (calendar::weekday(saturday) != 6) saturday = calendar::addDays(saturday, 1);
    Json current = Json::array(), next = Json::array();
    for (int i = 0; i < 8; ++i) {
        // Four matches a day, at 15:30, 17:30, 19:30 and 21:30. i / 4 - 1 is -1 for the first
        // four, which puts them on the Saturday before that Sunday, and 0 for the rest.
        current.push_back({{"date", kickOff(calendar::addDays(sunday, i / 4 - 1), 15 + (i % 4) * 2, 30)},
                           {"home", teams[i * 2]},
                           {"away", teams[i * 2 + 1]},
                           {"score", scores[i]}});
        // Home teams come from the odd places and away teams from the even ones, each once over
        // the eight matches, so no team meets itself or plays twice. The last match, i = 7, wraps
        // to 17 % 16 = 1 and 20 % 16 = 4.
        next.push_back({{"date", kickOff(calendar::addDays(saturday, i / 4), 15 + (i % 4) * 2, 30)},
                        {"home", teams[(i * 2 + 3) % 16]},
                        {"away", teams[(i * 2 + 6) % 16]}});
    }
    return {{"current", current}, {"next", next}, {"time", "第29轮比赛日"}};
}

// One auction a month, on the 20th at 10:30; the figures of a month are the same whichever day asks.
constexpr int kAuctionDay = 20, kAuctionHour = 10, kAuctionMinute = 30;

// Months counted from January of year 0, so that stepping across a year is plain arithmetic.
calendar::Day auctionDay(long monthIndex) {
    // The inverse of year * 12 + month - 1: January 2026 is 24312, and one less, 24311, gives 2025
    // and 11 + 1 = 12, December.
    return {static_cast<int>(monthIndex / 12), static_cast<int>(monthIndex % 12) + 1, kAuctionDay};
}

// The month of the latest auction held by now.
long lastAuctionMonth() {
    const calendar::Moment now = calendar::now();
    long month = now.day.year * 12L + now.day.month - 1;
    // The auction counts as held from its starting minute: at 10:29 on the 20th the result is
    // still the previous month, at 10:30 it is this one.
    const bool heldThisMonth =
        now.day.day > kAuctionDay ||
        (now.day.day == kAuctionDay && now.hour * 60 + now.minute >= kAuctionHour * 60 + kAuctionMinute);
    return heldThisMonth ? month : month - 1;
}

// An auction's announced cap and quota; once held, its results too.
Json plateAuction(long monthIndex, bool held) {
    // The figures come from the calendar month alone, so the same auction reads alike in
    // plateAuctions and plateHistory. January has a cap of 92800, a total of 11137 released, a
    // lowest price of 91900 and 187919 people, hence a success rate of 0.0593.
    const int month = static_cast<int>(monthIndex % 12) + 1;
    const double cap = 92600 + month * 200;
    const long released = 11000 + (month * 137) % 2400;
    const std::string date = calendar::serviceTime(auctionDay(monthIndex), kAuctionHour, kAuctionMinute);
    // The card fills only when its two auctions are finished: an announced one is, once its cap and
    // quota are out.
    Json auction = {{"release", date}, {"priceCap", cap}, {"finished", true}, {"totalReleased", released}};
    // An announced auction ends here: its object has no result keys at all, rather than zeros, and
    // it alone carries "nextAuction".
    if (!held) {
        auction["nextAuction"] = date;
        return auction;
    }
    // month % 4 adds at most 900, which keeps the lowest price at least 300 under the cap, so the
    // average, 96 higher, stays under it too.
    const double lowest = cap - 1200 + (month % 4) * 300;
    const long people = 180000 + (month * 7919) % 60000;
    auction["lowest"] = lowest;
    auction["average"] = lowest + 96;
    auction["successRate"] = rounded(double(released) / double(people), 0.0001);
    auction["lowestInfo"] = month % 3 == 0 ? "最低成交价出现时间11:29:43" : "最低成交价截止11:29:58";
    auction["totalPeople"] = people;
    return auction;
}

// The two latest auctions held, then the next one as announced: the card shows the results of the
// latest held and the cap, quota and date of the next, as the trend's latest is that same auction.
Json plateAuctions() {
    // Month numbers run on across a year, so last + 1 after a December is the next January without
    // special handling.
    const long last = lastAuctionMonth();
    return Json::array(
        {plateAuction(last - 1, true), plateAuction(last, true), plateAuction(last + 1, false)});
}

Json plateHistory() {
    // The last twelve auctions held, newest first, as the service sends them.
    Json history = Json::array();
    const long last = lastAuctionMonth();
    // Runs from last down to last - 11. The first entry is the auction that plateAuctions puts
    // second.
    for (long month = last; month > last - 12; --month) history.push_back(plateAuction(month, true));
    return history;
}

Json rivers() {
    // Published weekly, on the Monday.
    const calendar::Day today = calendar::today();
    // (weekday + 6) % 7 is the number of days since Monday: 0 on a Monday, 5 on a Saturday, and 6
    // on a Sunday, whose own weekday number is 0.
    const std::string release =
        calendar::isoDay(calendar::addDays(today, -((calendar::weekday(today) + 6) % 7))) + " 发布";
    // GeoJSON positions have the longitude first; swapping the two would move the gauges off the
    // map's rivers.
    Json features = Json::array();
    // The gauges stand on the rivers the map's tiles draw.
    for (const auto& p : citymap::gauges())
        features.push_back(
            {{"type", "Feature"},
             {"geometry",
              {{"type", "Point"}, {"coordinates", Json::array({p.place.longitude, p.place.latitude})}}},
             {"properties",
              {{"name", p.name}, {"riverName", p.river}, {"level", p.level}, {"release", release}}}});
    return {{"type", "FeatureCollection"}, {"features", features}};
}

// A monitor's hourly concentrations (µg/m³, CO in mg/m³); its sub-indexes, index, word and primary
// pollutant follow from them by the usual breakpoints.
struct AirStation {
    // Nothing derived is stored, so editing a station's concentrations moves its index, word and
    // primary pollutant along with them.
    std::string name;
    int pm25, pm10, no2, so2, o3;
    double co;
    struct SubIndexes {
        int pm25, pm10, no2, so2, o3, co;
    };
    SubIndexes subIndexes() const {
        return {pm25SubIndex(pm25),
                pm10SubIndex(pm10),
                airSubIndex(AirPollutant::NO2, no2),
                airSubIndex(AirPollutant::SO2, so2),
                airSubIndex(AirPollutant::O3, o3),
                airSubIndex(AirPollutant::CO, co)};
    }
    // The worst sub-index decides, not a mean. At 翎湾港区 the PM10 of 121 gives 86 and the PM2.5 of
    // 47 gives 65, so the index is 86.
    int index() const {
        const SubIndexes s = subIndexes();
        return std::max({s.pm25, s.pm10, s.no2, s.so2, s.o3, s.co});
    }
    const char* primary() const {
        const SubIndexes s = subIndexes();
        // Up to 50 no pollutant is named. Above that the first match wins, so on a tie PM2.5 goes
        // before PM10, then O3, NO2 and SO2; CO is what remains when none of the others reaches
        // the index.
        if (index() <= 50) return "—";
        if (s.pm25 == index()) return "PM2.5";
        if (s.pm10 == index()) return "PM10";
        if (s.o3 == index()) return "O3";
        if (s.no2 == index()) return "NO2";
        return s.so2 == index() ? "SO2" : "CO";
    }
};

// A coastal city: sea wind keeps the fine dust low, the port and the building sites raise the coarse.
const AirStation kAirStations[] = {
    {"雁汀", 18, 44, 22, 8, 62, 0.5},         {"澄屿水厂", 27, 70, 31, 10, 58, 0.6},
    {"蓼岸", 31, 96, 35, 12, 54, 0.7},        {"桐汐新村", 46, 112, 44, 14, 48, 0.9},
    {"翎湾港区", 47, 121, 56, 19, 45, 0.9},   {"栖渚湖", 12, 33, 15, 6, 72, 0.4},
    {"鸥矶监测站", 62, 142, 58, 17, 40, 1.1}, {"芷港新城", 38, 84, 47, 11, 52, 0.8},
    {"荻川", 35, 140, 39, 13, 50, 0.8},
};

// The city's figures are those of its monitors' mean concentrations.
const AirStation& cityAverageAir() {
    // Made once, on the first call, by a static whose initialisation the language guards against
    // concurrent callers. airQuality keeps its address in a list, which works because the object
    // lives until the program ends.
    static const AirStation average = [] {
        double pm25 = 0, pm10 = 0, no2 = 0, so2 = 0, o3 = 0, co = 0;
        for (const auto& s : kAirStations) {
            pm25 += s.pm25, pm10 += s.pm10, no2 += s.no2, so2 += s.so2, o3 += s.o3, co += s.co;
        }
        const double n = static_cast<double>(std::size(kAirStations));
        const auto mean = [n](double sum) { return static_cast<int>(std::lround(sum / n)); };
        // The means are rounded before the index is taken: PM10 adds up to 842 over nine stations,
        // which rounds to 94 and gives an index of 72. CO keeps one decimal, 6.7 / 9 becoming 0.7.
        return AirStation{
            "城市平均", mean(pm25), mean(pm10), mean(no2), mean(so2), mean(o3), std::round(co / n * 10) / 10};
    }();
    return average;
}

std::string oneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

const char* airQualityWord(int index) {
    // A bound belongs to the better word: 50 is still 优 and 51 is 良, as is the city average of 72.
    if (index <= 50) return "优";
    if (index <= 100) return "良";
    if (index <= 150) return "轻度污染";
    if (index <= 200) return "中度污染";
    if (index <= 300) return "重度污染";
    return "严重污染";
}

// The temperature of an hour of the day: 4° before dawn, 12° mid-afternoon, whole degrees.
double hourTemperature(int hourOfDay) {
    // The sine is lowest at hour 3, 8 - 4 = 4, and highest at hour 15, 8 + 4 = 12, which is why
    // callers ask for hours 3 and 15 as the day's minimum and maximum. Moving the phase means
    // changing those hours too.
    return std::round(8 + 4 * std::sin((hourOfDay - 9) * 3.14159265358979 / 12));
}

std::string degrees(double value) {
    // The cast drops decimals without rounding, so it relies on hourTemperature giving whole
    // degrees.
    return std::to_string(static_cast<int>(value)) + "℃";
}

Json currentWeather() {
    const calendar::Moment now = calendar::now();
    char airTime[32];
    // The air reading is stamped with the start of the current hour: at 14:40 it says 14:00.
    std::snprintf(airTime, sizeof airTime, "%s %02d:00", calendar::isoDay(now.day).c_str(), now.hour);
    // Within "air", AQI, PM25 and PM10 are numbers while the other pollutants are text; airQuality
    // sends text for them all.
    return {{"city", "凯斯蒙特"},
            {"temp", degrees(hourTemperature(now.hour))},
            {"tempMin", degrees(hourTemperature(3))},
            {"tempMax", degrees(hourTemperature(15))},
            {"weather", "多云转阴"},
            {"windDirection", "东北风"},
            {"windSpeed", "3级"},
            {"humidity", "68%"},
            {"air",
             {{"time", airTime},
              {"AQI", cityAverageAir().index()},
              {"PM25", cityAverageAir().pm25},
              {"PM10", cityAverageAir().pm10},
              {"CO", oneDecimal(cityAverageAir().co)},
              {"NO2", std::to_string(cityAverageAir().no2)},
              {"SO2", std::to_string(cityAverageAir().so2)},
              {"O3", std::to_string(cityAverageAir().o3)}}}};
}

std::string clockText(int minutes) {
    char text[16];
    // The % 24 turns 1440 minutes into 00:00 instead of 24:00.
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60 % 24, minutes % 60);
    return text;
}

// The next 24 hours from the current one (the chart's "现在", at the current temperature), and the
// week from today. Between sunset and sunrise the sky is told without a sun.
Json weatherDetails() {
    // Starting from the current weather gives this answer the same keys, and the forecasts added
    // below use the same temperature curve, so the first hour matches "temp".
    Json answer = currentWeather();
    const calendar::Moment now = calendar::now();
    const char* hourly[] = {"多云", "多云", "阴", "阴", "小雨", "小雨", "阴", "多云"};
    // Today's sunrise and sunset serve the chart's next day too: they move by a minute a day at most.
    const SunTimes sun = sunTimes(now.day.year, now.day.month, now.day.day);
    Json hours = Json::array();
    for (int i = 0; i < 24; ++i) {
        // At 22:00, i = 3 makes hour 25, which becomes 25 % 24 = 1 here and 25 / 24 = 1 day ahead
        // on the next line.
        const int hour = (now.hour + i) % 24;
        const calendar::Day day = calendar::addDays(now.day, (now.hour + i) / 24);
        // The sky is judged at the start of the hour. With sunrise at 05:20 and sunset at 19:00,
        // as on the longest day, 05:00 and 19:00 are night and 06:00 is day.
        const bool night = hour * 60 < sun.sunrise || hour * 60 >= sun.sunset;
        // Eight words of three hours each cover the 24 points, counted from the current hour and
        // not from midnight.
        const std::string weather = hourly[i / 3];
        hours.push_back({{"time", calendar::serviceTime(day, hour)},
                         {"weather", night && weather == "多云" ? "阴" : weather},
                         {"temp", hourTemperature(hour)}});
    }
    answer["sunrise"] = clockText(sun.sunrise);
    answer["sunset"] = clockText(sun.sunset);
    // Issued every morning at 08:00.
    const calendar::Day issued = now.hour >= 8 ? now.day : calendar::addDays(now.day, -1);
    // Before 08:00 both forecasts carry yesterday's date. The weekly one is stamped 06:00 but uses
    // the same day, so it too changes over at 08:00.
    answer["forecast1d"] = {{"time", calendar::serviceTime(issued, 8)}, {"data", hours}};
    const char* daily[] = {"多云转阴", "小雨", "中雨转小雨", "阴", "晴", "晴转多云", "雨夹雪"};
    // The first low is the minimum that currentWeather reports, and the first high is its maximum,
    // so today reads alike in both places.
    const double lows[] = {hourTemperature(3), 5, 6, 3, 1, 2, -1};
    const double highs[] = {hourTemperature(15), 10, 9, 8, 11, 13, 5};
    Json days = Json::array();
    for (int i = 0; i < 7; ++i) {
        const calendar::Day day = calendar::addDays(now.day, i);
        days.push_back({{"date", std::to_string(day.month) + "月" + std::to_string(day.day) + "日"},
                        {"day", calendar::weekdayName(day)},
                        {"weather", daily[i]},
                        {"tempMin", lows[i]},
                        {"tempMax", highs[i]}});
    }
    answer["forecast1w"] = {{"time", calendar::serviceTime(issued, 6)}, {"data", days}};
    answer["indexes"] = {
        {"zwxqd",
         {{"name", "紫外线强度指数"}, {"hint", "最弱"}, {"desc", "辐射弱，涂擦SPF8-12防晒护肤品。"}}},
        {"yd", {{"name", "运动指数"}, {"hint", "较不宜"}, {"desc", "有降水，推荐在室内进行运动。"}}},
        {"ssd", {{"name", "舒适度指数"}, {"hint", "较冷"}, {"desc", "建议着厚外套加毛衣等服装。"}}},
        {"gm", {{"name", "感冒指数"}, {"hint", "较易发"}, {"desc", "昼夜温差较大，注意增减衣物。"}}},
        {"fs", {{"name", "防晒指数"}, {"hint", "弱"}, {"desc", "紫外线弱，外出可不涂防晒品。"}}}};
    return answer;
}

Json airQuality() {
    Json data = Json::array();
    // Pointers let the stations and the city average go through one loop without copies. The
    // average is pushed last and so becomes the final row.
    std::vector<const AirStation*> rows;
    for (const auto& s : kAirStations) rows.push_back(&s);
    rows.push_back(&cityAverageAir());
    for (const AirStation* s : rows) {
        const int i = s->index();
        const AirStation::SubIndexes sub = s->subIndexes();
        data.push_back({{"name", s->name},
                        {"index", std::to_string(i)},
                        {"quality", airQualityWord(i)},
                        {"primaryPollutant", s->primary()},
                        {"coIndex", std::to_string(sub.co)},
                        {"no2Index", std::to_string(sub.no2)},
                        {"o3Index", std::to_string(sub.o3)},
                        {"so2Index", std::to_string(sub.so2)},
                        {"pm10Index", std::to_string(sub.pm10)},
                        {"pm25Index", std::to_string(sub.pm25)},
                        {"co", oneDecimal(s->co)},
                        {"no2", std::to_string(s->no2)},
                        {"o3", std::to_string(s->o3)},
                        {"so2", std::to_string(s->so2)},
                        {"pm10", std::to_string(s->pm10)},
                        {"pm25", std::to_string(s->pm25)}});
    }
    return {{"data", data}};
}

// The same quote as the finance service's composite index, so the dashboard and the finance page agree.
Json compositeIndex() {
    // The close of the latest trading day.
    const calendar::Moment now = calendar::now();
    // Before 15:00 today has no close yet, so the search starts from yesterday. On a Monday at
    // 10:00 that is Sunday, and the loop steps back to Friday; weekends are the only days it
    // skips.
    calendar::Day day = calendar::addDays(now.day, now.hour < 15 ? -1 : 0);
    while (calendar::weekday(day) == 0 || calendar::weekday(day) == 6) day = calendar::addDays(day, -1);
    // The figures are fixed and have to fit together when edited: 3287.45 - 3247.49 = 39.96, and
    // 39.96 / 3247.49 is 1.23 percent. Only the time moves.
    return {{"index", "KMXC"},           {"time", calendar::serviceTime(day, 15)},
            {"current", 3287.45},        {"minPri", 3245.30},
            {"maxPri", 3291.02},         {"change", 39.96},
            {"percentChange", 1.23},     {"openPri", 3252.10},
            {"closePri", 3247.49},       {"volume", 318462750.0},
            {"turnover", 402817000000.0}};
}

// One release every two weeks (from Monday 5 January 2026 on, in both directions), in the afternoon,
// with the prices following the oil market; a release's prices are the same whichever day asks.
constexpr int kGasReleaseHour = 17;
// The day of release number 0; earlier releases have negative numbers.
const long kFirstGasRelease = calendar::dayNumber({2026, 1, 5});

Json gasRelease(long n) {
    // Two sines of different pace keep the swing within 0.47 either way, and the four fuels move
    // together. Release 0 has no swing, so diesel is 7.35; release 1 has about 0.287, which makes
    // diesel 7.64 and ron92 7.87.
    const double swing = 0.35 * std::sin(n * 0.5) + 0.12 * std::sin(n * 1.7);
    return {{"release", calendar::serviceTime(calendar::dayOf(kFirstGasRelease + 14 * n), kGasReleaseHour)},
            {"diesel", rounded(7.35 + swing, 0.01)},
            {"ron89", rounded(7.02 + swing, 0.01)},
            {"ron92", rounded(7.58 + swing, 0.01)},
            {"ron95", rounded(8.07 + swing, 0.01)}};
}

// The latest release made by now.
long lastGasRelease() {
    const calendar::Moment now = calendar::now();
    const long today = calendar::dayNumber(now.day);
    // Before 17:00 a release due today is not out yet, so the count stops at yesterday.
    const long sinceFirst = today - kFirstGasRelease - (now.hour < kGasReleaseHour ? 1 : 0);
    // Rounds down on both sides of release 0, where plain division would turn -1 into 0. On 5
    // January 2026 at 16:00 the count is -1 and gives -((1 + 13) / 14) = -1; on 19 January at
    // 16:00 it is 13 and gives 0.
    return sinceFirst >= 0 ? sinceFirst / 14 : -((-sinceFirst + 13) / 14);
}

Json gasHistory() {
    // The last 26 releases, in no particular order, as the service keeps them.
    const long last = lastGasRelease();
    Json history = Json::array();
    // 7 and 26 have no common factor, so (n * 7) % 26 goes through each offset from 0 to 25 once
    // and no release is repeated or left out. The order starts last - 25, last - 18, last - 11,
    // and the latest release comes at n = 11.
    for (int n = 0; n < 26; ++n) history.push_back(gasRelease(last - 25 + (n * 7) % 26));
    return history;
}

Json gasoline() {
    Json latest = gasRelease(lastGasRelease());
    // The prices go out without their date; they equal those of the newest entry in gasHistory.
    latest.erase("release");
    return latest;
}

Json foodPrices() {
    struct Food {
        const char* name;
        const char* grade;
        double price;
    };
    const Food foods[] = {{"大米", "粳米", 2.95},  {"面粉", "特一粉", 2.60},      {"猪肉", "精瘦肉", 16.80},
                          {"牛肉", "新鲜", 38.50}, {"鸡蛋", "鲜鸡蛋", 5.40},      {"带鱼", "冰鲜", 22.00},
                          {"青菜", "本地", 2.20},  {"大白菜", "统货", 1.10},      {"西红柿", "一级", 4.30},
                          {"土豆", "统货", 1.90},  {"花生油", "压榨一级", 14.60}, {"苹果", "红富士", 6.80}};
    Json prices = Json::array();
    for (const auto& f : foods) prices.push_back({{"name", f.name}, {"grade", f.grade}, {"price", f.price}});
    // The list is dated two days before today, while the prices themselves are fixed.
    return {{"time", calendar::serviceTime(calendar::addDays(calendar::today(), -2))}, {"prices", prices}};
}

// Draws of a game on some weekdays (bit 0 Sunday .. bit 6 Saturday) at 21:15: the latest one made by now,
// numbered within its year ("2026143", or "26143" for the games that write the year short).
constexpr unsigned kDaily = 0x7f, kSunTueThu = 0x15, kMonWedFri = 0x2a, kMonWedSat = 0x4a, kTueFriSun = 0x25;

struct Draw {
    std::string issue, date;
};

// `weekdays` needs at least one of its seven low bits set, or the search for a draw day below
// would never end.
Draw draw(unsigned weekdays, bool longYear) {
    const calendar::Moment now = calendar::now();
    const auto drawn = [weekdays](const calendar::Day& day) {
        // kSunTueThu is binary 0010101: bit 2 is set, so a Tuesday counts, and bit 1 is not, so a
        // Monday does not.
        return (weekdays >> calendar::weekday(day)) & 1u;
    };
    // Today is considered from 21:30 on; earlier, the search starts from yesterday.
    calendar::Day day = now.hour * 60 + now.minute >= 21 * 60 + 30 ? now.day : calendar::addDays(now.day, -1);
    while (!drawn(day)) day = calendar::addDays(day, -1);
    // Counts the draw days from 1 January of the draw's own year, the draw included. 1 January
    // 2026 is a Thursday, so a Sunday, Tuesday and Thursday game asked on Monday 5 January finds
    // Sunday the 4th, number 2. Asked early on 1 January, it finds a draw of the old year and
    // numbers it there.
    int number = 0;
    for (calendar::Day d{day.year, 1, 1}; calendar::dayNumber(d) <= calendar::dayNumber(day);
         d = calendar::addDays(d, 1))
        number += drawn(d) ? 1 : 0;
    char issue[16];
    // The width of the year is passed as an argument, four digits or two, and the number is padded
    // to three: 2026002 or 26002.
    std::snprintf(issue, sizeof issue, "%0*d%03d", longYear ? 4 : 2, longYear ? day.year : day.year % 100,
                  number);
    return {issue, calendar::isoDay(day)};
}

Json lottery() {
    const auto numbers = [](std::initializer_list<const char*> texts) {
        Json list = Json::array();
        for (const char* t : texts) list.push_back(t);
        return list;
    };
    // The winning numbers stay the same from draw to draw; only issue and date move. pl3 and pl5
    // follow the same daily draw, and pl5 begins with the three digits of pl3, so change them
    // together. Games with no extra numbers leave "ex" out.
    return {{"ssq",
             {{"name", "双色球"},
              {"issue", draw(kSunTueThu, true).issue},
              {"date", draw(kSunTueThu, true).date},
              {"numbers", numbers({"03", "09", "14", "21", "27", "32"})},
              {"ex", numbers({"11"})}}},
            {"qlc",
             {{"name", "七乐彩"},
              {"issue", draw(kMonWedFri, true).issue},
              {"date", draw(kMonWedFri, true).date},
              {"numbers", numbers({"02", "07", "11", "16", "19", "24", "29"})},
              {"ex", numbers({"05"})}}},
            {"3D",
             {{"name", "福彩3D"},
              {"issue", draw(kDaily, true).issue},
              {"date", draw(kDaily, true).date},
              {"numbers", numbers({"4", "0", "7"})}}},
            {"dlt",
             {{"name", "超级大乐透"},
              {"issue", draw(kMonWedSat, false).issue},
              {"date", draw(kMonWedSat, false).date},
              {"numbers", numbers({"05", "12", "18", "26", "33"})},
              {"ex", numbers({"03", "10"})}}},
            {"pl3",
             {{"name", "排列三"},
              {"issue", draw(kDaily, false).issue},
              {"date", draw(kDaily, false).date},
              {"numbers", numbers({"8", "2", "2"})}}},
            {"pl5",
             {{"name", "排列五"},
              {"issue", draw(kDaily, false).issue},
              {"date", draw(kDaily, false).date},
              {"numbers", numbers({"8", "2", "2", "6", "1"})}}},
            {"qxc",
             {{"name", "七星彩"},
              {"issue", draw(kTueFriSun, false).issue},
              {"date", draw(kTueFriSun, false).date},
              {"numbers", numbers({"1", "9", "3", "0", "5", "7", "4"})}}}};
}

Json drinkingWater() {
    // Limits and extremes are text because some are ranges, bounds or words, such as 6.5-8.5, <5
    // and 未检出; the average is a number throughout.
    struct Indicator {
        const char* name;
        const char* unit;
        const char* limit;
        const char* minimum;
        const char* maximum;
        double average;
    };
    const Indicator indicators[] = {
        {"浑浊度", "NTU", "1", "0.05", "0.21", 0.1125},
        {"色度", "度", "15", "<5", "<5", 5},
        {"pH", "", "6.5-8.5", "7.02", "7.64", 7.3342},
        {"余氯", "mg/L", "0.05-4", "0.46", "0.92", 0.6815},
        {"菌落总数", "CFU/mL", "100", "0", "12", 1.8333},
        {"总大肠菌群", "MPN/100mL", "不得检出", "未检出", "未检出", 0},
        {"耗氧量", "mg/L", "3", "1.12", "2.05", 1.5571},
        {"氨氮", "mg/L", "0.5", "0.02", "0.11", 0.0479},
    };
    Json data = Json::array();
    for (const auto& i : indicators)
        data.push_back({{"name", i.name},
                        {"unit", i.unit},
                        {"limit", i.limit},
                        {"minimum", i.minimum},
                        {"maximum", i.maximum},
                        {"average", i.average}});
    // The report of last month, dated its last day.
    const calendar::Day today = calendar::today();
    // One day before the first of this month is the last of the previous one, whatever its length:
    // in March 2026 that is 28 February, and in January it is 31 December of the year before.
    return {{"time", calendar::serviceTime(calendar::addDays({today.year, today.month, 1}, -1))},
            {"data", data}};
}

// Tells the feeds whose answer is an array at the top level. It has to agree with cityFeedAnswer,
// because cityFeedWrongShape picks the opposite shape by it.
bool answersArray(CityFeed feed) {
    return feed == CityFeed::PlateAuctions || feed == CityFeed::PlateHistory ||
           feed == CityFeed::GasolineHistory;
}

Response feedResponse(const Json& value) {
    // Usual, empty, misshapen and late answers all pass through here and so share the no-cache
    // header; the ErrorStatus fault goes through serveError instead.
    Response response = webServiceJson(value);
    response.headers.emplace("Cache-Control", "no-cache");
    return response;
}

}  // namespace

namespace {

// Linear between the breakpoints of concentration and index.
int subIndex(double concentration, const double (*table)[2], std::size_t rows) {
    // Each row holds a concentration and its index. The concentrations have to rise strictly,
    // since their difference is a divisor below. Zero and negative input both give 0.
    if (concentration <= 0) return 0;
    for (std::size_t i = 1; i < rows; ++i) {
        if (concentration <= table[i][0]) {
            // A concentration equal to a breakpoint belongs to the segment that ends there, with a
            // share of 1, and so gets exactly that row's index.
            const double share = (concentration - table[i - 1][0]) / (table[i][0] - table[i - 1][0]);
            // Fractions are rounded up: a PM2.5 of 46 lies between 35 and 75 with a share of
            // 0.275, and 50 + 13.75 = 63.75 becomes 64.
            return static_cast<int>(std::ceil(table[i - 1][1] + share * (table[i][1] - table[i - 1][1])));
        }
    }
    // Beyond the last row the index is 500, whatever index that row holds.
    return 500;
}

}  // namespace

int pm25SubIndex(double concentration) {
    static const double table[][2] = {{0, 0},     {35, 50},   {75, 100},  {115, 150},
                                      {150, 200}, {250, 300}, {350, 400}, {500, 500}};
    return subIndex(concentration, table, std::size(table));
}

int pm10SubIndex(double concentration) {
    static const double table[][2] = {{0, 0},     {50, 50},   {150, 100}, {250, 150},
                                      {350, 200}, {420, 300}, {500, 400}, {600, 500}};
    return subIndex(concentration, table, std::size(table));
}

int airSubIndex(AirPollutant pollutant, double concentration) {
    // Hourly breakpoints; CO in mg/m³.
    static const double no2[][2] = {{0, 0},      {100, 50},   {200, 100},  {700, 150},
                                    {1200, 200}, {2340, 300}, {3090, 400}, {3840, 500}};
    static const double so2[][2] = {{0, 0}, {150, 50}, {500, 100}, {650, 150}, {800, 200}};
    static const double o3[][2] = {{0, 0},     {160, 50},  {200, 100},  {300, 150},
                                   {400, 200}, {800, 300}, {1000, 400}, {1200, 500}};
    static const double co[][2] = {{0, 0},    {5, 50},   {10, 100},  {35, 150},
                                   {60, 200}, {90, 300}, {120, 400}, {150, 500}};
    switch (pollutant) {
        case AirPollutant::NO2:
            return subIndex(concentration, no2, std::size(no2));
        case AirPollutant::SO2:
            return subIndex(concentration, so2, std::size(so2));
        case AirPollutant::O3:
            return subIndex(concentration, o3, std::size(o3));
        case AirPollutant::CO:
            return subIndex(concentration, co, std::size(co));
    }
    return 0;
}

SunTimes sunTimes(int year, int month, int day) {
    // Days after the longest day; the day is 10 h 40 at midwinter and 13 h 40 at midsummer, around a
    // noon at 12:10.
    const long sinceSolstice = calendar::dayNumber({year, month, day}) - calendar::dayNumber({year, 6, 21});
    // Half the day in minutes. On 21 June it is 365 + 45 = 410, so the sun is up from 730 - 410 =
    // 320 (05:20) to 1140 (19:00); around midwinter 365 - 45 = 320 gives 06:50 to 17:30. Dates
    // before 21 June count negative, which the cosine treats the same.
    const double halfDay = 6 * 60 + 5 + 45 * std::cos(sinceSolstice * 2 * 3.14159265358979 / 365.25);
    const int noon = 12 * 60 + 10;
    return {static_cast<int>(std::lround(noon - halfDay)), static_cast<int>(std::lround(noon + halfDay))};
}

// A higher reference means a busier road, and a bound belongs to the calmer word: 30 is 畅通, 50 is
// 基本畅通 and 70 is 拥挤.
const char* trafficStatus(double reference) {
    if (reference <= 30) return "畅通";
    if (reference <= 50) return "基本畅通";
    if (reference <= 70) return "拥挤";
    return "拥堵";
}

// A new feed needs a case here, in cityFeedAnswer and in cityFeedEmptyAnswer, and a place in
// answersArray when its answer is an array. Without a case here its path would be empty.
std::string cityFeedPath(CityFeed feed) {
    switch (feed) {
        case CityFeed::RoadClosures:
            return "api/info/closure_plan";
        case CityFeed::Traffic:
            return "api/info/traffic";
        case CityFeed::Football:
            return "api/info/csl";
        case CityFeed::PlateAuctions:
            return "api/info/license_auction";
        case CityFeed::PlateHistory:
            return "api/info/license_auction/recent";
        case CityFeed::Rivers:
            return "api/poi/surface_water_quality";
        case CityFeed::Weather:
            return "api/info/weather/kessmont";
        case CityFeed::WeatherDetails:
            return "api/info/weather/kessmont/details";
        case CityFeed::AirQuality:
            return "api/info/air_quality";
        case CityFeed::CompositeIndex:
            return "api/info/finance/indexes/kmxc";
        case CityFeed::Gasoline:
            return "api/info/gasoline";
        case CityFeed::GasolineHistory:
            return "api/info/gasoline/recent";
        case CityFeed::FoodPrices:
            return "api/info/food_price";
        case CityFeed::Lottery:
            return "api/info/lottery";
        case CityFeed::DrinkingWater:
            return "api/info/water_quality";
    }
    return "";
}

// Builders that use the clock read it during this call, so the caller chooses the moment:
// serveCityFeed calls it for each request, and an answer kept from an earlier call keeps its old
// dates.
plat::Json cityFeedAnswer(CityFeed feed) {
    switch (feed) {
        case CityFeed::RoadClosures:
            return roadClosures();
        case CityFeed::Traffic:
            return traffic();
        case CityFeed::Football:
            return football();
        case CityFeed::PlateAuctions:
            return plateAuctions();
        case CityFeed::PlateHistory:
            return plateHistory();
        case CityFeed::Rivers:
            return rivers();
        case CityFeed::Weather:
            return currentWeather();
        case CityFeed::WeatherDetails:
            return weatherDetails();
        case CityFeed::AirQuality:
            return airQuality();
        case CityFeed::CompositeIndex:
            return compositeIndex();
        case CityFeed::Gasoline:
            return gasoline();
        case CityFeed::GasolineHistory:
            return gasHistory();
        case CityFeed::FoodPrices:
            return foodPrices();
        case CityFeed::Lottery:
            return lottery();
        case CityFeed::DrinkingWater:
            return drinkingWater();
    }
    return Json();
}

// Keeps the outer shape of the usual answer and empties its lists, so a reader meets valid JSON
// with nothing to show. Single objects without a list become an empty object, and array feeds an
// empty array.
plat::Json cityFeedEmptyAnswer(CityFeed feed) {
    switch (feed) {
        case CityFeed::RoadClosures:
        case CityFeed::AirQuality:
        case CityFeed::DrinkingWater:
            return {{"data", Json::array()}};
        case CityFeed::Traffic:
            return {{"index", 0}, {"status", "暂无数据"}, {"data", Json::array()}};
        case CityFeed::Football:
            return {{"current", Json::array()}, {"next", Json::array()}, {"time", "休赛期"}};
        case CityFeed::Rivers:
            return {{"type", "FeatureCollection"}, {"features", Json::array()}};
        case CityFeed::WeatherDetails:
            // The current weather, the sun times and the forecasts' issue times are left out as
            // well, not sent as blanks.
            return {{"forecast1d", {{"data", Json::array()}}},
                    {"forecast1w", {{"data", Json::array()}}},
                    {"indexes", Json::object()}};
        case CityFeed::FoodPrices:
            return {{"prices", Json::array()}};
        case CityFeed::Weather:
        case CityFeed::CompositeIndex:
        case CityFeed::Gasoline:
        case CityFeed::Lottery:
            return Json::object();
        case CityFeed::PlateAuctions:
        case CityFeed::PlateHistory:
        case CityFeed::GasolineHistory:
            return Json::array();
    }
    return Json();
}

plat::Json cityFeedWrongShape(CityFeed feed) {
    // Swaps the outer kind: a feed normally read as an array gets an object, and the others get an
    // array holding one object.
    if (answersArray(feed)) return {{"message", "ok"}, {"data", Json::array({1, 2, 3})}};
    return Json::array({{{"message", "ok"}}});
}

void serveCityFeedAnswer(Simulator& simulator, CityFeed feed, const plat::Json& value) {
    // The handler keeps its own copy, as it runs after this call has returned, when the caller's
    // value may be gone. It repeats that same value on each request, unlike the handler of
    // serveCityFeed.
    simulator.webService().serve("GET", cityFeedPath(feed),
                                 [value](const Request&) { return feedResponse(value); });
}

void serveCityFeed(Simulator& simulator, CityFeed feed) {
    // Made at each request: the data follows the day.
    simulator.webService().serve("GET", cityFeedPath(feed),
                                 [feed](const Request&) { return feedResponse(cityFeedAnswer(feed)); });
}

// `delay` matters only to the Slow fault; the others answer at once.
void serveCityFeedFault(Simulator& simulator, CityFeed feed, FeedFault fault, plat::Seconds delay) {
    WebService& service = simulator.webService();
    switch (fault) {
        case FeedFault::ErrorStatus:
            service.serveError("GET", cityFeedPath(feed), "服务暂时不可用", 503);
            return;
        case FeedFault::WrongShape:
            serveCityFeedAnswer(simulator, feed, cityFeedWrongShape(feed));
            return;
        case FeedFault::EmptyList:
            serveCityFeedAnswer(simulator, feed, cityFeedEmptyAnswer(feed));
            return;
        case FeedFault::Slow:
            // The wait comes before the answer is built, so the data is that of the moment the
            // wait ends. Feed and delay are copied into the handler, but the simulator is held by
            // reference and has to outlive it.
            service.serve("GET", cityFeedPath(feed), [&simulator, delay, feed](const Request&) {
                simulator.waitUnlessStopped(delay);
                return feedResponse(cityFeedAnswer(feed));
            });
            return;
    }
}

void installCityFeedEndpoints(Simulator& simulator) {
    // A feed that is not in kCityFeeds gets no route here, even when the switches above know it.
    for (CityFeed feed : kCityFeeds) serveCityFeed(simulator, feed);
}

}  // namespace sim
