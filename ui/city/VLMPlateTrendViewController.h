#pragma once

#include <memory>
#include <vector>

#include "ui/city/VLMCityHistoryViewController.h"
#include "ui/city/VLMPlateTrendView.h"

// The car-plate auctions over time: the five latest in the upper chart, the earlier ones in the lower.
// Loads the history from the URL cache when made and from the network each time it shows.
class VLMPlateTrendViewController : public VLMCityHistoryViewController {
public:
    VLMPlateTrendViewController();

    static constexpr const char* kPageName = "PlateTrendView";
    static constexpr std::size_t kRecent = 5;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void updateView() override;

    std::weak_ptr<VLMPlateTrendView> trendView, trendViewB;

private:
    std::vector<std::shared_ptr<plat::View>> layout_;
};
