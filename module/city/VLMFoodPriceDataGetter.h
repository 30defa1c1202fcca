#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"

// One food item; the price is yuan per jin.
struct VLMFoodPriceInfo {
    std::optional<std::string> name;
    std::optional<std::string> grade;
    double price = 0;
};

// The food prices of "api/info/food_price". Main loop only.
class VLMFoodPriceDataGetter {
public:
    using Callback = plat::OnceCallback<void(std::optional<std::vector<VLMFoodPriceInfo>> foods)>;

    static VLMFoodPriceDataGetter& sharedInstance();

    // One item per element of the "prices" array, in order; nothing without that array.
    static std::optional<std::vector<VLMFoodPriceInfo>> parseResponse(const plat::Json& answer);
    // Calls back with the new list, or nothing after a failure or an answer without "prices".
    void updateFromCache(bool fromCache, Callback callback);

    std::optional<std::vector<VLMFoodPriceInfo>> foods;

    VLMFoodPriceDataGetter() = default;  // use sharedInstance()
};
