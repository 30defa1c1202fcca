#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/text/Date.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "ui/city/VLMCityHistoryViewController.h"
#include "ui/city/VLMSingleChartView.h"

// The fuel prices of the six latest releases, one chart per grade, with the release dates under the
// charts. Loads the history from the URL cache when made and from the network each time it shows.
class VLMGasTrendViewController : public VLMCityHistoryViewController, public VLMSingleChartViewDelegate {
public:
    VLMGasTrendViewController();

    static constexpr const char* kPageName = "GasTrendView";
    static constexpr std::size_t kCharted = 6;
    static constexpr double kCaptionHeight = 35;
    static constexpr double kDateStripHeight = 56;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void updateView() override;
    // Lays the date labels (and a year label at each change of year) under the 92 chart's points.
    void onChartDrawedWithPositions(const std::vector<plat::Point>& positions) override;

    std::weak_ptr<plat::View> botView;
    std::weak_ptr<VLMSingleChartView> gas92View, gas95View, gas89View, dieselView;
    std::weak_ptr<plat::Label> gas92Label, gas95Label, gas89Label, dieselLabel;
    std::vector<std::optional<plat::Date>> timeLine;

private:
    void buildLayout();
    // The views of the layout, which the weak outlets above point to.
    std::vector<std::shared_ptr<plat::View>> layout_;
};
