/*
 * Builds a scrolling weather page in code and fills it from two independent requests, one for the
 * forecast and one for the air quality. The views are created with placeholder texts and reached
 * through weak outlets; the answers then write into those views, while the station rows are
 * rebuilt. Frames are computed by hand in one pass from top to bottom, so a section's position
 * depends on the heights above it. The station list reports its height through a constraint's
 * constant that the page reads during layout, so a new list needs a new layout pass of the page.
 */
#include "ui/city/VLMWeatherDetailViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"
#include "ui/city/VLMAQISiteView.h"
#include "ui/city/VLMCityViews.h"
#include "ui/city/VLMWeatherParser.h"

// ---- stations ------------------------------------------------------------------------------------

std::shared_ptr<VLMAQIStationsView> VLMAQIStationsView::make() {
    // The list starts as the header alone, 42 points high, and grows when stations arrive. It
    // holds the row container and the height constraint only weakly, so both must be added to the
    // view before the local shared pointers go out of scope.
    auto list = std::make_shared<VLMAQIStationsView>();
    auto header = vlm_label(15, plat::Color::white(1.0, 0.8), true);
    header->setText("监测站点");
    header->setFrame({16, 0, 200, kHeaderHeight});
    list->addSubview(header);
    auto content = std::make_shared<plat::View>();
    list->addSubview(content);
    list->contentView = content;
    auto height = plat::LayoutConstraint::withConstant(kHeaderHeight, "height");
    list->addConstraint(height);
    list->heightConstraint = height;
    return list;
}

void VLMAQIStationsView::setStations(const std::optional<std::vector<VLMAQIInfo>>& list) {
    // No answer and an empty answer are treated alike: both leave an empty list, which removes the
    // old rows and shrinks the height to the header.
    stations = list.value_or(std::vector<VLMAQIInfo>{});
    updateUI(stations);
}

void VLMAQIStationsView::updateUI(const std::vector<VLMAQIInfo>& list) {
    auto content = contentView.lock();
    // Rows are held by the container and by stationViews, so they have to leave both; clearing the
    // vector alone would leave the old rows on screen with the new ones.
    for (const auto& row : stationViews) row->removeFromSuperview();
    stationViews.clear();
    for (const auto& station : list) {
        // Rows start with an empty frame and get their place in layoutSubviews, because their
        // width comes from the bounds of the list.
        auto row = VLMAQISiteView::initWithFrame({});
        row->setInfo(station);
        if (content) content->addSubview(row);
        stationViews.push_back(row);
    }
    // Inside this class kHeaderHeight is 42, not the page's constant of the same name, which is
    // 64. Three stations give 52 * 3 + 42 = 198. The page uses this constant for the list's frame,
    // so it has to change together with the rows.
    if (auto height = heightConstraint.lock())
        height->setConstant(kRowHeight * static_cast<double>(stationViews.size()) + kHeaderHeight);
    setNeedsLayout();
}

void VLMAQIStationsView::layoutSubviews() {
    plat::View::layoutSubviews();
    const double width = bounds().width();
    // The container starts below the header, so rows count from 0 inside it: the third row sits at
    // 104 in the container and at 146 in the list.
    if (auto content = contentView.lock())
        content->setFrame({0, kHeaderHeight, width, kRowHeight * static_cast<double>(stationViews.size())});
    for (std::size_t i = 0; i < stationViews.size(); ++i)
        stationViews[i]->setFrame({0, kRowHeight * static_cast<double>(i), width, kRowHeight});
}

// ---- the page -------------------------------------------------------------------------------------

namespace {

// Changing a section's height moves everything below it, because viewDidLayoutSubviews adds the
// heights up. With these values the fixed sections end, and the station list starts, at y = 966.
constexpr double kHeaderHeight = 64;
constexpr double kCurrentHeight = 150;
constexpr double kDetailsHeight = 64;
constexpr double kHoursCaptionHeight = 34;
constexpr double kHoursChartHeight = 170;
constexpr double kScaleColumnWidth = 40;
constexpr double kHourSpacing = 44;
constexpr double kDaysHeight = 280;
// Part of kDaysHeight, not added to it: the curves under the day labels get the remaining 280 - 96
// = 184 points.
constexpr double kDayLabelsHeight = 96;
constexpr double kIndexesHeight = 64;
constexpr double kAirHeight = 140;

const plat::Color kSky = plat::Color::rgb(30, 44, 68);

plat::Color faint() {
    return plat::Color::white(1.0, 0.65);
}

std::shared_ptr<plat::Label> whiteLabel(double size,
                                        plat::TextAlignment alignment = plat::TextAlignment::Center,
                                        bool bold = false) {
    return vlm_label(size, plat::Color::whiteColor(), bold, alignment);
}

// "%zd" of the value cut toward zero, held inside the 64-bit range.
std::int64_t whole(double value) {
    // NaN would pass through the clamp unchanged and has no integer value, so it becomes 0 first.
    // The limits lie just inside the 64-bit range, since casting a double outside it is undefined.
    // 23.9 gives 23 and -3.7 gives -3.
    if (std::isnan(value)) return 0;
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -9.2e18, 9.2e18)));
}

std::string hintOf(const std::optional<VLMWeatherIndexes>& indexes, const std::string& key) {
    // Missing indexes, a missing key and an entry without a hint all end as an empty string, so
    // callers can set a label without checks of their own.
    if (!indexes) return "";
    const auto found = indexes->find(key);
    return found == indexes->end() ? "" : found->second.hint.value_or("");
}

}  // namespace

// The views of the layout that no outlet names, and the views the outlets point to.
struct VLMWeatherDetailViewController::Layout {
    std::shared_ptr<plat::ScrollView> hoursScroll;
    std::vector<std::shared_ptr<plat::Label>> captions;  // under the details, then over the indexes
    std::vector<std::shared_ptr<plat::View>> hLines, vLines;
    std::shared_ptr<plat::Label> hoursCaption;
};

void VLMWeatherDetailViewController::loadView() {
    // The base class goes first, because buildLayout adds to view() and reads its bounds.
    plat::ViewController::loadView();
    view()->setBackgroundColor(kSky);
    buildLayout();
}

void VLMWeatherDetailViewController::buildLayout() {
    layout_ = std::make_shared<Layout>();
    auto scroll = std::make_shared<plat::ScrollView>(view()->bounds());
    // The mask lets the scroll view follow the page's size, so viewDidLayoutSubviews sets only its
    // content size and not its frame.
    scroll->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    scroll->alwaysBounceVertical = true;
    view()->addSubview(scroll);
    scrollView = scroll;
    auto content = std::make_shared<plat::View>();
    scroll->addSubview(content);
    scrollViewContentView = content;

    // Hands the view back with its own type, so that it can be created, added and stored in a weak
    // outlet in one expression. Being a subview of the content is what keeps it alive once the
    // temporary pointer is gone.
    const auto add = [&content](auto view) {
        content->addSubview(view);
        return view;
    };

    auto back = add(std::make_shared<plat::View>());
    auto arrow = std::make_shared<plat::ImageView>(plat::Image::named("icon_nav_back"));
    arrow->contentMode = plat::ContentMode::Center;
    arrow->setFrame({0, 0, 36, 44});
    back->addSubview(arrow);
    auto city = whiteLabel(17, plat::TextAlignment::Left, true);
    // Stands until a weather answer replaces it with the city, or with an empty text when the
    // answer has no city.
    city->setText("天气");
    city->setFrame({36, 0, 200, 44});
    back->addSubview(city);
    backButton = back;
    backButtonTitleLabel = city;

    temperatureLabel = add(whiteLabel(72, plat::TextAlignment::Left));
    temperatureRankLabel = add(whiteLabel(15, plat::TextAlignment::Left));
    auto icon = add(std::make_shared<plat::ImageView>());
    icon->contentMode = plat::ContentMode::ScaleAspectFit;
    weatherImage = icon;
    weatherLabel = add(whiteLabel(16));

    detailData1 = add(whiteLabel(17));
    detailData2 = add(whiteLabel(17));
    detailData3 = add(whiteLabel(17));
    // The order matters, because the layout finds captions by position and without bounds checks:
    // 0 to 2 go under detailData1 to detailData3, and 3 to 6 go under kpiObj1 to kpiObj4. Removing
    // one would make the last index run past the end.
    for (const char* caption : {"湿度", "风力", "紫外线", "运动", "舒适度", "感冒", "防晒"}) {
        auto label = add(vlm_label(12, faint(), false, plat::TextAlignment::Center));
        label->setText(caption);
        layout_->captions.push_back(label);
    }

    auto hoursCaption = add(whiteLabel(15, plat::TextAlignment::Left, true));
    hoursCaption->setText("逐小时预报");
    layout_->hoursCaption = hoursCaption;
    todayDate = add(vlm_label(13, faint(), false, plat::TextAlignment::Right));
    auto hoursBackground = add(std::make_shared<plat::View>());
    hoursBackground->setBackgroundColor(plat::Color::white(1.0, 0.06));
    todayChartBackground = hoursBackground;
    // The scale labels are children of the chart's background, beside the scroll view and not
    // inside it, so they stay in place while the hours scroll.
    for (auto* outlet : {&maxTemperature, &midTemperature, &minTemperature}) {
        auto label = vlm_label(12, faint(), false, plat::TextAlignment::Center);
        label->setText("--°");
        hoursBackground->addSubview(label);
        *outlet = label;
    }
    auto hoursScroll = std::make_shared<plat::ScrollView>();
    hoursScroll->showsHorizontalScrollIndicator = false;
    hoursBackground->addSubview(hoursScroll);
    layout_->hoursScroll = hoursScroll;
    auto hours = std::make_shared<VLMNextHoursView>();
    hoursScroll->addSubview(hours);
    nexthoursView = hours;

    auto daysBackground = add(std::make_shared<plat::View>());
    preview_chartBackground = daysBackground;
    // These three tables share one index, so pass i of the loop fills the outlets of column i.
    // They hold pointers because the loop assigns to separate members.
    std::weak_ptr<plat::Label>* weeks[] = {&preview_week1, &preview_week2, &preview_week3, &preview_week4,
                                           &preview_week5};
    std::weak_ptr<plat::Label>* days[] = {&preview_day1, &preview_day2, &preview_day3, &preview_day4,
                                          &preview_day5};
    std::weak_ptr<plat::ImageView>* images[] = {&preview_image1, &preview_image2, &preview_image3,
                                                &preview_image4, &preview_image5};
    for (std::size_t i = 0; i < kDays; ++i) {
        auto week = whiteLabel(15);
        week->setText("--");
        daysBackground->addSubview(week);
        *weeks[i] = week;
        auto day = vlm_label(12, faint(), false, plat::TextAlignment::Center);
        day->setText("--");
        daysBackground->addSubview(day);
        *days[i] = day;
        // Without a text the parser falls back to the sunny icon, which a column shows until its
        // forecast arrives.
        auto image =
            std::make_shared<plat::ImageView>(VLMWeatherParser::weatherImageFromString(std::nullopt));
        image->contentMode = plat::ContentMode::ScaleAspectFit;
        daysBackground->addSubview(image);
        *images[i] = image;
    }
    auto nextDays = std::make_shared<VLMNextDaysView>();
    daysBackground->addSubview(nextDays);
    nextdaysView = nextDays;

    kpiObj1 = add(whiteLabel(15));
    kpiObj2 = add(whiteLabel(15));
    kpiObj3 = add(whiteLabel(15));
    kpiObj4 = add(whiteLabel(15));

    aqiView = add(VLMAQIView::initWithFrame({}));
    stationsView = add(VLMAQIStationsView::make());

    // Separators: six across the page, four between the day columns; their thickness is a constant
    // the page sets.
    for (auto* outlet :
         {&hLine1_height, &hLine2_height, &hLine3_height, &hLine4_height, &hLine5_height, &hLine6_height}) {
        auto line = add(std::make_shared<plat::View>());
        line->setBackgroundColor(plat::Color::white(1.0, 0.25));
        // The constraint stores the line's thickness: viewDidLayoutSubviews reads the constant and
        // writes it into the frame. It starts at 1 and initUI lowers it to kHairline. Lines and
        // outlets are matched by index there, so both must keep the same order.
        auto thickness = plat::LayoutConstraint::withConstant(1, "height");
        line->addConstraint(thickness);
        *outlet = thickness;
        layout_->hLines.push_back(line);
    }
    for (auto* outlet : {&vLine1_width, &vLine2_width, &vLine3_width, &vLine4_width}) {
        auto line = std::make_shared<plat::View>();
        line->setBackgroundColor(plat::Color::white(1.0, 0.25));
        // The column separators belong to the background of the days, so their frames use its
        // coordinates and not those of the page.
        daysBackground->addSubview(line);
        auto thickness = plat::LayoutConstraint::withConstant(1, "width");
        line->addConstraint(thickness);
        *outlet = thickness;
        layout_->vLines.push_back(line);
    }
}

void VLMWeatherDetailViewController::viewDidLayoutSubviews() {
    plat::ViewController::viewDidLayoutSubviews();
    auto scroll = scrollView.lock();
    auto content = scrollViewContentView.lock();
    // Nothing can be placed until buildLayout has run, and the code below uses layout_ without
    // further checks.
    if (!scroll || !content || !layout_) return;
    const double w = view()->bounds().width();
    const auto place = [](const auto& weak, const plat::Rect& frame) {
        if (auto view = weak.lock()) view->setFrame(frame);
    };
    // Falls back to a thickness of 1 when the constraint is gone, so the line stays visible.
    const auto constant = [](const std::weak_ptr<plat::LayoutConstraint>& weak) {
        auto c = weak.lock();
        return c ? c->constant() : 1.0;
    };
    const std::weak_ptr<plat::LayoutConstraint> hLines[] = {hLine1_height, hLine2_height, hLine3_height,
                                                            hLine4_height, hLine5_height, hLine6_height};
    std::size_t nextLine = 0;
    // Each call takes the next separator, so the order of the calls below decides which line goes
    // where. The six calls use up the six lines; one more would do nothing.
    const auto line = [&](double y) {
        if (nextLine >= layout_->hLines.size()) return;
        layout_->hLines[nextLine]->setFrame({0, y, w, constant(hLines[nextLine])});
        ++nextLine;
    };

    // y is the top edge of the next section. The back row starts at 20 and is 44 high, so it ends
    // at 64, which is the kHeaderHeight the sections start from.
    double y = 20;
    place(backButton, {8, y, 240, 44});
    y = kHeaderHeight;

    place(temperatureLabel, {20, y, w / 2, 90});
    place(temperatureRankLabel, {24, y + 96, w / 2, 24});
    place(weatherImage, {w - 116, y + 16, 64, 64});
    place(weatherLabel, {w - 164, y + 88, 160, 24});
    y += kCurrentHeight;

    line(y);
    const double third = w / 3;
    const std::weak_ptr<plat::Label> details[] = {detailData1, detailData2, detailData3};
    // On a page 375 points wide, each column is 125 wide and they start at 0, 125 and 250.
    for (std::size_t i = 0; i < 3; ++i) {
        place(details[i], {third * static_cast<double>(i), y + 10, third, 26});
        layout_->captions[i]->setFrame({third * static_cast<double>(i), y + 38, third, 16});
    }
    y += kDetailsHeight;

    line(y);
    layout_->hoursCaption->setFrame({16, y, w / 2, kHoursCaptionHeight});
    place(todayDate, {w / 2, y, w / 2 - 16, kHoursCaptionHeight});
    y += kHoursCaptionHeight;
    place(todayChartBackground, {0, y, w, kHoursChartHeight});
    // The scale labels stand for the top edge, the middle and the bottom edge of the chart's inner area.
    const double inner = 40, innerHeight = kHoursChartHeight - 80;
    // Each label is 18 high and moved up by 9, so its centre lies on the level it names. With an
    // inner height of 170 - 80 = 90 the centres are at 40, 85 and 130.
    place(maxTemperature, {0, inner - 9, kScaleColumnWidth, 18});
    place(midTemperature, {0, inner + innerHeight / 2 - 9, kScaleColumnWidth, 18});
    place(minTemperature, {0, inner + innerHeight - 9, kScaleColumnWidth, 18});
    // The chart is as wide as its hour steps need, whatever the page's width, and the scroll view
    // shows a part of it to the right of the scale column. For example, 10 steps would take 40 +
    // 10 * 44 = 480 points.
    const double hoursWidth = 40 + VLMNextHoursView::kHourSteps * kHourSpacing;
    layout_->hoursScroll->setFrame({kScaleColumnWidth, 0, w - kScaleColumnWidth, kHoursChartHeight});
    layout_->hoursScroll->setContentSize({hoursWidth, kHoursChartHeight});
    place(nexthoursView, {0, 0, hoursWidth, kHoursChartHeight});
    y += kHoursChartHeight;

    line(y);
    place(preview_chartBackground, {0, y, w, kDaysHeight});
    const double column = w / static_cast<double>(kDays);
    const std::weak_ptr<plat::LayoutConstraint> vLines[] = {vLine1_width, vLine2_width, vLine3_width,
                                                            vLine4_width};
    for (std::size_t i = 0; i < kDays; ++i) {
        const double x = column * static_cast<double>(i);
        // initUI fills these arrays, and a layout pass may come while they are still empty, so
        // each is checked before it is indexed.
        if (i < pre_week_arr.size()) pre_week_arr[i]->setFrame({x, 12, column, 22});
        if (i < pre_day_arr.size()) pre_day_arr[i]->setFrame({x, 36, column, 16});
        if (i < pre_image_arr.size()) pre_image_arr[i]->setFrame({x + column / 2 - 16, 58, 32, 32});
        // The first column has no separator at its left edge, so column i uses line i - 1: five
        // columns, four lines.
        if (i > 0 && i - 1 < layout_->vLines.size())
            layout_->vLines[i - 1]->setFrame({x, 12, constant(vLines[i - 1]), kDaysHeight - 24});
    }
    place(nextdaysView, {0, kDayLabelsHeight, w, kDaysHeight - kDayLabelsHeight});
    y += kDaysHeight;

    line(y);
    const double quarter = w / 4;
    const std::weak_ptr<plat::Label> hints[] = {kpiObj1, kpiObj2, kpiObj3, kpiObj4};
    for (std::size_t i = 0; i < 4; ++i) {
        place(hints[i], {quarter * static_cast<double>(i), y + 10, quarter, 24});
        layout_->captions[3 + i]->setFrame({quarter * static_cast<double>(i), y + 38, quarter, 16});
    }
    y += kIndexesHeight;

    line(y);
    place(aqiView, {0, y, w, kAirHeight});
    y += kAirHeight;

    line(y);
    auto stations = stationsView.lock();
    // The height is the one the list computed from its rows; without a list or constraint it
    // counts as 0 and the page ends after the air quality panel.
    const double listHeight =
        stations && stations->heightConstraint.lock() ? stations->heightConstraint.lock()->constant() : 0;
    place(stationsView, {0, y, w, listHeight});
    // The extra 20 points are a bottom margin. Three stations end the page at 966 + 198 + 20 =
    // 1184.
    y += listHeight + 20;

    // Content frame and content size must agree, or the end of the page could not be scrolled to.
    content->setFrame({0, 0, w, y});
    scroll->setContentSize({w, y});
}

void VLMWeatherDetailViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    // initUI has to come before updateUI: an answer delivered at once would otherwise find the day
    // arrays empty and skip the day columns.
    initUI();
    initUIAction();
    updateUI();
}

void VLMWeatherDetailViewController::initUI() {
    // The loop copies weak pointers, but each copy leads to the same constraint, so the new
    // constant is the one the layout reads.
    for (const auto& weak : {hLine1_height, hLine2_height, hLine3_height, hLine4_height, hLine5_height,
                             hLine6_height, vLine1_width, vLine2_width, vLine3_width, vLine4_width})
        if (auto c = weak.lock()) c->setConstant(kHairline);
    // Emptied first so that a second call does not append the same views again, which would shift
    // nothing but leave duplicates past the fifth column.
    pre_week_arr.clear();
    pre_day_arr.clear();
    pre_image_arr.clear();
    for (const auto& weak : {preview_week1, preview_week2, preview_week3, preview_week4, preview_week5})
        if (auto label = weak.lock()) pre_week_arr.push_back(label);
    for (const auto& weak : {preview_day1, preview_day2, preview_day3, preview_day4, preview_day5})
        if (auto label = weak.lock()) pre_day_arr.push_back(label);
    for (const auto& weak : {preview_image1, preview_image2, preview_image3, preview_image4, preview_image5})
        if (auto image = weak.lock()) pre_image_arr.push_back(image);
}

void VLMWeatherDetailViewController::initUIAction() {
    auto back = backButton.lock();
    if (!back) return;
    // The recognizer hangs on a view inside this page, so a strong reference in its handler would
    // keep the page alive in a cycle.
    std::weak_ptr<VLMWeatherDetailViewController> weak = plat::sharedSelf(this);
    back->userInteractionEnabled = true;
    back->addGestureRecognizer(plat::TapGestureRecognizer::make(
        [weak](plat::GestureRecognizer& recognizer) {
            // Only the end of a tap dismisses the page; other states reported to the handler are
            // ignored.
            if (recognizer.state() != plat::GestureState::Ended) return;
            if (auto self = weak.lock()) self->dismissAction(recognizer);
        },
        weak));
}

void VLMWeatherDetailViewController::updateUI() {
    // The weather answer keeps the page until it comes; the air quality's does not.
    VLMWeatherInfoGetter::sharedInstance().getWeatherDetail(
        [self = plat::sharedSelf(this)](
            std::optional<VLMWeatherInfo> info, std::optional<VLMWeatherForcastNextHours> hours,
            std::optional<VLMWeatherForcastNextDays> days, std::optional<VLMWeatherIndexes> indexes) {
            self->showWeatherDetail(info, hours, days, indexes);
        },
        [] {});

    // The getter is stored in the member before the request starts, because the callback can only
    // reach it through a weak pointer and drops the answer if the getter is gone.
    aqiDataGetter = VLMAQIDataGetter::make();
    std::weak_ptr<VLMWeatherDetailViewController> weak = plat::sharedSelf(this);
    // Captured weakly, since a getter that stores a callback owning itself would never be
    // released.
    std::weak_ptr<VLMAQIDataGetter> getter = aqiDataGetter;
    aqiDataGetter->updateFromCache(false, [weak, getter] {
        auto self = weak.lock();
        auto air = getter.lock();
        if (!self || !air) return;
        if (auto panel = self->aqiView.lock()) panel->setInfo(air->avgInfo);
        if (auto list = self->stationsView.lock()) list->setStations(air->stations);
        // The new station rows change the list's height, and the page must lay itself out again to
        // resize the list's frame and the scrollable area.
        if (self->isViewLoaded()) self->view()->setNeedsLayout();
    });
}

void VLMWeatherDetailViewController::showWeatherDetail(const std::optional<VLMWeatherInfo>& info,
                                                       const std::optional<VLMWeatherForcastNextHours>& hours,
                                                       const std::optional<VLMWeatherForcastNextDays>& days,
                                                       const std::optional<VLMWeatherIndexes>& indexes) {
    // Both charts receive the optional as it is, so a missing forecast reaches them too and is not
    // skipped here.
    if (auto view = nextdaysView.lock()) view->setNextdays(days);
    if (auto view = nexthoursView.lock()) view->setNexthours(hours);

    // Without the current weather the page shows dashes where its values go.
    const auto field = [&info](const std::optional<std::string> VLMWeatherInfo::*member,
                               const char* missing) {
        // The fallback covers both a missing answer and an answer that lacks this one field.
        return info && (*info).*member ? *((*info).*member) : std::string(missing);
    };
    if (auto label = backButtonTitleLabel.lock()) label->setText(field(&VLMWeatherInfo::city, ""));
    if (auto label = temperatureLabel.lock()) label->setText(field(&VLMWeatherInfo::currentTemp, "--") + "°");
    const std::optional<std::string> weather = info ? info->weather : std::nullopt;
    if (auto label = weatherLabel.lock()) label->setText(weather.value_or(""));
    if (auto image = weatherImage.lock()) image->setImage(VLMWeatherParser::weatherImageFromString(weather));
    if (auto label = temperatureRankLabel.lock())
        label->setText(field(&VLMWeatherInfo::minTemp, "--") + "℃ - " +
                       field(&VLMWeatherInfo::maxTemp, "--") + "℃");
    if (auto label = detailData1.lock()) label->setText(field(&VLMWeatherInfo::humidity, ""));
    if (auto label = detailData2.lock()) label->setText(field(&VLMWeatherInfo::windSpeed, ""));
    // Unlike the other values, this label keeps its present text when the key is missing; an entry
    // that exists without a hint clears it.
    if (auto label = detailData3.lock(); label && indexes && indexes->count("zwxqd"))
        label->setText(hintOf(indexes, "zwxqd"));

    // At most five days are shown. With three, the last two columns keep what they had, at first
    // dashes and the sunny icon.
    const std::size_t dayCount = days ? days->days.size() : 0;
    for (std::size_t i = 0; i < kDays && i < dayCount; ++i) {
        const VLMWeatherForcastDay& day = days->days[i];
        if (i < pre_week_arr.size()) pre_week_arr[i]->setText(day.week.value_or(""));
        if (i < pre_day_arr.size()) pre_day_arr[i]->setText(day.day.value_or(""));
        if (i < pre_image_arr.size())
            pre_image_arr[i]->setImage(VLMWeatherParser::weatherImageFromString(day.weather));
    }

    if (auto label = todayDate.lock())
        label->setText(hours && hours->updateDate ? plat::formatDate(*hours->updateDate, "MM/dd") : "");

    std::string top = "--°", middle = "--°", bottom = "--°";
    if (hours && !hours->hours.empty()) {
        // Both extremes start from the first hour and not from 0, so a day entirely below or above
        // zero gets its true range.
        double hi = hours->hours.front().temp, lo = hi;
        for (const auto& hour : hours->hours) {
            hi = std::max(hi, hour.temp);
            lo = std::min(lo, hour.temp);
        }
        top = std::to_string(whole(hi)) + "°";
        // The sum is cut to a whole number before the integer division, which cuts toward zero
        // again: 27 and 20 give 47 / 2 = 23, and -1 and -4 give -5 / 2 = -2.
        middle = std::to_string(whole(hi + lo) / 2) + "°";
        bottom = std::to_string(whole(lo)) + "°";
    }
    if (auto label = maxTemperature.lock()) label->setText(top);
    if (auto label = midTemperature.lock()) label->setText(middle);
    if (auto label = minTemperature.lock()) label->setText(bottom);

    // The order has to match the last four captions, which stand in the same columns. A key
    // without a hint clears its label.
    const std::pair<std::weak_ptr<plat::Label>, const char*> lifeIndexes[] = {
        {kpiObj1, "yd"}, {kpiObj2, "ssd"}, {kpiObj3, "gm"}, {kpiObj4, "fs"}};
    for (const auto& [weak, key] : lifeIndexes)
        if (auto label = weak.lock()) label->setText(hintOf(indexes, key));
}

std::optional<std::string> VLMWeatherDetailViewController::weekDay(plat::Date date) {
    static const char* const kNames[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    // Weekdays count from 1 with Sunday first, so 1 reads entry 0, 周日, and 7 reads entry 6, 周六.
    // The check below keeps the index inside the table.
    const int weekday = plat::calendarComponents(date).weekday;
    if (weekday < 1 || weekday > 7) {
        LOG_ERROR("error!");
        return std::nullopt;
    }
    return kNames[weekday - 1];
}

void VLMWeatherDetailViewController::dismissAction(plat::GestureRecognizer&) {
    if (auto window = view()->window()) {
        // The transition runs on the window's layer, so it covers the change from this page to the
        // one beneath. The dismissal itself is not animated, which keeps two animations from
        // overlapping; a page without a window is simply dismissed.
        auto transition =
            plat::Transition::make(plat::TransitionType::MoveIn, plat::TransitionSubtype::FromLeft);
        transition->duration = kTransitionDuration;
        window->layer()->addAnimation(transition, "moveIn");
    }
    dismissViewController(false);
}
