#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"

// One drinking-water indicator; the values are texts as the service sends them.
struct VLMWaterQualityInfo {
    std::optional<std::string> name;
    std::optional<std::string> unit;
    std::optional<std::string> limit;
    std::optional<std::string> minimum;
    std::optional<std::string> maximum;
    double average = 0;
};

// The drinking-water quality of "api/info/water_quality". Main loop only.
class VLMWaterQualityDataGetter {
public:
    using Callback = plat::OnceCallback<void(std::optional<std::vector<VLMWaterQualityInfo>> infos)>;

    static VLMWaterQualityDataGetter& sharedInstance();

    // One indicator per element of the "data" array; empty without that array.
    static std::optional<std::vector<VLMWaterQualityInfo>> parseResponse(const plat::Json& answer);
    // Calls back with the new list, or nothing after a failure or an answer without "data".
    void updateFromCache(bool fromCache, Callback callback);
    // The value's number (a number or a numeric text), else 0.
    static double getDoubleValue(const plat::Json& value);

    std::optional<std::vector<VLMWaterQualityInfo>> waterInfos;

    VLMWaterQualityDataGetter() = default;  // use sharedInstance()
};
