#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"

// One car park of the city with its spaces at the time of the answer.
struct VLMCarParkInfo {
    std::optional<std::string> name;
    std::optional<std::string> address;
    std::int64_t total = 0;      // spaces of the car park
    std::int64_t available = 0;  // spaces free now
};

// Codes of the failures the car-park getter hands over, in the web service's "other" domain.
enum class VLMCarParkFailure : long {
    NoAnswer = 1,          // no network, an HTTP error or the time-out; the reason is the server's message
    UnreadableAnswer = 2,  // an answer without a "data" array
};

// The car parks of "api/info/carpark". A plain object with no state; main loop only.
class VLMCarParkDataGetter {
public:
    // Exactly one of the two is set.
    using Callback = plat::OnceCallback<void(std::optional<std::vector<VLMCarParkInfo>> carParks,
                                             std::optional<plat::Error> error)>;

    // Always calls back once, on the main loop, after success and failure alike.
    void update(Callback callback);

    // The car parks of an object with a "data" array, in order; nothing for any other answer.
    static std::optional<std::vector<VLMCarParkInfo>> parseResponse(const plat::Json& answer);
};
