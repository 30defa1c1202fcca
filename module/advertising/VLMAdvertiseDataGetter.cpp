/*
 * Builds the list request from the network state and the device identifier, sends it through the
 * shared web service and parses every element of the returned array. The shell should install the
 * captive-network check before the first fetch, because the check is run anew for each request and
 * selects the spot. The address of the request also serves as the base for relative addresses
 * inside the list.
 */
#include "module/advertising/VLMAdvertiseDataGetter.h"

#include <memory>

#include "module/statistics/TLDeviceInformation.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"

namespace {

std::function<bool()>& captiveNetworkCheck() {
    // A static inside a function is built on first use, so the check can be set or read during
    // start-up whatever the order in which globals are initialised. All getters share it.
    static std::function<bool()> check;
    return check;
}

constexpr const char* kListPath = "/ads/";

}  // namespace

void VLMAdvertiseDataGetter::setCaptiveNetworkCheck(std::function<bool()> check) {
    captiveNetworkCheck() = std::move(check);
}

std::optional<std::string> VLMAdvertiseDataGetter::fixRelativeURL(const std::optional<std::string>& relative,
                                                                  const plat::Url& original) {
    if (!relative || relative->empty()) return std::nullopt;
    auto url = plat::Url::resolve(*relative, original);
    if (!url) return std::nullopt;
    return url->absoluteString();
}

void VLMAdvertiseDataGetter::getAdvertiseData(Callback callback) {
    ASSERT_MAIN_THREAD();
    const std::string client = TLDeviceInformation::getDeviceIDFA();
    // The first test matters: calling an empty std::function throws. While no check is set, the
    // result is false and the offline spot is asked for.
    const bool online = captiveNetworkCheck() && captiveNetworkCheck()();
    // The spot carries the second parameter; neither is percent-encoded.
    const std::string spot = std::string(online ? kOnlineSpot : kOfflineSpot) + "&client=" + client;
    // Gives "/ads/?spot=app_fullscreen_online_01&client=" followed by the identifier.
    const std::string path = std::string(kListPath) + "?spot=" + spot;
    auto& service = VLMWebserviceManagerV2::sharedInstance();
    const plat::Url listURL = service.urlFromRelativeURL(path, VLMHttpType::TLS).value_or(plat::Url());

    auto done = std::make_shared<Callback>(std::move(callback));
    service.requestWithMethod(
        {.URLString = path, .httpType = VLMHttpType::TLS},
        [done, spot, listURL](const auto& task, const plat::ResponseObject& object) {
            const auto* list = std::get_if<plat::Json>(&object);
            // JSON that is not an array counts as a failure, whereas an empty array is a success
            // with no advertisements.
            if (!list || !list->is_array()) {
                std::move (*done)(std::nullopt);
                return;
            }
            // By default dump throws on invalid UTF-8; the replace handler substitutes such bytes,
            // so that a bad title cannot break the fetch through its log line.
            LOG_DEBUG("-[VLMAdvertiseDataGetter getAdvertiseData:] - spot:{}, advertise content: {}", spot,
                      list->dump(-1, ' ', false, plat::Json::error_handler_t::replace));
            // The address of the request really sent is preferred as the base; the one computed
            // beforehand serves when there is no task.
            const plat::Url base = task ? task->originalRequest().url : listURL;
            std::vector<VLMAdvertise> ads;
            ads.reserve(list->size());
            for (const auto& element : *list) ads.push_back(VLMAdvertise::fromJson(element, base));
            std::move (*done)(std::move(ads));
        },
        [done](const auto&, const auto&) { std::move (*done)(std::nullopt); });
}
