#pragma once

#include <optional>
#include <string>
#include <vector>

#include "module/statistics/VLMMetroEventObject.h"
#include "platform/core/Data.h"
#include "platform/core/Json.h"
#include "platform/text/Date.h"

// A batch of tile clicks.
class VLMMetroStatObject {
public:
    // Started now, for the stored account's user.
    VLMMetroStatObject();

    void addEvent(const VLMMetroEventObject& event) { events.push_back(event); }
    plat::Json toDictionary() const;
    // Compact JSON bytes; nothing when they cannot be made.
    std::optional<plat::Data> toJSON() const;

    std::optional<std::string> user;
    std::optional<plat::Date> start;
    std::optional<plat::Date> end;
    std::optional<std::string> os = std::string("iOS");
    std::optional<std::string> oslevel;
    std::optional<std::string> version;
    std::vector<VLMMetroEventObject> events;
};
