/*
 * Shows four fixed rows whose right-hand texts are rewritten from the current user whenever the
 * screen is about to appear, and opens a modal editor for the row tapped. The cells are created
 * once in viewDidLoad and held both by name and in the section array: the names serve for filling
 * in texts and recognising a tap, the array for answering the table. Editors hand nothing back
 * here; a change shows when the user object is read again.
 */
#include "ui/personal/VLMPersonalDetailInfoViewController.h"

#include "module/common/ValueConversion.h"
#include "module/devices/VLMUserManager.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "ui/common/Palette.h"
#include "ui/personal/VLMProfileFields.h"
#include "ui/personal/VLMProfileSettingViewControllers.h"
#include "ui/personal/VLMSettingTableViewCell.h"

namespace {

// A field can be missing or present as a JSON null, and both count as not filled in.
bool isSet(const std::optional<plat::Json>& field) {
    return field && !field->is_null();
}

}  // namespace

VLMPersonalDetailInfoViewController::VLMPersonalDetailInfoViewController() {
    setTitle(plat::localized("detail_info"));
}

void VLMPersonalDetailInfoViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    tableView = std::make_shared<plat::TableView>(view()->bounds(), plat::TableViewStyle::Grouped);
    tableView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    tableView->setBackgroundColor(paletteBackgroundGrayColor());
    tableView->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    // The table is owned by this screen, so it refers back weakly to avoid a cycle of owners.
    auto self = plat::sharedSelf(this);
    tableView->setDataSource(std::weak_ptr<plat::TableViewDataSource>(self));
    tableView->setDelegate(std::weak_ptr<plat::TableViewDelegate>(self));
    view()->addSubview(tableView);

    auto row = [](const char* title) {
        auto cell = VLMSettingTableViewCell::make();
        cell->textLabel()->setText(plat::localized(title));
        cell->setAccessoryType(plat::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    };
    emailCell = row("email");
    realNameCell = row("real_name");
    ageCell = row("age");
    genderCell = row("gender");
    // The single inner list makes one section, and its order is the order on screen. Taps are
    // matched by cell and not by position, so rows can be moved here without touching the
    // selection code.
    cellArray = {{emailCell, realNameCell, ageCell, genderCell}};
}

void VLMPersonalDetailInfoViewController::viewWillAppear(bool animated) {
    plat::ViewController::viewWillAppear(animated);
    updateView();
}

void VLMPersonalDetailInfoViewController::updateView() {
    // The cells exist only after viewDidLoad, so an earlier call has nothing to write to and
    // returns.
    if (!isViewLoaded()) return;
    const auto user = VLMUserManager::sharedManager().currentUser();
    // With no current user, a default-constructed object stands in, so the rows below need no
    // separate case for it.
    const VLMUserInfoObject info = user ? user->userInfo : VLMUserInfoObject();
    const std::string unfinished = plat::localized("setup_unfinish");
    // The address itself is not shown.
    emailCell->detailTextLabel()->setText(isSet(info.email) ? plat::localized("setup_finish") : unfinished);
    realNameCell->detailTextLabel()->setText(profileText(info.realName).value_or(unfinished));
    // The test is for presence and not for value, so a stored age of 0 shows as 0 and not as
    // unfinished.
    ageCell->detailTextLabel()->setText(isSet(info.age) ? std::to_string(getIntValue(*info.age))
                                                        : unfinished);
    genderCell->detailTextLabel()->setText(
        isSet(info.gender) ? plat::localized(isMaleGender(info.gender) ? "male" : "female") : unfinished);
    // The new texts can differ in length from the old ones, so each cell is asked to lay itself
    // out again.
    for (const auto& cell : {emailCell, realNameCell, ageCell, genderCell}) cell->setNeedsLayout();
}

int VLMPersonalDetailInfoViewController::numberOfRowsInSection(plat::TableView&, int section) {
    return rowCountOf(cellArray, section);
}

std::shared_ptr<plat::TableViewCell> VLMPersonalDetailInfoViewController::cellForRowAtIndexPath(
    plat::TableView&, const plat::IndexPath& path) {
    return cellOf(cellArray, path);
}

// The tapped cell is compared by pointer with the named ones. A cell that matches none leaves the
// editor empty, and nothing is presented. The chosen editor is wrapped in a navigation controller
// of its own, which gives it a bar although it is shown modally.
void VLMPersonalDetailInfoViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                                  const plat::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const auto cell = table.cellForRowAtIndexPath(indexPath);
    std::shared_ptr<plat::ViewController> editor;
    if (cell == ageCell)
        editor = std::make_shared<VLMAgeSettingViewController>();
    else if (cell == genderCell)
        editor = std::make_shared<VLMGenderSettingViewController>();
    else if (cell == realNameCell)
        editor = std::make_shared<VLMRealNameSettingViewController>();
    else if (cell == emailCell)
        editor = std::make_shared<VLMEmailSettingViewController>();
    if (editor) presentViewController(std::make_shared<plat::NavigationController>(editor), true);
}
