/*
 * Turns a GeoJSON answer into a flat list of monitoring points and keeps it in the shared
 * instance. For each feature the position comes from its geometry and the texts from its
 * properties, with the level text mapped to a display class. Missing parts fall back to defaults
 * instead of dropping the point, so the list has as many points as the answer has features.
 */
#include "module/city/VLMRiversDataGetter.h"

#include <utility>

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "module/common/ValueConversion.h"
#include "platform/core/SharedInstance.h"

namespace {

// Longitude and latitude, as GeoJSON orders them; 0, 0 unless "coordinates" holds two elements.
std::pair<double, double> coordinate(const plat::Json& feature) {
    const auto geometry = vlm_safeDictionaryForKey(feature, "geometry");
    const auto coordinates = geometry ? vlm_safeArrayForKey(*geometry, "coordinates") : std::nullopt;
    // The size is checked before indexing. With [102.7, 25.0] the longitude is 102.7 and the
    // latitude 25.0; a third element would be ignored.
    if (!coordinates || coordinates->size() < 2) return {0, 0};
    return {getDoubleValue((*coordinates)[0]), getDoubleValue((*coordinates)[1])};
}

}  // namespace

VLMRiversDataGetter& VLMRiversDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMRiversDataGetter>();
}

// Takes a zero-based number, whereas the parser below maps the service's text through
// `convertQuality`. A negative number also falls to the default, the worst class.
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
    // Whole texts are compared, so "Ⅴ+" cannot be taken for "Ⅴ" and the order of the rows does not
    // matter.
    static const std::pair<const char*, const char*> kClasses[] = {
        {"Ⅰ", "Ⅰ类"}, {"Ⅱ", "Ⅱ类"}, {"Ⅲ", "Ⅲ类"}, {"Ⅳ", "Ⅳ类"}, {"Ⅴ", "Ⅴ类"}, {"Ⅴ+", "劣Ⅴ类"}};
    // A missing level and an unknown one both reach the last return: "Ⅲ" gives "Ⅲ类", but "III" in
    // Latin letters gives "未监测".
    if (level)
        for (const auto& [text, quality] : kClasses)
            if (*level == text) return quality;
    return "未监测";
}

std::optional<std::vector<VLMRiversQualityInfo>> VLMRiversDataGetter::parseResponse(
    const plat::Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    std::vector<VLMRiversQualityInfo> points;
    const auto features = vlm_safeArrayForKey(answer, "features");
    // An object without "features" counts as an answer with no points and empties the stored list,
    // unlike the wrong shape above, which keeps it.
    if (!features) return points;
    // Every feature is a point, also one that is no object.
    for (const auto& feature : *features) {
        const auto [longitude, latitude] = coordinate(feature);
        // A feature without properties reads from a null JSON, so its texts are absent and its
        // quality is "未监测".
        const plat::Json properties = vlm_safeDictionaryForKey(feature, "properties").value_or(plat::Json());
        VLMRiversQualityInfo point;
        point.name = vlm_safeStringForKey(properties, "name");
        point.riverName = vlm_safeStringForKey(properties, "riverName");
        point.quality = convertQuality(vlm_safeStringForKey(properties, "level"));
        point.updateTime = vlm_safeStringForKey(properties, "release");
        point.longitude = longitude;
        point.latitude = latitude;
        points.push_back(std::move(point));
    }
    return points;
}

void VLMRiversDataGetter::updateFromCache(bool fromCache, Callback callback) {
    // `riversInfos` is a plain vector, so before the first answer it looks the same as after an
    // answer without points.
    vlm_updateFeed(
        "api/poi/surface_water_quality", fromCache, VLMHttpType::Plain, &parseResponse,
        std::weak_ptr(plat::sharedInstancePtr<VLMRiversDataGetter>()),
        [](VLMRiversDataGetter& self, const auto& points) { self.riversInfos = points; },
        std::move(callback));
}
