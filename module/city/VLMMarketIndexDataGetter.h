#pragma once

#include <optional>
#include <string>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"
#include "platform/text/Date.h"

// One snapshot of the city exchange's composite index.
struct VLMMarketIndexDetail {
    std::optional<std::string> index;
    std::optional<plat::Date> time;
    double current = 0;
    double minPri = 0;
    double maxPri = 0;
    double change = 0;         // index points against the previous close
    double percentChange = 0;  // the same in per cent
    double openPri = 0;
    double closePri = 0;
    double volume = 0;
    double turnover = 0;
};

// The composite index of "api/info/finance/indexes/kmxc". Main loop only.
class VLMMarketIndexDataGetter {
public:
    using Callback = plat::OnceCallback<void(std::optional<VLMMarketIndexDetail> snapshot)>;

    static VLMMarketIndexDataGetter& sharedInstance();

    // Calls back with the new snapshot, or nothing after a failure or an answer that is no object.
    void updateFromCache(bool fromCache, Callback callback);
    // Nothing unless the answer is an object; no member is required.
    static std::optional<VLMMarketIndexDetail> parseResponse(const plat::Json& answer);

    std::optional<VLMMarketIndexDetail> kmxcIndex;

    VLMMarketIndexDataGetter() = default;  // use sharedInstance()
};
