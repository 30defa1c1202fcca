/*
 * Builds a table row from a fixed set of subviews and fills it from the device it holds. make()
 * does the layout once, for the screen width of that moment. setDeviceObject() only stores the
 * device, so update() has to follow it before the row shows anything new.
 */
#include "ui/personal/VLMDeviceTableViewCellSimple.h"

#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"
#include "ui/personal/VLMDeviceStatusText.h"

VLMDeviceTableViewCellSimple::VLMDeviceTableViewCellSimple()
    : plat::TableViewCell(plat::TableViewCellStyle::Default, kReuseIdentifier) {}

std::shared_ptr<VLMDeviceTableViewCellSimple> VLMDeviceTableViewCellSimple::make() {
    auto cell = std::make_shared<VLMDeviceTableViewCellSimple>();
    const double width = plat::Screen::bounds().width();
    cell->setFrame({0, 0, width, kHeight});
    cell->setBackgroundColor(paletteWhiteColor());
    cell->deviceImageView = std::make_shared<plat::ImageView>(plat::Rect{15, 14, 32, 32});
    // The name ends exactly where the status begins: 60 + (width - 150) = width - 90. On a screen
    // 320 wide that is 230, and the status runs from there to 305.
    cell->phoneLabel = std::make_shared<plat::Label>(plat::Rect{60, 10, width - 150, 22});
    cell->phoneLabel->setFont(plat::Font::systemFont(16));
    cell->phoneLabel->setTextColor(paletteDarkTextColor());
    cell->loginDateLabel = std::make_shared<plat::Label>(plat::Rect{60, 33, width - 90, 17});
    cell->loginDateLabel->setFont(plat::Font::systemFont(12));
    cell->statusLabel = std::make_shared<plat::Label>(plat::Rect{width - 90, 10, 75, 22});
    cell->statusLabel->setFont(plat::Font::systemFont(14));
    cell->statusLabel->setTextAlignment(plat::TextAlignment::Right);
    for (const auto& view : std::vector<std::shared_ptr<plat::View>>{cell->deviceImageView, cell->phoneLabel,
                                                                     cell->loginDateLabel, cell->statusLabel})
        cell->contentView()->addSubview(view);
    auto selected = std::make_shared<plat::View>();
    selected->setBackgroundColor(paletteWhiteColor().withAlpha(68.0 / 255.0));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

void VLMDeviceTableViewCellSimple::update() {
    if (!deviceObject) return;
    const VLMDeviceObject& device = *deviceObject;
    showDeviceStatus(*statusLabel, device.deviceStatus());
    phoneLabel->setText(deviceDisplayName(device));
    // The offline icon and the dark colour are set first as defaults, so a reused row that last
    // showed a signed-in device loses its online icon and red text.
    deviceImageView->setImage(plat::Image::named("icon_device_offline"));
    loginDateLabel->setTextColor(paletteDarkTextColor());
    // Tested before the signed-in case: a duration of -1 reads as a failed sign-in even when
    // lastLoginSuccess is set.
    if (!device.lastLoginSuccess || device.lastLoginDuration < 0) {
        loginDateLabel->setText(plat::localized("latest_signin_failure"));
    } else if (isDeviceSignedInNow(device)) {
        loginDateLabel->setText(plat::localized("signining"));
        loginDateLabel->setTextColor(paletteThemeRedColor());
        deviceImageView->setImage(plat::Image::named("icon_device_online"));
    } else {
        // A positive duration without a readable date shows the title alone.
        const std::string date = device.lastLoginDate ? deviceDateText(*device.lastLoginDate) : "";
        loginDateLabel->setText(plat::localized("latest_authentication_date") + ": " + date);
    }
}
