// The air-quality panel and station row, the composite-index tile source and the city colours, read
// back from the view tree and the sources.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "module/city/VLMAQIDataGetter.h"
#include "module/city/VLMMarketIndexDataGetter.h"
#include "module/city/VLMTrafficDataGetter.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/CaseName.h"
#include "ui/city/VLMAQISiteView.h"
#include "ui/city/VLMAQIView.h"
#include "ui/city/VLMCityColors.h"
#include "ui/city/VLMStockDataSource.h"
#include "ui/common/Palette.h"

namespace {

// Builds a station reading in which the index and quality vary. The pollutant values all differ
// from one another, so a view that puts one into another's label fails.
VLMAQIInfo row(std::optional<std::string> index, const std::string& quality) {
    VLMAQIInfo info;
    info.name = "鸥矶监测站";
    info.setIndex(std::move(index));
    info.quality = quality;
    info.primaryPollutant = "PM2.5";
    info.pm10Index = "91";
    info.pm25Index = "86";
    info.no2Index = "48";
    info.so2Index = "11";
    info.o3Index = "32";
    info.coIndex = "9";
    return info;
}

// ---- the panels per air-quality level ---------------------------------------------------------------

struct LevelCase {
    std::string name;
    // Text, not a number: it may be absent or unparsable, and the cases cover both.
    std::optional<std::string> index;
    std::string quality;
    plat::Color colour;
    friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }
};

// Runs the same checks for each level on the large panel and on the station row.
class AQIPanelsTest : public vtest::UiFixture, public testing::WithParamInterface<LevelCase> {};

// Both views get the same reading, so they must agree on the badge colour as well as on the texts.
TEST_P(AQIPanelsTest, PanelAndRowShowTheLevelColour) {
    const auto& c = GetParam();
    const VLMAQIInfo info = row(c.index, c.quality);

    auto panel = VLMAQIView::initWithFrame({0, 0, 375, 150});
    panel->setInfo(info);
    panel->layoutIfNeeded();
    // A missing index shows as empty text, not as a zero or a dash.
    EXPECT_EQ(panel->AQILabel->text(), c.index.value_or(""));
    EXPECT_EQ(panel->AQIDescLabel->text(), c.quality);
    EXPECT_EQ(panel->AQIDescLabel->backgroundColor(), c.colour);
    EXPECT_TRUE(panel->AQIDescLabel->clipsToBounds());
    // Half the height as radius gives the badge fully rounded ends, whatever height the layout
    // chose.
    EXPECT_DOUBLE_EQ(panel->AQIDescLabel->layer()->cornerRadius, panel->AQIDescLabel->frame().height() / 2);
    EXPECT_EQ(panel->PM10Label->text(), "91");
    EXPECT_EQ(panel->PM25Label->text(), "86");
    EXPECT_EQ(panel->NO2Label->text(), "48");
    EXPECT_EQ(panel->SO2Label->text(), "11");
    EXPECT_EQ(panel->O3Label->text(), "32");
    EXPECT_EQ(panel->COLabel->text(), "9");

    auto site = VLMAQISiteView::initWithFrame({});
    site->setInfo(info);
    EXPECT_EQ(site->siteLabel()->text(), "鸥矶监测站");
    EXPECT_EQ(site->indexLabel()->text(), c.index.value_or(""));
    EXPECT_EQ(site->qualityLabel()->text(), c.quality);
    EXPECT_EQ(site->qualityLabel()->backgroundColor(), c.colour);
    EXPECT_EQ(site->pollutantLabel()->text(), "PM2.5");
}

// The pairs 49/50, 149/150 and 249/250 sit on either side of a colour change, and the higher
// number already has the new colour. A negative index parses as a number but gets the darkest
// level's colour, while text that is no number and a missing index both fall back to green.
INSTANTIATE_TEST_SUITE_P(Levels, AQIPanelsTest,
                         testing::Values(LevelCase{"I49", "49", "优", paletteGreenColor()},
                                         LevelCase{"I50", "50", "良", paletteAmberColor()},
                                         LevelCase{"I149", "149", "轻度污染", paletteOrangeColor()},
                                         LevelCase{"I150", "150", "中度污染", paletteLightRedColor()},
                                         LevelCase{"I249", "249", "重度污染", plat::Color::rgb(99, 59, 219)},
                                         LevelCase{"I250", "250", "严重污染", plat::Color::rgb(60, 41, 170)},
                                         LevelCase{"I300", "300", "严重污染", plat::Color::rgb(60, 41, 170)},
                                         LevelCase{"Negative", "-60", "?", plat::Color::rgb(60, 41, 170)},
                                         LevelCase{"NotANumber", "—", "—", paletteGreenColor()},
                                         LevelCase{"Missing", std::nullopt, "", paletteGreenColor()}),
                         vtest::CaseName());

class AQIViewsTest : public vtest::UiFixture {};

// The panel is filled first, so the empty texts prove that setting no info clears it and aren't
// just its initial state.
TEST_F(AQIViewsTest, PanelWithoutInfoIsCleared) {
    auto panel = VLMAQIView::initWithFrame({0, 0, 375, 150});
    panel->setInfo(row("86", "良"));
    panel->setInfo(std::nullopt);
    EXPECT_EQ(panel->AQILabel->text(), "");
    EXPECT_EQ(panel->AQIDescLabel->text(), "");
    // No info at all removes the badge colour. This differs from a reading that merely lacks an
    // index, which gets green.
    EXPECT_EQ(panel->AQIDescLabel->backgroundColor(), std::nullopt);
    EXPECT_EQ(panel->COLabel->text(), "");
    EXPECT_FALSE(panel->info());
}

TEST_F(AQIViewsTest, StationRowLaysOutAroundAFixedBadge) {
    auto site = VLMAQISiteView::initWithFrame({});
    // An ASSERT, because the next lines index subviews 0 and 4.
    ASSERT_EQ(site->subviews().size(), 5u);
    EXPECT_EQ(site->subviews()[0], site->siteLabel());
    EXPECT_EQ(site->subviews()[4], site->sepView());
    EXPECT_EQ(site->qualityLabel()->backgroundColor(), std::nullopt) << "no colour before a row";

    // The quality text is deliberately long: a badge sized from its text would outgrow the fixed
    // 70 points checked below.
    VLMAQIInfo info = row("156", "中度污染，敏感人群减少户外活动");
    site->setInfo(info);
    site->setFrame({0, 0, 375, 52});
    site->layoutIfNeeded();

    // The width left after the fixed parts is 375 - 60 - 106 - 32 - 70 = 107, shared by three
    // equal gaps.
    const double gap = (375.0 - 60 - 106 - 32 - 70) / 3;  // about 35.7
    EXPECT_NEAR(gap, 35.67, 0.01);
    const plat::Rect badge = site->qualityLabel()->frame();
    EXPECT_DOUBLE_EQ(badge.width(), 70);
    EXPECT_DOUBLE_EQ(badge.height(), 22);
    // The badge's left edge is 375 - 60 - 35.67 - 70, about 209.33.
    EXPECT_DOUBLE_EQ(badge.x(), 375 - 60 - gap - 70);
    // Centred in the 52-point row: (52 - 22) / 2 = 15.
    EXPECT_DOUBLE_EQ(badge.y(), 15);
    EXPECT_DOUBLE_EQ(site->qualityLabel()->layer()->cornerRadius, 11);

    const plat::Rect name = site->siteLabel()->frame();
    EXPECT_DOUBLE_EQ(name.x(), 16);
    EXPECT_DOUBLE_EQ(name.width(), 90);
    // Checked against the label's own height, so the test holds whatever height the font gives.
    EXPECT_DOUBLE_EQ(name.y(), (52 - name.height()) / 2);
    const plat::Rect pollutant = site->pollutantLabel()->frame();
    EXPECT_DOUBLE_EQ(pollutant.maxX(), 375 - 13);
    // The index ends one gap before the badge, at about 173.67.
    EXPECT_DOUBLE_EQ(site->indexLabel()->frame().maxX(), badge.x() - gap);
    // The hairline ends exactly on the row's bottom edge: 51.5 + 0.5 = 52.
    EXPECT_EQ(site->sepView()->frame(), plat::Rect(20, 51.5, 345, 0.5));
}

// ---- the composite-index tile --------------------------------------------------------------------

struct TileCase {
    std::string name;
    // Empty stands for the time before the feed has answered.
    std::optional<VLMMarketIndexDetail> snapshot;
    std::string value;
    bool falling;
    friend void PrintTo(const TileCase& c, std::ostream* os) { *os << c.name; }
};

// The tile source reads the shared getter, so these cases need no view or network.
class StockTileTest : public vtest::UiFixture, public testing::WithParamInterface<TileCase> {};

TEST_P(StockTileTest, SnapshotGivesTheTile) {
    const auto& c = GetParam();
    // The getter is shared between cases, so each one assigns its snapshot, the empty one
    // included; otherwise a value from an earlier case could show through.
    VLMMarketIndexDataGetter::sharedInstance().kmxcIndex = c.snapshot;
    const VLMStockDataSource source;
    EXPECT_EQ(source.title(), plat::localized("kmx"));
    EXPECT_EQ(source.value(), c.value);
    // Follows the Chinese market convention, green for falling and red otherwise. An unchanged
    // index counts as not falling.
    EXPECT_EQ(source.valueColor(), c.falling ? paletteGreenColor() : paletteThemeRedColor());
    EXPECT_EQ(source.titleImage()->name(), c.falling ? "icon_index_down" : "icon_index");
    EXPECT_EQ(source.rightImage()->name(), c.falling ? "icon_com_down" : "icon_com_up");
    EXPECT_EQ(source.leftDetail(), std::nullopt);
    EXPECT_EQ(source.rightDetail(), std::nullopt);
    EXPECT_EQ(source.imageBackgroundColor(), std::nullopt);
}

// Sets the two fields these cases vary and leaves the rest at their defaults.
VLMMarketIndexDetail snapshot(double current, double change) {
    VLMMarketIndexDetail detail;
    detail.current = current;
    detail.change = change;
    return detail;
}

// The value has two decimals, rounded: 3012.346 becomes "3012.35". Without a snapshot it is "0.00"
// with the look of a rising index. A change of -0.01 is already enough to turn the colour and both
// icons.
INSTANTIATE_TEST_SUITE_P(Snapshots, StockTileTest,
                         testing::Values(TileCase{"BeforeAnyAnswer", std::nullopt, "0.00", false},
                                         TileCase{"Unchanged", snapshot(3012.346, 0), "3012.35", false},
                                         TileCase{"Rising", snapshot(3268.42, 12.37), "3268.42", false},
                                         TileCase{"FallingByACent", snapshot(3268.42, -0.01), "3268.42",
                                                  true}),
                         vtest::CaseName());

// ---- colours of traffic and rivers -----------------------------------------------------------------

TEST(CityColorsTest, TrafficLevelsAndRiverClassesHaveTheirColours) {
    const auto road = [](double reference) {
        VLMTrafficInfo info;
        info.reference = reference;
        return roadColor(info);
    };
    // The upper bounds belong to the lower level: 50 is still green and 70 still orange, while
    // 70.1 is red.
    EXPECT_EQ(road(30), paletteGreenColor());
    EXPECT_EQ(road(50), paletteGreenColor());
    EXPECT_EQ(road(70), paletteOrangeColor());
    EXPECT_EQ(road(70.1), paletteThemeRedColor());

    // The numerals are single Unicode characters such as Ⅰ, not Latin letters, so the strings must
    // match the feed's spelling exactly.
    EXPECT_EQ(qualityTextColor("Ⅰ类"), paletteBlueColor());
    EXPECT_EQ(qualityTextColor("Ⅱ类"), paletteGreenColor());
    EXPECT_EQ(qualityTextColor("Ⅲ类"), paletteOrangeColor());
    EXPECT_EQ(qualityTextColor("Ⅳ类"), paletteThemeRedColor());
    EXPECT_EQ(qualityTextColor("Ⅴ类"), paletteSlateColor());
    // This class contains the text of the one above it, so matching on a part of the string would
    // give it the wrong colour.
    EXPECT_EQ(qualityTextColor("劣Ⅴ类"), paletteBlackColor());
    // An unknown class and a missing one share the neutral text colour.
    EXPECT_EQ(qualityTextColor("未监测"), paletteLightTextColor());
    EXPECT_EQ(qualityTextColor(std::nullopt), paletteLightTextColor());
}

}  // namespace
