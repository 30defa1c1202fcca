#include "module/city/VLMCarParkDataGetter.h"

#include <variant>

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "module/webservice/VLMLoginManager.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"

namespace {

constexpr const char* kPath = "api/info/carpark";

VLMCarParkInfo carParkFrom(const plat::Json& entry) {
    VLMCarParkInfo info;
    info.name = vlm_safeStringForKey(entry, "name");
    info.address = vlm_safeStringForKey(entry, "address");
    info.total = vlm_safeIntForKey(entry, "total");
    info.available = vlm_safeIntForKey(entry, "available");
    return info;
}

plat::Error failure(VLMCarParkFailure code, std::string reason) {
    return plat::Error{kVLMWebserviceOtherErrorDomain, static_cast<long>(code), std::move(reason)};
}

}  // namespace

std::optional<std::vector<VLMCarParkInfo>> VLMCarParkDataGetter::parseResponse(const plat::Json& answer) {
    const auto rows = vlm_safeArrayForKey(answer, "data");
    if (!rows) return std::nullopt;
    return vlm_modelsFromObjects(*rows, &carParkFrom);
}

void VLMCarParkDataGetter::update(Callback callback) {
    ASSERT_MAIN_THREAD();
    auto [answered, failed] = plat::splitOnce(std::move(callback));
    VLMWebserviceManagerV2::sharedInstance().GET(
        kPath, VLMHttpType::Plain, vlm_feedCachePolicy(false),
        [answered = std::move(answered)](const auto&, const plat::ResponseObject& body) mutable {
            const auto* json = std::get_if<plat::Json>(&body);
            auto carParks = json ? parseResponse(*json) : std::nullopt;
            if (!carParks) {
                LOG_WARN("VLMCarParkDataGetter update: unreadable answer");
                std::move(answered)(std::nullopt, failure(VLMCarParkFailure::UnreadableAnswer, ""));
                return;
            }
            std::move(answered)(std::move(carParks), std::nullopt);
        },
        [failed = std::move(failed)](const auto&, const plat::ResponseObject& errorBody) mutable {
            std::string reason;
            if (const auto* json = std::get_if<plat::Json>(&errorBody))
                reason = vlm_safeStringForKey(*json, "message").value_or("");
            LOG_WARN("VLMCarParkDataGetter update: failed {}", reason);
            std::move(failed)(std::nullopt, failure(VLMCarParkFailure::NoAnswer, std::move(reason)));
        });
}
