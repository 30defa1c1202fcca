#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"

// The answer of the real-time-bidding network.
struct ZamplusInfo {
    std::int64_t code = 0;
    std::optional<std::string> message;
    std::optional<std::string> request_id;
    std::optional<std::string> slot_id;
    std::optional<std::string> ad_id;
    std::optional<std::string> url;
    std::optional<std::string> clk;
    std::optional<std::string> imp_mon;
    std::optional<std::string> clk_mon;

    // Members of the first slot's creative; every missing level leaves its fields empty.
    static ZamplusInfo fromJson(const plat::Json& answer);
};

// The answer of the query-string network.
struct AdinallInfo {
    std::optional<std::string> adId;
    std::optional<std::string> thclkurl;
    std::optional<std::string> clickurl;
    std::int64_t admt = 0;
    std::optional<std::string> imgtracking;
    std::optional<std::string> displaytitle;
    std::optional<std::string> displaytext;
    std::optional<std::string> imgurl;
    std::int64_t adct = 0;
    std::optional<std::string> adnum;

    // Members of the first ad of "ads"; address lists give their first string.
    static AdinallInfo fromJson(const plat::Json& answer);
};

// Asks the real-time-bidding network for the creative of a slot: a JSON POST over plain HTTP.
class VLMZamplusDataGetter {
public:
    using Callback = plat::OnceCallback<void(std::optional<ZamplusInfo>)>;
    static constexpr double kTimeout = 10.0;

    // Calls back once on the main loop; nothing on a failure or an answer that is no JSON object.
    void getZamplusDataForSlot(const std::optional<std::string>& slotId,
                               const std::optional<std::string>& requestId, Callback callback);
    static plat::Json constructParamsWithSlotId(const std::optional<std::string>& slotId,
                                                const std::optional<std::string>& requestId);
};

// Asks the query-string network for the creative of an ad: a GET over plain HTTP.
class VLMAdinallDataGetter {
public:
    using Callback = plat::OnceCallback<void(std::optional<AdinallInfo>)>;

    void getAdinallDataForAdId(const std::optional<std::string>& adId, Callback callback);
    static plat::Json constructParamsWithAdId(const std::optional<std::string>& adId);
};
