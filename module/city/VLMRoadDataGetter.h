#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"

// One closed road and side with its closed sections in answer order.
struct VLMRoadClosure {
    std::optional<std::string> road;
    std::optional<std::string> side;
    std::vector<std::string> parts;

    // The sections, one per line.
    std::string combinedParts() const;
};

// The road closures of "api/info/closure_plan". Main loop only.
class VLMRoadDataGetter {
public:
    using Callback = plat::OnceCallback<void()>;

    static VLMRoadDataGetter& sharedInstance();

    void updateFromCache(bool fromCache, Callback callback);
    // The closures of an object with a "data" array, grouped by road and side; nothing for any other
    // answer.
    static std::optional<std::vector<VLMRoadClosure>> parseResponse(const plat::Json& answer);

    // In the order each road and side first occurs; nothing until an answer with a "data" array.
    std::optional<std::vector<VLMRoadClosure>> closedRoads;

    VLMRoadDataGetter() = default;  // use sharedInstance()
};
