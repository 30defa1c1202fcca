/*
 * Keeps the portal's navigation list in step with its copy in the user defaults. The constructor
 * loads the stored copy; checkAndUpdate fetches a new answer, stores it and then reads list and
 * tag back from the defaults. A failed request changes neither.
 */
#include "module/portal/VLMPortalListFetcher.h"

#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"
#include "platform/storage/UserDefaults.h"

VLMPortalListFetcher& VLMPortalListFetcher::sharedInstance() {
    return plat::sharedInstance<VLMPortalListFetcher>();
}

VLMPortalListFetcher::VLMPortalListFetcher() : portalList(localPortalList()), tag(localPortalListTag()) {}

std::shared_ptr<VLMPortalList> VLMPortalListFetcher::localPortalList() const {
    return VLMPortalList::fromJSONData(plat::UserDefaults::standard().dataForKey(kContentKey));
}

std::optional<std::string> VLMPortalListFetcher::localPortalListTag() const {
    return plat::UserDefaults::standard().stringForKey(kTagKey);
}

void VLMPortalListFetcher::updateLocalPortalListWithData(const std::optional<plat::Data>& data,
                                                         const std::optional<std::string>& newTag) {
    if (!data) return;
    auto& defaults = plat::UserDefaults::standard();
    defaults.setData(*data, kContentKey);
    // Without a new tag the stored one stays, which is the case for each checkAndUpdate.
    if (newTag) defaults.setString(*newTag, kTagKey);
    defaults.synchronize();
}

void VLMPortalListFetcher::checkAndUpdate(Callback callback) {
    ASSERT_MAIN_THREAD();
    // Taken here because inside a lambda __func__ would name the lambda's own call operator.
    const char* function = __func__;
    // The callback can run only once, yet two handlers need it, so each gets its own half.
    auto [onAnswer, onFailure] = plat::splitOnce(std::move(callback));
    VLMWebserviceManagerV2::sharedInstance().GET(
        "/api/content/nav", VLMHttpType::TLS, plat::CachePolicy::ReloadIgnoringLocalCacheData,
        [function, callback = std::move(onAnswer)](const auto&, const plat::ResponseObject& answer) mutable {
            // Any array or object is stored, also one that gives no list.
            const auto* json = std::get_if<plat::Json>(&answer);
            std::optional<plat::Data> data;
            // A bare number, string or null is refused. What is stored is the JSON written out
            // anew, not the bytes received.
            if (json && (json->is_array() || json->is_object())) data = json->dump();
            const bool updated = data.has_value();
            if (updated) {
                auto& fetcher = sharedInstance();
                fetcher.updateLocalPortalListWithData(data, std::nullopt);
                // Parsed from the stored copy and not from the answer at hand, so both stay the
                // same. For an object this gives no list, though the callback still reports true.
                fetcher.portalList = fetcher.localPortalList();
                fetcher.tag = fetcher.localPortalListTag();
            }
            LOG_INFO("{} - {}", function, updated ? "list stored" : "no list in the answer");
            if (callback) std::move(callback)(updated);
        },
        [function, callback = std::move(onFailure)](const auto&, const auto&) mutable {
            LOG_INFO("{} - request failed", function);
            if (callback) std::move(callback)(false);
        });
}
