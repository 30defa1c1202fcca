/*
 * Turns the closure plan into closures grouped by road and side and keeps them on the shared
 * getter. updateFromCache gives vlm_updateFeed the parser, a weak pointer to the getter, a step
 * that stores the parsed list in closedRoads, and the caller's callback. That callback carries no
 * data, so a caller reads closedRoads for the result.
 */
#include "module/city/VLMRoadDataGetter.h"

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "platform/core/SharedInstance.h"

namespace {}  // namespace

std::string VLMRoadClosure::combinedParts() const {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += "\n";
        text += parts[i];
    }
    return text;
}

VLMRoadDataGetter& VLMRoadDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMRoadDataGetter>();
}

std::optional<std::vector<VLMRoadClosure>> VLMRoadDataGetter::parseResponse(const plat::Json& answer) {
    const auto rows = vlm_safeArrayForKey(answer, "data");
    if (!rows) return std::nullopt;
    std::vector<VLMRoadClosure> closures;
    // Rows (A, north, p1), (B, north, p2), (A, north, p3) give A with p1 and p3, then B with p2.
    for (const auto& row : *rows) {
        if (!row.is_object()) continue;
        auto road = vlm_safeStringForKey(row, "road");
        auto side = vlm_safeStringForKey(row, "side");
        auto part = vlm_safeStringForKey(row, "part");
        // Points into closures, so it is good only until the next push_back, which may reallocate;
        // each row looks it up afresh.
        VLMRoadClosure* existing = nullptr;
        // Two absent optionals compare equal, so without this test rows lacking a road or side
        // would merge into one closure.
        if (road && side)
            for (auto& closure : closures)
                if (closure.road == road && closure.side == side) {
                    existing = &closure;
                    break;
                }
        // A row without a section stands alone, even beside a closure of the same road and side.
        if (part && existing) {
            existing->parts.push_back(std::move(*part));
            continue;
        }
        VLMRoadClosure closure{std::move(road), std::move(side), {}};
        if (part) closure.parts.push_back(std::move(*part));
        closures.push_back(std::move(closure));
    }
    return closures;
}

void VLMRoadDataGetter::updateFromCache(bool fromCache, Callback callback) {
    vlm_updateFeed(
        "api/info/closure_plan", fromCache, VLMHttpType::Plain, &parseResponse,
        std::weak_ptr(plat::sharedInstancePtr<VLMRoadDataGetter>()),
        [](VLMRoadDataGetter& self, const auto& closures) { self.closedRoads = closures; },
        [callback = std::move(callback)](auto) mutable { std::move(callback)(); });
}
