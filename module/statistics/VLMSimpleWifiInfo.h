#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Json.h"

// The Wi-Fi network of a connection event.
struct VLMSimpleWifiInfo {
    std::string name;
    bool isPublic = false;
    std::int64_t rssi = 0;

    // {"name": name}, or an empty object without a name.
    plat::Json toDictionary() const;
};
