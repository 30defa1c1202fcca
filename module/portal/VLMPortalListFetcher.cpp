#include "module/portal/VLMPortalListFetcher.h"

#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"

VLMPortalListFetcher& VLMPortalListFetcher::sharedInstance() {
    return plat::sharedInstance<VLMPortalListFetcher>();
}

void VLMPortalListFetcher::checkAndUpdate(Callback callback) {
    ASSERT_MAIN_THREAD();
    const char* function = __func__;
    auto [onAnswer, onFailure] = plat::splitOnce(std::move(callback));
    VLMWebserviceManagerV2::sharedInstance().GET(
        "/api/content/nav", VLMHttpType::TLS, plat::CachePolicy::ReloadIgnoringLocalCacheData,
        [function, callback = std::move(onAnswer)](const auto&, const plat::ResponseObject& answer) mutable {
            const auto* json = std::get_if<plat::Json>(&answer);
            const bool valid = json && (json->is_array() || json->is_object());
            if (valid) sharedInstance().portalList = *json;
            LOG_INFO("{} - {}", function, valid ? "list updated" : "no valid list");
            if (callback) std::move(callback)(valid);
        },
        [function, callback = std::move(onFailure)](const auto&, const auto&) mutable {
            LOG_INFO("{} - request failed", function);
            if (callback) std::move(callback)(false);
        });
}
