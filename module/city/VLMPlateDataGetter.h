#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"
#include "platform/text/Date.h"

// One car-plate auction.
struct VLMPlateInfo {
    std::optional<plat::Date> time;  // release date
    double priceCap = 0;
    double lowest = 0;
    double average = 0;
    double successRate = 0;  // a fraction: 0.0625 is 6.25 per cent
    std::int64_t totoalRealeased = 0;
    std::optional<std::string> lowestInfo;
    std::int64_t totalPeople = 0;
    bool finished = false;
    std::optional<plat::Date> nextAuction;  // only in the latest auctions
};

// The car-plate auctions of "api/info/license_auction" and their history ("/recent"). Main loop only.
class VLMPlateDataGetter {
public:
    using Callback = plat::OnceCallback<void(std::optional<std::vector<VLMPlateInfo>> auctions)>;
    using HistoryCallback = plat::OnceCallback<void()>;

    static VLMPlateDataGetter& sharedInstance();

    // The auctions of an array answer in order; nothing for any other answer.
    static std::optional<std::vector<VLMPlateInfo>> parseResponse(const plat::Json& answer);
    // The same without "nextAuction", oldest first; empty for an answer that is no array.
    static std::optional<std::vector<VLMPlateInfo>> parseHistory(const plat::Json& answer);

    // Calls back with the parsed list, or nothing after a failure or an answer that is no array.
    void updateFromCache(bool fromCache, Callback callback);
    void updateHistoryFromCache(bool fromCache, HistoryCallback callback);

    std::optional<std::vector<VLMPlateInfo>> plateAuctions;  // the latest auction last
    std::optional<std::vector<VLMPlateInfo>> history;        // oldest first

    VLMPlateDataGetter() = default;  // use sharedInstance()
};
