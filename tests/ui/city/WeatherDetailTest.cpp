// The weather detail presented over the city page, fed by the simulator's weather and air-quality
// feeds: what the page shows, how it moves in and out, and its dates in the device's zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "tests/support/CaseName.h"
#include "tests/ui/HeldAnswers.h"
#include "tests/ui/city/CityDashboardFixture.h"
#include "ui/city/VLMAQISiteView.h"
#include "ui/city/VLMCityViews.h"
#include "ui/city/VLMWeatherDetailViewController.h"
#include "ui/city/VLMWeatherParser.h"

namespace {

using namespace std::chrono_literals;
using sim::CityFeed;
using sim::FeedFault;

class WeatherDetailTest : public vtest::CityDashboardFixture {
protected:
    void TearDown() override {
        if (zoneSet_) unsetenv("TZ");
        screen.reset();
        vtest::CityDashboardFixture::TearDown();
    }

    // The page presented over the container, as the weather card presents it, its loads answered.
    void present() {
        screen = std::dynamic_pointer_cast<VLMWeatherDetailViewController>(
            vlm_makeCityScreen(VLMCityScreen::WeatherDetail));
        ASSERT_TRUE(screen);
        container->presentViewController(screen, false);
        ASSERT_TRUE(loop().runUntil(
            [&] {
                return requestsTo("/api/info/weather/kessmont/details") >= 1 &&
                       requestsTo("/api/info/air_quality") >= 1;
            },
            10s));
        settle();
    }
    // The page's weather answer, with its hourly temperatures and daily list changed.
    static plat::Json detailWith(const std::vector<double>& temperatures, std::size_t days = 7) {
        plat::Json answer = sim::cityFeedAnswer(CityFeed::WeatherDetails);
        auto& hours = answer["forecast1d"]["data"];
        hours = plat::Json::array();
        for (std::size_t i = 0; i < temperatures.size(); ++i)
            hours.push_back({{"time", "2026-12-14T1" + std::to_string(i) + ":00:00.000+0800"},
                             {"weather", "阴"},
                             {"temp", temperatures[i]}});
        auto& list = answer["forecast1w"]["data"];
        while (list.size() > days) list.erase(list.size() - 1);
        return answer;
    }
    void setZone(const char* zone) {
        setenv("TZ", zone, 1);
        zoneSet_ = true;
    }
    static std::string text(const std::weak_ptr<plat::Label>& label) {
        auto strong = label.lock();
        return strong ? strong->text() : "<gone>";
    }

    std::shared_ptr<VLMWeatherDetailViewController> screen;

private:
    bool zoneSet_ = false;
};

TEST_F(WeatherDetailTest, ShowsTheWeatherForecastsIndexesAndAirQuality) {
    present();
    EXPECT_EQ(text(screen->backButtonTitleLabel), "凯斯蒙特");
    EXPECT_EQ(text(screen->temperatureLabel), "11°");  // 17:00 in the city on the tests' day
    EXPECT_EQ(text(screen->weatherLabel), "多云转阴");
    EXPECT_EQ(screen->weatherImage.lock()->image()->name(),
              VLMWeatherParser::weatherImageNameFromString("多云转阴"));
    EXPECT_EQ(text(screen->temperatureRankLabel), "4℃ - 12℃");
    EXPECT_EQ(text(screen->detailData1), "68%");
    EXPECT_EQ(text(screen->detailData2), "3级");
    EXPECT_EQ(text(screen->detailData3), "最弱");
    EXPECT_EQ(text(screen->kpiObj1), "较不宜");
    EXPECT_EQ(text(screen->kpiObj2), "较冷");
    EXPECT_EQ(text(screen->kpiObj3), "较易发");
    EXPECT_EQ(text(screen->kpiObj4), "弱");

    ASSERT_EQ(screen->pre_week_arr.size(), 5u);
    EXPECT_EQ(screen->pre_week_arr[0]->text(), "周一");
    EXPECT_EQ(screen->pre_week_arr[4]->text(), "周五");
    EXPECT_EQ(screen->pre_day_arr[1]->text(), "3月3日");
    EXPECT_EQ(screen->pre_image_arr[4]->image()->name(), "icon_weather_sunny");
    EXPECT_EQ(screen->nextdaysView.lock()->maxTempValues(), (std::vector<double>{12, 10, 9, 8, 11}));
    EXPECT_EQ(screen->nexthoursView.lock()->tempValues().size(), 24u);

    // Hairline separators.
    for (const auto& line :
         {screen->hLine1_height, screen->hLine6_height, screen->vLine1_width, screen->vLine4_width})
        EXPECT_EQ(line.lock()->constant(), 0.5);

    // The city average and nine stations of 52 points under a 42-point header.
    EXPECT_EQ(screen->aqiView.lock()->AQILabel->text(), "72");
    auto stations = screen->stationsView.lock();
    ASSERT_EQ(stations->stationViews.size(), 9u);
    EXPECT_EQ(stations->heightConstraint.lock()->constant(), 9 * 52 + 42);
    window->layoutIfNeeded();
    EXPECT_EQ(stations->frame().height(), 9 * 52 + 42);
    EXPECT_EQ(stations->stationViews[3]->frame(), (plat::Rect{0, 3 * 52, stations->bounds().width(), 52}));
    EXPECT_EQ(stations->stationViews[0]->siteLabel()->text(), "雁汀");
    auto kit = TLStatistics::existingInstance();
    EXPECT_TRUE(kit->viewAccessTimeDic.contains(VLMWeatherDetailViewController::kPageName));
}

struct ScaleCase {
    std::string name;
    std::vector<double> temperatures;
    std::string top, middle, bottom;
    friend void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }
};

class WeatherScaleTest : public WeatherDetailTest, public testing::WithParamInterface<ScaleCase> {};

TEST_P(WeatherScaleTest, ScaleLabelsStandForTheHourlyChartsEdgesCutTowardZero) {
    const auto& c = GetParam();
    sim::serveCityFeedAnswer(sim(), CityFeed::WeatherDetails, detailWith(c.temperatures));
    present();
    EXPECT_EQ(text(screen->maxTemperature), c.top);
    EXPECT_EQ(text(screen->midTemperature), c.middle);
    EXPECT_EQ(text(screen->minTemperature), c.bottom);
    // The chart takes two hours or more.
    EXPECT_EQ(screen->nexthoursView.lock()->nexthours().has_value(), c.temperatures.size() >= 2);
}

INSTANTIATE_TEST_SUITE_P(Hours, WeatherScaleTest,
                         testing::Values(ScaleCase{"Warm", {18.4, 27.9}, "27°", "23°", "18°"},
                                         ScaleCase{"Freezing", {-3.5, 0.5}, "0°", "-1°", "-3°"},
                                         ScaleCase{"OneHour", {6.5}, "6°", "6°", "6°"},
                                         ScaleCase{"NoHours", {}, "--°", "--°", "--°"}),
                         vtest::CaseName());

TEST_F(WeatherDetailTest, ShortListsFillWhatTheyHaveAndMissingIndexesFollowTheirRules) {
    plat::Json answer = detailWith({8, 9}, 3);
    answer["indexes"].erase("zwxqd");
    answer["indexes"].erase("gm");
    answer["forecast1d"].erase("time");
    sim::serveCityFeedAnswer(sim(), CityFeed::WeatherDetails, answer);
    screen = std::dynamic_pointer_cast<VLMWeatherDetailViewController>(
        vlm_makeCityScreen(VLMCityScreen::WeatherDetail));
    container->presentViewController(screen, false);
    screen->detailData3.lock()->setText("紫外线");
    ASSERT_TRUE(loop().runUntil([&] { return requestsTo("/api/info/weather/kessmont/details") >= 1; }, 10s));
    settle();
    EXPECT_EQ(screen->pre_week_arr[2]->text(), "周三");
    EXPECT_EQ(screen->pre_week_arr[3]->text(), "--");
    EXPECT_EQ(screen->pre_day_arr[4]->text(), "--");
    EXPECT_FALSE(screen->nextdaysView.lock()->nextdays());
    EXPECT_EQ(text(screen->detailData3), "紫外线");
    EXPECT_EQ(text(screen->kpiObj3), "");
    EXPECT_EQ(text(screen->kpiObj1), "较不宜");
    EXPECT_EQ(text(screen->todayDate), "");
}

TEST_F(WeatherDetailTest, FailedLoadsChangeNothingButClearTheAirQuality) {
    sim::serveCityFeedFault(sim(), CityFeed::WeatherDetails, FeedFault::ErrorStatus);
    sim::serveCityFeedFault(sim(), CityFeed::AirQuality, FeedFault::ErrorStatus);
    present();
    EXPECT_EQ(text(screen->backButtonTitleLabel), "天气");
    EXPECT_EQ(text(screen->maxTemperature), "--°");
    EXPECT_EQ(screen->pre_week_arr[0]->text(), "--");
    EXPECT_FALSE(screen->nexthoursView.lock()->nexthours());
    EXPECT_EQ(screen->aqiView.lock()->AQILabel->text(), "");
    auto stations = screen->stationsView.lock();
    EXPECT_TRUE(stations->stationViews.empty());
    EXPECT_EQ(stations->heightConstraint.lock()->constant(), 42);
}

TEST_F(WeatherDetailTest, DatesAreWrittenInTheDevicesZone) {
    setZone("<-08>8");
    present();
    // 08:00 on the 2nd (the tests' day) in the city is the afternoon of the 1st sixteen hours behind it.
    EXPECT_EQ(text(screen->todayDate), "03/01");
    auto hours = screen->nexthoursView.lock();
    plat::GraphicsContext context(hours->bounds().size, 1.0);
    hours->draw(context, hours->bounds());
    std::vector<std::string> times;
    for (const auto& mark : hours->drawnMarks())
        if (mark.kind == VLMChartMark::Kind::Text && mark.fontSize == 10) times.push_back(mark.text);
    ASSERT_GE(times.size(), 3u);
    EXPECT_EQ(times[0], "现在");
    EXPECT_EQ(times[1], "02:00");  // 18:00 in the city, the hour after the tests' 17:00
    EXPECT_EQ(times[2], "03:00");
    EXPECT_EQ(VLMWeatherDetailViewController::weekDay(*plat::dateFromComponents(2026, 12, 14)), "周一");
    EXPECT_EQ(VLMWeatherDetailViewController::weekDay(*plat::dateFromComponents(2026, 12, 20)), "周日");
}

TEST_F(WeatherDetailTest, TheWeatherCardMovesThePageInFromTheRightAndBackOutToTheLeft) {
    openLoaded();
    tapItem(0, 0);  // runs past the transition's end
    auto page =
        std::dynamic_pointer_cast<VLMWeatherDetailViewController>(dashboard->presentedViewController());
    ASSERT_TRUE(page);
    EXPECT_FALSE(window->layer()->activeTransition());

    // Back out, step by step on the manual clock.
    auto back = page->backButton.lock();
    ASSERT_TRUE(back);
    touches->tapView(*back);
    EXPECT_FALSE(dashboard->presentedViewController());
    auto moving = window->layer()->activeTransition();
    ASSERT_TRUE(moving);
    EXPECT_EQ(moving->transition->type, plat::TransitionType::MoveIn);
    EXPECT_EQ(moving->transition->subtype, plat::TransitionSubtype::FromLeft);
    EXPECT_DOUBLE_EQ(moving->transition->duration, 0.3);
    loop().runFor(150ms);
    ASSERT_TRUE(window->layer()->activeTransition());
    EXPECT_NEAR(window->layer()->activeTransition()->progress, 0.5, 0.05);
    loop().runFor(200ms);
    EXPECT_FALSE(window->layer()->activeTransition());
}

TEST_F(WeatherDetailTest, TheCardsTransitionRunsOnTheManualClock) {
    openLoaded();
    dashboard->didSelectItemAtIndexPath(*dashboard->collectionView, plat::IndexPath::forItem(0, 0));
    ASSERT_TRUE(dashboard->presentedViewController());
    auto moving = window->layer()->activeTransition();
    ASSERT_TRUE(moving);
    EXPECT_EQ(moving->transition->subtype, plat::TransitionSubtype::FromRight);
    EXPECT_DOUBLE_EQ(moving->transition->duration, 0.3);
    loop().runFor(310ms);
    EXPECT_FALSE(window->layer()->activeTransition());
}

TEST_F(WeatherDetailTest, AnAirQualityAnswerAfterThePageIsGoneChangesNothing) {
    sim::serveCityFeedFault(sim(), CityFeed::AirQuality, FeedFault::Slow);
    screen = std::dynamic_pointer_cast<VLMWeatherDetailViewController>(
        vlm_makeCityScreen(VLMCityScreen::WeatherDetail));
    container->presentViewController(screen, false);
    ASSERT_TRUE(loop().runUntil([&] { return requestsTo("/api/info/air_quality") >= 1; }, 10s));
    ASSERT_TRUE(vtest::runUntilIdleExceptHeld(1));
    std::weak_ptr<VLMWeatherDetailViewController> gone = screen;
    std::weak_ptr<VLMAQIStationsView> stations = screen->stationsView;
    container->dismissViewController(false);
    screen.reset();
    loop().runFor(1s);
    EXPECT_TRUE(gone.expired());  // the weather answer came; nothing else holds the page
    sim().releaseWaits();
    settle();
    EXPECT_TRUE(stations.expired());
}

TEST_F(WeatherDetailTest, ASecondStationListReplacesTheRowsOfTheFirst) {
    auto list = VLMAQIStationsView::make();
    list->setFrame({0, 0, 375, 600});
    std::vector<VLMAQIInfo> ten(10);
    for (std::size_t i = 0; i < ten.size(); ++i) ten[i].name = "站" + std::to_string(i);
    list->setStations(ten);
    EXPECT_EQ(list->heightConstraint.lock()->constant(), 562);
    list->setStations(std::vector<VLMAQIInfo>(ten.begin(), ten.begin() + 2));
    list->layoutIfNeeded();
    EXPECT_EQ(list->contentView.lock()->subviews().size(), 2u);
    EXPECT_EQ(list->stationViews.size(), 2u);
    EXPECT_EQ(list->heightConstraint.lock()->constant(), 2 * 52 + 42);
    EXPECT_EQ(list->stationViews[1]->frame(), (plat::Rect{0, 52, 375, 52}));
    list->setStations(std::nullopt);
    EXPECT_TRUE(list->contentView.lock()->subviews().empty());
}

}  // namespace
