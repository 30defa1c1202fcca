/*
 * Reads the city's index, status and road list from one answer, keeps them on the shared getter
 * and hands the same three values to the caller. A road's level is worked out from its reference
 * at each call, and zhStatus uses that level to pick a text key.
 */
#include "module/city/VLMTrafficDataGetter.h"

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "platform/core/SharedInstance.h"
#include "platform/text/Localization.h"

namespace {

VLMTrafficInfo trafficInfoFromJson(const plat::Json& road) {
    return {vlm_safeStringForKey(road, "status"), vlm_safeStringForKey(road, "road"),
            vlm_safeDoubleForKey(road, "current"), vlm_safeDoubleForKey(road, "reference"),
            vlm_safeDoubleForKey(road, "deviation")};
}

}  // namespace

long VLMTrafficInfo::level() const {
    // The tests run upward, so each needs only its upper bound: 50 gives 1 and 50.5 gives 2. A NaN
    // fails every comparison and gives 3.
    if (reference <= 30) return 0;
    if (reference <= 50) return 1;
    if (reference <= 70) return 2;
    return 3;
}

std::string VLMTrafficInfo::zhStatus() const {
    static const char* const kKeys[] = {"traffic_level_unblocked", "traffic_level_relatively_unblocked",
                                        "traffic_level_crowd", "traffic_level_block"};
    // level() stays within 0 to 3, which matches the four keys; another band needs another key
    // here.
    return plat::localized(kKeys[level()]);
}

VLMTrafficDataGetter& VLMTrafficDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMTrafficDataGetter>();
}

std::optional<VLMTrafficDataGetter::Answer> VLMTrafficDataGetter::parseResponse(const plat::Json& answer) {
    if (!answer.is_object()) return std::nullopt;
    const auto roads = vlm_safeArrayForKey(answer, "data");
    return Answer{
        vlm_safeDoubleForKey(answer, "index"), vlm_safeStringForKey(answer, "status"),
        roads ? vlm_modelsFromObjects(*roads, &trafficInfoFromJson) : std::vector<VLMTrafficInfo>{}};
}

void VLMTrafficDataGetter::updateFromCache(bool fromCache, Callback callback) {
    vlm_updateFeed(
        "api/info/traffic", fromCache, VLMHttpType::Plain, &parseResponse,
        std::weak_ptr(plat::sharedInstancePtr<VLMTrafficDataGetter>()),
        [](VLMTrafficDataGetter& self, const Answer& answer) {
            // All three fields are replaced together, so an answer without a status clears the
            // earlier one.
            self.index = answer.index;
            self.status = answer.status;
            self.roadsInfo = answer.roads;
        },
        [callback = std::move(callback)](std::optional<Answer> answer) mutable {
            // A successful answer always passes a list, even an empty one, so missing roads mark a
            // failure; an index of 0 alone does not.
            if (!answer) return std::move(callback)(std::nullopt, 0, std::nullopt);
            std::move(callback)(std::move(answer->roads), answer->index, std::move(answer->status));
        });
}
