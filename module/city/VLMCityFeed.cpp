#include "module/city/VLMCityFeed.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <variant>

#include "platform/core/MainThread.h"
#include "platform/net/HttpSession.h"

plat::CachePolicy vlm_feedCachePolicy(bool fromCache) {
    return fromCache ? plat::CachePolicy::ReturnCacheDataDontLoad : plat::CachePolicy::UseProtocolCachePolicy;
}

bool vlm_hasAnyMember(const plat::Json& object, std::initializer_list<const char*> keys) {
    if (!object.is_object()) return false;
    for (const char* key : keys) {
        auto it = object.find(key);
        if (it != object.end() && !it->is_null()) return true;
    }
    return false;
}

namespace {

bool finiteNumber(const plat::Json& value, double& number) {
    if (value.is_number()) {
        number = value.get<double>();
        return std::isfinite(number);
    }
    if (!value.is_string()) return false;
    std::string_view text = value.get_ref<const std::string&>();
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && std::isfinite(number);
}

bool holdsKind(const plat::Json& value, VLMFieldKind kind) {
    double number = 0;
    switch (kind) {
        case VLMFieldKind::Text:
            return value.is_string() || (value.is_number() && finiteNumber(value, number));
        case VLMFieldKind::Number:
            return finiteNumber(value, number);
        case VLMFieldKind::Amount:
            return finiteNumber(value, number) && number >= 0;
        case VLMFieldKind::Object:
            return value.is_object();
        case VLMFieldKind::Array:
            return value.is_array();
    }
    return false;
}

}  // namespace

bool vlm_fieldsHold(const plat::Json& object, std::initializer_list<VLMField> fields) {
    if (!object.is_object()) return true;
    for (const VLMField& field : fields) {
        auto it = object.find(field.key);
        if (it != object.end() && !it->is_null() && !holdsKind(*it, field.kind)) return false;
    }
    return true;
}

bool vlm_elementsHold(const plat::Json& array, std::initializer_list<VLMField> fields) {
    if (!array.is_array()) return true;
    return std::all_of(array.begin(), array.end(),
                       [&](const plat::Json& element) { return vlm_fieldsHold(element, fields); });
}

bool vlm_listHolds(const plat::Json& object, const char* key, std::initializer_list<VLMField> fields) {
    if (!object.is_object()) return true;
    auto it = object.find(key);
    return it == object.end() || vlm_elementsHold(*it, fields);
}

void vlm_getFeed(const std::string& path, bool fromCache, VLMHttpType httpType, VLMFeedAnswer done,
                 VLMFeedCheck valid) {
    ASSERT_MAIN_THREAD();
    auto [answered, failed] = plat::splitOnce(std::move(done));
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        {.URLString = path,
         .httpType = httpType,
         .cachePolicy = vlm_feedCachePolicy(fromCache),
         .storesAnswer = false},
        [answered = std::move(answered), valid = std::move(valid)](const auto& task,
                                                                   const plat::ResponseObject& body) mutable {
            // Raw bytes or an image are no answer a feed can read.
            const auto* json = std::get_if<plat::Json>(&body);
            if (json && task && (!valid || valid(*json))) task->storeAnswer();
            if (json)
                std::move(answered)(*json);
            else
                std::move(answered)(std::nullopt);
        },
        [failed = std::move(failed)](const auto&, const auto&) mutable { std::move(failed)(std::nullopt); });
}
