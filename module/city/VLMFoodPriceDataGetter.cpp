/*
 * Fetches the food price list and keeps the last one that parsed in the shared instance. The
 * shared feed helper runs the parser, stores the list in `foods` and only then calls back, so a
 * caller may read either.
 */
#include "module/city/VLMFoodPriceDataGetter.h"

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "platform/core/SharedInstance.h"

namespace {

// An element that is no object still gives an item, without texts and with price 0.
VLMFoodPriceInfo foodItem(const plat::Json& value) {
    return {vlm_safeStringForKey(value, "name"), vlm_safeStringForKey(value, "grade"),
            vlm_safeDoubleForKey(value, "price")};
}

}  // namespace

VLMFoodPriceDataGetter& VLMFoodPriceDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMFoodPriceDataGetter>();
}

std::optional<std::vector<VLMFoodPriceInfo>> VLMFoodPriceDataGetter::parseResponse(const plat::Json& answer) {
    const auto items = vlm_safeArrayForKey(answer, "prices");
    // Nothing here leaves `foods` as it was, while an empty "prices" array replaces it with an
    // empty list.
    if (!items) return std::nullopt;
    return vlm_modelsFromElements(*items, &foodItem);
}

void VLMFoodPriceDataGetter::updateFromCache(bool fromCache, Callback callback) {
    vlm_updateFeed(
        "api/info/food_price", fromCache, VLMHttpType::Plain, &parseResponse,
        std::weak_ptr(plat::sharedInstancePtr<VLMFoodPriceDataGetter>()),
        [](VLMFoodPriceDataGetter& self, const auto& foods) { self.foods = foods; }, std::move(callback));
}
