#pragma once

#include <optional>
#include <string>

#include "module/devices/VLMDeviceObject.h"
#include "platform/graphics/Color.h"

namespace plat {
class Label;
}

// How the device screens show a status: its text and colour; nothing for a status outside the three.
struct VLMDeviceStatusLook {
    const char* key;
    plat::Color color;
};
std::optional<VLMDeviceStatusLook> deviceStatusLook(VLMDeviceStatus status);
// Leaves the label alone for a status outside the three.
void showDeviceStatus(plat::Label& label, VLMDeviceStatus status);
// The name, or "no_name_device" for an empty one.
std::string deviceDisplayName(const VLMDeviceObject& device);
// The last login was successful and has no duration yet.
bool isDeviceSignedInNow(const VLMDeviceObject& device);
// "yyyy-MM-dd HH:mm:ss" in the phone's time zone.
std::string deviceDateText(plat::Date date);
