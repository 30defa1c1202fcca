/*
 * Posts the phone number to the password endpoint over TLS and turns the outcome into one result
 * for the caller: success without data, or an error built from the status and the server's
 * message.
 */
#include "module/webservice/VLMWSPasswordGetter.h"

#include "module/common/SafeDictionary.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Log.h"

std::optional<std::string> vlm_readPasswordFailureMessage(const plat::ResponseObject& body) {
    return VLMWebserviceManagerV2::serverMessage(body);
}

void VLMWSPasswordGetter::getPassword(const std::string& phoneNumber, Callback callback) {
    LOG_INFO("{} - requesting the web-service password", __func__);
    // The success and the failure handler must each own a callback, and a once-callback cannot be
    // copied, so it is split into two halves.
    auto [onAnswer, onFailure] = plat::splitOnce(std::move(callback));
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        {.method = VLMRequestMethod::POST,
         .URLString = "api/account/getPassword",
         .parameters = plat::Json{{"userName", phoneNumber}},
         .httpType = VLMHttpType::TLS},
        [callback = std::move(onAnswer)](const VLMWebserviceManagerV2::TaskPtr&,
                                         const plat::ResponseObject&) mutable {
            // The answer's body is not looked at; reaching this handler is the success.
            if (callback) std::move(callback)({});
        },
        [callback = std::move(onFailure)](const VLMWebserviceManagerV2::TaskPtr& task,
                                          const plat::ResponseObject& body) mutable {
            LOG_INFO("getPassword - failure, reason : {}, response {}",
                     vlm_readPasswordFailureMessage(body).value_or("(null)"),
                     VLMWebserviceManagerV2::descriptionForResponseObject(body));
            // The error carries the HTTP status as its code, or 0 when no response came.
            if (callback)
                std::move(callback)(plat::unexpected(VLMWebserviceManagerV2::errorForFailure(task, body)));
        });
}
