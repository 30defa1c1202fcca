#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

// One public Wi-Fi hotspot of the operator's directory.
struct VLMWiFiInfo {
    plat::Json indentifier;  // the hotspot's "Id", whatever JSON value it is
    std::string name;
    std::string address;
    std::optional<std::string> type;  // not set by anything
    double latitude = 0;
    double longitude = 0;
    double distance = 0;  // from the user's position, set by the hotspot list

    bool operator==(const VLMWiFiInfo&) const = default;
};

using VLMWiFiInfoList = std::vector<VLMWiFiInfo>;
