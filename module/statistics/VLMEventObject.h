#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/statistics/VLMLocationObject.h"
#include "module/statistics/VLMSimpleWifiInfo.h"
#include "platform/core/Json.h"
#include "platform/text/Date.h"

// One connection event (an SMS password request or a web-service login). Shared between the producer
// that fills it in and the statistics manager that files it.
class VLMEventObject {
public:
    // Now, with the Wi-Fi interface's address and network name.
    VLMEventObject();

    plat::Json toDictionary() const;

    std::optional<plat::Date> time;
    std::optional<std::string> type;
    std::optional<std::string> details;
    std::string nasPortId;
    std::string nasPortName;
    std::string vlan;
    std::string ip;
    std::string ssid;
    bool successful = false;
    std::optional<std::string> site;
    std::optional<std::string> portalLoginUrl;
    std::int64_t portalRedirectingDuration = 0;
    std::int64_t duration = 0;  // milliseconds
    std::optional<VLMLocationObject> location;
    std::vector<VLMSimpleWifiInfo> ssidList;
    bool closed = false;  // not sent
};

using VLMEventObjectPtr = std::shared_ptr<VLMEventObject>;
