/*
 * Declares a weather page and the station list at its foot. The page creates its views in
 * loadView, then prepares them and requests its data in viewDidLoad; answers reach the screen
 * through showWeatherDetail and the list's setStations. The outlets are weak because the view tree
 * owns the views, so each must be locked before use. The list's height constraint links the two
 * types: the list sets it and the page reads it.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/city/VLMAQIDataGetter.h"
#include "module/city/VLMWeatherInfoGetter.h"
#include "platform/text/Date.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "ui/city/VLMAQIView.h"
#include "ui/city/VLMForecastViews.h"

// A declaration is enough here, since a vector of shared pointers can be declared with an
// incomplete type.
class VLMAQISiteView;

// The air-quality stations under the weather detail: a 42-point header, then one 52-point row per
// station. A new list replaces the rows of the one before.
class VLMAQIStationsView : public plat::View {
public:
    static constexpr double kRowHeight = 52;
    static constexpr double kHeaderHeight = 42;

    static std::shared_ptr<VLMAQIStationsView> make();
    VLMAQIStationsView() = default;  // use make()

    void awakeFromNib() {}
    void setStations(const std::optional<std::vector<VLMAQIInfo>>& stations);
    void layoutSubviews() override;
    // Rebuilds the rows and the height from the given list but leaves the stations field alone;
    // setStations keeps the two in step.
    void updateUI(const std::vector<VLMAQIInfo>& stations);

    std::vector<VLMAQIInfo> stations;
    // One row per station in the same order; layoutSubviews uses the index as the row's position.
    std::vector<std::shared_ptr<VLMAQISiteView>> stationViews;
    std::weak_ptr<plat::View> contentView;
    std::weak_ptr<plat::LayoutConstraint> heightConstraint;
};

// The city's weather page, presented over the dashboard: current weather, the hourly chart, five days
// with their curves, life-index hints and the air quality with its stations. Loads once when made.
class VLMWeatherDetailViewController : public plat::ViewController {
public:
    static constexpr const char* kPageName = "WeatherDetailView";
    static constexpr double kTransitionDuration = 0.3;
    static constexpr double kHairline = 0.5;
    // The numbered preview outlets match this count, so raising it alone would make buildLayout
    // run past the ends of its outlet tables.
    static constexpr std::size_t kDays = 5;

    VLMWeatherDetailViewController() { setPageName(kPageName); }
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void initUI();
    void initUIAction();
    void updateUI();
    // "周日" ... "周六"; nothing (and "error!" logged) for a weekday outside 1...7.
    static std::optional<std::string> weekDay(plat::Date date);
    void dismissAction(plat::GestureRecognizer& sender);

    // Fills the page from a weather detail answer.
    void showWeatherDetail(const std::optional<VLMWeatherInfo>& info,
                           const std::optional<VLMWeatherForcastNextHours>& hours,
                           const std::optional<VLMWeatherForcastNextDays>& days,
                           const std::optional<VLMWeatherIndexes>& indexes);

    std::weak_ptr<plat::View> backButton;
    std::weak_ptr<plat::Label> backButtonTitleLabel;
    std::weak_ptr<plat::ScrollView> scrollView;
    std::weak_ptr<plat::View> scrollViewContentView;
    std::weak_ptr<plat::Label> temperatureLabel;
    std::weak_ptr<plat::ImageView> weatherImage;
    std::weak_ptr<plat::Label> weatherLabel;
    std::weak_ptr<plat::Label> temperatureRankLabel;
    std::weak_ptr<plat::Label> detailData1, detailData2, detailData3;
    std::weak_ptr<plat::Label> todayDate;
    std::weak_ptr<plat::Label> maxTemperature, midTemperature, minTemperature;
    std::weak_ptr<plat::View> todayChartBackground, preview_chartBackground;
    std::weak_ptr<VLMNextHoursView> nexthoursView;
    std::weak_ptr<plat::Label> preview_week1, preview_week2, preview_week3, preview_week4, preview_week5;
    std::weak_ptr<plat::Label> preview_day1, preview_day2, preview_day3, preview_day4, preview_day5;
    std::weak_ptr<plat::ImageView> preview_image1, preview_image2, preview_image3, preview_image4,
        preview_image5;
    std::weak_ptr<VLMNextDaysView> nextdaysView;
    std::weak_ptr<plat::Label> kpiObj1, kpiObj2, kpiObj3, kpiObj4;
    std::weak_ptr<VLMAQIView> aqiView;
    std::weak_ptr<VLMAQIStationsView> stationsView;
    std::weak_ptr<plat::LayoutConstraint> hLine1_height, hLine2_height, hLine3_height, hLine4_height,
        hLine5_height, hLine6_height;
    std::weak_ptr<plat::LayoutConstraint> vLine1_width, vLine2_width, vLine3_width, vLine4_width;

    // Strong references to the views behind the numbered preview outlets, one per column from left
    // to right. initUI fills them; layout and showWeatherDetail index them by day.
    std::vector<std::shared_ptr<plat::Label>> pre_week_arr, pre_day_arr;
    std::vector<std::shared_ptr<plat::ImageView>> pre_image_arr;
    // Keeps the getter alive until its answer comes, because the callback holds it only weakly.
    std::shared_ptr<VLMAQIDataGetter> aqiDataGetter;

private:
    void buildLayout();
    // Defined with the implementation; a shared pointer can hold the type while it is still
    // incomplete here.
    struct Layout;
    std::shared_ptr<Layout> layout_;
};
