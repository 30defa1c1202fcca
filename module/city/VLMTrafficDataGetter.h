#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"

// One road's traffic. Only `reference` decides its level.
struct VLMTrafficInfo {
    std::optional<std::string> status;
    std::optional<std::string> road;
    double current = 0;
    double reference = 0;
    double deviation = 0;

    // 0 up to 30, 1 up to 50, 2 up to 70, 3 above (each bound in the lower band).
    long level() const;
    // The localised text of the level.
    std::string zhStatus() const;
};

// The city's traffic of "api/info/traffic". Main loop only.
class VLMTrafficDataGetter {
public:
    // The roads, the city's index and status; (nothing, 0, nothing) after a failure.
    using Callback = plat::OnceCallback<void(std::optional<std::vector<VLMTrafficInfo>> roads, double index,
                                             std::optional<std::string> status)>;

    struct Answer {
        double index = 0;
        std::optional<std::string> status;
        std::vector<VLMTrafficInfo> roads;
    };

    static VLMTrafficDataGetter& sharedInstance();

    void updateFromCache(bool fromCache, Callback callback);
    // Nothing unless the answer is an object; without "data" the list is empty.
    static std::optional<Answer> parseResponse(const plat::Json& answer);

    double index = 0;
    std::optional<std::string> status;
    std::optional<std::vector<VLMTrafficInfo>> roadsInfo;  // in answer order

    VLMTrafficDataGetter() = default;  // use sharedInstance()
};
