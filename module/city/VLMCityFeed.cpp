/*
 * Turns one web-service GET into a single optional JSON answer for the city getters. The
 * completion is split in two, so the success and failure handlers each hold a handle to it, and
 * the body's type decides whether success carries an answer or nothing.
 */
#include "module/city/VLMCityFeed.h"

#include <variant>

#include "platform/core/MainThread.h"

plat::CachePolicy vlm_feedCachePolicy(bool fromCache) {
    return fromCache ? plat::CachePolicy::ReturnCacheDataDontLoad : plat::CachePolicy::UseProtocolCachePolicy;
}

void vlm_getFeed(const std::string& path, bool fromCache, VLMHttpType httpType, VLMFeedAnswer done) {
    ASSERT_MAIN_THREAD();
    auto [answered, failed] = plat::splitOnce(std::move(done));
    VLMWebserviceManagerV2::sharedInstance().GET(
        path, httpType, vlm_feedCachePolicy(fromCache),
        [answered = std::move(answered)](const auto&, const plat::ResponseObject& body) mutable {
            // Raw bytes or an image are no answer a feed can read.
            const auto* json = std::get_if<plat::Json>(&body);
            // The body is const here, so the JSON is copied out of it.
            std::move(answered)(json ? std::optional<plat::Json>(*json) : std::nullopt);
        },
        [failed = std::move(failed)](const auto&, const auto&) mutable { std::move(failed)(std::nullopt); });
}
