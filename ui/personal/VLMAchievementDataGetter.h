#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Json.h"

// One usage figure of the user and the user's percentile rank for it.
struct VLMAchievementInfo {
    std::optional<std::string> name;
    std::int64_t value = 0;  // seconds, bytes or days
    double percentRank = 0;  // a fraction
};
using VLMAchievementInfoPtr = std::shared_ptr<VLMAchievementInfo>;

// The user's achievements from the web service; the figures stay until a later answer replaces
// them. Over TLS, as it carries the session's cookie. Main loop only.
class VLMAchievementDataGetter {
public:
    static constexpr const char* kPath = "api/account/achievement/general";

    static VLMAchievementDataGetter& sharedInstance();

    // `done` runs once: true after an answer that is a JSON object.
    void update(std::function<void(bool)> done);
    static void feedData(const plat::Json& data, VLMAchievementInfo& info);

    VLMAchievementInfoPtr onlineDuration;
    VLMAchievementInfoPtr downloadOctets;
    VLMAchievementInfoPtr onlineDays;
};
