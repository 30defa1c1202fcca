#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"

// One water-quality monitoring point of a river.
struct VLMRiversQualityInfo {
    std::optional<std::string> name;
    std::optional<std::string> riverName;
    std::string quality;  // a class text of VLMRiversDataGetter::convertQuality
    double latitude = 0;
    double longitude = 0;
    std::optional<std::string> updateTime;  // the service's release time text
};

// The river water quality of "api/poi/surface_water_quality" (GeoJSON). Main loop only.
class VLMRiversDataGetter {
public:
    using Callback = plat::OnceCallback<void(std::optional<std::vector<VLMRiversQualityInfo>> points)>;

    static VLMRiversDataGetter& sharedInstance();

    // Calls back with the new list, or nothing after a failure or an answer of the wrong shape.
    void updateFromCache(bool fromCache, Callback callback);
    // One point per element of "features" (none without it); nothing unless the answer is an object.
    static std::optional<std::vector<VLMRiversQualityInfo>> parseResponse(const plat::Json& answer);

    // 0 "Ⅰ类" ... 4 "Ⅴ类", any other number "劣Ⅴ类".
    static std::string qua(long level);
    // The service's level text (Roman numerals U+2160...U+2164) to its class text; "未监测" otherwise.
    static std::string convertQuality(const std::optional<std::string>& level);

    std::vector<VLMRiversQualityInfo> riversInfos;  // in answer order

    VLMRiversDataGetter() = default;  // use sharedInstance()
};
