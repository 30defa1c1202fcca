/*
 * Shows the plate-auction history in two stacked charts. viewDidLoad builds them and then starts a
 * load; updateView reads the history VLMPlateDataGetter holds, splits it by age and passes a slice
 * to each chart through show. The charts have to exist before updateView runs, because it reaches
 * them through weak outlets and skips one that is gone.
 */
#include "ui/city/VLMPlateTrendViewController.h"

#include "module/city/VLMPlateDataGetter.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"

namespace {

constexpr double kTop = 64;
constexpr double kGap = 8;

// The auctions from `first` up to `end`, each chart array in their order.
void show(VLMPlateTrendView& chart, const std::vector<VLMPlateInfo>& history, std::size_t first,
          std::size_t end) {
    // The four arrays grow together and end equally long; the chart would otherwise refuse them.
    std::vector<std::optional<plat::Date>> times;
    std::vector<double> lowest, average, rates;
    for (std::size_t i = first; i < end; ++i) {
        times.push_back(history[i].time);
        lowest.push_back(history[i].lowest);
        average.push_back(history[i].average);
        rates.push_back(history[i].successRate);
    }
    chart.setValuesWithTimeline(std::move(times), std::move(lowest), std::move(average), std::move(rates));
}

}  // namespace

VLMPlateTrendViewController::VLMPlateTrendViewController()
    : VLMCityHistoryViewController(kPageName, [](bool fromCache, plat::OnceCallback<void()> done) {
          VLMPlateDataGetter::sharedInstance().updateHistoryFromCache(fromCache, std::move(done));
      }) {}

void VLMPlateTrendViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    setTitle(plat::localized("plate_trend"));
    view()->setBackgroundColor(paletteBackgroundGrayColor());
    for (auto* outlet : {&trendView, &trendViewB}) {
        auto chart = std::make_shared<VLMPlateTrendView>();
        chart->setBackgroundColor(paletteWhiteColor());
        view()->addSubview(chart);
        *outlet = chart;
        // The outlets are weak, so this list keeps a strong reference to the chart.
        layout_.push_back(chart);
    }
    loadHistory(true);
}

void VLMPlateTrendViewController::viewDidLayoutSubviews() {
    const plat::Rect b = view()->bounds();
    // With a height of 568, the top 64 and three gaps of 8 leave 480, so the charts are 240 high
    // and start at 72 and 320.
    const double height = (b.height() - kTop - 3 * kGap) / 2;
    if (auto chart = trendView.lock()) chart->setFrame({0, kTop + kGap, b.width(), height});
    if (auto chart = trendViewB.lock()) chart->setFrame({0, kTop + 2 * kGap + height, b.width(), height});
    VLMViewController::viewDidLayoutSubviews();
}

void VLMPlateTrendViewController::updateView() {
    const auto& history = VLMPlateDataGetter::sharedInstance().history;
    if (!history || history->empty()) return;
    const std::size_t n = history->size();
    // Twelve auctions split at 7: entries 7 to 11 go up, 0 to 6 down. With five or fewer the split
    // is 0, which keeps the unsigned subtraction from wrapping and gives the lower chart empty
    // arrays.
    const std::size_t split = n > kRecent ? n - kRecent : 0;
    if (auto chart = trendView.lock()) show(*chart, *history, split, n);
    if (auto chart = trendViewB.lock()) show(*chart, *history, 0, split);
}
