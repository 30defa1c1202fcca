#pragma once

#include <optional>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"
#include "platform/text/Date.h"

// One set of fuel prices, yuan.
struct VLMGasInfo {
    std::optional<plat::Date> time;  // release date; only history entries have one
    double diesel = 0;
    double ron89 = 0;
    double ron92 = 0;
    double ron95 = 0;
};

// The fuel prices of "api/info/gasoline" and their history ("/recent"). Main loop only.
class VLMGasDataGetter {
public:
    using Callback = plat::OnceCallback<void(std::optional<VLMGasInfo> prices)>;
    using HistoryCallback = plat::OnceCallback<void()>;

    static VLMGasDataGetter& sharedInstance();

    // The four prices of an object (0 for each that is missing or unreadable); any other answer gives
    // four zeros.
    static std::optional<VLMGasInfo> parseResponse(const plat::Json& answer);
    // One entry per element of an array answer, oldest release first and undated ones last;
    // nothing for any other answer.
    static std::optional<std::vector<VLMGasInfo>> parseHistory(const plat::Json& answer);

    // Calls back with the new prices, or nothing after a failure or an answer that is no object.
    void updateFromCache(bool fromCache, Callback callback);
    void updateHistoryFromCache(bool fromCache, HistoryCallback callback);

    std::optional<VLMGasInfo> gasInfo;
    std::optional<std::vector<VLMGasInfo>> gasHistory;

    VLMGasDataGetter() = default;  // use sharedInstance()
};
