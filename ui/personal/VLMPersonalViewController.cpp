/*
 * Shows a fixed set of cells, built once in viewDidLoad, and afterwards changes just their texts
 * and badges. The table's data source reads the cells from cellArray, and a tap on a row is
 * matched by comparing cell pointers, then leads to a pushed screen or to the login. updateView
 * and updateBadgeValue run before each appearance and again on notifications, so they read the
 * account, device and badge state afresh. Both return early until the view is loaded, because the
 * cells do not exist before that. Pushing a screen hides the bottom bar, and the next appearance
 * of this one shows it again.
 */
#include "ui/personal/VLMPersonalViewController.h"

#include "captive/VLMAuthenticationCoordinator.h"
#include "module/account/VLMAccountManager.h"
#include "module/common/NotificationHelpers.h"
#include "module/devices/VLMDeviceManager.h"
#include "module/devices/VLMSafeMessageManager.h"
#include "module/login/VLMLoginManager.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/system/Application.h"
#include "platform/text/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMBottomBarVisibility.h"
#include "ui/personal/VLMAboutTableViewController.h"
#include "ui/personal/VLMAchieveViewController.h"
#include "ui/personal/VLMAvatarTableViewCell.h"
#include "ui/personal/VLMDevicesManageViewController.h"
#include "ui/personal/VLMFeedbackViewController.h"
#include "ui/personal/VLMPersonalInfoViewController.h"
#include "ui/personal/VLMProfileFields.h"
#include "ui/personal/VLMRequireMainDeviceViewController.h"
#include "ui/personal/VLMSettingTableViewCell.h"
#include "ui/personal/VLMSettingViewController.h"

namespace {

// Title and detail are localization keys, not finished texts. A null detail leaves the right-hand
// label alone, as for the account and device rows, whose detail depends on the account and is
// filled in by updateView.
std::shared_ptr<VLMSettingTableViewCell> makeRow(const char* title, const char* detail, const char* image) {
    auto cell = VLMSettingTableViewCell::make();
    cell->textLabel()->setText(plat::localized(title));
    if (detail) cell->detailTextLabel()->setText(plat::localized(detail));
    cell->imageView()->setImage(plat::Image::named(image));
    cell->setBackgroundColor(paletteWhiteColor());
    cell->setAccessoryType(plat::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

// Decides the first title and where a tap leads. updateView goes by getCurrentEnvironAccount
// instead, so a change to what counts as logged in has to consider both.
bool loggedIn() {
    return VLMAccountManager::sharedInstance().accountCanLogin();
}

}  // namespace

// The cells must be made before the observers are added at the end: the handlers use them without
// a null check once the view counts as loaded.
void VLMPersonalViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    setTitle(plat::localized(loggedIn() ? "person_center" : "person_center_no_login"));
    // Screens pushed from here show a back arrow without text.
    navigationItem()->setBackBarButtonItem(
        plat::BarButtonItem::withTitle("", plat::BarButtonItemStyle::Plain, nullptr));

    tableView = std::make_shared<plat::TableView>(view()->bounds(), plat::TableViewStyle::Grouped);
    tableView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    tableView->setBackgroundColor(paletteBackgroundGrayColor());
    tableView->showsVerticalScrollIndicator = false;
    tableView->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    // The controller owns the table, so the table gets weak pointers back; shared ones would form
    // a cycle and neither would be freed.
    auto self = plat::sharedSelf(this);
    tableView->setDataSource(std::weak_ptr<plat::TableViewDataSource>(self));
    tableView->setDelegate(std::weak_ptr<plat::TableViewDelegate>(self));
    tableView->setContentInset({0, 0, kBottomInset, 0});

    // The height comes from the same function as in heightForRowAtIndexPath. Change both together,
    // or the cell is laid out for another height than its row has.
    avatarCell = VLMAvatarTableViewCell::make(
        view()->bounds().width(),
        VLMAvatarTableViewCell::heightForScreenHeight(plat::Screen::bounds().height()));
    // Turns off the highlight and not the tap: the row is still handled in
    // accessoryButtonTappedForRowWithIndexPath.
    avatarCell->selectionStyle = plat::TableViewCellSelectionStyle::None;
    avatarCell->personalViewController = self;

    auto achievement = makeRow("my_achievement", "check_my_achievement", "icon_achieve");
    achievement->textLabel()->setTextColor(paletteOrangeColor());
    achivementCell = achievement;
    accountCell = makeRow("my_account", nullptr, "icon_personal_account");
    deviceManageCell = makeRow("device_management", nullptr, "icon_personal_devices");
    settingCell = makeRow("setup", "preferences", "icon_personal_setting");
    aboutCell = makeRow("about", "client_info", "icon_personal_about");
    feedbackCell = makeRow("user_feedback", "providing_feedback", "icon_personal_feedback");

    // The avatar must stay at section 0, row 0, since heightForRowAtIndexPath finds it by
    // position. Taps are matched by cell, so the rows of the second section can be reordered here
    // without touching the tap handling.
    cellArray = {{avatarCell, achivementCell},
                 {accountCell, deviceManageCell, settingCell, aboutCell, feedbackCell}};
    view()->addSubview(tableView);

    // The handlers hold the controller weakly because it keeps the subscriptions itself; a shared
    // pointer in them would keep it alive through its own member.
    auto weak = plat::weakSelf(this);
    auto& center = plat::NotificationCenter::defaultCenter();
    observations_.push_back(
        center.addObserver(VLM_DEVICES_CHANGED_NOTIFICATION,
                           plat::bindWeak(weak, &VLMPersonalViewController::updateBadgeValue)));
    observations_.push_back(center.addObserver(VLM_WS_AUTH_RESULT_NOTIFICATION,
                                               plat::bindWeak(weak, &VLMPersonalViewController::updateView)));
    observations_.push_back(
        center.addObserver(VLM_BECOME_MAINDEVICE_NOTIFICATION,
                           plat::bindWeak(weak, &VLMPersonalViewController::showDeviceManagementView)));
}

// Refreshing here picks up what changed while another screen covered this one, such as a new user
// name. The notification undoes the hiding done by push.
void VLMPersonalViewController::viewWillAppear(bool animated) {
    plat::ViewController::viewWillAppear(animated);
    updateView();
    updateBadgeValue();
    postNotificationNamedWithFlag(VLM_BOTTOM_BAR_CHANGED_NOTIFICATION, true);
}

// Also the handler for the authentication result, so that notification has to arrive on the main
// thread.
void VLMPersonalViewController::updateView() {
    ASSERT_MAIN_THREAD();
    if (!isViewLoaded()) return;
    const auto account = VLMAccountManager::sharedInstance().getCurrentEnvironAccount();
    setTitle(plat::localized(account ? "person_center" : "person_center_no_login"));
    LOG_INFO("personal centre: {}", account ? "shows the stored account" : "shows no account");
    // Without an account the text is emptied, or the name of the previous one would stay in the
    // reused cell.
    accountCell->detailTextLabel()->setText(account ? account->username() : "");
    avatarCell->refreshAvatar();
    avatarCell->refreshUserInfo();
    if (account) {
        // The wording follows the same isMainDevice flag that the tap handler tests, so the row
        // announces which of the two screens it will open.
        deviceManageCell->detailTextLabel()->setText(plat::localized(
            VLMDeviceManager::sharedInstance().isMainDevice ? "look_and_management" : "no_right"));
        accountCell->setShowBadge(VLMSafeMessageManager::sharedInstance().safeMessageSet ==
                                  VLMSafeMessageState::NotSet);
    } else {
        deviceManageCell->detailTextLabel()->setText(plat::localized("require_login_short"));
    }
    accountCell->setNeedsLayout();
    deviceManageCell->setNeedsLayout();
}

// The badge follows the number on the application icon, not the device manager: 2 shows it, 0
// hides it. Whoever posts the devices notification must therefore set that number first, or the
// old one is read here.
void VLMPersonalViewController::updateBadgeValue() {
    if (!isViewLoaded()) return;
    deviceManageCell->setShowBadge(plat::ApplicationCore::shared().applicationIconBadgeNumber() > 0);
}

// Screens opened by a tap go through here so that the bottom bar disappears with them. Code that
// pushes in another way must post the notification itself, as showDeviceManagementView does.
void VLMPersonalViewController::push(const std::shared_ptr<plat::ViewController>& screen) {
    if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
    postNotificationNamedWithFlag(VLM_BOTTOM_BAR_CHANGED_NOTIFICATION, false);
}

// Popping first keeps a second device list from being stacked on an open one, and doing it without
// animation leaves the push as the one visible transition.
void VLMPersonalViewController::showDeviceManagementView() {
    if (auto navigation = navigationController()) {
        navigation->popToRootViewControllerAnimated(false);
        navigation->pushViewController(std::make_shared<VLMDevicesManageViewController>(), true);
    }
    postNotificationNamedWithFlag(VLM_BOTTOM_BAR_CHANGED_NOTIFICATION, false);
}

void VLMPersonalViewController::showLoginScreen() {
    VLMAuthenticationCoordinator::sharedInstance().showConnectionViewControllerForPasswordChange(false, false,
                                                                                                 nullptr);
}

// Serves both the avatar and the account row. It checks the login itself because it is public and
// can be called without passing the check in the tap handler.
void VLMPersonalViewController::onAvatarImagePressed() {
    if (!loggedIn()) return showLoginScreen();
    push(std::make_shared<VLMPersonalInfoViewController>());
}

void VLMPersonalViewController::onAchieveViewPressed() {
    if (!loggedIn()) return showLoginScreen();
    push(std::make_shared<VLMAchieveViewController>());
}

// The order of the tests matters: settings, about and feedback come before the login check because
// they work without an account. Moved below it, they would do nothing for a person who is not
// logged in. A path without a cell is ignored.
void VLMPersonalViewController::accessoryButtonTappedForRowWithIndexPath(plat::TableView& table,
                                                                         const plat::IndexPath& indexPath) {
    const auto cell = table.cellForRowAtIndexPath(indexPath);
    if (!cell) return;
    if (cell == settingCell)
        return push(std::make_shared<VLMSettingViewController>(plat::TableViewStyle::Grouped));
    if (cell == aboutCell) return push(std::make_shared<VLMAboutTableViewController>());
    if (cell == feedbackCell) return push(std::make_shared<VLMFeedbackViewController>());
    if (!loggedIn()) {
        if (cell == avatarCell || cell == achivementCell || cell == accountCell || cell == deviceManageCell)
            showLoginScreen();
        return;
    }
    if (cell == avatarCell || cell == accountCell) return onAvatarImagePressed();
    if (cell == achivementCell) return onAchieveViewPressed();
    if (cell == deviceManageCell) {
        // The main device goes straight to the list. Another device gets the request screen, which
        // is handed this controller before it is pushed.
        if (VLMDeviceManager::sharedInstance().isMainDevice)
            return push(std::make_shared<VLMDevicesManageViewController>());
        auto request = std::make_shared<VLMRequireMainDeviceViewController>();
        request->setPersonalViewController(plat::sharedSelf(this));
        push(request);
    }
}

int VLMPersonalViewController::numberOfSectionsInTableView(plat::TableView&) {
    return static_cast<int>(cellArray.size());
}

int VLMPersonalViewController::numberOfRowsInSection(plat::TableView&, int section) {
    return rowCountOf(cellArray, section);
}

// Rows of the second section get their arrow set again each time they are asked for; those of the
// first keep what they were built with.
std::shared_ptr<plat::TableViewCell> VLMPersonalViewController::cellForRowAtIndexPath(
    plat::TableView&, const plat::IndexPath& path) {
    auto cell = cellOf(cellArray, path);
    if (cell && path.section != 0)
        cell->setAccessoryType(plat::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

double VLMPersonalViewController::heightForRowAtIndexPath(plat::TableView&, const plat::IndexPath& path) {
    if (path.section == 0 && path.row == 0)
        return VLMAvatarTableViewCell::heightForScreenHeight(plat::Screen::bounds().height());
    return kRowHeight;
}

// A tap on the row does the same as a tap on its arrow. The row is deselected afterwards so that
// it is not still highlighted on return.
void VLMPersonalViewController::didSelectRowAtIndexPath(plat::TableView& table,
                                                        const plat::IndexPath& indexPath) {
    accessoryButtonTappedForRowWithIndexPath(table, indexPath);
    table.deselectRowAtIndexPath(indexPath, true);
}
