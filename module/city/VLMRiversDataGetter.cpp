#include "module/city/VLMRiversDataGetter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "platform/core/SharedInstance.h"

namespace {

// Longitude and latitude, as GeoJSON orders them, when both are numbers on the globe.
std::optional<std::pair<double, double>> coordinate(const plat::Json& feature) {
    const auto geometry = vlm_safeDictionaryForKey(feature, "geometry");
    const auto coordinates = geometry ? vlm_safeArrayForKey(*geometry, "coordinates") : std::nullopt;
    if (!coordinates || coordinates->size() < 2) return std::nullopt;
    const auto& longitude = (*coordinates)[0];
    const auto& latitude = (*coordinates)[1];
    if (!longitude.is_number() || !latitude.is_number()) return std::nullopt;
    const double lon = longitude.get<double>(), lat = latitude.get<double>();
    if (!std::isfinite(lon) || !std::isfinite(lat) || std::fabs(lat) > 90 || std::fabs(lon) > 180)
        return std::nullopt;
    return std::pair{lon, lat};
}

bool typedAnswer(const plat::Json& answer) {
    if (!vlm_fieldsHold(answer, {{"features", VLMFieldKind::Array}})) return false;
    const auto features = vlm_safeArrayForKey(answer, "features");
    if (!features) return true;
    return vlm_elementsHold(*features,
                            {{"geometry", VLMFieldKind::Object}, {"properties", VLMFieldKind::Object}}) &&
           std::all_of(features->begin(), features->end(), [](const plat::Json& feature) {
               return vlm_fieldsHold(vlm_safeDictionaryForKey(feature, "properties").value_or(plat::Json()),
                                     {{"name", VLMFieldKind::Text},
                                      {"riverName", VLMFieldKind::Text},
                                      {"level", VLMFieldKind::Text},
                                      {"release", VLMFieldKind::Text}});
           });
}

}  // namespace

VLMRiversDataGetter& VLMRiversDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMRiversDataGetter>();
}

std::string VLMRiversDataGetter::qua(long level) {
    switch (level) {
        case 0:
            return "Ⅰ类";
        case 1:
            return "Ⅱ类";
        case 2:
            return "Ⅲ类";
        case 3:
            return "Ⅳ类";
        case 4:
            return "Ⅴ类";
        default:
            return "劣Ⅴ类";
    }
}

std::string VLMRiversDataGetter::convertQuality(const std::optional<std::string>& level) {
    static const std::pair<const char*, const char*> kClasses[] = {
        {"Ⅰ", "Ⅰ类"}, {"Ⅱ", "Ⅱ类"}, {"Ⅲ", "Ⅲ类"}, {"Ⅳ", "Ⅳ类"}, {"Ⅴ", "Ⅴ类"}, {"Ⅴ+", "劣Ⅴ类"}};
    if (level)
        for (const auto& [text, quality] : kClasses)
            if (*level == text) return quality;
    return "未监测";
}

std::optional<std::vector<VLMRiversQualityInfo>> VLMRiversDataGetter::parseResponse(
    const plat::Json& answer) {
    const auto features = vlm_safeArrayForKey(answer, "features");
    if (!features) return std::nullopt;
    std::vector<VLMRiversQualityInfo> points;
    for (const auto& feature : *features) {
        // A point without a place would sit at (0, 0), far from the city.
        const auto place = coordinate(feature);
        if (!place) continue;
        const plat::Json properties = vlm_safeDictionaryForKey(feature, "properties").value_or(plat::Json());
        VLMRiversQualityInfo point;
        point.name = vlm_safeStringForKey(properties, "name");
        point.riverName = vlm_safeStringForKey(properties, "riverName");
        point.quality = convertQuality(vlm_safeStringForKey(properties, "level"));
        point.updateTime = vlm_safeStringForKey(properties, "release");
        point.longitude = place->first;
        point.latitude = place->second;
        points.push_back(std::move(point));
    }
    return points;
}

void VLMRiversDataGetter::updateFromCache(bool fromCache, Callback callback) {
    vlm_updateFeed(
        "api/poi/surface_water_quality", fromCache, VLMHttpType::Plain, &parseResponse, &typedAnswer,
        std::weak_ptr(plat::sharedInstancePtr<VLMRiversDataGetter>()),
        [](VLMRiversDataGetter& self, const auto& points) { self.riversInfos = points; },
        std::move(callback));
}
