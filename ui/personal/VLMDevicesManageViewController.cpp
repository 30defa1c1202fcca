/*
 * Shows one of three device lists that belong to the shared device manager, reading the list again
 * in each table callback instead of keeping a copy. A segment change, a reappearance and the
 * manager's notification all raise rowsVersion_ and reload the table. A removal takes three steps:
 * the swipe records the device and raises an alert, the alert's dismissal looks the device up
 * again by its ID, and the manager's answer takes the row out or reloads, depending on whether
 * rowsVersion_ has moved since.
 */
#include "ui/personal/VLMDevicesManageViewController.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Screen.h"
#include "platform/text/Localization.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "ui/common/Palette.h"
#include "ui/personal/VLMDeviceDetailViewController.h"
#include "ui/personal/VLMDeviceTableViewCellSimple.h"
#include "ui/personal/VLMProfileFields.h"

void VLMDevicesManageViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    setTitle(plat::localized("device_management"));
    view()->setBackgroundColor(paletteBackgroundGrayColor());
    segmentControl = std::make_shared<plat::SegmentedControl>(std::vector<std::string>{
        plat::localized("to_be_commit"), plat::localized("agreed"), plat::localized("rejected")});
    segmentControl->setFrame({0, 0, plat::Screen::bounds().width() - kSegmentWidthMargin, kSegmentHeight});
    // A title view takes the bar's white tint; the white selected segment shows its title in the bar's red.
    segmentControl->tint = paletteWhiteColor();
    plat::TextAttributes selected;
    selected.foregroundColor = paletteThemeRedColor();
    segmentControl->setTitleTextAttributes(selected, plat::ControlStateSelected);
    navigationItem()->setTitleView(segmentControl);

    tableView = std::make_shared<plat::TableView>(view()->bounds(), plat::TableViewStyle::Plain);
    tableView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    tableView->setBackgroundColor(paletteBackgroundGrayColor());
    tableView->setTableFooterView(std::make_shared<plat::View>());
    tableView->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    tableView->registerCell(VLMDeviceTableViewCellSimple::kReuseIdentifier,
                            [](const std::string&) { return VLMDeviceTableViewCellSimple::make(); });
    auto self = plat::sharedSelf(this);
    // The table gets weak pointers because this controller owns the table; strong ones would form
    // a cycle and keep both alive.
    tableView->setDataSource(std::weak_ptr<plat::TableViewDataSource>(self));
    tableView->setDelegate(std::weak_ptr<plat::TableViewDelegate>(self));
    view()->addSubview(tableView);

    auto weak = plat::weakSelf(this);
    segmentControl->addTarget(plat::bindWeak(weak, &VLMDevicesManageViewController::onSegmentControlChanged),
                              plat::ControlEventValueChanged, weak);
    segmentControl->setSelectedSegmentIndex(0);
    // The observer is in place before the list is requested below, so a notification posted while
    // that request is being handled still reaches the table.
    observations_.push_back(plat::NotificationCenter::defaultCenter().addObserver(
        VLM_DEVICES_CHANGED_NOTIFICATION,
        plat::bindWeak(weak, &VLMDevicesManageViewController::receiveDevicesChangedNotification)));
    // The manager's notification shows the answer.
    VLMDeviceManager::sharedInstance().updateDeviceList(nullptr);
}

// The lists belong to the manager and may have changed while another screen was in front, so each
// appearance counts as new rows.
void VLMDevicesManageViewController::viewWillAppear(bool animated) {
    plat::ViewController::viewWillAppear(animated);
    ++rowsVersion_;
    tableView->reloadData();
}

// Returns a pointer into the manager, not a copy, so use it at once and do not keep it for a later
// callback. Before viewDidLoad() has built the control the index counts as -1 and the result is
// null.
const std::vector<VLMDeviceManager::DevicePtr>* VLMDevicesManageViewController::currentDevices() const {
    auto& manager = VLMDeviceManager::sharedInstance();
    switch (segmentControl ? segmentControl->selectedSegmentIndex() : -1) {
        case 0:
            return &manager.pendingDevices;
        case 1:
            return &manager.approvedDevices;
        case 2:
            return &manager.deniedDevices;
        default:
            return nullptr;
    }
}

// Another segment means another list. A removal sent at version 4 finds version 5 after the switch
// and reloads, instead of deleting a row number that belonged to the earlier list.
void VLMDevicesManageViewController::onSegmentControlChanged() {
    ++rowsVersion_;
    tableView->reloadData();
}

void VLMDevicesManageViewController::receiveDevicesChangedNotification() {
    ++rowsVersion_;
    tableView->reloadData();
}

void VLMDevicesManageViewController::showActivityView() {
    activityView.show(view(), plat::ActivityIndicatorView::Style::Gray, plat::sharedSelf(this));
}

void VLMDevicesManageViewController::stopActivityView() {
    activityView.stop();
}

// Without a list the table is simply empty.
int VLMDevicesManageViewController::numberOfRowsInSection(plat::TableView&, int) {
    const auto* devices = currentDevices();
    return devices ? static_cast<int>(devices->size()) : 0;
}

std::shared_ptr<plat::TableViewCell> VLMDevicesManageViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<VLMDeviceTableViewCellSimple>(
        table.dequeueReusableCell(VLMDeviceTableViewCellSimple::kReuseIdentifier));
    if (!cell) cell = VLMDeviceTableViewCellSimple::make();
    const auto* devices = currentDevices();
    // The range is checked again because the manager's list can shrink after the table last
    // counted its rows. Such a row gets a cell that is not filled, and nothing is read past the
    // end.
    if (devices && indexPath.row >= 0 && indexPath.row < static_cast<int>(devices->size())) {
        cell->setDeviceObject((*devices)[indexPath.row]);
        cell->update();
    }
    return cell;
}

void VLMDevicesManageViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                             const plat::IndexPath& indexPath) {
    const auto* devices = currentDevices();
    if (devices && indexPath.row >= 0 && indexPath.row < static_cast<int>(devices->size())) {
        auto detail = std::make_shared<VLMDeviceDetailViewController>();
        // The detail screen is handed the device and not the row number, so a later change of the
        // list does not point it at another device.
        detail->setDeviceObject((*devices)[indexPath.row]);
        if (auto navigation = navigationController()) navigation->pushViewController(detail, true);
    }
    // Runs even when the row no longer exists, so the highlight does not stay behind.
    table.deselectRowAtIndexPath(indexPath, true);
}

// Removes nothing yet; it only notes the target and asks. The ID is kept beside the index path
// because rows can move while the alert is open: if A leaves the list [A, B, C], C moves from row
// 2 to row 1.
void VLMDevicesManageViewController::commitEditingStyle(plat::TableView&,
                                                        plat::TableViewCellEditingStyle style,
                                                        const plat::IndexPath& indexPath) {
    if (style != plat::TableViewCellEditingStyle::Delete) return;
    const auto* devices = currentDevices();
    if (!devices || indexPath.row < 0 || indexPath.row >= static_cast<int>(devices->size())) return;
    toDeleteIndexPath = indexPath;
    toDeleteDeviceID = (*devices)[indexPath.row]->deviceID;
    auto alert = std::make_shared<plat::AlertView>(
        plat::localized("prompt"), plat::localized("remove_device_message"),
        std::weak_ptr<plat::AlertViewDelegate>(plat::sharedSelf(this)), plat::localized("cancel"),
        std::vector<std::string>{plat::localized("ok")});
    alert->show();
}

void VLMDevicesManageViewController::didDismissWithButtonIndex(plat::AlertView& alertView, int buttonIndex) {
    ASSERT_MAIN_THREAD();
    // The ID is taken out before any check, so a cancel also clears it and a later dismissal
    // without a new swipe has nothing to delete.
    const auto deviceID = std::exchange(toDeleteDeviceID, std::nullopt);
    if (buttonIndex != alertView.firstOtherButtonIndex() || !toDeleteIndexPath || !deviceID) return;
    // The device confirmed, wherever a reload has put it meanwhile; nothing when it has gone.
    const auto& all = VLMDeviceManager::sharedInstance().devices;
    // Searches the manager's whole list and not just the segment shown, so a device that has moved
    // from pending to approved since the swipe is still found.
    const bool listed =
        std::any_of(all.begin(), all.end(), [&](const auto& d) { return d->deviceID == deviceID; });
    if (!listed) {
        LOG_INFO("{} - the device is no longer listed", __func__);
        toDeleteIndexPath.reset();
        return;
    }
    // Where the device stands now among the rows shown, if it is shown.
    std::optional<plat::IndexPath> row;
    // The row stays empty when the device now stands in another segment. The request goes out all
    // the same, and the success handler then reloads the table.
    if (const auto* devices = currentDevices()) {
        const auto at = std::find_if(devices->begin(), devices->end(),
                                     [&](const auto& d) { return d->deviceID == deviceID; });
        if (at != devices->end()) row = plat::IndexPath::forRow(static_cast<int>(at - devices->begin()), 0);
    }
    auto weak = plat::weakSelf(this);
    // The answer may come after the screen has gone, so both handlers hold it weakly. The version
    // is copied when the request is sent, to be compared with the one in force when the answer
    // arrives.
    VLMDeviceManager::sharedInstance().deleteDevice(
        *deviceID,
        [weak, row, version = rowsVersion_] {
            auto self = weak.lock();
            if (!self) return;
            self->toDeleteIndexPath.reset();
            // The manager has already dropped the record, so its row goes; rows changed since
            // are read afresh instead.
            const bool sameRows = row && version == self->rowsVersion_;
            // Raised before the table is touched, because this removal changes the rows too. Of
            // two removals sent at version 7, the first answer moves the version on, so the second
            // no longer relies on its stored row and reloads.
            ++self->rowsVersion_;
            if (sameRows)
                self->tableView->deleteRowsAtIndexPaths({*row}, plat::TableViewRowAnimation::Automatic);
            else
                self->tableView->reloadData();
        },
        [weak] {
            if (auto self = weak.lock()) self->toDeleteIndexPath.reset();
        });
}
