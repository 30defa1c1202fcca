#include "module/city/VLMCityFeed.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <variant>

#include "platform/core/JsonDepth.h"
#include "platform/core/MainThread.h"
#include "platform/net/UrlCache.h"

plat::CachePolicy vlm_feedCachePolicy(bool fromCache) {
    return fromCache ? plat::CachePolicy::ReturnCacheDataDontLoad : plat::CachePolicy::UseProtocolCachePolicy;
}

namespace {

plat::HttpRequest cacheKey(const plat::Url& url) {
    plat::HttpRequest request(url);
    request.method = "GET";
    return request;
}

// The entry's body as the JSON a feed reads, when it is one that passes `valid`.
bool holdsValidAnswer(const plat::CachedUrlResponse& entry, const VLMFeedCheck& valid) {
    if (!plat::jsonNestingWithin(entry.body)) return false;
    const plat::Json answer = plat::Json::parse(entry.body, nullptr, false);
    return !answer.is_discarded() && valid(answer);
}

}  // namespace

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
    // The transfer stores its answer before anyone reads it: keep the last good one to put back.
    std::optional<plat::Url> url;
    std::optional<plat::CachedUrlResponse> lastGood;
    const auto cache = plat::UrlCache::shared();
    if (valid && !fromCache) {
        url = VLMWebserviceManagerV2::sharedInstance().urlFromRelativeURL(path, httpType);
        if (url) lastGood = cache->cachedResponse(cacheKey(*url));
        if (lastGood && !holdsValidAnswer(*lastGood, valid)) lastGood.reset();
    }
    auto keepGood = [url, lastGood = std::move(lastGood), cache, valid](const plat::Json* answer) {
        if (!url || (answer && valid(*answer))) return;
        if (lastGood)
            cache->storeCachedResponse(*lastGood, cacheKey(*url));
        else
            cache->removeCachedResponse(cacheKey(*url));
    };
    auto [answered, failed] = plat::splitOnce(std::move(done));
    VLMWebserviceManagerV2::sharedInstance().GET(
        path, httpType, vlm_feedCachePolicy(fromCache),
        [answered = std::move(answered), keepGood](const auto&, const plat::ResponseObject& body) mutable {
            // Raw bytes or an image are no answer a feed can read.
            const auto* json = std::get_if<plat::Json>(&body);
            keepGood(json);
            if (json)
                std::move(answered)(*json);
            else
                std::move(answered)(std::nullopt);
        },
        [failed = std::move(failed), keepGood](const auto& task, const auto&) mutable {
            // A 200 answer whose body does not decode was stored all the same. A transfer that failed
            // (cut for its size, lost, timed out) stored nothing: what is cached stays as it is.
            const auto response = task && !task->error() ? task->response() : std::nullopt;
            if (response && plat::UrlCache::isStorable(plat::HttpRequest(response->url), *response))
                keepGood(nullptr);
            std::move(failed)(std::nullopt);
        });
}
