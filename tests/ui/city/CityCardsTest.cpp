// The dashboard's tiles, cards and list rows filled from their getters, read back from the views:
// texts, colours and counting targets per feed value, and the places a feed holds no data for, which
// keep what they show.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "module/city/VLMFoodPriceDataGetter.h"
#include "module/city/VLMGasDataGetter.h"
#include "module/city/VLMLotteryDataGetter.h"
#include "module/city/VLMMarketIndexDataGetter.h"
#include "module/city/VLMPlateDataGetter.h"
#include "module/city/VLMRiversDataGetter.h"
#include "module/city/VLMRoadDataGetter.h"
#include "module/city/VLMSportsDataGetter.h"
#include "module/city/VLMTrafficDataGetter.h"
#include "module/city/VLMWeatherInfoGetter.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/CaseName.h"
#include "ui/city/VLMCityDetailCards.h"
#include "ui/city/VLMCityTableCells.h"
#include "ui/city/VLMIndexTemplateCollectionViewCell.h"
#include "ui/city/VLMTileDataSources.h"
#include "ui/city/VLMWeatherCollectionViewCell.h"
#include "ui/city/VLMWeatherParser.h"
#include "ui/common/Palette.h"

namespace {

using namespace std::chrono_literals;
using vtest::CaseName;

// Makes a cell the way the dashboard does: loaded, given the card width of 375 and laid out, so
// that sizes taken from the frame, such as the weather card's corner radius, hold before a test
// reads them. Several cards fill themselves once while they load, so a test for those has to set
// the feed before it calls this.
template <class Cell>
std::shared_ptr<Cell> card(double height = 200) {
    auto cell = Cell::loadFromNib();
    cell->setFrame({0, 0, 375, height});
    cell->layoutIfNeeded();
    return cell;
}

// Builds an auction on the 20th of the given month of 2026. The next auction is fixed at 17
// January 2027, which is where the plate card's "1月17日" comes from. `successRate` is a fraction,
// so 0.0625 stands for 6.25%, and `finished` decides whether the plate card accepts the auction as
// its last one.
VLMPlateInfo auction(int month, bool finished, double cap = 95000, std::int64_t released = 11200) {
    VLMPlateInfo info;
    info.time = plat::dateFromComponents(2026, month, 20, 10, 30);
    info.priceCap = cap;
    info.lowest = 93500;
    info.average = 93596;
    info.successRate = 0.0625;
    info.totoalRealeased = released;
    info.finished = finished;
    info.nextAuction = plat::dateFromComponents(2027, 1, 17, 10, 30);
    return info;
}

// Builds a river point whose class, `quality`, chooses its colour. The update time is the same for
// every point, so the card's time line does not depend on which point it is read from.
VLMRiversQualityInfo point(const std::string& name, const std::string& river, const std::string& quality) {
    VLMRiversQualityInfo info;
    info.name = name;
    info.riverName = river;
    info.quality = quality;
    info.updateTime = "2026-12-07 发布";
    return info;
}

// Builds the list form the lottery draws hold their numbers in. The numbers stay strings, since
// "03" would lose its leading zero as a number.
plat::Json array(std::initializer_list<const char*> texts) {
    plat::Json list = plat::Json::array();
    for (const char* t : texts) list.push_back(t);
    return list;
}

// The getters are shared instances, and tests here read them before filling them, as the river
// tile does when it expects an empty value. Each test therefore counts on starting with unfilled
// feeds. A number on a counting label is read after `finishCounts`, because until then the label
// may still show a value on the way to its target.
class CityCardsTest : public vtest::UiFixture {
protected:
    // Lets every count finish.
    void finishCounts() { loop().runFor(2s); }
};

// ---- tile sources ---------------------------------------------------------------------------------

struct PlateTileCase {
    // The name becomes part of the test's name through `CaseName`, so it has to be unique within
    // its suite and made of letters and digits. `PrintTo` is found by GoogleTest through the
    // argument's type and makes a failure print the name instead of the struct's bytes.
    std::string name;
    std::optional<std::vector<double>> caps;  // nothing: no answer yet
    std::string value;
    friend void PrintTo(const PlateTileCase& c, std::ostream* os) { *os << c.name; }
};

class PlateTileTest : public CityCardsTest, public testing::WithParamInterface<PlateTileCase> {};

TEST_P(PlateTileTest, TheLatestPriceCapInWholeYuan) {
    const auto& c = GetParam();
    // No answer and an empty answer are two feed states: without caps the getter is left
    // untouched, while an empty list is assigned as a list without auctions. Both have to end in
    // the no-data text.
    if (c.caps) {
        std::vector<VLMPlateInfo> auctions;
        for (double cap : *c.caps) auctions.push_back(auction(11, true, cap));
        VLMPlateDataGetter::sharedInstance().plateAuctions = auctions;
    }
    // The tile reads the last auction and cuts the fraction off: of 99999 and 12345.6 it shows
    // "12,345". The limit for an announced cap is two, tested before the cut, so 1.9 is still to
    // be announced and 2.0 shows "2". Colour and unit stay the same in all these states.
    VLMPlateDataSource source;
    EXPECT_EQ(source.value(), c.value);
    EXPECT_EQ(source.valueColor(), paletteBlueColor());
    EXPECT_EQ(source.rightDetail(), plat::localized("yuan"));
}

INSTANTIATE_TEST_SUITE_P(
    Caps, PlateTileTest,
    testing::Values(PlateTileCase{"NoAnswer", std::nullopt, plat::localized("no_data")},
                    PlateTileCase{"Empty", std::vector<double>{}, plat::localized("no_data")},
                    PlateTileCase{"LastOfTwo", std::vector<double>{99999, 12345.6}, "12,345"},
                    PlateTileCase{"Million", std::vector<double>{1234567.9}, "1,234,567"},
                    PlateTileCase{"JustBelowTwo", std::vector<double>{1.9},
                                  plat::localized("to_be_announced")},
                    PlateTileCase{"Zero", std::vector<double>{0}, plat::localized("to_be_announced")},
                    PlateTileCase{"Two", std::vector<double>{2.0}, "2"}),
    CaseName());

// The symbols are passed in, so the expected texts do not depend on the locale of the machine and
// no fixture is needed.
TEST(GroupedNumbers, FollowTheLocalesSymbolsAndGrouping) {
    const VLMNumberSymbols plain;  // what a locale without its own symbols gets
    // The fields are the fraction mark, the group separator and the grouping. The grouping is a
    // string of byte values as in C's `lconv`: each byte is the size of one group, counted from
    // the fraction mark to the left, and the last size repeats.
    const VLMNumberSymbols dotted{",", ".", "\3"};
    const VLMNumberSymbols spaced{".", " ", "\3"};
    // The first group has three digits and all further ones two, so 123456789 is cut from the
    // right into 789, 56, 34 and 12.
    const VLMNumberSymbols indian{".", ",", "\3\2"};
    // `CHAR_MAX` ends the grouping instead of repeating the last size, so 1234567 gives one group
    // of three and leaves 1234 whole. It is appended as a char because its value depends on
    // whether the platform's char is signed.
    const VLMNumberSymbols once{".", ",", std::string("\3") + char(CHAR_MAX)};
    struct Row {
        const char* name;
        double value;
        int decimals;
        // A reference, which is fine because the symbol sets above are declared before the rows
        // and outlive them.
        const VLMNumberSymbols& symbols;
        std::string text;
    };
    // The sign is decided on the rounded number: -0.25 keeps its minus with two decimals, while
    // -0.004 becomes 0.00 and loses it. A value that is not a number is shown as 0.
    const Row rows[] = {
        {"commas by default", 1234567.891, 2, plain, "1,234,567.89"},
        {"dots group, comma marks the fraction", 1234567.891, 2, dotted, "1.234.567,89"},
        {"spaces group", 1234567, 0, spaced, "1 234 567"},
        {"three, then twos", 123456789, 0, indian, "12,34,56,789"},
        {"one group only", 1234567, 0, once, "1234,567"},
        {"short numbers have no separator", 999.5, 1, plain, "999.5"},
        {"negative", -1234.5, 1, dotted, "-1.234,5"},
        {"negative fraction", -0.25, 2, plain, "-0.25"},
        {"rounds to zero without a sign", -0.004, 2, plain, "0.00"},
        {"not a number", std::nan(""), 0, plain, "0"},
    };
    // The trace puts the row's name into a failure message, as all rows share one expectation
    // line.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(vlm_groupedDecimal(row.value, row.decimals, row.symbols), row.text);
    }
}

// The source keeps no copy of the feed. It reads the getter at every call, so the same source
// object answers differently after each assignment to `points` without being refreshed.
TEST_F(CityCardsTest, RiverTileShowsTheFirstMonitoredPointOnItsClassColour) {
    auto& points = VLMRiversDataGetter::sharedInstance().riversInfos;
    VLMRiversDataSource source;
    EXPECT_EQ(source.value(), "");
    EXPECT_EQ(source.rightDetail(), std::nullopt);
    EXPECT_EQ(source.valueColor(), paletteLightTextColor());

    points = {point("芷港河口", "芷港河", "未监测"), point("荻川闸", "苍澜江", "Ⅲ类"),
              point("栖渚湖出口", "蓼岸港", "Ⅰ类")};
    // The first point has the class 未监测, not monitored, and is skipped. The second is taken
    // although the third has a better class, so the order of the feed decides and not the quality.
    // Value, river name and both colours come from that one point.
    EXPECT_EQ(source.value(), "Ⅲ类");
    EXPECT_EQ(source.rightDetail(), "苍澜江");
    EXPECT_EQ(source.valueColor(), paletteOrangeColor());
    EXPECT_EQ(source.imageBackgroundColor(), paletteOrangeColor());

    points = {point("甲", "河一", "未监测"), point("乙", "河二", "未监测")};
    // With no monitored point in the list the tile falls back to the last one, here 河二, and uses
    // the light colour it also has without data.
    EXPECT_EQ(source.value(), "未监测");
    EXPECT_EQ(source.rightDetail(), "河二");
    EXPECT_EQ(source.valueColor(), paletteLightTextColor());
}

// `season` may be missing altogether, which has to read as an empty text like a season that is too
// short.
struct SeasonCase {
    std::string name;
    std::optional<std::string> season;
    std::string shown;
    friend void PrintTo(const SeasonCase& c, std::ostream* os) { *os << c.name; }
};

class SeasonTileTest : public CityCardsTest, public testing::WithParamInterface<SeasonCase> {};

// The length is counted in characters and not in bytes: "第29轮" has four characters but eight bytes
// in UTF-8 and gives an empty text. A season needs more than four characters to be shown, as
// "2026赛季第29轮" does with its "2026".
TEST_P(SeasonTileTest, TheFootballTileShowsTheFirstFourCharactersOfTheSeason) {
    VLMSportsDataGetter::sharedInstance().season = GetParam().season;
    EXPECT_EQ(VLMSportsDataSource().rightDetail(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Seasons, SeasonTileTest,
                         testing::Values(SeasonCase{"None", std::nullopt, ""},
                                         SeasonCase{"Three", "第9轮", ""}, SeasonCase{"Four", "第29轮", ""},
                                         SeasonCase{"Longer", "2026赛季第29轮", "2026"}),
                         CaseName());

// Each expectation makes a new source, which works because the sources hold no state of their own
// and take everything from the getter that was just filled.
TEST_F(CityCardsTest, TheSixFeedTilesShowTheirFeedsFirstEntries) {
    auto& gas = VLMGasDataGetter::sharedInstance();
    // After the empty first field the prices stand in the order diesel, 89, 92 and 95, as the fuel
    // card's test shows label by label. The tile takes the 92 price, here 6.5, and writes it with
    // two decimals.
    gas.gasInfo = VLMGasInfo{std::nullopt, 7.1, 6.8, 6.5, 7.0};
    EXPECT_EQ(VLMOilDataSource().value(), "6.50");
    // A whole price keeps its two decimals, so 7 is shown as "7.00".
    gas.gasInfo->ron92 = 7;
    EXPECT_EQ(VLMOilDataSource().value(), "7.00");

    VLMRoadDataGetter::sharedInstance().closedRoads =
        std::vector<VLMRoadClosure>{{"望澜高架", "东向西", {}}, {"鹤汀高架", "南向北", {}}};
    // The first closure in the feed fills the tile: the direction is the value and the road's name
    // the detail at the right.
    EXPECT_EQ(VLMRoadDataSource().value(), "东向西");
    EXPECT_EQ(VLMRoadDataSource().rightDetail(), "望澜高架");

    VLMFoodPriceDataGetter::sharedInstance().foods = std::vector<VLMFoodPriceInfo>{{"猪肉", "精瘦肉", 16.8}};
    EXPECT_EQ(VLMLifeDataSource().value(), "16.80");
    EXPECT_EQ(VLMLifeDataSource().leftDetail(), "猪肉");

    // The tile hands the feed's status text through unchanged. Its colour does not follow the
    // text: it is green even for 拥堵, congested.
    VLMTrafficDataGetter::sharedInstance().status = "拥堵";
    EXPECT_EQ(VLMTrafficDataSource().value(), "拥堵");
    EXPECT_EQ(VLMTrafficDataSource().valueColor(), paletteGreenColor());

    // The tile appends 期 to the issue, so a draw needs no numbers to be shown here.
    VLMLotterySSQ ssq;
    ssq.issue = "2026143";
    VLMLotteryDataGetter::sharedInstance().lotterySSQ = ssq;
    EXPECT_EQ(VLMLotteryDataSource().value(), "2026143期");
}

// ---- tile cell ------------------------------------------------------------------------------------

// A source answering with an image at the right and a background behind its title image.
class ImageSource : public VLMRiversDataSource {
public:
    plat::ImagePtr rightImage() const override { return plat::Image::named("icon_com_up"); }
    std::optional<std::string> rightDetail() const override { return "detail"; }
};

TEST_F(CityCardsTest, AReusedTileShowsNothingOfItsFormerSource) {
    VLMRiversDataGetter::sharedInstance().riversInfos = {point("荻川闸", "苍澜江", "Ⅲ类")};
    auto tile = card<VLMIndexTemplateCollectionViewCell>(137);
    // This source answers with a right image and a right detail at once. The image wins: the
    // detail label is hidden, even though the source has a text for it.
    tile->datasource = std::make_shared<ImageSource>();
    tile->updateUI();
    EXPECT_TRUE(tile->rightDetailLabel->isHidden());
    EXPECT_FALSE(tile->rightImageView->isHidden());
    // The background behind the title image comes from the source. Here it is the orange of the Ⅲ类
    // point put into the river feed at the start of the test.
    EXPECT_EQ(tile->titleImageView->backgroundColor(), paletteOrangeColor());
    EXPECT_EQ(tile->selectedIndicator->backgroundColor(), paletteOrangeColor());
    tile->setIndicatorVisible(true);
    EXPECT_TRUE(tile->selectedIndicator->isHidden());

    // The second source has neither a right image nor an image background, so each of these has to
    // be actively undone: the detail label comes back, the image view is hidden and the orange
    // turns clear. A cell that set them just when a source has them would still show the river
    // tile's parts.
    tile->datasource = std::make_shared<VLMLotteryDataSource>();
    tile->updateUI();
    EXPECT_EQ(tile->titleLabel->text(), "彩票公布");
    // No draw is set in this test, so the issue is empty and just the suffix remains.
    EXPECT_EQ(tile->valueLabel->text(), "期");
    EXPECT_EQ(tile->leftDetailLabel->text(), "");
    EXPECT_EQ(tile->rightDetailLabel->text(), "双色球");
    EXPECT_FALSE(tile->rightDetailLabel->isHidden());
    EXPECT_TRUE(tile->rightImageView->isHidden());
    EXPECT_EQ(tile->titleImageView->backgroundColor(), paletteClearColor());
    EXPECT_EQ(tile->valueLabel->textColor(), paletteOrangeColor());
}

// ---- weather card and parser ----------------------------------------------------------------------

struct WeatherCase {
    std::string name;
    std::optional<std::string> text;
    // The parser's numeric code. Several codes can share an icon: 暴雪 has its own code 11 but the
    // icon of heavy snow, and 13, the code for texts without a known keyword, uses the sunny icon.
    long type;
    std::string icon;
    friend void PrintTo(const WeatherCase& c, std::ostream* os) { *os << c.name; }
};

// The parser's functions are static and touch neither views nor feeds, so this suite does without
// the UI fixture.
class WeatherParserTest : public testing::TestWithParam<WeatherCase> {};

// First means first in the parser's own order, not in the text. "小雨转中雨" begins with light rain but
// gives moderate rain, 5, and "晴转多云" gives cloudy, 1. The order matters where one keyword contains
// another: 雷阵雨 has to be tried before 阵雨, or a thunder shower would come out as 3 instead of 12.
// Whoever adds a keyword has to place it with this in mind.
TEST_P(WeatherParserTest, TheFirstKeywordDecides) {
    EXPECT_EQ(VLMWeatherParser::weatherTypeFromString(GetParam().text), GetParam().type);
    EXPECT_EQ(VLMWeatherParser::weatherImageNameFromString(GetParam().text), GetParam().icon);
}

INSTANTIATE_TEST_SUITE_P(Texts, WeatherParserTest,
                         testing::Values(WeatherCase{"LightToModerateRain", "小雨转中雨", 5,
                                                     "icon_weather_zhongyu"},
                                         WeatherCase{"Sleet", "雨夹雪", 4, "icon_weather_xiaoyu"},
                                         WeatherCase{"ThunderShower", "雷阵雨", 12, "icon_weather_leizhenyu"},
                                         WeatherCase{"Shower", "阵雨", 3, "icon_weather_zhenyu"},
                                         WeatherCase{"SnowShower", "阵雪", 8, "icon_weather_zhenxue"},
                                         WeatherCase{"Blizzard", "暴雪", 11, "icon_weather_daxue"},
                                         WeatherCase{"Rainstorm", "大暴雨", 7, "icon_weather_baoyu"},
                                         WeatherCase{"SunnyAndCloudy", "晴转多云", 1, "icon_weather_duoyun"},
                                         WeatherCase{"OvercastAndSunny", "阴转晴", 0, "icon_weather_yin"},
                                         WeatherCase{"Sunny", "晴", 2, "icon_weather_sunny"},
                                         WeatherCase{"Empty", "", 13, "icon_weather_sunny"},
                                         WeatherCase{"Fog", "雾", 13, "icon_weather_sunny"},
                                         WeatherCase{"Nothing", std::nullopt, 13, "icon_weather_sunny"}),
                         CaseName());

// Without weather info an update leaves the card's initial texts alone, so "--" is what the card
// was built with. The button's colour and the round ends of the air quality box are part of the
// card's setup and hold before any data arrives.
TEST_F(CityCardsTest, WeatherCardShowsTheCurrentWeatherAndKeepsItsTextsWithoutOne) {
    auto weather = card<VLMWeatherCollectionViewCell>(220);
    weather->updateWeather();
    EXPECT_EQ(weather->currentTemLabel->text(), "--");
    EXPECT_EQ(weather->baiduBtn->backgroundColor(), paletteThemeRedColor());
    // A radius of half the height turns the box's short sides into half circles. It is compared
    // with the laid out frame, so a change of the height does not break the test as long as the
    // radius follows it.
    EXPECT_DOUBLE_EQ(weather->aqiContainer->layer()->cornerRadius,
                     weather->aqiContainer->frame().height() / 2);

    VLMWeatherInfo info;
    info.currentTemp = "9";
    info.minTemp = "8";
    info.maxTemp = "15";
    info.weather = "小雨";
    // The text and image expected for this index are asked of the same `airQuality` object below,
    // so this test checks that the card passes them on and leaves the index's ranges to their own
    // code.
    info.airQuality.aqi = 75;
    VLMWeatherInfoGetter::sharedInstance().weatherInfo = info;
    weather->updateWeather();
    EXPECT_EQ(weather->currentTemLabel->text(), "9");
    EXPECT_EQ(weather->minMaxTemLabel->text(), "8 - 15℃");
    EXPECT_EQ(weather->weatherLabel->text(), "小雨");
    // The image goes through the weather parser: 小雨 is the light rain keyword.
    EXPECT_EQ(weather->weatherImageView->image()->name(), "icon_weather_xiaoyu");
    EXPECT_EQ(weather->aqiLabel->text(), "75 " + info.airQuality.aqiDescription());
    EXPECT_EQ(weather->aqiImageView->image()->name(), info.airQuality.imageName());
}

// ---- plate card -----------------------------------------------------------------------------------

TEST_F(CityCardsTest, PlateCardCountsThePreviousAuctionAndTheLastOnesCapAndQuota) {
    // The left half of the card shows the auction before the last and the right half the last one.
    // With October, November and December in the feed, October must not appear anywhere.
    auto& auctions = VLMPlateDataGetter::sharedInstance().plateAuctions;
    auto previous = auction(11, true);
    // The three values round differently. The lowest price is cut to whole yuan, so 999.9 shows
    // 999. The average keeps one rounded decimal, so 1234.56 shows 1,234.6. The rate is turned
    // into a percentage first, 0.0637 to 6.37, and then rounded to 6.4%.
    previous.lowest = 999.9;
    previous.average = 1234.56;
    previous.successRate = 0.0637;
    auctions = std::vector<VLMPlateInfo>{auction(10, true), previous, auction(12, true, 95400.8, 11860)};
    auto plate = card<VLMPlateDetailCollectionViewCell>(164);
    // The plate card is filled when its animation starts and not when it is loaded, so without
    // this call the labels would still hold the interface's texts.
    plate->startAnimation();
    finishCounts();
    EXPECT_EQ(plate->leftTitleLabel->text(), "11月最低成交价");
    EXPECT_EQ(plate->minLabel->text(), "999");
    EXPECT_EQ(plate->avgLabel->text(), plat::localized("average_transaction_price") + "1,234.6");
    EXPECT_EQ(plate->onRateLabel->text(), plat::localized("plate_success_rate") + "6.4%");
    EXPECT_EQ(plate->rightTitleLabel->text(), "12月警示价");
    // The cap of 95400.8 is cut like the lowest price, not rounded up to 95,401. The quota below
    // is a whole number and just gets its separator.
    EXPECT_EQ(plate->warningLabel->text(), "95,400");
    EXPECT_EQ(plate->limitLabel->text(), plat::localized("plate_amount_of_personal") + "11,860");
    EXPECT_EQ(plate->timeLabel->text(), "下次拍卖 1月17日");
    EXPECT_EQ(plate->minLabel->textColor(), paletteBlueColor());
    EXPECT_EQ(plate->warningLabel->textColor(), paletteOrangeColor());
    EXPECT_EQ(plate->container->layer()->borderColor, paletteBlueColor());
}

struct PlateCapCase {
    std::string name;
    double cap;
    // The quota has its own threshold, independent of the cap: the last case shows a cap beside a
    // quota that is still to be announced.
    std::int64_t released;
    std::string warning, limit;
    friend void PrintTo(const PlateCapCase& c, std::ostream* os) { *os << c.name; }
};

class PlateCapTest : public CityCardsTest, public testing::WithParamInterface<PlateCapCase> {};

// The cap's limit on the card is not the one on the tile. The card shows a cap of 1.5, cut to "1",
// and treats 1.0 and 0 as not announced, while the tile still treats 1.9 so. For the quota, 1 is
// to be announced and 2 is shown.
TEST_P(PlateCapTest, CapAndQuotaBelowTwoAreToBeAnnounced) {
    const auto& c = GetParam();
    VLMPlateDataGetter::sharedInstance().plateAuctions =
        std::vector<VLMPlateInfo>{auction(11, true), auction(12, true, c.cap, c.released)};
    auto plate = card<VLMPlateDetailCollectionViewCell>(164);
    plate->startAnimation();
    finishCounts();
    EXPECT_EQ(plate->warningLabel->text(), c.warning);
    EXPECT_EQ(plate->limitLabel->text(), c.limit);
}

// The to-be-announced text stands alone, without the quota's prefix.
INSTANTIATE_TEST_SUITE_P(Caps, PlateCapTest,
                         testing::Values(PlateCapCase{"CapOne", 1.0, 2, plat::localized("to_be_announced"),
                                                      plat::localized("plate_amount_of_personal") + "2"},
                                         PlateCapCase{"CapZero", 0, 2, plat::localized("to_be_announced"),
                                                      plat::localized("plate_amount_of_personal") + "2"},
                                         PlateCapCase{"CapOneAndAHalf", 1.5, 1, "1",
                                                      plat::localized("to_be_announced")}),
                         CaseName());

// ---- fuel, index, food ----------------------------------------------------------------------------

TEST_F(CityCardsTest, FuelCardCountsToEachPriceWithTwoDecimals) {
    auto oil = card<VLMOilDetailCollectionViewCell>(205);
    // Started without gas info, the card counts to zero and shows "0.00", unlike cards that keep
    // their interface's texts when the feed is empty.
    oil->startAnimation();
    finishCounts();
    EXPECT_EQ(oil->gas92Label->text(), "0.00");
    // The four prices differ, so a label bound to the wrong field fails. They also show that the
    // order of the fields, diesel first, is not the order in which the labels are checked below.
    VLMGasDataGetter::sharedInstance().gasInfo = VLMGasInfo{std::nullopt, 7.21, 6.88, 6.5, 7.93};
    oil->startAnimation();
    finishCounts();
    EXPECT_EQ(oil->gas89Label->text(), "6.88");
    EXPECT_EQ(oil->gas92Label->text(), "6.50");
    EXPECT_EQ(oil->gas95Label->text(), "7.93");
    EXPECT_EQ(oil->dieselLabel->text(), "7.21");
}

// The highest and lowest price have colours of their own, as on a falling day the high can still
// be red. The opening price has no column for its colour: the test expects it to match that of the
// change.
struct IndexCase {
    std::string name;
    double change, percent, open, close, high, low, volume;
    std::string changeText;
    plat::Color changeColour, highColour, lowColour;
    std::string amount;
    friend void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }
};

class IndexCardTest : public CityCardsTest, public testing::WithParamInterface<IndexCase> {};

// Red stands for rising and green for falling, the convention of Chinese markets. A change of zero
// counts as rising: it is red and gets a plus sign, "+0.00(+0.00%)". On the falling day the high
// equals `closePri` and is red as well, so equal is not treated as lower.
TEST_P(IndexCardTest, RisingIsRedAndFallingGreen) {
    const auto& c = GetParam();
    VLMMarketIndexDetail s;
    s.change = c.change;
    s.percentChange = c.percent;
    s.openPri = c.open;
    s.closePri = c.close;
    s.maxPri = c.high;
    s.minPri = c.low;
    s.volume = c.volume;
    // The card reads this shared instance when the animation starts, so the detail has to be in
    // place before `startAnimation`.
    VLMMarketIndexDataGetter::sharedInstance().kmxcIndex = s;
    auto index = card<VLMStockDetailCollectionViewCell>(205);
    index->startAnimation();
    finishCounts();
    EXPECT_EQ(index->changeLabel->text(), c.changeText);
    EXPECT_EQ(index->changeLabel->textColor(), c.changeColour);
    EXPECT_EQ(index->jinkaiLabel->textColor(), c.changeColour);
    EXPECT_EQ(index->zuigaoLabel->textColor(), c.highColour);
    EXPECT_EQ(index->zuidiLabel->textColor(), c.lowColour);
    // The volume is shown in units of a hundred million with two decimals: 250000000 divided by
    // 100000000 gives "2.50". The unit's text follows directly.
    EXPECT_EQ(index->amountLabel->text(), c.amount + plat::localized("a_hundred_million_trans"));
}

INSTANTIATE_TEST_SUITE_P(Days, IndexCardTest,
                         testing::Values(IndexCase{"Falling", -5.2, -0.17, 3276.1, 3280.79, 3280.79, 3241.07,
                                                   250000000, "-5.20(-0.17%)", paletteGreenColor(),
                                                   paletteThemeRedColor(), paletteGreenColor(), "2.50"},
                                         IndexCase{"Flat", 0, 0, 3280, 3280, 3290, 3281, 0, "+0.00(+0.00%)",
                                                   paletteThemeRedColor(), paletteThemeRedColor(),
                                                   paletteThemeRedColor(), "0.00"}),
                         CaseName());

TEST_F(CityCardsTest, FoodCardShowsFourRandomItems) {
    // The feed holds exactly as many items as the card has places. A random choice without repeats
    // then has to show all four, which makes the outcome certain although the places are not.
    auto& foods = VLMFoodPriceDataGetter::sharedInstance().foods;
    foods = std::vector<VLMFoodPriceInfo>{
        {"大米", "粳米", 2.5}, {"猪肉", "精瘦肉", 16.8}, {"鸡蛋", "鲜鸡蛋", 5.4}, {"青菜", "本地", 2.2}};
    auto life = card<VLMLifeDetailCollectionViewCell>(205);
    finishCounts();
    // The names are compared as a set because the place of each item changes from run to run. A
    // set also catches repeats: an item shown twice would leave fewer than four names.
    std::set<std::string> shown;
    for (const auto& label :
         {life->leftTopNameLabel, life->rightTopNameLabel, life->leftBotNameLabel, life->rightBotNameLabel})
        shown.insert(label->text());
    EXPECT_EQ(shown, (std::set<std::string>{"大米", "猪肉", "鸡蛋", "青菜"}));
    const std::pair<std::shared_ptr<plat::Label>, std::shared_ptr<VLMCountingLabel>> places[] = {
        {life->leftTopNameLabel, life->leftTopValueLabel},
        {life->rightTopNameLabel, life->rightTopValueLabel},
        {life->leftBotNameLabel, life->leftBotValueLabel},
        {life->rightBotNameLabel, life->rightBotValueLabel}};
    // The price has to stand beside its own name, wherever the shuffle put it. So the test looks
    // for 大米 among the four places and expects its 2.5 there as "2.50".
    for (const auto& [name, value] : places)
        if (name->text() == "大米") {
            EXPECT_EQ(value->text(), "2.50");
        }
    EXPECT_EQ(life->leftTopValueLabel->textColor(), paletteVioletColor());
}

// ---- lottery --------------------------------------------------------------------------------------

TEST_F(CityCardsTest, LotteryCardFillsOnlyGamesWithTheirCountOfNumbers) {
    // Both draws are set before the card is made, because the card fills itself once on loading
    // and nothing here calls `updateLottery`.
    auto& getter = VLMLotteryDataGetter::sharedInstance();
    VLMLotterySSQ ssq;
    ssq.issue = "2026143";
    ssq.date = "2026-12-13";
    ssq.numbers = array({"03", "09", "14", "21", "27", "32"});
    ssq.ex = array({"11"});
    VLMLotteryQLC qlc;
    qlc.issue = "2026142";
    qlc.date = "2026-12-12";
    // Seven numbers and no extra one. The seven places are still filled, as the label for the
    // seventh number shows below, so the missing extra number does not hold back the others.
    qlc.numbers = array({"01", "05", "08", "12", "17", "22", "28"});
    getter.lotterySSQ = ssq;
    getter.lotteryQLC = qlc;
    auto lottery = card<VLMLotteryDetailCollectionViewCell>(246);
    EXPECT_EQ(lottery->ssqIssueLabel->text(), "2026143期 2026-12-13");
    EXPECT_EQ(lottery->ssqFLabel->text(), "32");
    EXPECT_EQ(lottery->ssqBlueLabel->text(), "11");
    EXPECT_EQ(lottery->qlcGLabel->text(), "28");
    EXPECT_EQ(lottery->ssqALabel->textColor(), paletteThemeRedColor());
    EXPECT_EQ(lottery->ssqBlueLabel->layer()->borderColor, paletteBlueColor());
    EXPECT_DOUBLE_EQ(lottery->ssqALabel->layer()->cornerRadius, 11.0);
}

TEST_F(CityCardsTest, LotteryRowShowsTheGamesBallsInTwoColours) {
    auto& getter = VLMLotteryDataGetter::sharedInstance();
    VLMLotteryDaLeTou dlt;
    dlt.name = "超级大乐透";
    dlt.issue = "26143";
    dlt.date = "2026-12-13";
    dlt.numbers = array({"02", "11", "19", "25", "33"});
    dlt.ex = array({"04", "10"});
    getter.lotteryDLT = dlt;
    VLMLotteryTableViewCell row;
    row.setFrame({0, 0, 375, 70});
    // The argument is the game's code: 0 is `lotterySSQ`, 1 `lotteryQLC`, 2 `lotteryFC` and 3
    // `lotteryDLT`.
    row.updateCell(3);
    EXPECT_EQ(row.lotteryName->text(), "超级大乐透");
    EXPECT_EQ(row.lotteryTime->text(), "26143期 2026-12-13");
    // The row has one run of balls for all games. The numbers come first and the extra numbers
    // follow without a gap: for this game places 0 to 4 are red, 5 and 6 blue, and the rest
    // hidden. Adding a number to a game moves where its blue balls start.
    EXPECT_EQ(row.numberArray[4]->text(), "33");
    EXPECT_EQ(row.numberArray[5]->text(), "04");
    EXPECT_EQ(row.numberArray[6]->text(), "10");
    EXPECT_EQ(row.numberArray[4]->roundedColor, paletteThemeRedColor());
    EXPECT_EQ(row.numberArray[5]->roundedColor, paletteBlueColor());
    EXPECT_TRUE(row.numberArray[7]->isHidden());

    // Codes outside the games change nothing.
    row.updateCell(7);
    // A negative code has to be turned away like one that is too high. The row then keeps the name
    // and balls of the last valid game.
    row.updateCell(-1);
    EXPECT_EQ(row.lotteryName->text(), "超级大乐透");
    EXPECT_EQ(row.numberArray[6]->text(), "10");

    // Three balls are to stay visible, so place 2 is the last one shown and place 3 the first one
    // hidden. The third ball is red, so none of the three is taken for an extra number.
    row.showOrHide(3, 3);
    EXPECT_FALSE(row.numberArray[2]->isHidden());
    EXPECT_TRUE(row.numberArray[3]->isHidden());
    EXPECT_EQ(row.numberArray[2]->textColor(), paletteThemeRedColor());
}

// A row refilled with a draw it cannot show whole: name, issue line, visibility and colours follow the
// game, the balls keep their earlier texts, and a row reused for another game keeps none of that
// game's numbers.
struct LotteryRowCase {
    std::string name;
    // With two equal codes the row is refilled for the same game and may keep ball texts. With
    // different codes it is reused, and the old game's texts have to go.
    long firstGame, secondGame;
    std::function<void(VLMLotteryDataGetter&)> second;  // the draws changed between the two fillings
    std::vector<std::string> balls;                     // the visible balls after the second filling
    std::string time;
    friend void PrintTo(const LotteryRowCase& c, std::ostream* os) { *os << c.name; }
};

class LotteryRowTest : public CityCardsTest, public testing::WithParamInterface<LotteryRowCase> {};

// The first filling uses complete draws, so every visible ball has a text that could be kept. Only
// the first draw gets an issue and a date, which is why the cases for the other games expect the
// bare "期 " as their time line.
TEST_P(LotteryRowTest, ADrawOfTheWrongCountLeavesTheBallsEarlierTexts) {
    const auto& c = GetParam();
    auto& getter = VLMLotteryDataGetter::sharedInstance();
    VLMLotterySSQ ssq;
    ssq.issue = "2026143";
    ssq.date = "2026-12-13";
    ssq.numbers = array({"03", "09", "14", "21", "27", "32"});
    ssq.ex = array({"11"});
    getter.lotterySSQ = ssq;
    VLMLotteryQLC qlc;
    qlc.numbers = array({"01", "05", "08", "12", "17", "22", "28"});
    qlc.ex = array({"30"});
    getter.lotteryQLC = qlc;
    VLMLotteryDaLeTou dlt;
    dlt.numbers = array({"02", "11", "19", "25", "33"});
    dlt.ex = array({"04", "10"});
    getter.lotteryDLT = dlt;
    VLMLotteryTableViewCell row;
    row.setFrame({0, 0, 375, 70});
    row.updateCell(c.firstGame);
    // The change is made between the two fillings, on the getter itself. The row does not notice
    // it until `updateCell` runs again.
    c.second(getter);
    row.updateCell(c.secondGame);
    // Only visible balls are collected, so the length of the list also checks how many balls the
    // second game shows.
    std::vector<std::string> balls;
    for (const auto& ball : row.numberArray)
        if (!ball->isHidden()) balls.push_back(ball->text());
    EXPECT_EQ(balls, c.balls);
    EXPECT_EQ(row.lotteryTime->text(), c.time);
}

INSTANTIATE_TEST_SUITE_P(
    Draws, LotteryRowTest,
    testing::Values(LotteryRowCase{"SsqWithFiveNumbers",
                                   0,
                                   0,
                                   [](auto& g) {
                                       // The issue line is not held back with the balls: it moves
                                       // on to 2026144 while the balls still show the draw before.
                                       // The date was not changed and stays.
                                       g.lotterySSQ->issue = "2026144";
                                       g.lotterySSQ->numbers = array({"01", "02", "03", "04", "05"});
                                   },
                                   {"03", "09", "14", "21", "27", "32", "11"},
                                   "2026144期 2026-12-13"},
                    LotteryRowCase{"DltWithOneExtraNumber",
                                   3,
                                   3,
                                   [](auto& g) {
                                       g.lotteryDLT->numbers = array({"01", "07", "13", "29", "35"});
                                       // Numbers and extra numbers are judged apart. The five new
                                       // numbers have the right count and are shown, while one
                                       // extra number instead of two leaves both blue balls at 04
                                       // and 10, and 06 appears nowhere.
                                       g.lotteryDLT->ex = array({"06"});
                                   },
                                   {"01", "07", "13", "29", "35", "04", "10"},
                                   "期 "},
                    LotteryRowCase{
                        "QlcWithoutExtraNumber",
                        1,
                        1,
                        [](auto& g) {
                            g.lotteryQLC->numbers = array({"02", "06", "09", "13", "18", "23", "29"});
                            // The missing extra number leaves the eighth ball visible with its
                            // earlier 30, beside seven new numbers.
                            g.lotteryQLC->ex.reset();
                        },
                        {"02", "06", "09", "13", "18", "23", "29", "30"},
                        "期 "},
                    LotteryRowCase{"ReusedForAGameWithoutItsCount",
                                   0,
                                   2,
                                   [](auto& g) {
                                       VLMLotteryFuCai3D fc;
                                       // This game has three balls and gets two numbers, so
                                       // nothing is written. As the row last showed another game,
                                       // the three visible balls are empty and do not keep the 03,
                                       // 09 and 14 of that game.
                                       fc.numbers = array({"7", "1"});
                                       g.lotteryFC = fc;
                                   },
                                   {"", "", ""},
                                   "期 "}),
    CaseName());

// ---- football, rivers, traffic, road closures -----------------------------------------------------

TEST_F(CityCardsTest, FootballCardShowsThreePlayedAndThreeComingMatches) {
    // The first score is written with spaces around its dash and still has to give a clean "2" and
    // "1", so the parts are trimmed after the split. Two played matches leave the third row empty,
    // and without coming matches the right side is empty too.
    auto& sports = VLMSportsDataGetter::sharedInstance();
    sports.current = {{"11-28 15:30", "凯斯蒙特灯塔", "雁汀白鹭", "2 - 1"},
                      {"11-28 17:30", "澄屿潮声", "蓼岸红枫", "0-0"}};
    auto football = card<VLMSportsDetailAltCollectionViewCell>(246);
    EXPECT_EQ(football->leftFirstHomeScoreLabel->text(), "2");
    EXPECT_EQ(football->leftFirstAwayScoreLabel->text(), "1");
    EXPECT_EQ(football->leftSecHomeLabel->text(), "澄屿潮声");
    EXPECT_EQ(football->leftThirHomeLabel->text(), "");
    EXPECT_EQ(football->rightFirstHomeLabel->text(), "");
    EXPECT_EQ(football->container->layer()->borderColor, paletteIndigoColor());
    // Six-character names are drawn at the size of the others on both sides of the card.
    sports.next = {{"12-19", "凯斯蒙特灯塔", "雁汀白鹭竞技", std::nullopt}};
    // The card was filled when it was made, so a change in the feed needs this call to reach the
    // labels.
    football->updateSports();
    for (const auto& label :
         {football->leftFirstHomeLabel, football->leftFirstAwayLabel, football->rightFirstHomeLabel,
          football->rightFirstAwayLabel, football->leftSecAwayLabel})
        EXPECT_EQ(label->fittedFont().pointSize, label->font().pointSize) << label->text();
    // The long names are removed first, so that the five matches added next start at the front of
    // the list and the third row can be named exactly.
    sports.next.clear();

    for (int i = 0; i < 5; ++i)
        sports.next.push_back({"12-19", "主" + std::to_string(i), "客" + std::to_string(i), std::nullopt});
    football->updateSports();
    // The matches are numbered from 0, so the third row shows 主2. The fourth and fifth have no
    // place on the card and are left out.
    EXPECT_EQ(football->rightThirHomeLabel->text(), "主2");
}

TEST_F(CityCardsTest, TheBallRowOnlyEmpties) {
    auto balls = std::make_shared<VLMLotteryResultView>();
    auto red = std::make_shared<plat::View>();
    auto blue = std::make_shared<plat::View>();
    balls->addSubview(red);
    balls->addSubview(blue);
    // A view counts as a ball when it is listed here. Being a subview is not enough, as the second
    // half of the test shows with `other`, which stays in the row.
    balls->redBalls = {red};
    balls->blueBalls = {blue};
    balls->setReds({"01"}, {"02"});
    // Both balls leave the row; the numbers are not kept and no ball is made for them.
    EXPECT_TRUE(balls->subviews().empty());
    EXPECT_FALSE(red->superview());
    EXPECT_FALSE(blue->superview());
    EXPECT_TRUE(balls->reds.empty());
    EXPECT_TRUE(balls->blues.empty());

    // A row without ball views shows what it showed.
    auto other = std::make_shared<plat::View>();
    auto empty = std::make_shared<VLMLotteryResultView>();
    empty->addSubview(other);
    empty->setReds({"03"}, {"04"});
    EXPECT_EQ(empty->subviews(), (std::vector<std::shared_ptr<plat::View>>{other}));
    EXPECT_TRUE(empty->reds.empty());
    EXPECT_TRUE(empty->blues.empty());
}

TEST_F(CityCardsTest, RiverCardShowsThreePointsInTheirClassColours) {
    // Made before the feed is filled, so this card takes its data through `updateData` below and
    // not on loading.
    auto rivers = card<VLMRiversDetailCollectionViewCell>(205);
    auto& points = VLMRiversDataGetter::sharedInstance().riversInfos;
    points = {point("望澜桥", "镜溪", "Ⅲ类"), point("苍澜大桥", "苍澜江", "Ⅱ类"),
              point("芷港河口", "芷港河", "未监测")};
    rivers->updateData();
    // The names are gathered in a set because the test does not fix which point goes to which row.
    // The colour is worked out from the value found in each row, so name, class and colour may
    // move together.
    std::set<std::string> names;
    for (const auto& [name, value] : {std::pair{rivers->firstNameLabel, rivers->firstValueLabel},
                                      std::pair{rivers->secondNameLabel, rivers->secondValueLabel},
                                      std::pair{rivers->thirdNameLabel, rivers->thirdValueLabel}}) {
        names.insert(name->text());
        const plat::Color expected = value->text() == "Ⅲ类"   ? paletteOrangeColor()
                                     : value->text() == "Ⅱ类" ? paletteGreenColor()
                                                              : paletteLightTextColor();
        EXPECT_EQ(value->textColor(), expected) << value->text();
    }
    EXPECT_EQ(names, (std::set<std::string>{"望澜桥", "苍澜大桥", "芷港河口"}));
    // The feed's own text, including its 发布, is put behind the prefix unchanged.
    EXPECT_EQ(rivers->updateTimeLabel->text(), "数据时间 2026-12-07 发布");
}

TEST_F(CityCardsTest, TrafficAndClosureCardsFillTheRowsTheyHaveDataFor) {
    auto& traffic = VLMTrafficDataGetter::sharedInstance();
    VLMTrafficInfo a, b, c;
    a.road = "望澜高架";
    // The three references differ so that the roads get different states. 75 is high enough for
    // red, and for 20 the status text is compared with what the road's own `zhStatus` gives, which
    // leaves the limits to that method.
    a.reference = 75;
    b.road = "鹤汀高架";
    b.reference = 20;
    c.road = "一环高架";
    c.reference = 60;
    traffic.roadsInfo = std::vector<VLMTrafficInfo>{a, b, c};
    // The roads are in the getter before this line because the card is filled while it loads.
    // Three is also the least this card accepts: with two it would keep its interface's texts.
    auto card3 = card<VLMTrafficDetailCollectionViewCell>(205);
    std::set<std::string> roads;
    for (const auto& [name, status] : {std::pair{card3->roadOneNameLabel, card3->roadOneStatusLabel},
                                       std::pair{card3->roadTwoNameLabel, card3->roadTwoStatusLabel},
                                       std::pair{card3->roadThrNameLabel, card3->roadThrStatusLabel}}) {
        roads.insert(name->text());
        if (name->text() == "望澜高架") {
            EXPECT_EQ(status->textColor(), paletteThemeRedColor());
        }
        if (name->text() == "鹤汀高架") {
            EXPECT_EQ(status->text(), b.zhStatus());
        }
    }
    EXPECT_EQ(roads, (std::set<std::string>{"望澜高架", "鹤汀高架", "一环高架"}));

    VLMRoadDataGetter::sharedInstance().closedRoads =
        std::vector<VLMRoadClosure>{{"岚桥路", "北向南", {"望澜路至鹤汀路", "鹤汀路至琴湾路"}}};
    auto closures = card<VLMRoadClosureDetailCollectionViewCell>(246);
    EXPECT_EQ(closures->firstRoadName->text(), "岚桥路");
    EXPECT_EQ(closures->firstRoadSide->text(), "北向南");
    // A closure's sections share one label and are joined with line breaks, without one after the
    // last. With one closure in the feed the second row stays empty.
    EXPECT_EQ(closures->firstRoadPart->text(), "望澜路至鹤汀路\n鹤汀路至琴湾路");
    EXPECT_EQ(closures->secondRoadName->text(), "");
}

// ---- places without data -------------------------------------------------------------------------

using LabelList = std::vector<std::shared_ptr<plat::Label>>;

// A card made with too little data keeps its interface's texts in the places named; a card filled
// before and filled again with too little keeps its earlier texts there.
struct KeptCase {
    std::string name;
    std::function<void()> full, few;  // feed states: enough data, too little
    // With true the card is just built and shows its interface's texts, which serve as the
    // baseline. With false it is loaded as the dashboard does it and filled from the feed as it
    // stands at that moment, so the feed has to be set first.
    std::function<std::shared_ptr<VLMCollectionViewCell>(bool interfaceOnly)> make;
    std::function<void(VLMCollectionViewCell&)> refill;
    // Returns the labels in a fixed order. The indexes in `kept` are positions in this list, so
    // adding or moving a label there means renumbering the cases.
    std::function<LabelList(VLMCollectionViewCell&)> labels;
    std::vector<std::size_t> kept;  // the places that keep their texts; none named: all
    friend void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }
};

// A case for a card whose `fill` the dashboard runs on every display (`shownFills`) or that runs
// it once, when it is made.
template <class Cell>
KeptCase keptCase(std::string name, std::function<void()> full, std::function<void()> few,
                  void (Cell::*fill)(), bool shownFills, std::function<LabelList(Cell&)> labels,
                  std::vector<std::size_t> kept = {}) {
    // The case stores its functions for the base class, so that cards of different types fit into
    // one parameter list. The casts back to `Cell` rest on one rule: `refill` and `labels` may be
    // given just a cell that came from the same case's `make`.
    return KeptCase{std::move(name),
                    std::move(full),
                    std::move(few),
                    [fill, shownFills](bool interfaceOnly) -> std::shared_ptr<VLMCollectionViewCell> {
                        std::shared_ptr<Cell> cell;
                        if (interfaceOnly) {
                            // `loadFromNib` would already fill a card that fills on loading.
                            // Calling `buildInterface` on a new cell instead stops before any feed
                            // is read.
                            cell = std::make_shared<Cell>();
                            cell->buildInterface();
                        } else {
                            cell = Cell::loadFromNib();
                            // A card filled on display, such as the plate card, still has its
                            // interface's texts after loading and needs the fill run here. For the
                            // others a second run is left out, since loading has done it.
                            if (shownFills) (cell.get()->*fill)();
                        }
                        cell->setFrame({0, 0, 375, 246});
                        cell->layoutIfNeeded();
                        return cell;
                    },
                    [fill](VLMCollectionViewCell& cell) { (static_cast<Cell&>(cell).*fill)(); },
                    [labels](VLMCollectionViewCell& cell) { return labels(static_cast<Cell&>(cell)); },
                    std::move(kept)};
}

// The names are numbered, so each place on a card gets a text of its own. The references rise in
// steps of 20 from 0, which gives 0, 20 and 40 for three roads.
std::vector<VLMTrafficInfo> roads(int count) {
    std::vector<VLMTrafficInfo> list;
    for (int i = 0; i < count; ++i) {
        VLMTrafficInfo info;
        info.road = "高架" + std::to_string(i);
        info.reference = 20.0 * i;
        list.push_back(info);
    }
    return list;
}

std::vector<VLMRoadClosure> closures(int count) {
    std::vector<VLMRoadClosure> list;
    // Each closure has two sections, so a filled row also has a line break in its section label.
    for (int i = 0; i < count; ++i) list.push_back({"路" + std::to_string(i), "东向西", {"段甲", "段乙"}});
    return list;
}

std::vector<VLMFoodPriceInfo> foods(int count) {
    std::vector<VLMFoodPriceInfo> list;
    // The prices start at 2.5 and rise by one, so each item has its own price as well as its own
    // name.
    for (int i = 0; i < count; ++i) list.push_back({"菜" + std::to_string(i), "一级", 2.5 + i});
    return list;
}

std::vector<VLMRiversQualityInfo> points(int count) {
    std::vector<VLMRiversQualityInfo> list;
    for (int i = 0; i < count; ++i) list.push_back(point("点" + std::to_string(i), "镜溪", "Ⅱ类"));
    return list;
}

std::vector<VLMFootballMatch> matches(int count, bool played) {
    std::vector<VLMFootballMatch> list;
    // A coming match has no score at all, which is not the same as an empty one. The single digit
    // in the date holds for counts up to ten.
    for (int i = 0; i < count; ++i)
        list.push_back({"12-0" + std::to_string(i), "主" + std::to_string(i), "客" + std::to_string(i),
                        played ? std::optional<std::string>("1-0") : std::nullopt});
    return list;
}

// Fills two games at once but lets each vary in one point: the first in how many numbers it has,
// the second in whether it has an extra number. A case can so disturb one game and leave the other
// complete.
void setLottery(std::initializer_list<const char*> ssqNumbers, std::optional<plat::Json> qlcExtra) {
    auto& getter = VLMLotteryDataGetter::sharedInstance();
    VLMLotterySSQ ssq;
    ssq.issue = "2026143";
    ssq.date = "2026-12-13";
    ssq.numbers = array(ssqNumbers);
    ssq.ex = array({"11"});
    getter.lotterySSQ = ssq;
    VLMLotteryQLC qlc;
    qlc.issue = "2026142";
    qlc.numbers = array({"01", "05", "08", "12", "17", "22", "28"});
    qlc.ex = qlcExtra;
    getter.lotteryQLC = qlc;
}

LabelList trafficLabels(VLMTrafficDetailCollectionViewCell& c) {
    return {c.roadOneNameLabel,   c.roadOneStatusLabel, c.roadTwoNameLabel,
            c.roadTwoStatusLabel, c.roadThrNameLabel,   c.roadThrStatusLabel};
}
// Three labels for each row, so places 0 to 2 are the first closure and 3 to 8 the second and
// third.
LabelList closureLabels(VLMRoadClosureDetailCollectionViewCell& c) {
    return {c.firstRoadName,  c.firstRoadSide, c.firstRoadPart, c.secondRoadName, c.secondRoadSide,
            c.secondRoadPart, c.thirdRoadName, c.thirdRoadSide, c.thirdRoadPart};
}
LabelList plateLabels(VLMPlateDetailCollectionViewCell& c) {
    return {c.leftTitleLabel, c.rightTitleLabel, c.timeLabel,    c.minLabel,
            c.avgLabel,       c.onRateLabel,     c.warningLabel, c.limitLabel};
}
LabelList foodLabels(VLMLifeDetailCollectionViewCell& c) {
    return {c.leftTopNameLabel,  c.rightTopNameLabel,  c.leftBotNameLabel,  c.rightBotNameLabel,
            c.leftTopGradeLabel, c.rightTopGradeLabel, c.leftBotGradeLabel, c.rightBotGradeLabel,
            c.leftTopValueLabel, c.rightTopValueLabel, c.leftBotValueLabel, c.rightBotValueLabel};
}
LabelList lotteryLabels(VLMLotteryDetailCollectionViewCell& c) {
    // The six red balls take places 0 to 5, followed by the blue ball at 6, the issue line at 7
    // and the other game's extra ball at 8.
    LabelList labels = c.ssqReds();
    for (const auto& label : {c.ssqBlueLabel, c.ssqIssueLabel, c.qlcBlueLabel}) labels.push_back(label);
    return labels;
}
LabelList riverLabels(VLMRiversDetailCollectionViewCell& c) {
    return {c.firstNameLabel,   c.secondNameLabel, c.thirdNameLabel, c.firstValueLabel,
            c.secondValueLabel, c.thirdValueLabel, c.updateTimeLabel};
}
// The three played rows have five labels each and fill places 0 to 14. The coming rows have three
// each, without scores, and fill 15 to 23.
LabelList footballLabels(VLMSportsDetailAltCollectionViewCell& c) {
    LabelList labels;
    for (const auto& row : c.playedRows())
        for (const auto& label : {row.date, row.home, row.away, row.homeScore, row.awayScore})
            labels.push_back(label);
    for (const auto& row : c.comingRows())
        for (const auto& label : {row.date, row.home, row.away}) labels.push_back(label);
    return labels;
}

// Copies the texts out, so a list taken before a refill still holds the earlier texts afterwards
// and can be compared with the new ones.
std::vector<std::string> textsOf(const LabelList& labels) {
    std::vector<std::string> texts;
    for (const auto& label : labels) texts.push_back(label->text());
    return texts;
}

class CardKeptTextsTest : public CityCardsTest, public testing::WithParamInterface<KeptCase> {};

TEST_P(CardKeptTextsTest, PlacesWithoutDataKeepTheirTexts) {
    const auto& c = GetParam();
    // The baseline is read from a card that was never filled, so the cases need not repeat the
    // interface's texts.
    const auto interface = textsOf(c.labels(*c.make(true)));
    std::vector<std::size_t> kept = c.kept;
    if (kept.empty())
        for (std::size_t i = 0; i < interface.size(); ++i) kept.push_back(i);

    // A new card: the interface's texts.
    c.few();
    auto fresh = c.make(false);
    finishCounts();
    const auto freshTexts = textsOf(c.labels(*fresh));
    for (std::size_t i : kept) EXPECT_EQ(freshTexts[i], interface[i]) << "place " << i;

    // A card filled before: its earlier texts.
    c.full();
    auto card = c.make(false);
    finishCounts();
    const auto filled = textsOf(c.labels(*card));
    // Guards the check that follows. If the full feed changed none of these places, keeping the
    // earlier texts would be the same as showing the interface's, and the case would pass without
    // testing anything.
    std::size_t written = 0;
    for (std::size_t i : kept) written += filled[i] != interface[i];
    EXPECT_GT(written, 0u) << "the full feed filled none of the places";
    c.few();
    // The same cell is filled again with too little data, as happens when a feed shrinks while its
    // card is on the screen.
    c.refill(*card);
    finishCounts();
    const auto refilled = textsOf(c.labels(*card));
    for (std::size_t i : kept) EXPECT_EQ(refilled[i], filled[i]) << "place " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cards, CardKeptTextsTest,
    testing::Values(
        keptCase<VLMTrafficDetailCollectionViewCell>(
            "TrafficWithTwoRoads", [] { VLMTrafficDataGetter::sharedInstance().roadsInfo = roads(3); },
            [] { VLMTrafficDataGetter::sharedInstance().roadsInfo = roads(2); },
            &VLMTrafficDetailCollectionViewCell::updateTraffic, false, trafficLabels),
        keptCase<VLMTrafficDetailCollectionViewCell>(
            "TrafficWithoutRoads", [] { VLMTrafficDataGetter::sharedInstance().roadsInfo = roads(4); },
            [] { VLMTrafficDataGetter::sharedInstance().roadsInfo.reset(); },
            &VLMTrafficDetailCollectionViewCell::updateTraffic, false, trafficLabels),
        keptCase<VLMRoadClosureDetailCollectionViewCell>(
            "ClosuresNone", [] { VLMRoadDataGetter::sharedInstance().closedRoads = closures(3); },
            [] { VLMRoadDataGetter::sharedInstance().closedRoads = closures(0); },
            &VLMRoadClosureDetailCollectionViewCell::updateRoadClosure, false, closureLabels),
        keptCase<VLMRoadClosureDetailCollectionViewCell>(
            "ClosuresOneFillsTheFirstRowOnly",
            [] { VLMRoadDataGetter::sharedInstance().closedRoads = closures(3); },
            [] { VLMRoadDataGetter::sharedInstance().closedRoads = closures(1); },
            &VLMRoadClosureDetailCollectionViewCell::updateRoadClosure, false, closureLabels,
            {3, 4, 5, 6, 7, 8}),
        keptCase<VLMPlateDetailCollectionViewCell>(
            "PlateWithOneAuction",
            [] {
                VLMPlateDataGetter::sharedInstance().plateAuctions =
                    std::vector<VLMPlateInfo>{auction(11, true), auction(12, true)};
            },
            [] {
                // One auction is too few: the card needs the one before the last for its left
                // half. It then writes neither half, although the last auction is there.
                VLMPlateDataGetter::sharedInstance().plateAuctions =
                    std::vector<VLMPlateInfo>{auction(12, true)};
            },
            &VLMPlateDetailCollectionViewCell::startAnimation, true, plateLabels),
        keptCase<VLMPlateDetailCollectionViewCell>(
            "PlateWithTheLastAuctionNotOver",
            [] {
                VLMPlateDataGetter::sharedInstance().plateAuctions =
                    std::vector<VLMPlateInfo>{auction(11, true), auction(12, true)};
            },
            [] {
                // The last auction is not finished, so the whole card keeps its texts. Its cap of
                // 97000 differs from the 95000 used before, which would reveal a right half
                // written all the same.
                VLMPlateDataGetter::sharedInstance().plateAuctions =
                    std::vector<VLMPlateInfo>{auction(11, true), auction(12, false, 97000)};
            },
            &VLMPlateDetailCollectionViewCell::startAnimation, true, plateLabels),
        keptCase<VLMLifeDetailCollectionViewCell>(
            "FoodWithThreeItems", [] { VLMFoodPriceDataGetter::sharedInstance().foods = foods(4); },
            [] { VLMFoodPriceDataGetter::sharedInstance().foods = foods(3); },
            &VLMLifeDetailCollectionViewCell::startAnimation, false, foodLabels),
        keptCase<VLMLotteryDetailCollectionViewCell>(
            "LotterySsqWithFiveNumbers",
            [] {
                setLottery({"03", "09", "14", "21", "27", "32"}, array({"30"}));
            },
            [] {
                // With five numbers instead of six the whole game is held back on this card:
                // numbers, blue ball and issue line. The lottery row differs, as it moves its
                // issue line on. Issue and extra number are equal in both feeds here, so for those
                // two places the check on the new card is the telling one.
                setLottery({"01", "02", "03", "04", "05"}, array({"30"}));
            },
            &VLMLotteryDetailCollectionViewCell::updateLottery, false, lotteryLabels,
            {0, 1, 2, 3, 4, 5, 6, 7}),
        keptCase<VLMLotteryDetailCollectionViewCell>(
            "LotteryQlcWithoutExtraNumber",
            [] {
                setLottery({"03", "09", "14", "21", "27", "32"}, array({"30"}));
            },
            [] {
                // Only place 8 is without data. The other game is complete, and its places are not
                // among those this case compares.
                setLottery({"03", "09", "14", "21", "27", "32"}, std::nullopt);
            },
            &VLMLotteryDetailCollectionViewCell::updateLottery, false, lotteryLabels, {8}),
        keptCase<VLMRiversDetailCollectionViewCell>(
            "RiversWithOnePoint", [] { VLMRiversDataGetter::sharedInstance().riversInfos = points(3); },
            [] { VLMRiversDataGetter::sharedInstance().riversInfos = points(1); },
            &VLMRiversDetailCollectionViewCell::updateData, false, riverLabels),
        keptCase<VLMRiversDetailCollectionViewCell>(
            "RiversWithTwoPoints", [] { VLMRiversDataGetter::sharedInstance().riversInfos = points(3); },
            [] { VLMRiversDataGetter::sharedInstance().riversInfos = points(2); },
            &VLMRiversDetailCollectionViewCell::updateData, false, riverLabels),
        keptCase<VLMSportsDetailAltCollectionViewCell>(
            "FootballTwoPlayedNoneComing",
            [] {
                VLMSportsDataGetter::sharedInstance().current = matches(3, true);
                VLMSportsDataGetter::sharedInstance().next = matches(3, false);
            },
            [] {
                // Two played matches fill places 0 to 9. The third played row, 10 to 14, and all
                // coming rows, 15 to 23, have no data and keep what they show, since this card
                // decides row by row.
                VLMSportsDataGetter::sharedInstance().current = matches(2, true);
                VLMSportsDataGetter::sharedInstance().next.clear();
            },
            &VLMSportsDetailAltCollectionViewCell::updateSports, false, footballLabels,
            {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23})),
    CaseName());

TEST_F(CityCardsTest, FoodRowShowsThePricePerJin) {
    VLMFoodPriceTableViewCell row;
    // The price is rounded to two decimals, 3.456 to 3.46, and the unit is part of the same label.
    row.updateWithPrice({"西红柿", "一级", 3.456});
    EXPECT_EQ(row.nameLabel->text(), "西红柿");
    EXPECT_EQ(row.gradeLabel->text(), "一级");
    EXPECT_EQ(row.priceLabel->text(), "3.46 元/斤");
}

}  // namespace
