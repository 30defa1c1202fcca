#include "module/webservice/VLMWSPasswordGetter.h"

#include "module/common/SafeDictionary.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Log.h"

void VLMWSPasswordGetter::getPassword(const std::string& phoneNumber, Callback callback) {
    LOG_INFO("{} - requesting the web-service password", __func__);
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        VLMRequestMethod::POST, "api/account/getPassword", plat::Json{{"userName", phoneNumber}},
        VLMRequestType::Form, VLMResponseType::JSON, VLMHttpType::TLS,
        [callback](const VLMWebserviceManagerV2::TaskPtr&, const plat::ResponseObject&) {
            if (callback) callback(true, std::nullopt);
        },
        [callback](const VLMWebserviceManagerV2::TaskPtr&, const plat::ResponseObject& body) {
            std::optional<std::string> message;
            if (const auto* json = std::get_if<plat::Json>(&body))
                message = vlm_safeStringForKey(*json, "message");
            // The body may echo the phone number, so only the reason is logged.
            LOG_INFO("getPassword - failure, reason : {}", message.value_or("(null)"));
            if (callback) callback(false, message);
        });
}
