/*
 * Reads the list of water indicators, keeps it in waterInfos on the shared getter and passes it to
 * the caller. Limits and extremes stay texts, while the average is read as a number.
 */
#include "module/city/VLMWaterQualityDataGetter.h"

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "module/common/ValueConversion.h"
#include "platform/core/SharedInstance.h"

namespace {

VLMWaterQualityInfo indicator(const plat::Json& value) {
    return {vlm_safeStringForKey(value, "name"),    vlm_safeStringForKey(value, "unit"),
            vlm_safeStringForKey(value, "limit"),   vlm_safeStringForKey(value, "minimum"),
            vlm_safeStringForKey(value, "maximum"), vlm_safeDoubleForKey(value, "average")};
}

}  // namespace

VLMWaterQualityDataGetter& VLMWaterQualityDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMWaterQualityDataGetter>();
}

double VLMWaterQualityDataGetter::getDoubleValue(const plat::Json& value) {
    // The leading :: selects the free function of the same name; without it the call would find
    // this method and recurse without end.
    return ::getDoubleValue(value);
}

std::optional<std::vector<VLMWaterQualityInfo>> VLMWaterQualityDataGetter::parseResponse(
    const plat::Json& answer) {
    const auto data = vlm_safeArrayForKey(answer, "data");
    if (!data) return std::vector<VLMWaterQualityInfo>{};
    return vlm_modelsFromElements(*data, &indicator);
}

void VLMWaterQualityDataGetter::updateFromCache(bool fromCache, Callback callback) {
    // The callback already takes the optional list that parseResponse returns, so it is moved in
    // directly, with no lambda to adapt its arguments.
    vlm_updateFeed(
        "api/info/water_quality", fromCache, VLMHttpType::Plain, &parseResponse,
        std::weak_ptr(plat::sharedInstancePtr<VLMWaterQualityDataGetter>()),
        [](VLMWaterQualityDataGetter& self, const auto& infos) { self.waterInfos = infos; },
        std::move(callback));
}
