#pragma once

#include <memory>

#include "module/promotions/VLMPromotionModel.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class VLMViewController;

// The promotions tab: one card per running promotion, loaded each time the page loads; a card opens
// its web page on the main screen's stack.
class VLMActivityTempViewController : public plat::ViewController,
                                      public plat::TableViewDataSource,
                                      public plat::TableViewDelegate {
public:
    static constexpr double kSectionGap = 4.0;
    static constexpr const char* kPageName = "ActivityView";
    VLMActivityTempViewController() { setPageName(kPageName); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    int numberOfSectionsInTableView(plat::TableView&) override;
    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(plat::TableView&, const plat::IndexPath& indexPath) override;
    double heightForFooterInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::View> viewForFooterInSection(plat::TableView&, int section) override;

    void startLoadingAnimation();
    void stopLoadingAnimation();
    // Pushes the promotion's web page when it has an href; one that does not read loads nothing.
    void openPromotion(const VLMPromotionModel& promotion);

    void setContainerViewController(const std::shared_ptr<VLMViewController>& container) {
        containerViewController = container;
    }

    // The screen on whose navigation stack the tab pushes its screens.
    std::weak_ptr<VLMViewController> containerViewController;
    std::shared_ptr<plat::TableView> tableView;
    std::shared_ptr<plat::View> noContentView;
    std::shared_ptr<plat::ActivityIndicatorView> indicatorView;
};
