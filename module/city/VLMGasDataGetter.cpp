/*
 * Fetches the current fuel prices and, as a separate request, their history, each into its own
 * field of the shared instance. Both parsers read the four prices with one helper, and the history
 * adds a release date and sorts by it.
 */
#include "module/city/VLMGasDataGetter.h"

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "platform/core/SharedInstance.h"

namespace {

VLMGasInfo prices(const plat::Json& value) {
    VLMGasInfo info;
    info.diesel = vlm_safeDoubleForKey(value, "diesel");
    info.ron89 = vlm_safeDoubleForKey(value, "ron89");
    info.ron92 = vlm_safeDoubleForKey(value, "ron92");
    info.ron95 = vlm_safeDoubleForKey(value, "ron95");
    return info;
}

VLMGasInfo release(const plat::Json& value) {
    VLMGasInfo info = prices(value);
    info.time = vlm_safeDateForKey(value, "release");
    return info;
}

// A weak pointer lets a pending request finish without keeping the getter alive.
std::weak_ptr<VLMGasDataGetter> sharedGetter() {
    return plat::sharedInstancePtr<VLMGasDataGetter>();
}

}  // namespace

VLMGasDataGetter& VLMGasDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMGasDataGetter>();
}

std::optional<VLMGasInfo> VLMGasDataGetter::parseResponse(const plat::Json& answer) {
    // There is no shape check, so an answer that is no object also replaces `gasInfo`, with zeros.
    return prices(answer);
}

std::optional<std::vector<VLMGasInfo>> VLMGasDataGetter::parseHistory(const plat::Json& answer) {
    if (!answer.is_array()) return std::nullopt;
    auto history = vlm_modelsFromElements(answer, &release);
    // Entries dated 3 May, undated, 1 May come out as 1 May, 3 May, undated.
    vlm_sortOldestFirst(history, &VLMGasInfo::time);
    return history;
}

void VLMGasDataGetter::updateFromCache(bool fromCache, Callback callback) {
    vlm_updateFeed(
        "api/info/gasoline", fromCache, VLMHttpType::Plain, &parseResponse, sharedGetter(),
        [](VLMGasDataGetter& self, const VLMGasInfo& info) { self.gasInfo = info; }, std::move(callback));
}

void VLMGasDataGetter::updateHistoryFromCache(bool fromCache, HistoryCallback callback) {
    vlm_updateFeed(
        "api/info/gasoline/recent", fromCache, VLMHttpType::Plain, &parseHistory, sharedGetter(),
        [](VLMGasDataGetter& self, const auto& history) { self.gasHistory = history; },
        [callback = std::move(callback)](auto) mutable { std::move(callback)(); });
}
