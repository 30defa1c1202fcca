/*
 * Shows the settings table, one switch row to a section. Loading registers a factory for each kind
 * of row, and the table then asks for cells by section number, which picks the identifier to
 * dequeue. The rows read and store their flags themselves, so this screen handles no values.
 */
#include "ui/personal/VLMSettingViewController.h"

#include "platform/text/Localization.h"
#include "ui/personal/VLMProfileFields.h"
#include "ui/personal/VLMSettingSwitchCells.h"

void VLMSettingViewController::viewDidLoad() {
    VLMBackgroundedTableViewController::viewDidLoad();
    setTitle(plat::localized("setup"));
    // Registered under the identifiers used when dequeuing. The factories go through make, so that
    // a new cell is woken and shows its stored flag.
    tableView->registerCell(VLMSettingWifiWarningTableViewCell::kReuseIdentifier,
                            [](const std::string&) { return VLMSettingWifiWarningTableViewCell::make(); });
    tableView->registerCell(VLMUserImprovementTableViewCell::kReuseIdentifier,
                            [](const std::string&) { return VLMUserImprovementTableViewCell::make(); });
    tableView->registerCell(VLMDeviceLogMessageTableViewCell::kReuseIdentifier,
                            [](const std::string&) { return VLMDeviceLogMessageTableViewCell::make(); });
}

std::shared_ptr<plat::TableViewCell> VLMSettingViewController::cellForRowAtIndexPath(
    plat::TableView& table, const plat::IndexPath& indexPath) {
    static constexpr const char* identifiers[] = {VLMSettingWifiWarningTableViewCell::kReuseIdentifier,
                                                  VLMUserImprovementTableViewCell::kReuseIdentifier,
                                                  VLMDeviceLogMessageTableViewCell::kReuseIdentifier};
    // The section number indexes the array above, so anything outside 0 to 2 yields null. A
    // further section needs a new identifier there and a higher limit here.
    if (indexPath.section < 0 || indexPath.section > 2) return nullptr;
    return table.dequeueReusableCell(identifiers[indexPath.section], indexPath);
}

std::optional<std::string> VLMSettingViewController::titleForFooterInSection(plat::TableView&, int section) {
    // Section 1 is the user-improvement row in the identifier order; moving that row means
    // changing this number too.
    if (section == 1) return plat::localized("user_improvement_message");
    return std::nullopt;
}
