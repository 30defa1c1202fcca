#pragma once

#include <memory>
#include <vector>

#include "ui/city/VLMPlateTrendView.h"
#include "ui/shell/VLMViewController.h"

// The car-plate auctions over time: the five latest in the upper chart, the earlier ones in the lower.
// Loads the history from the URL cache when made and from the network each time it shows.
class VLMPlateTrendViewController : public VLMViewController {
public:
    static constexpr const char* kPageName = "PlateTrendView";
    static constexpr std::size_t kRecent = 5;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void updateView();

    std::weak_ptr<VLMPlateTrendView> trendView, trendViewB;

private:
    void loadHistory(bool fromCache);
    std::vector<std::shared_ptr<plat::View>> layout_;
};
