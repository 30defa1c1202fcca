/*
 * Turns a device record into display text and colours, with localized wording for the status and
 * for a missing name.
 */
#include "ui/personal/VLMDeviceStatusText.h"

#include "platform/text/Localization.h"
#include "platform/ui/Label.h"
#include "ui/common/Palette.h"

std::optional<VLMDeviceStatusLook> deviceStatusLook(VLMDeviceStatus status) {
    switch (status) {
        case VLMDeviceStatus::Pending:
            return VLMDeviceStatusLook{"to_be_commit", paletteBlueColor()};
        case VLMDeviceStatus::Denied:
            return VLMDeviceStatusLook{"rejected", paletteThemeRedColor()};
        case VLMDeviceStatus::Approved:
            return VLMDeviceStatusLook{"agreed", paletteGreenColor()};
        default:
            return std::nullopt;
    }
}

void showDeviceStatus(plat::Label& label, VLMDeviceStatus status) {
    // A status without a look leaves the label's text and colour untouched.
    if (const auto look = deviceStatusLook(status)) {
        label.setText(plat::localized(look->key));
        label.setTextColor(look->color);
    }
}

std::string deviceDisplayName(const VLMDeviceObject& device) {
    // A missing name and an empty one both give the placeholder.
    return device.name && !device.name->empty() ? *device.name : plat::localized("no_name_device");
}

// Duration 0 means a session still running only together with lastLoginSuccess; without it, the
// login counts as failed.
bool isDeviceSignedInNow(const VLMDeviceObject& device) {
    return device.lastLoginSuccess && device.lastLoginDuration == 0;
}

std::string deviceDateText(plat::Date date) {
    return plat::formatDate(date, "yyyy-MM-dd HH:mm:ss");
}
