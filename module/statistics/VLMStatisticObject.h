#pragma once

#include <optional>
#include <string>
#include <vector>

#include "module/statistics/VLMEventObject.h"
#include "platform/core/Json.h"
#include "platform/text/Date.h"

// A batch of connection events, stored and uploaded as one document.
class VLMStatisticObject {
public:
    // Now, with the device's identity, system and version.
    VLMStatisticObject();

    plat::Json toDictionary() const;
    // Pretty-printed JSON; nothing when it cannot be made.
    std::optional<std::string> toJSON() const;

    plat::Date creationDate;
    std::optional<std::string> identity;
    std::optional<std::string> mac;
    std::string os = "iOS";
    std::string type = "smartPhone";
    std::optional<std::string> version;
    std::vector<VLMEventObjectPtr> logs;
};
