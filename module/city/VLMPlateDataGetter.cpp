/*
 * Fetches the latest car-plate auctions and, by a separate request, the past ones, each into its
 * own field of the shared instance. One reader fills the members both lists share, and the latest
 * auctions add the next date. The two parsers treat an answer of the wrong shape differently: one
 * keeps the stored list, the other empties it.
 */
#include "module/city/VLMPlateDataGetter.h"

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "platform/core/SharedInstance.h"

namespace {

VLMPlateInfo pastAuction(const plat::Json& auction) {
    VLMPlateInfo info;
    info.time = vlm_safeDateForKey(auction, "release");
    info.priceCap = vlm_safeDoubleForKey(auction, "priceCap");
    info.lowest = vlm_safeDoubleForKey(auction, "lowest");
    info.average = vlm_safeDoubleForKey(auction, "average");
    info.successRate = vlm_safeDoubleForKey(auction, "successRate");
    // An auction without this member counts as not finished.
    info.finished = vlm_safeBoolForKey(auction, "finished", false);
    info.totoalRealeased = vlm_safeIntForKey(auction, "totalReleased");
    info.lowestInfo = vlm_safeStringForKey(auction, "lowestInfo");
    info.totalPeople = vlm_safeIntForKey(auction, "totalPeople");
    return info;
}

VLMPlateInfo latestAuction(const plat::Json& auction) {
    // Builds on the common reader, so a member added there reaches both lists.
    VLMPlateInfo info = pastAuction(auction);
    info.nextAuction = vlm_safeDateForKey(auction, "nextAuction");
    return info;
}

std::weak_ptr<VLMPlateDataGetter> sharedGetter() {
    return plat::sharedInstancePtr<VLMPlateDataGetter>();
}

}  // namespace

VLMPlateDataGetter& VLMPlateDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMPlateDataGetter>();
}

std::optional<std::vector<VLMPlateInfo>> VLMPlateDataGetter::parseResponse(const plat::Json& answer) {
    if (!answer.is_array()) return std::nullopt;
    // Elements that are no objects are skipped, so an object, a number and an object give two
    // auctions. Nothing is sorted here: which auction comes last depends on the order of the
    // answer.
    return vlm_modelsFromObjects(answer, &latestAuction);
}

std::optional<std::vector<VLMPlateInfo>> VLMPlateDataGetter::parseHistory(const plat::Json& answer) {
    // An answer that is no array empties the history.
    if (!answer.is_array()) return std::vector<VLMPlateInfo>{};
    auto auctions = vlm_modelsFromObjects(answer, &pastAuction);
    // Past auctions are sorted by release date, so their order does not depend on the answer's.
    vlm_sortOldestFirst(auctions, &VLMPlateInfo::time);
    return auctions;
}

void VLMPlateDataGetter::updateFromCache(bool fromCache, Callback callback) {
    vlm_updateFeed(
        "api/info/license_auction", fromCache, VLMHttpType::Plain, &parseResponse, sharedGetter(),
        [](VLMPlateDataGetter& self, const auto& auctions) { self.plateAuctions = auctions; },
        std::move(callback));
}

void VLMPlateDataGetter::updateHistoryFromCache(bool fromCache, HistoryCallback callback) {
    vlm_updateFeed(
        "api/info/license_auction/recent", fromCache, VLMHttpType::Plain, &parseHistory, sharedGetter(),
        [](VLMPlateDataGetter& self, const auto& auctions) { self.history = auctions; },
        [callback = std::move(callback)](auto) mutable { std::move(callback)(); });
}
