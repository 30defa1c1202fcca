#pragma once

#include <optional>
#include <string>

#include "platform/core/Json.h"

// The web-service login answer. Anything but an object leaves the presets: the latest version, not
// forced, not the main device.
struct VLMLoginResultObject {
    VLMLoginResultObject() = default;
    static VLMLoginResultObject initWithJSONData(const plat::Json& value);
    // UTF-8 JSON text; text that does not parse leaves the presets.
    static VLMLoginResultObject initWithJSON(const std::string& json);
    std::string description() const;

    std::optional<std::string> code;
    std::optional<std::string> message;
    bool master = false;
    std::optional<std::string> version;
    bool force = false;
    bool latest = true;
};
