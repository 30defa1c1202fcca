/*
 * Shows the latest fuel prices as four stacked line charts with one strip of dates below them.
 * viewDidLoad builds the views, makes the controller the 92 chart's delegate and starts a load
 * from the cache. updateView copies the end of the shared getter's history into one series per
 * grade and into `timeLine`, under the same indexes. The 92 chart hands its point positions to
 * onChartDrawedWithPositions, which pairs them with `timeLine` by index to place the dates.
 */
#include "ui/city/VLMGasTrendViewController.h"

#include <cstdio>

#include "module/city/VLMGasDataGetter.h"
#include "module/common/DateFormatting.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "ui/city/VLMCityViews.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMNavigationBar.h"

namespace {

constexpr double kTop = 64;
constexpr double kCaptionWidth = 64;
constexpr double kMargin = 10;

}  // namespace

VLMGasTrendViewController::VLMGasTrendViewController()
    : VLMCityHistoryViewController(kPageName, [](bool fromCache, plat::OnceCallback<void()> done) {
          // The callback carries no data: it only signals the end of the load, and updateView
          // reads the result from the shared getter. The lambda captures nothing, so it doesn't
          // tie the loader to this controller's lifetime.
          VLMGasDataGetter::sharedInstance().updateHistoryFromCache(fromCache, std::move(done));
      }) {}

void VLMGasTrendViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    setTitle(plat::localized("gas_trend"));
    // Must come before the lines below: the outlets are empty until the views exist, and a failed
    // lock would skip its setting silently.
    buildLayout();
    if (auto chart = gas92View.lock()) chart->lineColor = paletteBlueColor();
    if (auto chart = gas89View.lock()) chart->lineColor = paletteBlueColor();
    if (auto chart = gas95View.lock()) chart->lineColor = paletteOrangeColor();
    if (auto chart = dieselView.lock()) chart->lineColor = paletteOrangeColor();
    // One delegate is enough, since the four charts share the same x, width and number of values.
    // The reference is weak, so the chart doesn't keep its controller alive; sharedSelf needs the
    // controller to be owned by a shared_ptr, as vlm_makeCityScreen makes it.
    if (auto chart = gas92View.lock())
        chart->delegate = std::weak_ptr<VLMSingleChartViewDelegate>(plat::sharedSelf(this));
    for (const auto& weak : {gas92Label, gas95Label, gas89Label, dieselLabel})
        if (auto caption = weak.lock()) {
            // Half the height, 35 / 2 = 17.5, rounds each caption's ends into semicircles.
            caption->layer()->cornerRadius = kCaptionHeight / 2;
            caption->setClipsToBounds(true);
        }
    // Started last, so that the charts, their colours and the delegate are in place whenever the
    // answer arrives.
    loadHistory(true);
}

// Meant to run once: another call would add a second set of views and point the outlets at it.
void VLMGasTrendViewController::buildLayout() {
    view()->setBackgroundColor(paletteWhiteColor());
    struct Grade {
        const char* caption;
        plat::Color colour;
        // Points at the outlet member itself, so the loop below can fill it.
        std::weak_ptr<VLMSingleChartView>* chart;
        std::weak_ptr<plat::Label>* label;
    };
    const Grade grades[] = {{"92号", paletteBlueColor(), &gas92View, &gas92Label},
                            {"95号", paletteOrangeColor(), &gas95View, &gas95Label},
                            {"89号", paletteBlueColor(), &gas89View, &gas89Label},
                            {"柴油", paletteOrangeColor(), &dieselView, &dieselLabel}};
    for (const Grade& grade : grades) {
        auto chart = std::make_shared<VLMSingleChartView>();
        chart->setBackgroundColor(paletteWhiteColor());
        auto caption = vlm_label(15, paletteWhiteColor(), true, plat::TextAlignment::Center);
        caption->setText(grade.caption);
        caption->setBackgroundColor(grade.colour);
        view()->addSubview(chart);
        view()->addSubview(caption);
        *grade.chart = chart;
        *grade.label = caption;
        // Keeps a strong reference, as the outlet is weak and the local pointer ends with this
        // pass of the loop.
        layout_.push_back(chart);
        layout_.push_back(caption);
    }
    auto strip = std::make_shared<plat::View>();
    strip->setBackgroundColor(paletteBackgroundGrayColor());
    view()->addSubview(strip);
    botView = strip;
    layout_.push_back(strip);
}

void VLMGasTrendViewController::viewDidLayoutSubviews() {
    const plat::Rect b = view()->bounds();
    const double chartsHeight = b.height() - kTop - kDateStripHeight;
    // The four charts share what the top inset and date strip leave: a height of 664 gives 664 -
    // 64 - 56 = 544, so 136 each.
    const double row = chartsHeight / 4;
    // 10 + 64 + 10 = 84: the caption column with a margin on both sides.
    const double chartX = kMargin + kCaptionWidth + kMargin;
    int i = 0;
    for (const auto& pair : {std::pair{gas92View, gas92Label}, std::pair{gas95View, gas95Label},
                             std::pair{gas89View, gas89Label}, std::pair{dieselView, dieselLabel}}) {
        const double y = kTop + row * i++;
        if (auto chart = pair.first.lock()) chart->setFrame({chartX, y, b.width() - chartX - kMargin, row});
        if (auto caption = pair.second.lock())
            caption->setFrame({kMargin, y + (row - kCaptionHeight) / 2, kCaptionWidth, kCaptionHeight});
    }
    if (auto strip = botView.lock())
        strip->setFrame({0, b.height() - kDateStripHeight, b.width(), kDateStripHeight});
    VLMViewController::viewDidLayoutSubviews();
}

void VLMGasTrendViewController::updateView() {
    const auto& history = VLMGasDataGetter::sharedInstance().gasHistory;
    const std::size_t count = history ? history->size() : 0;
    // Takes the last six entries: with 10 stored it starts at index 4, with 4 stored at 0. The
    // comparison keeps the unsigned subtraction from wrapping.
    const std::size_t first = count > kCharted ? count - kCharted : 0;
    timeLine.clear();
    std::vector<double> ron92, ron95, ron89, diesel;
    for (std::size_t i = first; i < count; ++i) {
        const VLMGasInfo& entry = (*history)[i];
        timeLine.push_back(entry.time);
        ron92.push_back(entry.ron92);
        ron95.push_back(entry.ron95);
        ron89.push_back(entry.ron89);
        diesel.push_back(entry.diesel);
    }
    // Set only after `timeLine` is complete, since the 92 chart's positions are matched against
    // it. Without a history the charts get empty series.
    if (auto chart = gas92View.lock()) chart->setValues(ron92);
    if (auto chart = gas95View.lock()) chart->setValues(ron95);
    if (auto chart = gas89View.lock()) chart->setValues(ron89);
    if (auto chart = dieselView.lock()) chart->setValues(diesel);
}

void VLMGasTrendViewController::onChartDrawedWithPositions(const std::vector<plat::Point>& positions) {
    auto strip = botView.lock();
    auto chart = gas92View.lock();
    if (!strip || !chart || positions.empty() || timeLine.empty()) return;
    // The positions can arrive again, so the labels of the last time go first. The loop runs over
    // a copy because each removal changes the strip's own list.
    for (const auto& label : std::vector(strip->subviews())) label->removeFromSuperview();
    // Positions are relative to the chart, while the strip starts at the view's left edge: with
    // the chart at x = 84, a point at 20 gets its date centred at 104.
    const double f = chart->frame().x();
    std::optional<int> lastYear;
    for (std::size_t i = 0; i < positions.size() && i < timeLine.size(); ++i) {
        // Skips only the label; the index still advances, so later dates stay under their own
        // points.
        if (!timeLine[i]) continue;
        const plat::Date date = *timeLine[i];
        char text[16];
        std::snprintf(text, sizeof text, "%02d.%02d", month(date), day(date));
        auto dateLabel = vlm_label(13, paletteDarkTextColor());
        dateLabel->setText(text);
        dateLabel->sizeToFit();
        const double height = dateLabel->frame().height();
        dateLabel->setCenter({f + positions[i].x, height / 2 + 4});
        strip->addSubview(dateLabel);
        // `lastYear` starts empty, so the first date shown always gets its year. A run of 11.20,
        // 12.18, 01.05 has a year under the first and the third.
        if (lastYear != year(date)) {
            lastYear = year(date);
            auto yearLabel = vlm_label(15, paletteGrayTextColor());
            yearLabel->setText(std::to_string(*lastYear));
            yearLabel->sizeToFit();
            const plat::Rect under = dateLabel->frame();
            yearLabel->setCenter({under.midX(), under.maxY() + 6 + yearLabel->frame().height() / 2});
            strip->addSubview(yearLabel);
        }
    }
}
