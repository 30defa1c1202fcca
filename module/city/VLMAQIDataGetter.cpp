/*
 * Fetches the air-quality feed and splits its rows into stations and one closing row, avgInfo.
 * Parsing builds a separate Answer, and only a usable one is copied into the getter, so both
 * stored values change together. Callers get a bare completion signal and then read the values
 * from the getter.
 */
#include "module/city/VLMAQIDataGetter.h"

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "module/common/ValueConversion.h"

namespace {

VLMAQIInfo row(const plat::Json& value) {
    VLMAQIInfo info;
    info.name = vlm_safeStringForKey(value, "name");
    // Goes through the setter, since the level is derived there and would otherwise not follow the
    // index.
    info.setIndex(vlm_safeStringForKey(value, "index"));
    info.quality = vlm_safeStringForKey(value, "quality");
    info.primaryPollutant = vlm_safeStringForKey(value, "primaryPollutant");
    info.coIndex = vlm_safeStringForKey(value, "coIndex");
    info.no2Index = vlm_safeStringForKey(value, "no2Index");
    info.o3Index = vlm_safeStringForKey(value, "o3Index");
    info.so2Index = vlm_safeStringForKey(value, "so2Index");
    info.pm10Index = vlm_safeStringForKey(value, "pm10Index");
    info.pm25Index = vlm_safeStringForKey(value, "pm25Index");
    info.co = vlm_safeStringForKey(value, "co");
    info.no2 = vlm_safeStringForKey(value, "no2");
    info.o3 = vlm_safeStringForKey(value, "o3");
    info.so2 = vlm_safeStringForKey(value, "so2");
    info.pm10 = vlm_safeStringForKey(value, "pm10");
    info.pm25 = vlm_safeStringForKey(value, "pm25");
    return info;
}

}  // namespace

void VLMAQIInfo::setIndex(std::optional<std::string> index) {
    index_ = std::move(index);
    // The division drops the remainder: "49" gives level 0, "50" gives 1 and "135" gives 2.
    // Without an index the level is 0, the same as for a low one, so test the index to tell them
    // apart.
    level_ = index_ ? getIntValue(plat::Json(*index_)) / 50 : 0;
}

// The getter has to be owned by a shared_ptr, because updateFromCache passes on weak_from_this(),
// which is empty for an object without such an owner.
std::shared_ptr<VLMAQIDataGetter> VLMAQIDataGetter::make() {
    return std::shared_ptr<VLMAQIDataGetter>(new VLMAQIDataGetter());
}

std::optional<VLMAQIDataGetter::Answer> VLMAQIDataGetter::parseResponse(const plat::Json& answer) {
    // Without rows both stored values stay.
    const auto data = vlm_safeArrayForKey(answer, "data");
    if (!data || data->empty()) return std::nullopt;
    Answer parsed{vlm_modelsFromElements(*data, &row), std::nullopt};
    // The feed puts the avgInfo row last. It is moved out before pop_back destroys it: four rows
    // leave three stations, and a single row leaves none.
    parsed.avgInfo = std::move(parsed.stations.back());
    parsed.stations.pop_back();
    return parsed;
}

void VLMAQIDataGetter::updateFromCache(bool fromCache, Callback callback) {
    // Only a weak pointer goes along, so a running request does not by itself keep the getter
    // alive. For the same reason the update step works on the reference it is given and captures
    // nothing.
    vlm_updateFeed(
        "api/info/air_quality", fromCache, VLMHttpType::TLS, &parseResponse, weak_from_this(),
        [](VLMAQIDataGetter& self, const Answer& answer) {
            self.stations = answer.stations;
            self.avgInfo = answer.avgInfo;
        },
        [callback = std::move(callback)](auto) mutable { std::move(callback)(); });
}
