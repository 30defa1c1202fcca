/*
 * Runs logging out as a short chain: a press on the row's button raises a confirmation alert, the
 * alert reports back to the cell as its delegate, and a yes deletes the stored account and then
 * tells the my-account screen to close. The cell refers to that screen weakly, because the screen
 * owns the cell.
 */
#include "ui/personal/VLMLogOutTableViewCell.h"

#include "module/account/VLMAccountManager.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"
#include "ui/personal/VLMPersonalInfoViewController.h"

VLMLogOutTableViewCell::VLMLogOutTableViewCell() : plat::TableViewCell(plat::TableViewCellStyle::Default) {}

std::shared_ptr<VLMLogOutTableViewCell> VLMLogOutTableViewCell::make(double width) {
    auto cell = std::make_shared<VLMLogOutTableViewCell>();
    cell->setFrame({0, 0, width, kHeight});
    cell->setBackgroundColor(paletteClearColor());
    cell->logoutButton = plat::Button::make();
    cell->logoutButton->setFrame({15, 0, width - 30, kHeight});
    cell->logoutButton->setTitle(plat::localized("logout"), plat::ControlStateNormal);
    cell->contentView()->addSubview(cell->logoutButton);
    std::weak_ptr<VLMLogOutTableViewCell> weak = cell;
    cell->logoutButton->addTarget(plat::bindWeak(weak, &VLMLogOutTableViewCell::onButtonPressed),
                                  plat::ControlEventTouchUpInside, weak);
    // No nib is loaded here, so the call is made by hand, and after the button exists, since the
    // styling dereferences it.
    cell->awakeFromNib();
    return cell;
}

void VLMLogOutTableViewCell::awakeFromNib() {
    styleButtonWithKind(*logoutButton, VLMButtonKindRed);
}

void VLMLogOutTableViewCell::onButtonPressed() {
    auto alert = std::make_shared<plat::AlertView>(
        plat::localized(""), plat::localized("account_logout_warning"),
        std::weak_ptr<plat::AlertViewDelegate>(plat::sharedSelf(this)), plat::localized("cancel"),
        std::vector<std::string>{plat::localized("yes")});
    alert->show();
}

// Cancelling leaves everything as it was. On a yes the account goes first, so it is deleted even
// when the screen is already gone and there is nothing left to close.
void VLMLogOutTableViewCell::didDismissWithButtonIndex(plat::AlertView& alertView, int buttonIndex) {
    if (buttonIndex != alertView.firstOtherButtonIndex()) return;
    // Only the stored account goes: the web-service session, the profile and the device flags stay.
    VLMAccountManager::sharedInstance().deleteAccount();
    if (auto screen = personalInfoViewController.lock()) screen->onLogout();
}
