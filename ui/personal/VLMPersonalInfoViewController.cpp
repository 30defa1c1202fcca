/*
 * Runs the my-account screen as a table of fixed cells in four sections: avatar, profile texts,
 * security and logout. Texts and avatar are filled from the user manager at load and again on each
 * user-info notification. A tap is matched to its cell and leads to the avatar picker, a modal
 * editor or the pushed detail screen. A picked avatar goes through an action sheet and an image
 * picker to an upload, and is shown in the row without waiting for the answer. Logging out is done
 * by its own cell, which calls back here just to close the screen.
 */
#include "ui/personal/VLMPersonalInfoViewController.h"

#include "module/devices/VLMSafeMessageManager.h"
#include "module/devices/VLMUserManager.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/WeakSelf.h"
#include "platform/net/UrlCache.h"
#include "platform/system/Device.h"
#include "platform/text/Localization.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"
#include "ui/common/Palette.h"
#include "ui/personal/VLMLogOutTableViewCell.h"
#include "ui/personal/VLMModifyPasswordViewController.h"
#include "ui/personal/VLMPersonalDetailInfoViewController.h"
#include "ui/personal/VLMPersonalHeadTableViewCell.h"
#include "ui/personal/VLMProfileFields.h"
#include "ui/personal/VLMProfileSettingViewControllers.h"
#include "ui/personal/VLMSafeMessageViewController.h"
#include "ui/personal/VLMSettingTableViewCell.h"

namespace {

// The shared form of the five plain rows. Callers add the right-hand text or the badge themselves.
std::shared_ptr<VLMSettingTableViewCell> makeRow(const char* title) {
    auto cell = VLMSettingTableViewCell::make();
    cell->textLabel()->setText(plat::localized(title));
    cell->setAccessoryType(plat::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

// The field's text, or "setup_unfinish" when it is absent or empty.
std::string filledOrUnfinished(const std::optional<plat::Json>& field) {
    const auto text = profileText(field);
    return text && !text->empty() ? *text : plat::localized("setup_unfinish");
}

}  // namespace

VLMPersonalInfoViewController::VLMPersonalInfoViewController() {
    setPageName(kPageName);
    setTitle(plat::localized("my_account"));
}

void VLMPersonalInfoViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    navigationItem()->setBackBarButtonItem(
        plat::BarButtonItem::withTitle("", plat::BarButtonItemStyle::Plain, nullptr));
    tableView = std::make_shared<plat::TableView>(view()->bounds(), plat::TableViewStyle::Grouped);
    // Only the height follows the view. The width stays as it was at load, which is also the width
    // the avatar and logout cells are built with below.
    tableView->autoresizingMask = plat::FlexibleHeight;
    // Extra scrolling room under the last row, so the logout button can be moved clear of the
    // bottom edge.
    tableView->setContentInset({0, 0, kBottomInset, 0});
    tableView->setBackgroundColor(paletteBackgroundGrayColor());
    tableView->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    auto self = plat::sharedSelf(this);
    tableView->setDataSource(std::weak_ptr<plat::TableViewDataSource>(self));
    tableView->setDelegate(std::weak_ptr<plat::TableViewDelegate>(self));

    const double width = view()->bounds().width();
    headCell = VLMPersonalHeadTableViewCell::make(width);
    headCell->setAccessoryType(plat::TableViewCellAccessoryType::DisclosureIndicator);
    nickNameCell = makeRow("nickname");
    signatureCell = makeRow("personal_signature");
    detailInfoCell = makeRow("detail_info");
    modifyPasswordCell = makeRow("change_password");
    safeMessageCell = makeRow("signin_safe_message");
    // Starting texts; updateView replaces the first two before this method ends. The detail row
    // keeps its text, since nothing updates it later.
    nickNameCell->detailTextLabel()->setText(plat::localized("setup_unfinish"));
    signatureCell->detailTextLabel()->setText(plat::localized("setup_unfinish"));
    detailInfoCell->detailTextLabel()->setText(plat::localized("setup_detail_info"));
    // Decided once: a safety message set from here shows the next time the screen opens.
    safeMessageCell->setShowBadge(VLMSafeMessageManager::sharedInstance().safeMessageSet ==
                                  VLMSafeMessageState::NotSet);
    // The button inside the cell takes the press, so the row itself shows no selection. The link
    // back to this screen is weak, because the screen owns the cell through cellArray and a strong
    // one would close a cycle.
    logoutCell = VLMLogOutTableViewCell::make(width);
    logoutCell->selectionStyle = plat::TableViewCellSelectionStyle::None;
    logoutCell->personalInfoViewController = self;

    cellArray = {{headCell},
                 {nickNameCell, signatureCell, detailInfoCell},
                 {modifyPasswordCell, safeMessageCell},
                 {logoutCell}};
    view()->addSubview(tableView);
    // Runs after the cells exist, because it writes to them without checking. The observer is
    // added after that for the same reason: a notification leads to the same method.
    updateView(true);
    auto weak = plat::weakSelf(this);
    // The subscription is held by this screen, so its handler refers to the screen weakly; a
    // strong capture would keep the screen from being released.
    userInfoChanged_ = plat::NotificationCenter::defaultCenter().addObserver(
        VLM_USER_INFO_CHANGED_NOTIFICATION, [weak](const plat::Notification&) {
            if (auto screen = weak.lock()) screen->updateView(false);
        });
}

// Reads the user afresh on each call. Without a user both texts fall back to the unfinished one.
// The avatar is requested anew as well, so each user-info notification also starts an avatar load
// and briefly brings back the placeholder.
void VLMPersonalInfoViewController::updateView(bool) {
    const auto user = VLMUserManager::sharedManager().currentUser();
    nickNameCell->detailTextLabel()->setText(
        filledOrUnfinished(user ? user->userInfo.nickName : std::nullopt));
    signatureCell->detailTextLabel()->setText(
        filledOrUnfinished(user ? user->userInfo.signature : std::nullopt));
    nickNameCell->setNeedsLayout();
    signatureCell->setNeedsLayout();
    headCell->refreshHead();
}

// Offers the gallery and the camera. An action's handler runs after this method has returned, so
// it holds copies of the weak reference and the source, while the helper that builds the actions
// may use locals by reference because it is called only in here.
void VLMPersonalInfoViewController::onAvatarImagePressed() {
    auto sheet =
        plat::AlertController::make(std::nullopt, std::nullopt, plat::AlertControllerStyle::ActionSheet);
    auto weak = plat::weakSelf(this);
    sheet->addAction(
        plat::AlertAction::make(plat::localized("cancel"), plat::AlertActionStyle::Cancel, nullptr));
    auto offer = [&](const char* title, plat::ImagePickerSourceType source) {
        sheet->addAction(plat::AlertAction::make(plat::localized(title), plat::AlertActionStyle::Default,
                                                 [weak, source](plat::AlertAction&) {
                                                     if (auto screen = weak.lock())
                                                         screen->actionSheetClickedButton(source);
                                                 }));
    };
    offer("photo_gallery", plat::ImagePickerSourceType::PhotoLibrary);
    offer("take_photo", plat::ImagePickerSourceType::Camera);
    presentViewController(sheet, true);
}

void VLMPersonalInfoViewController::actionSheetClickedButton(plat::ImagePickerSourceType source) {
    // On a tablet the choice ends with a log entry and no picker appears.
    if (plat::Device::current().userInterfaceIdiom() == plat::UserInterfaceIdiom::Pad) {
        LOG_ERROR("{} - cannot support ipad now.", __func__);
        return;
    }
    auto picker = std::make_shared<plat::ImagePickerController>(source);
    picker->delegate = std::weak_ptr<plat::ImagePickerControllerDelegate>(plat::sharedSelf(this));
    // Editing is switched on because the result handler reads the edited image and not the
    // original one.
    picker->allowsEditing = true;
    presentViewController(picker, true);
}

// Starts the upload, closes the picker and puts the picture in the row straight away. Setting it
// through the cell also outdates an avatar load still running, so an older picture cannot replace
// the chosen one. With no edited image, no upload is started.
void VLMPersonalInfoViewController::didFinishPickingMedia(plat::ImagePickerController& picker,
                                                          const plat::ImagePickerResult& result) {
    const plat::ImagePtr image = result.editedImage;
    if (image) {
        auto weak = plat::weakSelf(this);
        VLMUserManager::sharedManager().updateAvatarImage(
            image,
            [](const std::optional<std::string>&) {
                // The stale avatar leaves both caches, so the next load fetches the new one; the URL
                // cache keeps it under the address it is fetched from, over TLS.
                VLMUserManager::sharedManager().removeCachedAvatar();
                // If no address can be formed, there is no key to look up and the URL cache is
                // left as it is. The success handler captures nothing from the screen, so both
                // caches are cleared even after the screen has closed.
                if (const auto address = VLMWebserviceManagerV2::sharedInstance().urlFromRelativeURL(
                        "api/account/avatar", VLMHttpType::TLS))
                    plat::UrlCache::shared()->removeCachedResponse(plat::HttpRequest(*address));
            },
            [weak](const std::optional<std::string>&) {
                // The message needs a view to appear on, so a failure that arrives after the
                // screen has gone is not shown.
                if (auto screen = weak.lock())
                    plat::Toast::show(plat::localized("upload_head_failure"), screen->view(),
                                      plat::Seconds(kUploadFailureMessage));
            });
    }
    picker.dismissViewController(true);
    headCell->setHeadImage(image);
}

void VLMPersonalInfoViewController::didCancel(plat::ImagePickerController& picker) {
    picker.dismissViewController(true);
}

// Called by the logout cell once the account has been deleted. This screen is expected on a
// navigation stack; outside one there is nothing to pop and the call does nothing.
void VLMPersonalInfoViewController::onLogout() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Each screen shown this way gets a navigation controller of its own, since a modal screen has no
// bar otherwise. The password form depends on that: its close control sits in the navigation item,
// and without a bar there would be no way to cancel.
void VLMPersonalInfoViewController::present(const std::shared_ptr<plat::ViewController>& screen) {
    presentViewController(std::make_shared<plat::NavigationController>(screen), true);
}

int VLMPersonalInfoViewController::numberOfSectionsInTableView(plat::TableView&) {
    return static_cast<int>(cellArray.size());
}

int VLMPersonalInfoViewController::numberOfRowsInSection(plat::TableView&, int section) {
    return rowCountOf(cellArray, section);
}

std::shared_ptr<plat::TableViewCell> VLMPersonalInfoViewController::cellForRowAtIndexPath(
    plat::TableView&, const plat::IndexPath& path) {
    return cellOf(cellArray, path);
}

// The avatar row reports the height its cell was built with, 96, so a change there carries over;
// the rows of the other sections share one height.
double VLMPersonalInfoViewController::heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath& path) {
    return path.section == 0 ? headCell->frame().height() : kRowHeight;
}

// The four headers come to 10 + 0.1 + 20 + 20 = 50.1. The near-zero one keeps the profile rows
// close under the avatar, while the security and logout sections stand apart.
double VLMPersonalInfoViewController::heightForHeaderInSection(plat::TableView&, int section) {
    switch (section) {
        case 0:
            return 10;
        case 1:
            return 0.1;
        default:
            return 20;
    }
}

// Cells are compared by pointer, so the order in cellArray can change without affecting what a tap
// opens. The logout cell matches none of the tests, so a tap beside its button does nothing more
// than deselect the row.
void VLMPersonalInfoViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                            const plat::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const auto cell = table.cellForRowAtIndexPath(indexPath);
    if (!cell) return;
    if (cell == headCell) return onAvatarImagePressed();
    if (cell == nickNameCell) return present(std::make_shared<VLMNickNameSettingViewController>());
    if (cell == signatureCell) return present(std::make_shared<VLMSignatureSettingViewController>());
    // The one destination that is pushed instead of presented, so it shares this screen's
    // navigation stack and is left by going back. Without a navigation controller the tap has no
    // effect.
    if (cell == detailInfoCell) {
        if (auto navigation = navigationController())
            navigation->pushViewController(std::make_shared<VLMPersonalDetailInfoViewController>(), true);
        return;
    }
    if (cell == modifyPasswordCell) return present(std::make_shared<VLMModifyPasswordViewController>());
    if (cell == safeMessageCell) return present(std::make_shared<VLMSafeMessageViewController>());
}
