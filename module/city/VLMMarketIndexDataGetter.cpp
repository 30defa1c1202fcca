/*
 * Reads one snapshot of the composite index from a flat JSON object and keeps it in the shared
 * instance. The snapshot is stored before the callback gets it, so `kmxcIndex` already agrees with
 * the argument.
 */
#include "module/city/VLMMarketIndexDataGetter.h"

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "platform/core/SharedInstance.h"

VLMMarketIndexDataGetter& VLMMarketIndexDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMMarketIndexDataGetter>();
}

std::optional<VLMMarketIndexDetail> VLMMarketIndexDataGetter::parseResponse(const plat::Json& answer) {
    // Only the shape is checked: an empty object gives a snapshot of zeros without name or time,
    // and that replaces the stored one.
    if (!answer.is_object()) return std::nullopt;
    VLMMarketIndexDetail detail;
    detail.index = vlm_safeStringForKey(answer, "index");
    detail.time = vlm_safeDateForKey(answer, "time");
    detail.current = vlm_safeDoubleForKey(answer, "current");
    detail.minPri = vlm_safeDoubleForKey(answer, "minPri");
    detail.maxPri = vlm_safeDoubleForKey(answer, "maxPri");
    // The change and its percentage are taken from the answer, not worked out from `current` and
    // `closePri`, so the figures agree only as far as the service's do.
    detail.change = vlm_safeDoubleForKey(answer, "change");
    detail.percentChange = vlm_safeDoubleForKey(answer, "percentChange");
    detail.openPri = vlm_safeDoubleForKey(answer, "openPri");
    detail.closePri = vlm_safeDoubleForKey(answer, "closePri");
    detail.volume = vlm_safeDoubleForKey(answer, "volume");
    detail.turnover = vlm_safeDoubleForKey(answer, "turnover");
    return detail;
}

void VLMMarketIndexDataGetter::updateFromCache(bool fromCache, Callback callback) {
    vlm_updateFeed(
        "api/info/finance/indexes/kmxc", fromCache, VLMHttpType::Plain, &parseResponse,
        std::weak_ptr(plat::sharedInstancePtr<VLMMarketIndexDataGetter>()),
        [](VLMMarketIndexDataGetter& self, const auto& snapshot) { self.kmxcIndex = snapshot; },
        std::move(callback));
}
