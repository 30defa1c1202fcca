#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class VLMViewController;
class VLMDrovankViewController;

// The districts page: the district home of Drovank under a fold-out district selector (a strip with a
// label and a toggle that unfold a panel of district buttons over the content). The third page of the
// home pager, and the native page of the portal's districts route.
class VLMDistrictsViewController : public plat::ViewController {
public:
    static constexpr double kStripTop = 64;
    static constexpr double kStripHeight = 40;
    static constexpr double kFoldDuration = 0.3;
    static constexpr const char* kPageName = "DistrictDrovankView";
    VLMDistrictsViewController() { setPageName(kPageName); }

    static std::shared_ptr<VLMDistrictsViewController> initWithContainerViewController(
        const std::shared_ptr<VLMViewController>& container);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void onToggleButtonPressed(plat::Control* sender);
    void onDrovankButtonPressed(plat::Control& sender);
    void setFoldedPosition();
    void setUnfoldedPosition();
    void showSelectionView();
    void dismissSelectionView();

    std::shared_ptr<VLMViewController> containerViewController() const {
        return containerViewController_.lock();
    }
    bool isUnfolded() const { return unfolded_; }

    std::shared_ptr<plat::Button> toggleButton;
    std::shared_ptr<plat::Label> selectLabel;
    std::shared_ptr<plat::View> contentView;
    std::shared_ptr<plat::View> selectionView;
    std::shared_ptr<plat::Button> drovankButton;
    std::shared_ptr<VLMDrovankViewController> drovankViewController;

private:
    // The interface file of the page, in code.
    void buildViews();

    std::weak_ptr<VLMViewController> containerViewController_;
    bool unfolded_ = false;
};
