#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/devices/VLMDeviceManager.h"
#include "platform/core/Observation.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "ui/personal/VLMWaitingIndicator.h"

// The account's devices in three segments (pending, approved, denied), as the device manager holds
// them; a row opens the device, a swipe removes it after a confirmation. Only the main device loads
// the list. Main loop only.
class VLMDevicesManageViewController : public plat::ViewController,
                                       public plat::TableViewDataSource,
                                       public plat::TableViewDelegate,
                                       public plat::AlertViewDelegate {
public:
    static constexpr double kRowHeight = 60, kSegmentWidthMargin = 120, kSegmentHeight = 30;
    static constexpr const char* kPageName = "DeviceManagementView";
    VLMDevicesManageViewController() { setPageName(kPageName); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The list of the selected segment; null for any other index.
    const std::vector<VLMDeviceManager::DevicePtr>* currentDevices() const;
    void onSegmentControlChanged();
    void receiveDevicesChangedNotification();
    void showActivityView();
    void stopActivityView();

    int numberOfRowsInSection(plat::TableView&, int section) override;
    std::shared_ptr<plat::TableViewCell> cellForRowAtIndexPath(plat::TableView&,
                                                               const plat::IndexPath&) override;
    double heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(plat::TableView& tableView, const plat::IndexPath& indexPath) override;
    plat::TableViewCellEditingStyle editingStyleForRowAtIndexPath(plat::TableView&,
                                                                  const plat::IndexPath&) override {
        return plat::TableViewCellEditingStyle::Delete;
    }
    void commitEditingStyle(plat::TableView&, plat::TableViewCellEditingStyle style,
                            const plat::IndexPath& indexPath) override;
    void didDismissWithButtonIndex(plat::AlertView& alertView, int buttonIndex) override;

    std::shared_ptr<plat::TableView> tableView;
    std::shared_ptr<plat::SegmentedControl> segmentControl;
    // The row swiped for removal, and the device it showed then: the confirmation removes that device.
    std::optional<plat::IndexPath> toDeleteIndexPath;
    std::optional<std::string> toDeleteDeviceID;
    VLMWaitingIndicator activityView;

private:
    std::vector<plat::Subscription> observations_;
    // Counts every change of the rows the table shows: a removal deletes its row with the animation
    // only while the rows are still those of its confirmation.
    unsigned rowsVersion_ = 0;
};
