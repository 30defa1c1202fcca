// The fuel trend, the food price list and the plate trend on the main screen's stack, fed by the
// simulator, read back from their charts and views.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "module/city/VLMFoodPriceDataGetter.h"
#include "module/city/VLMGasDataGetter.h"
#include "module/city/VLMPlateDataGetter.h"
#include "platform/text/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Renderer.h"
#include "tests/ui/MainStackFixture.h"
#include "tools/sim/CityFeedEndpoints.h"
#include "ui/city/VLMCityTableCells.h"
#include "ui/city/VLMCityViews.h"
#include "ui/city/VLMGasTrendViewController.h"
#include "ui/city/VLMPlateTrendViewController.h"
#include "ui/city/VLMPriceListViewController.h"
#include "ui/common/Palette.h"

namespace {

using namespace std::chrono_literals;

// Fixture for the three price screens. Their charts have to be drawn before their marks can be
// read, so a test opens a screen, waits for its feed or request, calls settleAndDraw() and then
// inspects the views. A test that changes the time zone has it removed again at the end.
class CityPriceScreensTest : public vtest::MainStackFixture {
protected:
    // TZ belongs to the whole process, so a zone left behind would shift dates in tests that run
    // later. It is removed when this test set it, and before the base fixture is torn down.
    void TearDown() override {
        if (zoneSet_) unsetenv("TZ");
        vtest::MainStackFixture::TearDown();
    }

    // Returns null with a recorded failure when the factory gives another type. The short run
    // doesn't promise that a feed has answered, so tests that need data wait for it themselves.
    template <class Screen>
    std::shared_ptr<Screen> open(VLMCityScreen which) {
        auto screen = std::dynamic_pointer_cast<Screen>(vlm_makeCityScreen(which));
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        stack->pushViewController(screen, false);
        loop().runFor(100ms);
        window->layoutIfNeeded();
        return screen;
    }
    // Runs until everything started has finished, then draws the window (the charts' passes).
    void settleAndDraw() {
        settle();
        window->layoutIfNeeded();
        // Rendering runs the charts' drawing code. A test that reads drawnMarks() without it would
        // see nothing from the latest data.
        plat::renderView(*window);
    }
    // Call it before opening the screen, so the dates are worked out in the new zone. The flag
    // tells TearDown to undo it.
    void setZone(const char* zone) {
        setenv("TZ", zone, 1);
        zoneSet_ = true;
    }
    // True while the page has an open entry in the statistics, that is, its view has begun and not
    // yet ended. False if there is no statistics instance.
    bool showing(const std::string& page) {
        auto kit = TLStatistics::existingInstance();
        return kit && kit->viewAccessTimeDic.contains(page);
    }

    // Plain copies of what the tests compare, so no label has to be kept alive.
    struct DateLabel {
        std::string text;
        plat::Point center;
        double top;
    };
    // Looks at the strip's direct subviews and keeps their order. The text colour tells the two
    // kinds apart: dates are dark and years gray.
    static std::vector<DateLabel> labelsIn(const plat::View& strip, const plat::Color& colour) {
        std::vector<DateLabel> out;
        for (const auto& view : strip.subviews())
            if (auto label = std::dynamic_pointer_cast<plat::Label>(view);
                label && label->textColor() == colour)
                out.push_back({label->text(), label->center(), label->frame().y()});
        return out;
    }

private:
    bool zoneSet_ = false;
};

// Takes one price, chosen by member pointer, from the six newest entries of a history sorted
// oldest first. With 26 entries it starts at index 20. The size check matters because the
// subtraction is unsigned: with 3 entries, 3 - 6 would wrap round to a huge index.
std::vector<double> lastSix(const std::vector<VLMGasInfo>& history, double VLMGasInfo::*price) {
    std::vector<double> out;
    for (std::size_t i = history.size() > 6 ? history.size() - 6 : 0; i < history.size(); ++i)
        out.push_back(history[i].*price);
    return out;
}

// ---- fuel trend ----------------------------------------------------------------------------------

TEST_F(CityPriceScreensTest, FuelTrendChartsTheSixLatestReleasesWithTheirDatesUnderThePoints) {
    auto screen = open<VLMGasTrendViewController>(VLMCityScreen::GasTrend);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), plat::localized("gas_trend"));
    // Opening the screen starts the load, and the charts have nothing to show until the shared
    // getter holds the history.
    ASSERT_TRUE(
        loop().runUntil([] { return VLMGasDataGetter::sharedInstance().gasHistory.has_value(); }, 10s));
    settleAndDraw();
    EXPECT_TRUE(showing(VLMGasTrendViewController::kPageName));

    const auto& history = *VLMGasDataGetter::sharedInstance().gasHistory;
    ASSERT_EQ(history.size(), 26u);
    // The screen keeps weak references to its charts, so each must be locked and checked before
    // use.
    auto gas92 = screen->gas92View.lock();
    ASSERT_TRUE(gas92 && screen->gas95View.lock() && screen->gas89View.lock() && screen->dieselView.lock());
    EXPECT_EQ(gas92->values(), lastSix(history, &VLMGasInfo::ron92));
    EXPECT_EQ(screen->gas95View.lock()->values(), lastSix(history, &VLMGasInfo::ron95));
    EXPECT_EQ(screen->gas89View.lock()->values(), lastSix(history, &VLMGasInfo::ron89));
    EXPECT_EQ(screen->dieselView.lock()->values(), lastSix(history, &VLMGasInfo::diesel));
    EXPECT_EQ(gas92->lineColor, paletteBlueColor());
    EXPECT_EQ(screen->dieselView.lock()->lineColor, paletteOrangeColor());
    EXPECT_DOUBLE_EQ(screen->gas92Label.lock()->layer()->cornerRadius, 17.5);

    // One date label under each point of the 92 chart, a year label for each year (the six releases up
    // to the tests' day, 2026-03-02, begin in December 2025).
    auto strip = screen->botView.lock();
    ASSERT_TRUE(strip);
    const auto dates = labelsIn(*strip, paletteDarkTextColor());
    const auto years = labelsIn(*strip, paletteGrayTextColor());
    ASSERT_EQ(dates.size(), 6u);
    // Six dates but two year labels: a year is written once, not under each point.
    ASSERT_EQ(years.size(), 2u);
    EXPECT_EQ(years[0].text, "2025");
    EXPECT_EQ(years[1].text, "2026");
    EXPECT_EQ(dates.front().text, "12.22");
    EXPECT_EQ(dates.back().text, "03.02");
    for (std::size_t i = 0; i < dates.size(); ++i) {
        // The point is in the chart's own coordinates, so the chart's left edge is added to
        // compare it with a label in the strip.
        EXPECT_NEAR(dates[i].center.x, gas92->frame().x() + gas92->valuePositions[i].x, 1e-9);
        EXPECT_NEAR(dates[i].top, 4, 1e-9);
    }
    // The first and last points lie 15 inside the chart's edges, so their dates do too.
    EXPECT_NEAR(dates.front().center.x, gas92->frame().x() + 15, 1e-9);
    EXPECT_NEAR(dates.back().center.x, gas92->frame().maxX() - 15, 1e-9);
}

TEST_F(CityPriceScreensTest, FuelTrendDatesFollowTheDevicesZoneAndMarkEachNewYear) {
    // A POSIX zone rule, in which a positive offset means west: five hours behind UTC, and four
    // from the second Sunday in March to the first Sunday in November. The three releases fall in
    // winter, so five hours applies to them all.
    setZone("<-05>5<-04>,M3.2.0,M11.1.0");
    plat::Json history = plat::Json::array();
    // 03:00 in the city on the 1st of January is still the 31st of December five hours behind UTC.
    for (const char* release :
         {"2015-12-28T17:00:00.000+0800", "2016-01-01T03:00:00.000+0800", "2016-01-25T17:00:00.000+0800"})
        history.push_back(
            {{"release", release}, {"diesel", 6.1}, {"ron89", 5.9}, {"ron92", 6.3}, {"ron95", 6.7}});
    // Must be in place before the screen opens, because opening it sends the request.
    sim::serveCityFeedAnswer(sim(), sim::CityFeed::GasolineHistory, history);
    auto screen = open<VLMGasTrendViewController>(VLMCityScreen::GasTrend);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(
        loop().runUntil([] { return VLMGasDataGetter::sharedInstance().gasHistory.has_value(); }, 10s));
    settleAndDraw();
    auto strip = screen->botView.lock();
    std::vector<std::string> dates, years;
    for (const auto& l : labelsIn(*strip, paletteDarkTextColor())) dates.push_back(l.text);
    for (const auto& l : labelsIn(*strip, paletteGrayTextColor())) years.push_back(l.text);
    // The second release, 03:00 on 1 January at +08:00, is 19:00 UTC on 31 December and 14:00 that
    // day in this zone, hence "12.31". That leaves 25 January as the first date in 2016, so the
    // new year label belongs to the third point and not the second.
    EXPECT_EQ(dates, (std::vector<std::string>{"12.28", "12.31", "01.25"}));
    EXPECT_EQ(years, (std::vector<std::string>{"2015", "2016"}));
    // Three prices all equal: the line lies on the middle of the inner rectangle.
    auto gas92 = screen->gas92View.lock();
    // Equal prices give no range to scale by, so the chart needs a rule of its own. The inner
    // rectangle leaves 20 above and 8 below: for a height of 128 it runs from 20 to 120, and the
    // line lies at 20 + 100 / 2 = 70.
    for (const auto& p : gas92->valuePositions)
        EXPECT_DOUBLE_EQ(p.y, 20 + (gas92->bounds().height() - 28) / 2);
}

TEST_F(CityPriceScreensTest, FuelTrendWithoutAHistoryDrawsEmptyChartsAndNoDates) {
    sim::serveCityFeedFault(sim(), sim::CityFeed::GasolineHistory, sim::FeedFault::ErrorStatus);
    auto screen = open<VLMGasTrendViewController>(VLMCityScreen::GasTrend);
    ASSERT_TRUE(screen);
    // The feed fails, so no history will arrive to wait for. The test waits for the request to be
    // made, and settleAndDraw() then lets the answer be handled.
    ASSERT_TRUE(loop().runUntil([&] { return requestsTo("/api/info/gasoline/recent") >= 1; }, 10s));
    settleAndDraw();
    for (const auto& weak : {screen->gas92View, screen->gas95View, screen->gas89View, screen->dieselView}) {
        auto chart = weak.lock();
        // The values must be present but empty: the chart was given an empty list, which is
        // different from never having been given one.
        ASSERT_TRUE(chart && chart->values());
        EXPECT_TRUE(chart->values()->empty());
        EXPECT_TRUE(chart->drawnMarks().empty());
    }
    EXPECT_TRUE(screen->botView.lock()->subviews().empty());
    EXPECT_TRUE(screen->timeLine.empty());
}

// ---- food price list -----------------------------------------------------------------------------

TEST_F(CityPriceScreensTest, FoodListShowsWhatTheDashboardLoadedInAlternatingRows) {
    // Fills the getter the way the dashboard does, since the list itself never asks for prices.
    bool loaded = false;
    VLMFoodPriceDataGetter::sharedInstance().updateFromCache(false, [&](auto) { loaded = true; });
    ASSERT_TRUE(loop().runUntil([&] { return loaded; }, 10s));
    // Taken after the load, as the baseline for the last check of this test.
    const std::size_t requests = requestsTo("/api/info/food_price");

    auto screen = open<VLMPriceListViewController>(VLMCityScreen::PriceList);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), plat::localized("price_detail"));
    EXPECT_TRUE(showing(VLMPriceListViewController::kPageName));
    auto& table = *screen->tableview;
    ASSERT_EQ(table.numberOfRowsInSection(0), 12);
    EXPECT_EQ(table.contentInset().top, 64);
    for (int row = 0; row < 5; ++row) {
        // Asks the screen for the cell instead of the table, so the check doesn't depend on which
        // rows are visible.
        auto cell = std::dynamic_pointer_cast<VLMFoodPriceTableViewCell>(
            screen->cellForRowAtIndexPath(table, plat::IndexPath::forRow(row, 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->contentView()->backgroundColor(),
                  row % 2 == 1 ? paletteBackgroundGrayColor() : paletteWhiteColor());
        EXPECT_EQ(screen->heightForRowAtIndexPath(table, plat::IndexPath::forRow(row, 0)), 50);
    }
    auto first = std::dynamic_pointer_cast<VLMFoodPriceTableViewCell>(
        screen->cellForRowAtIndexPath(table, plat::IndexPath::forRow(0, 0)));
    EXPECT_EQ(first->nameLabel->text(), "大米");
    EXPECT_EQ(first->priceLabel->text(), "2.95 元/斤");
    // Settling first gives a request sent late by the screen the chance to be counted.
    settleAndDraw();
    EXPECT_EQ(requestsTo("/api/info/food_price"), requests);  // it loads nothing itself
}

TEST_F(CityPriceScreensTest, FoodListIsEmptyBeforeAnyPricesCame) {
    // The answer arrives but can't be read as prices. The completion still has to run, and the
    // getter is left with nothing to list.
    sim::serveCityFeedFault(sim(), sim::CityFeed::FoodPrices, sim::FeedFault::WrongShape);
    bool loaded = false;
    VLMFoodPriceDataGetter::sharedInstance().updateFromCache(false, [&](auto) { loaded = true; });
    ASSERT_TRUE(loop().runUntil([&] { return loaded; }, 10s));
    auto screen = open<VLMPriceListViewController>(VLMCityScreen::PriceList);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->tableview->numberOfRowsInSection(0), 0);
}

// ---- plate trend ---------------------------------------------------------------------------------

TEST_F(CityPriceScreensTest, PlateTrendPutsTheFiveLatestAuctionsAboveTheEarlierOnes) {
    auto screen = open<VLMPlateTrendViewController>(VLMCityScreen::PlateTrend);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), plat::localized("plate_trend"));
    // As with the fuel trend, the screen loads its own history, and drawing before it arrives
    // would show empty charts.
    ASSERT_TRUE(
        loop().runUntil([] { return VLMPlateDataGetter::sharedInstance().history.has_value(); }, 10s));
    settleAndDraw();
    EXPECT_TRUE(showing(VLMPlateTrendViewController::kPageName));
    const auto& history = *VLMPlateDataGetter::sharedInstance().history;
    // Twelve auctions, oldest first, split into indices 7 to 11 for the upper chart and 0 to 6 for
    // the lower one. The front and back checks below pin both ends of that split.
    ASSERT_EQ(history.size(), 12u);
    auto recent = screen->trendView.lock();
    auto earlier = screen->trendViewB.lock();
    ASSERT_TRUE(recent && earlier);
    ASSERT_EQ(recent->avgArray().size(), 5u);
    ASSERT_EQ(earlier->avgArray().size(), 7u);
    EXPECT_EQ(recent->avgArray().front(), history[7].average);
    EXPECT_EQ(recent->rateArray().back(), history[11].successRate);
    EXPECT_EQ(recent->lowestArray().back(), history[11].lowest);
    EXPECT_EQ(earlier->timeline().front(), history[0].time);
    EXPECT_EQ(earlier->avgArray().back(), history[6].average);
    // Both charts drew their months, oldest on the left.
    std::vector<std::string> months;
    // Keeps just the texts in the month colour, in drawing order, so other marks and texts of the
    // chart don't get in.
    for (const auto& mark : recent->drawnMarks())
        if (mark.kind == VLMChartMark::Kind::Text && mark.color == paletteDarkTextColor())
            months.push_back(mark.text);
    // The latest is February's, the last held by the tests' day (2026-03-02).
    EXPECT_EQ(months, (std::vector<std::string>{"10", "11", "12", "1", "2"}));
}

TEST_F(CityPriceScreensTest, PlateTrendWithoutAHistoryDrawsOnlyTheStripAndBaseline) {
    sim::serveCityFeedFault(sim(), sim::CityFeed::PlateHistory, sim::FeedFault::ErrorStatus);
    auto screen = open<VLMPlateTrendViewController>(VLMCityScreen::PlateTrend);
    ASSERT_TRUE(screen);
    // With a failing feed the request is the one thing to wait for; the history never gets a
    // value.
    ASSERT_TRUE(loop().runUntil([&] { return requestsTo("/api/info/license_auction/recent") >= 1; }, 10s));
    settleAndDraw();
    for (const auto& weak : {screen->trendView, screen->trendViewB}) {
        auto chart = weak.lock();
        ASSERT_TRUE(chart);
        EXPECT_TRUE(chart->avgArray().empty());
        // Two marks and no more: the filled strip first, then the stroked baseline. No text, dot
        // or line may be drawn without data.
        ASSERT_EQ(chart->drawnMarks().size(), 2u);
        EXPECT_EQ(chart->drawnMarks()[0].kind, VLMChartMark::Kind::Fill);
        EXPECT_EQ(chart->drawnMarks()[1].kind, VLMChartMark::Kind::Stroke);
    }
}

TEST_F(CityPriceScreensTest, PlateTrendOfSixAuctionsGivesTheLowerChartOneCentredAuction) {
    // Starts from the simulator's usual answer, which lists the newest auction first, so erasing
    // from the end drops the oldest. The getter's history runs the other way, oldest first.
    plat::Json history = sim::cityFeedAnswer(sim::CityFeed::PlateHistory);
    while (history.size() > 6) history.erase(history.size() - 1);  // keeps the six newest
    ASSERT_EQ(history.size(), 6u);
    sim::serveCityFeedAnswer(sim(), sim::CityFeed::PlateHistory, history);
    auto screen = open<VLMPlateTrendViewController>(VLMCityScreen::PlateTrend);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(
        loop().runUntil([] { return VLMPlateDataGetter::sharedInstance().history.has_value(); }, 10s));
    settleAndDraw();
    auto earlier = screen->trendViewB.lock();
    // The upper chart takes five of the six, which leaves the lower one with a single auction.
    ASSERT_EQ(earlier->avgArray().size(), 1u);
    for (const auto& mark : earlier->drawnMarks())
        if (mark.kind == VLMChartMark::Kind::Dot) {
            // A single point has no neighbours to be spaced from, so it belongs in the middle of
            // the chart. Each dot drawn is held to this.
            EXPECT_DOUBLE_EQ(mark.center.x, earlier->bounds().width() / 2);
        }
}

}  // namespace
