// What the city feeds read from answers of every shape, without the network.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "module/city/VLMAQIDataGetter.h"
#include "module/city/VLMFoodPriceDataGetter.h"
#include "module/city/VLMGasDataGetter.h"
#include "module/city/VLMLotteryDataGetter.h"
#include "module/city/VLMMarketIndexDataGetter.h"
#include "module/city/VLMPlateDataGetter.h"
#include "module/city/VLMRiversDataGetter.h"
#include "module/city/VLMRoadDataGetter.h"
#include "module/city/VLMSportsDataGetter.h"
#include "module/city/VLMTrafficDataGetter.h"
#include "module/city/VLMWaterQualityDataGetter.h"
#include "module/city/VLMWeatherInfoGetter.h"
#include "module/common/DateFormatting.h"
#include "platform/text/Localization.h"
#include "tests/support/CaseName.h"

namespace {

using plat::Json;

// The result of dateFromStandardString is dereferenced without a check, so pass texts that
// function can read, with date, time, milliseconds and offset as in 2026-12-14T08:00:00.000+0800.
// Use it for expected values, not to probe doubtful texts.
plat::Date wire(const char* text) {
    return *dateFromStandardString(text);
}

// ---- weather texts --------------------------------------------------------------------------------

struct TemperatureCase {
    std::string name;
    // A null Json here means the three keys are left out of the answer, not that null is sent.
    Json sent;  // the value of "temp", "tempMin" and "tempMax"
    // nullopt expects the field to be absent, which differs from the empty string a lone sign
    // leaves behind.
    std::optional<std::string> kept;
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// the case type. Without it, a failing case would be printed as raw bytes instead of its name.
void PrintTo(const TemperatureCase& c, std::ostream* os) {
    *os << c.name;
}

class WeatherTextTest : public testing::TestWithParam<TemperatureCase> {};

// One value goes out under three keys, so a single case covers the current, lowest and highest
// temperature. The fixed weather text is a control: a temperature that can't be read must not cost
// the rest of the answer.
TEST_P(WeatherTextTest, TemperatureTextsLoseTheirDegreeSign) {
    const auto& c = GetParam();
    Json answer = {{"weather", "小雨"}};
    // The chained assignment gives the three keys the same value. Skipping it for null is what
    // makes the "Missing" case a test of absent keys.
    if (!c.sent.is_null()) answer["temp"] = answer["tempMin"] = answer["tempMax"] = c.sent;
    const auto info = VLMWeatherInfoGetter::parseResponse(answer);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->currentTemp, c.kept);
    EXPECT_EQ(info->minTemp, c.kept);
    EXPECT_EQ(info->maxTemp, c.kept);
    EXPECT_EQ(info->weather, "小雨");
}

// The text is cut at the first ℃ rather than having its signs removed: "3℃~8℃" becomes "3", where
// mere removal would give "3~8". A sign at the very start therefore leaves an empty text, and
// "77℉" passes unchanged because it holds no ℃.
INSTANTIATE_TEST_SUITE_P(Texts, WeatherTextTest,
                         testing::Values(TemperatureCase{"WithSign", "25℃", "25"},
                                         TemperatureCase{"WithoutSign", "25", "25"},
                                         TemperatureCase{"SignAlone", "℃", ""},
                                         TemperatureCase{"RangeKeepsItsStart", "3℃~8℃", "3"},
                                         TemperatureCase{"BelowZero", "-2℃", "-2"},
                                         TemperatureCase{"NumberBecomesText", 25, "25"},
                                         TemperatureCase{"FahrenheitSignStays", "77℉", "77℉"},
                                         TemperatureCase{"Missing", Json(), std::nullopt},
                                         TemperatureCase{"ObjectIsNoText", Json{{"value", 3}}, std::nullopt}),
                         vtest::CaseName());

// The line is drawn at the outer type: an array, a text, a number and null give no result, while
// an empty object gives one whose fields hold their defaults.
TEST(WeatherParserTest, EveryObjectIsAWeatherAnswer) {
    // The dumped answer in the failure message tells which of the four shapes was accepted, since
    // they share one expectation.
    for (const Json& answer : {Json::array(), Json("晴"), Json(3), Json()})
        EXPECT_FALSE(VLMWeatherInfoGetter::parseResponse(answer)) << answer.dump();
    const auto empty = VLMWeatherInfoGetter::parseResponse(Json::object());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->currentTemp, std::nullopt);
    EXPECT_EQ(empty->airQuality.aqi, 0);
    // Members of a wrong type are dropped one by one. The object under "weather" gives no text,
    // yet the number 3 under "tempMin" still arrives as "3", so one odd member doesn't spoil its
    // neighbours.
    const auto odd = VLMWeatherInfoGetter::parseResponse(
        {{"city", nullptr}, {"temp", Json::array()}, {"weather", Json::object()}, {"tempMin", 3}});
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->weather, std::nullopt);
    EXPECT_EQ(odd->minTemp, "3");
}

// Two kinds of field are mixed here. The index and the particle values are whole numbers, read
// from numbers or numeric text, while the gases stay text, so the number 0.9 for CO becomes "0.9".
TEST(WeatherParserTest, AirReadsNumbersFromTextAndIgnoresO3) {
    const auto info = VLMWeatherInfoGetter::parseResponse({{"air",
                                                            {{"time", "2026-12-14 09:00"},
                                                             {"AQI", "86"},
                                                             {"PM25", 63.9},
                                                             {"PM10", "x"},
                                                             {"CO", 0.9},
                                                             {"NO2", "48"},
                                                             {"O3", "32"}}}});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->airQuality.time, "2026-12-14 09:00");
    EXPECT_EQ(info->airQuality.aqi, 86);
    // The fraction is cut off, not rounded: 63.9 gives 63.
    EXPECT_EQ(info->airQuality.pm25, 63);
    // A text that is no number reads as 0, the same value as a missing one.
    EXPECT_EQ(info->airQuality.pm10, 0);
    EXPECT_EQ(info->airQuality.CO, "0.9");
    EXPECT_EQ(info->airQuality.NO2, "48");
    EXPECT_EQ(info->airQuality.SO2, std::nullopt);
    // O3 was sent as "32" and is still expected empty, whereas SO2 above is empty because it
    // wasn't sent. Reading O3 would break this line.
    EXPECT_EQ(info->airQuality.O3, std::nullopt);
}

// An "air" that is no object counts as no air data. The index then stays 0 and falls into the
// lowest band, so code that looks at the number alone can't tell missing data from a real zero.
TEST(WeatherParserTest, WithoutAirTheQualityIsExcellent) {
    const auto info = VLMWeatherInfoGetter::parseResponse({{"air", "n/a"}});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->airQuality.aqi, 0);
    EXPECT_EQ(info->airQuality.aqiIndex(), 0);
    EXPECT_EQ(info->airQuality.imageName(), "icon_aqi_good");
}

struct BandCase {
    std::string name;
    std::int64_t aqi;
    std::int64_t index;
    // A lookup key, not the shown text. The expectation goes through plat::localized as well, so
    // it holds whichever language the tests run in.
    const char* key;
    const char* image;
};

void PrintTo(const BandCase& c, std::ostream* os) {
    *os << c.name;
}

class AirQualityBandTest : public testing::TestWithParam<BandCase> {};

// The struct is filled by hand, without a parser, so these cases pin the band arithmetic alone.
TEST_P(AirQualityBandTest, IndexGivesBandTextAndIcon) {
    const auto& c = GetParam();
    VLMAirQuality air;
    air.aqi = c.aqi;
    EXPECT_EQ(air.aqiIndex(), c.index);
    EXPECT_EQ(air.aqiDescription(), plat::localized(c.key));
    EXPECT_EQ(air.imageName(), c.image);
    // The name alone isn't enough: an image must also come back for it, which catches an icon name
    // that leads nowhere.
    EXPECT_TRUE(air.image());
}

// The cases fit a whole-number division by 50 that cuts toward zero: 49 gives 0, 50 gives 1, 199
// gives 3, 480 gives 9, and -49 gives 0 while -50 gives -1. Text and icon group the index
// differently: the text changes at 1, 2, 3, 4 and 5, while the bad icon starts at 4. At -1 the
// text is that of the lowest band but the icon is the moderate one.
INSTANTIATE_TEST_SUITE_P(
    Bands, AirQualityBandTest,
    testing::Values(BandCase{"Zero", 0, 0, "level_excell", "icon_aqi_good"},
                    BandCase{"A49", 49, 0, "level_excell", "icon_aqi_good"},
                    BandCase{"A50", 50, 1, "level_good", "icon_aqi_moderate"},
                    BandCase{"A100", 100, 2, "level_light_pollution", "icon_aqi_moderate"},
                    BandCase{"A199", 199, 3, "level_moderately_pollution", "icon_aqi_moderate"},
                    BandCase{"A200", 200, 4, "level_severe_pollution", "icon_aqi_bad"},
                    BandCase{"A250", 250, 5, "level_serious_pollution", "icon_aqi_bad"},
                    BandCase{"A480", 480, 9, "level_serious_pollution", "icon_aqi_bad"},
                    BandCase{"MinusA49", -49, 0, "level_excell", "icon_aqi_good"},
                    BandCase{"MinusA50", -50, -1, "level_excell", "icon_aqi_moderate"}),
    vtest::CaseName());

TEST(WeatherParserTest, ForecastsReadWireDatesAndSkipWhatIsNoObject) {
    // Of the three elements the bare 7 is skipped, while the object with an unreadable time and
    // temperature is kept. That leaves two hours, and positions in the result no longer match
    // those in the answer.
    const auto hours = VLMWeatherInfoGetter::parseWeatherForcastNextHours(
        {{"time", "2026-12-14T08:00:00.000+0800"},
         {"data", Json::array({{{"time", "2026-12-14T09:00:00.000+0800"}, {"weather", "阴"}, {"temp", 8.5}},
                               7,
                               {{"time", "14:00"}, {"temp", "x"}}})}});
    ASSERT_TRUE(hours);
    EXPECT_EQ(hours->updateDate, wire("2026-12-14T08:00:00.000+0800"));
    ASSERT_EQ(hours->hours.size(), 2u);
    // Sent as 09:00 at +0800 and expected as 01:00 at +0000, which is the same instant. The line
    // fails if the offset is ignored when the text is read.
    EXPECT_EQ(hours->hours[0].hour, wire("2026-12-14T01:00:00.000+0000"));
    EXPECT_EQ(hours->hours[0].weather, "阴");
    EXPECT_DOUBLE_EQ(hours->hours[0].temp, 8.5);
    EXPECT_EQ(hours->hours[1].hour, std::nullopt) << "a time without the date format is no date";
    // The "x" sent as temperature falls back to 0, and the hour stays in the list.
    EXPECT_EQ(hours->hours[1].temp, 0);

    // "date" is the day's text and "day" its weekday; a temperature beyond float stays finite.
    const auto days = VLMWeatherInfoGetter::parseWeatherForcastNextDays(
        {{"data",
          Json::array({{{"date", "12月14日"}, {"day", "周一"}, {"tempMin", -1.5}, {"tempMax", 1e300}}})}});
    ASSERT_TRUE(days);
    // No "time" was sent. The update date is optional and its absence doesn't reject the forecast.
    EXPECT_EQ(days->updateDate, std::nullopt);
    ASSERT_EQ(days->days.size(), 1u);
    EXPECT_EQ(days->days[0].day, "12月14日");
    EXPECT_EQ(days->days[0].week, "周一");
    EXPECT_FLOAT_EQ(days->days[0].tempMin, -1.5f);
    // 1e300 is far above the largest float, about 3.4e38, and C++ leaves a conversion from an
    // out-of-range double undefined. The value has to be limited before it is narrowed.
    EXPECT_EQ(days->days[0].tempMax, std::numeric_limits<float>::max());

    // An object without "data" is a forecast with no days, while the array in the last check is no
    // forecast at all.
    const auto noData = VLMWeatherInfoGetter::parseWeatherForcastNextDays(Json::object());
    ASSERT_TRUE(noData);
    EXPECT_TRUE(noData->days.empty());
    EXPECT_FALSE(VLMWeatherInfoGetter::parseWeatherForcastNextHours(Json::array()));
}

TEST(WeatherParserTest, IndexesKeepEveryObjectMemberUnderItsKey) {
    // Three members go in and one comes out: the text under "odd" and the number under "n" are
    // dropped because they are no objects. The key "uv" becomes the map key, so lookups depend on
    // the names the feed sends.
    const auto indexes = VLMWeatherInfoGetter::parseWeatherIndexes(
        {{"uv", {{"name", "紫外线指数"}, {"hint", "最弱"}, {"desc", "辐射弱"}}}, {"odd", "text"}, {"n", 3}});
    ASSERT_TRUE(indexes);
    ASSERT_EQ(indexes->size(), 1u);
    EXPECT_EQ(indexes->at("uv").hint, "最弱");
    EXPECT_TRUE(VLMWeatherInfoGetter::parseWeatherIndexes(Json::object())->empty());
    EXPECT_FALSE(VLMWeatherInfoGetter::parseWeatherIndexes(Json()));
}

// ---- road closures, traffic, football ---------------------------------------------------------------

TEST(RoadClosureParserTest, RowsGroupByRoadAndSide) {
    // Seven elements give five closures. The first and third rows share road and side and merge,
    // the second has no section, the fourth is another side, the text is skipped, and the last two
    // lack a road and stay apart.
    const auto closures = VLMRoadDataGetter::parseResponse(
        {{"data", Json::array({{{"road", "A"}, {"side", "north"}, {"part", "x"}},
                               {{"road", "A"}, {"side", "north"}},
                               {{"road", "A"}, {"side", "north"}, {"part", "y"}},
                               {{"road", "A"}, {"side", "south"}, {"part", "z"}},
                               "not a row",
                               {{"side", "north"}, {"part", "w"}},
                               {{"side", "north"}, {"part", "v"}}})}});
    ASSERT_TRUE(closures);
    ASSERT_EQ(closures->size(), 5u);
    // The sections join in the order sent, with a line break between them. The row without a
    // section lies between "x" and "y", so a merge has to reach back past the latest closure.
    EXPECT_EQ((*closures)[0].combinedParts(), "x\ny");
    EXPECT_EQ((*closures)[1].combinedParts(), "") << "a row without a section stands alone";
    EXPECT_EQ((*closures)[2].side, "south");
    EXPECT_EQ((*closures)[2].combinedParts(), "z");
    // A missing road never matches, not even another missing road.
    EXPECT_EQ((*closures)[3].combinedParts(), "w");
    EXPECT_EQ((*closures)[4].combinedParts(), "v");
}

// Here "data" must be an array. An empty one is a valid answer with no closures, which callers can
// tell apart from no answer.
TEST(RoadClosureParserTest, WithoutDataArrayNothingIsRead) {
    EXPECT_FALSE(VLMRoadDataGetter::parseResponse({{"data", "none"}}));
    EXPECT_FALSE(VLMRoadDataGetter::parseResponse(Json::array()));
    EXPECT_TRUE(VLMRoadDataGetter::parseResponse({{"data", Json::array()}})->empty());
}

struct LevelCase {
    std::string name;
    // Null means the road is sent without a "reference" key.
    Json reference;
    long level;
    const char* key;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << c.name;
}

class TrafficLevelTest : public testing::TestWithParam<LevelCase> {};

TEST_P(TrafficLevelTest, ReferenceGivesLevelAndText) {
    const auto& c = GetParam();
    Json road = {{"road", "望澜高架"}};
    if (!c.reference.is_null()) road["reference"] = c.reference;
    // Json::array is spelled out so that the single road is surely wrapped in a list; plain braces
    // around one value can be taken as a copy of it.
    const auto answer = VLMTrafficDataGetter::parseResponse({{"data", Json::array({road})}});
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->roads.size(), 1u);
    EXPECT_EQ(answer->roads[0].level(), c.level);
    EXPECT_EQ(answer->roads[0].zhStatus(), plat::localized(c.key));
}

INSTANTIATE_TEST_SUITE_P(Levels, TrafficLevelTest,
                         testing::Values(LevelCase{"Missing", Json(), 0, "traffic_level_unblocked"},
                                         LevelCase{"R30", 30, 0, "traffic_level_unblocked"},
                                         LevelCase{"R30_5", 30.5, 1, "traffic_level_relatively_unblocked"},
                                         LevelCase{"R50", 50, 1, "traffic_level_relatively_unblocked"},
                                         LevelCase{"R70", 70, 2, "traffic_level_crowd"},
                                         LevelCase{"R70_1", 70.1, 3, "traffic_level_block"},
                                         LevelCase{"NumericText", "88", 3, "traffic_level_block"}),
                         vtest::CaseName());

// Traffic is more lenient than road closures: without a "data" array the answer still stands, with
// its index and status and no roads.
TEST(TrafficParserTest, EveryObjectIsAnAnswer) {
    const auto noRoads = VLMTrafficDataGetter::parseResponse({{"index", 4.2}, {"status", "畅通"}});
    ASSERT_TRUE(noRoads);
    EXPECT_TRUE(noRoads->roads.empty());
    EXPECT_EQ(noRoads->index, 4.2);
    EXPECT_FALSE(VLMTrafficDataGetter::parseResponse(Json::array()));
    // Neither element is an object, so both are skipped and the list ends up empty, but the answer
    // itself is kept with its defaults.
    const auto answer = VLMTrafficDataGetter::parseResponse({{"data", Json::array({1, "x"})}});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->roads.empty());
    EXPECT_EQ(answer->index, 0);
    EXPECT_EQ(answer->status, std::nullopt);
}

struct ScoreCase {
    std::string name;
    std::optional<std::string> score;
    std::optional<std::string> home;
    std::optional<std::string> away;
};

void PrintTo(const ScoreCase& c, std::ostream* os) {
    *os << c.name;
}

class ScoreTest : public testing::TestWithParam<ScoreCase> {};

// Both halves are derived from the stored score text, so setting that one field is enough and no
// parser takes part.
TEST_P(ScoreTest, ScoreSplitsIntoHalves) {
    VLMFootballMatch match;
    match.score = GetParam().score;
    EXPECT_EQ(match.homeScore(), GetParam().home);
    EXPECT_EQ(match.awayScore(), GetParam().away);
}

// The text is split at the dash and the pieces lose their surrounding spaces. With two dashes the
// first two pieces count, so "1-2-3" gives "1" and "2". Without a dash there is no second piece
// and the away score is absent, whereas a lone dash gives two pieces that exist but are empty.
INSTANTIATE_TEST_SUITE_P(Scores, ScoreTest,
                         testing::Values(ScoreCase{"Spaced", "2 - 1", "2", "1"},
                                         ScoreCase{"Tight", "0-3", "0", "3"},
                                         ScoreCase{"NoDash", " 3 ", "3", std::nullopt},
                                         ScoreCase{"TwoDashes", "1-2-3", "1", "2"},
                                         ScoreCase{"DashOnly", "-", "", ""},
                                         ScoreCase{"NoScore", std::nullopt, std::nullopt, std::nullopt}),
                         vtest::CaseName());

TEST(FootballParserTest, NextMatchesHaveNoScoreAndListsMayBeMissing) {
    // The upcoming match carries a score on purpose, to show that it is dropped for the "next"
    // list. The 5 is skipped, and the "current" list is simply not sent.
    const auto answer = VLMSportsDataGetter::parseResponse(
        {{"next", Json::array({{{"home", "A"}, {"away", "B"}, {"score", "1-0"}}, 5})}});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->current.empty());
    ASSERT_EQ(answer->next.size(), 1u);
    EXPECT_EQ(answer->next[0].score, std::nullopt);
    EXPECT_EQ(answer->season, std::nullopt);
    const auto neither = VLMSportsDataGetter::parseResponse({{"time", "第1轮"}});
    ASSERT_TRUE(neither);
    EXPECT_TRUE(neither->current.empty() && neither->next.empty());
    // The season text is taken from the key "time".
    EXPECT_EQ(neither->season, "第1轮");
    // A match whose home team is an object stays in the list without a home name, and a "next"
    // that is no array reads as an empty list.
    const auto oddNext = VLMSportsDataGetter::parseResponse(
        {{"current", Json::array({{{"home", Json::object()}}})}, {"next", "none"}});
    ASSERT_TRUE(oddNext);
    ASSERT_EQ(oddNext->current.size(), 1u);
    EXPECT_EQ(oddNext->current[0].home, std::nullopt);
    EXPECT_TRUE(oddNext->next.empty());
    const auto array = VLMSportsDataGetter::parseResponse(Json::array({1}));
    ASSERT_TRUE(array) << "an answer that is no object empties both lists";
    EXPECT_TRUE(array->current.empty() && array->next.empty());
    EXPECT_EQ(array->season, std::nullopt);
}

// ---- plates, rivers ---------------------------------------------------------------------------------

TEST(PlateParserTest, FieldsAndTheirFallbacks) {
    // This feed is a bare array at the top level, so the object wrapping a "data" array at the end
    // of the test is rejected. Within the array, elements that are no objects are skipped.
    const auto plates =
        VLMPlateDataGetter::parseResponse(Json::array({{{"release", "2026-11-20T10:30:00.000+0800"},
                                                        {"priceCap", 94800},
                                                        {"lowest", "93900"},
                                                        {"successRate", 0.0625},
                                                        {"totalReleased", 11234.9},
                                                        {"totalPeople", "179751"},
                                                        {"lowestInfo", 11},
                                                        {"nextAuction", "2026-12-19T10:30:00.000+0800"}},
                                                       "skipped",
                                                       {{"finished", "true"}, {"totalReleased", 1e30}}}));
    ASSERT_TRUE(plates);
    ASSERT_EQ(plates->size(), 2u);
    const auto& p = (*plates)[0];
    EXPECT_EQ(p.time, wire("2026-11-20T10:30:00.000+0800"));
    EXPECT_EQ(p.priceCap, 94800);
    EXPECT_EQ(p.lowest, 93900);
    EXPECT_EQ(p.successRate, 0.0625);
    // The count is a whole number, and 11234.9 loses its fraction instead of rounding up.
    EXPECT_EQ(p.totoalRealeased, 11234);
    EXPECT_EQ(p.totalPeople, 179751);
    EXPECT_EQ(p.lowestInfo, "11");
    EXPECT_FALSE(p.finished);
    EXPECT_EQ(p.nextAuction, wire("2026-12-19T10:30:00.000+0800"));
    // The text "true" counts as the flag being set; the first plate sent no flag and reads as
    // false.
    EXPECT_TRUE((*plates)[1].finished);
    // 1e30 is beyond the 64-bit maximum of about 9.2e18 and is held at that maximum, because
    // converting it directly would be undefined.
    EXPECT_EQ((*plates)[1].totoalRealeased, std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE(VLMPlateDataGetter::parseResponse({{"data", Json::array()}}));
}

TEST(PlateParserTest, HistoryIsOldestFirstWithUndatedLast) {
    // The "lowest" prices serve as tags to follow the rows through the sort. By date they run 3 in
    // January, 5 in February and 1 in March. Rows 2 and 4 have no usable date, "someday" counting
    // as none, and follow in the order they were sent.
    const auto history = VLMPlateDataGetter::parseHistory(
        Json::array({{{"lowest", 1}, {"release", "2026-03-20T10:30:00.000+0800"}},
                     {{"lowest", 2}},
                     {{"lowest", 3}, {"release", "2026-01-20T10:30:00.000+0800"}},
                     {{"lowest", 4}, {"release", "someday"}},
                     {{"lowest", 5},
                      {"release", "2026-02-20T10:30:00.000+0800"},
                      {"nextAuction", "2026-03-20T10:30:00.000+0800"}}}));
    ASSERT_TRUE(history);
    std::vector<double> order;
    for (const auto& p : *history) order.push_back(p.lowest);
    EXPECT_EQ(order, (std::vector<double>{3, 5, 1, 2, 4}));
    // Position 1 holds the row tagged 5, the one that did send "nextAuction", so the check shows
    // the value being left out and not merely missing.
    EXPECT_EQ((*history)[1].nextAuction, std::nullopt) << "the history has no next auction";
    // The same shape gives no result from parseResponse but an empty list here, so a caller of the
    // history can't take an empty list as proof of a well-formed answer.
    const auto object = VLMPlateDataGetter::parseHistory({{"data", Json::array({{{"lowest", 1}}})}});
    ASSERT_TRUE(object) << "an answer that is no array empties the history";
    EXPECT_TRUE(object->empty());
}

struct RiverClassCase {
    std::string name;
    std::optional<std::string> level;
    std::string quality;
};

void PrintTo(const RiverClassCase& c, std::ostream* os) {
    *os << c.name;
}

class RiverClassTest : public testing::TestWithParam<RiverClassCase> {};

TEST_P(RiverClassTest, LevelTextGivesClassText) {
    EXPECT_EQ(VLMRiversDataGetter::convertQuality(GetParam().level), GetParam().quality);
}

// The levels are the single-character Roman numerals, so the Latin letter V doesn't match and
// falls to the "not monitored" text. The same happens to a text that already carries its class
// suffix: converting twice loses the class.
INSTANTIATE_TEST_SUITE_P(Classes, RiverClassTest,
                         testing::Values(RiverClassCase{"I", "Ⅰ", "Ⅰ类"}, RiverClassCase{"II", "Ⅱ", "Ⅱ类"},
                                         RiverClassCase{"III", "Ⅲ", "Ⅲ类"}, RiverClassCase{"IV", "Ⅳ", "Ⅳ类"},
                                         RiverClassCase{"V", "Ⅴ", "Ⅴ类"},
                                         RiverClassCase{"VPlus", "Ⅴ+", "劣Ⅴ类"},
                                         RiverClassCase{"LatinV", "V", "未监测"},
                                         RiverClassCase{"ClassTextItself", "Ⅱ类", "未监测"},
                                         RiverClassCase{"Missing", std::nullopt, "未监测"}),
                         vtest::CaseName());

// Numbers 0 to 4 name the five classes, and the checked values outside that range, 5 and -1, both
// give the worst class instead of an error.
TEST(RiverParserTest, QuaNamesEveryClass) {
    const std::vector<std::string> names = {VLMRiversDataGetter::qua(0), VLMRiversDataGetter::qua(1),
                                            VLMRiversDataGetter::qua(2), VLMRiversDataGetter::qua(3),
                                            VLMRiversDataGetter::qua(4), VLMRiversDataGetter::qua(5),
                                            VLMRiversDataGetter::qua(-1)};
    EXPECT_EQ(names, (std::vector<std::string>{"Ⅰ类", "Ⅱ类", "Ⅲ类", "Ⅳ类", "Ⅴ类", "劣Ⅴ类", "劣Ⅴ类"}));
}

TEST(RiverParserTest, EveryFeatureIsAPoint) {
    // Builds one feature around the given coordinates. The default name "p" lets a case vary the
    // coordinates while still showing that its properties were read.
    const auto point = [](Json coordinates, Json properties = {{"name", "p"}}) {
        return Json{{"geometry", {{"coordinates", coordinates}}}, {"properties", properties}};
    };
    // Seven elements must give seven points, including the plain text. Features are not filtered
    // here, so positions match those of the answer and broken parts fall back to defaults.
    const auto points = VLMRiversDataGetter::parseResponse(
        {{"features",
          Json::array(
              {point(Json::array({131.49, 27.24}),
                     {{"name", "望澜桥"}, {"riverName", "镜溪"}, {"level", "Ⅲ"}, {"release", "12-07"}}),
               "not a feature", point(Json::array({131.49})), point(Json::array({"131.49", "27.24"})),
               point(Json("131.49,27.24")), Json{{"properties", {{"name", "nowhere"}}}},
               point(Json::array({-0.5, 51.5, 12.0}), "not an object")})}});
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 7u);
    const auto& first = (*points)[0];
    EXPECT_EQ(first.name, "望澜桥");
    EXPECT_EQ(first.riverName, "镜溪");
    EXPECT_EQ(first.quality, "Ⅲ类");
    EXPECT_EQ(first.updateTime, "12-07");
    // The feed sends longitude first, as GeoJSON does: [131.49, 27.24] is latitude 27.24 and
    // longitude 131.49. Swapping the two would fail here.
    EXPECT_DOUBLE_EQ(first.latitude, 27.24);
    EXPECT_DOUBLE_EQ(first.longitude, 131.49);
    struct Expected {
        std::optional<std::string> name;
        double latitude, longitude;
    };
    // In the order of features 1 to 6: the plain text has neither name nor place, a single
    // coordinate is not enough, numeric texts are read, one text holding both numbers is not, a
    // missing geometry keeps the name, and a third coordinate is ignored while properties that are
    // no object lose the name. An unusable position becomes 0, 0.
    const Expected rest[] = {{std::nullopt, 0, 0}, {"p", 0, 0},       {"p", 27.24, 131.49},
                             {"p", 0, 0},          {"nowhere", 0, 0}, {std::nullopt, 51.5, -0.5}};
    for (std::size_t i = 0; i < std::size(rest); ++i) {
        // The trace carries the index in the answer, offset by one because the first point is
        // checked separately above.
        SCOPED_TRACE(i + 1);
        const auto& p = (*points)[i + 1];
        EXPECT_EQ(p.name, rest[i].name);
        EXPECT_DOUBLE_EQ(p.latitude, rest[i].latitude);
        EXPECT_DOUBLE_EQ(p.longitude, rest[i].longitude);
    }
    EXPECT_EQ((*points)[1].quality, "未监测");
    const auto none = VLMRiversDataGetter::parseResponse({{"type", "FeatureCollection"}});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(VLMRiversDataGetter::parseResponse(Json::array()));
}

// ---- composite index, fuel, food, lottery, air quality, water -----------------------------------------

TEST(MarketIndexParserTest, ObjectGivesSnapshotAnythingElseNothing) {
    // "current" comes as text and "change" as a number, and both must end up as numbers. "volume"
    // is left out to show its default of 0.
    const auto snapshot = VLMMarketIndexDataGetter::parseResponse({{"index", "KMXC"},
                                                                   {"time", "2026-12-14T15:00:00.000+0800"},
                                                                   {"current", "3012.346"},
                                                                   {"change", -0.01}});
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->time, wire("2026-12-14T15:00:00.000+0800"));
    EXPECT_DOUBLE_EQ(snapshot->current, 3012.346);
    EXPECT_DOUBLE_EQ(snapshot->change, -0.01);
    EXPECT_EQ(snapshot->volume, 0);
    EXPECT_FALSE(VLMMarketIndexDataGetter::parseResponse(Json::array({1})));
    const auto empty = VLMMarketIndexDataGetter::parseResponse(Json::object());
    ASSERT_TRUE(empty) << "no key is required";
    EXPECT_EQ(empty->index, std::nullopt);
    EXPECT_EQ(empty->current, 0);
}

TEST(GasParserTest, CurrentPricesDefaultToZero) {
    const auto prices = VLMGasDataGetter::parseResponse({{"ron92", 7.1}});
    ASSERT_TRUE(prices);
    EXPECT_EQ(prices->ron92, 7.1);
    EXPECT_EQ(prices->diesel, 0);
    EXPECT_EQ(prices->ron89, 0);
    EXPECT_EQ(prices->ron95, 0);
    EXPECT_EQ(prices->time, std::nullopt);
    // An array, a text and an object with a negative price. None of them is refused, so a result
    // from this parser doesn't show that prices were sent; a missing price and a price of 0 look
    // the same.
    for (const Json& odd : {Json::array({7.1}), Json("7.1"), Json{{"ron92", -1}}}) {
        SCOPED_TRACE(odd.dump());
        const auto zeros = VLMGasDataGetter::parseResponse(odd);
        ASSERT_TRUE(zeros);
        EXPECT_EQ(zeros->diesel, 0);
        EXPECT_EQ(zeros->ron92, odd.is_object() ? -1 : 0) << "a negative price is kept as sent";
    }
}

TEST(GasParserTest, HistorySortsByReleaseAndKeepsElementsThatAreNoObject) {
    // The "ron92" prices tag the rows: 1, 2 and 3 stand for January, February and March, sent out
    // of order and mixed with undated elements.
    const auto history = VLMGasDataGetter::parseHistory(
        Json::array({{{"ron92", 3}, {"release", "2026-03-01T00:00:00.000+0800"}},
                     9,
                     {{"ron92", 1}, {"release", "2026-01-15T00:00:00.000+0800"}},
                     {{"ron92", 8}},
                     {{"ron92", 2}, {"release", "2026-02-10T00:00:00.000+0800"}}}));
    ASSERT_TRUE(history);
    std::vector<double> order;
    for (const auto& g : *history) order.push_back(g.ron92);
    // The element 9 gives an entry with zero prices and no date; undated ones keep their order.
    EXPECT_EQ(order, (std::vector<double>{1, 2, 3, 0, 8}));
    // Unlike the current prices, the history does refuse an answer of the wrong outer type.
    EXPECT_FALSE(VLMGasDataGetter::parseHistory({{"data", Json::array()}}));
}

TEST(FoodParserTest, ItemsReadTolerantly) {
    const auto foods = VLMFoodPriceDataGetter::parseResponse(
        {{"prices", Json::array({{{"name", 42}, {"grade", "一级"}, {"price", "3.5"}}, "odd"})}});
    ASSERT_TRUE(foods);
    // The text "odd" is kept as an item without a name and with price 0, so the list is as long as
    // the one sent.
    ASSERT_EQ(foods->size(), 2u);
    EXPECT_EQ((*foods)[0].name, "42");
    EXPECT_EQ((*foods)[0].price, 3.5);
    EXPECT_EQ((*foods)[1].name, std::nullopt);
    EXPECT_EQ((*foods)[1].price, 0);
    EXPECT_FALSE(VLMFoodPriceDataGetter::parseResponse({{"prices", "none"}}));
    EXPECT_TRUE(VLMFoodPriceDataGetter::parseResponse({{"prices", Json::array()}})->empty());
}

TEST(LotteryParserTest, EveryGameIsReplaced) {
    // The keys don't match the member names throughout: the game sent as "3D" is read into fc.
    const auto answer = VLMLotteryDataGetter::parseResponse(
        {{"ssq",
          {{"name", "双色球"},
           {"issue", 2026143},
           {"date", "2026-12-13"},
           {"numbers", Json::array({"03", "09", "14", "21", "27", "32"})},
           {"ex", "11"}}},
         {"3D", {{"numbers", Json::array({4, 0, 7})}, {"ex", Json::array({"1"})}}},
         {"qxc", "n/a"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->ssq.issue, "2026143");
    EXPECT_EQ(answer->ssq.numbers->size(), 6u);
    EXPECT_EQ(answer->ssq.ex, std::nullopt) << "an ex that is no array";
    // The numbers stay as Json, here digits as numbers and for ssq as texts with leading zeros, so
    // code that shows them has to cope with both.
    EXPECT_EQ(*answer->fc.numbers, Json::array({4, 0, 7})) << "numbers are kept as they came";
    // This "ex" was a proper array, unlike the text sent for ssq, so it is dropped because of the
    // game and not because of its type.
    EXPECT_EQ(answer->fc.ex, std::nullopt) << "3D has no second colour";
    // A member that is no object, or none at all, gives an empty draw.
    EXPECT_EQ(answer->qxc.issue, std::nullopt);
    EXPECT_EQ(answer->qxc.numbers, std::nullopt);
    EXPECT_EQ(answer->dlt.name, std::nullopt);
    EXPECT_EQ(answer->dlt.ex, std::nullopt);
    EXPECT_FALSE(VLMLotteryDataGetter::parseResponse(Json::array()));
}

TEST(AirQualityParserTest, LastRowIsTheAverage) {
    // The position decides, not the name: with a single row, that row becomes the average and no
    // station is left.
    const auto one =
        VLMAQIDataGetter::parseResponse({{"data", Json::array({{{"name", "城市"}, {"index", 86}}})}});
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->stations.empty());
    ASSERT_TRUE(one->avgInfo);
    EXPECT_EQ(one->avgInfo->index(), "86");
    // The level fits a division of the index by 50 without remainder: 86 gives 1 and, further
    // down, the text "249" gives 4.
    EXPECT_EQ(one->avgInfo->level(), 1);

    // The leading text stays as a nameless station with level 0, and the final row is split off as
    // the average although it has no index.
    const auto rows = VLMAQIDataGetter::parseResponse(
        {{"data", Json::array({"odd", {{"name", "雁汀"}, {"index", "249"}}, {{"name", "avg"}}})}});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->stations.size(), 2u);
    EXPECT_EQ(rows->stations[0].name, std::nullopt);
    EXPECT_EQ(rows->stations[0].level(), 0);
    EXPECT_EQ(rows->stations[1].level(), 4);
    EXPECT_EQ(rows->avgInfo->level(), 0) << "no index is level 0";
    EXPECT_FALSE(VLMAQIDataGetter::parseResponse({{"data", {{"name", "x"}}}}));
    // An empty array has no last row to serve as the average, so it gives no result, unlike the
    // feeds above that return an empty list.
    EXPECT_FALSE(VLMAQIDataGetter::parseResponse({{"data", Json::array()}})) << "no rows keep both";
}

TEST(WaterParserTest, TextsAndAverageReadTolerantly) {
    // The 3 is kept as an entry without a name. The limit is a text field, so the number 4 becomes
    // "4", while the average is a number read from text.
    const auto infos = VLMWaterQualityDataGetter::parseResponse(
        {{"data", Json::array({{{"name", "余氯"}, {"limit", 4}, {"average", "0.6815"}}, 3})}});
    ASSERT_TRUE(infos);
    ASSERT_EQ(infos->size(), 2u);
    EXPECT_EQ((*infos)[0].limit, "4");
    EXPECT_DOUBLE_EQ((*infos)[0].average, 0.6815);
    EXPECT_EQ((*infos)[1].name, std::nullopt);
    // A missing "data" and even an answer that is no object give an empty list here, not an absent
    // result.
    EXPECT_TRUE(VLMWaterQualityDataGetter::parseResponse({{"items", Json::array()}})->empty());
    EXPECT_TRUE(VLMWaterQualityDataGetter::parseResponse(Json::array({1}))->empty());
    // The number helper follows the same tolerance: numeric text is read, and a value with no
    // numeric reading, here an array, gives 0.
    EXPECT_EQ(VLMWaterQualityDataGetter::getDoubleValue("2.5"), 2.5);
    EXPECT_EQ(VLMWaterQualityDataGetter::getDoubleValue(Json::array()), 0);
}

}  // namespace
