#include "module/webservice/VLMWSPasswordGetter.h"

#include "module/common/SafeDictionary.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Log.h"

std::optional<std::string> vlm_readPasswordFailureMessage(const plat::ResponseObject& body) {
    if (const auto* json = std::get_if<plat::Json>(&body)) return vlm_safeStringForKey(*json, "message");
    return std::nullopt;
}

void VLMWSPasswordGetter::getPassword(const std::string& phoneNumber, Callback callback) {
    LOG_INFO("{} - requesting the web-service password", __func__);
    auto [onAnswer, onFailure] = plat::splitOnce(std::move(callback));
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        VLMRequestMethod::POST, "api/account/getPassword", plat::Json{{"userName", phoneNumber}},
        VLMRequestType::Form, VLMResponseType::JSON, VLMHttpType::TLS,
        [callback = std::move(onAnswer)](const VLMWebserviceManagerV2::TaskPtr&,
                                         const plat::ResponseObject&) mutable {
            if (callback) std::move(callback)(true, std::nullopt);
        },
        [callback = std::move(onFailure)](const VLMWebserviceManagerV2::TaskPtr&,
                                          const plat::ResponseObject& body) mutable {
            const auto message = vlm_readPasswordFailureMessage(body);
            // The body may echo the phone number, so only the reason is logged.
            LOG_INFO("getPassword - failure, reason : {}", message.value_or("(null)"));
            if (callback) std::move(callback)(false, message);
        });
}
