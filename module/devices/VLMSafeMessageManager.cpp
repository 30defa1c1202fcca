#include "module/devices/VLMSafeMessageManager.h"

#include "module/common/NotificationHelpers.h"
#include "module/common/SafeDictionary.h"
#include "module/common/ValueConversion.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"

namespace {

using TaskPtr = VLMWebserviceManagerV2::TaskPtr;

std::optional<std::string> serverMessage(const plat::ResponseObject& errorBody) {
    if (const auto* json = std::get_if<plat::Json>(&errorBody)) return vlm_safeStringForKey(*json, "message");
    return std::nullopt;
}

}  // namespace

std::optional<bool> vlm_readSafeMessageSet(const plat::ResponseObject& answer) {
    if (const auto* json = std::get_if<plat::Json>(&answer)) {
        if (json->is_boolean() || json->is_number() || json->is_string()) return getBoolValue(*json, false);
        return std::nullopt;
    }
    // A bare answer of another media type arrives as bytes.
    if (const auto* bytes = std::get_if<plat::Data>(&answer)) return getBoolValue(plat::Json(*bytes), false);
    return std::nullopt;
}

VLMSafeMessageManager& VLMSafeMessageManager::sharedInstance() {
    return plat::sharedInstance<VLMSafeMessageManager>();
}

void VLMSafeMessageManager::setSafeMessage(const std::optional<std::string>& message, Callback callback) {
    ASSERT_MAIN_THREAD();
    LOG_INFO("{}", __func__);
    std::weak_ptr<VLMSafeMessageManager> weak = weak_from_this();
    auto [onAnswer, onFailure] = plat::splitOnce(std::move(callback));
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        VLMRequestMethod::PUT, "api/account/personal_message", plat::Json{{"message", message.value_or("")}},
        VLMRequestType::Form, VLMResponseType::JSON, VLMHttpType::TLS,
        [weak, callback = std::move(onAnswer)](const TaskPtr&, const plat::ResponseObject& object) mutable {
            std::optional<plat::Json> answer;
            if (const auto* json = std::get_if<plat::Json>(&object)) answer = *json;
            if (callback) std::move(callback)(true, answer);
            if (auto self = weak.lock()) self->safeMessageSet = 1;
            postNotificationNamed(VLM_SAFE_MESSAGE_CHANGED_NOTIFICATION);
        },
        [callback = std::move(onFailure)](const TaskPtr&, const plat::ResponseObject& body) mutable {
            LOG_INFO("setSafeMessage - failure, reason {}", serverMessage(body).value_or("(null)"));
            if (callback) std::move(callback)(false, std::nullopt);
        });
}

void VLMSafeMessageManager::checkSafeMessageSet(CheckSuccess success, Failure failure) {
    ASSERT_MAIN_THREAD();
    std::weak_ptr<VLMSafeMessageManager> weak = weak_from_this();
    // An answer that is no boolean fails like a failed request.
    auto [answerFailure, requestFailure] = plat::splitOnce(std::move(failure));
    VLMWebserviceManagerV2::sharedInstance().GET(
        "api/account/has_personal_message", VLMHttpType::TLS,
        [weak, success = std::move(success), failure = std::move(answerFailure)](
            const TaskPtr&, const plat::ResponseObject& object) mutable {
            auto self = weak.lock();
            auto flag = vlm_readSafeMessageSet(object);
            if (!flag) {
                LOG_INFO("checkSafeMessageSet - the answer is no boolean");
                if (self) self->safeMessageSet = 0;
                if (failure) std::move(failure)();
                return;
            }
            if (self) self->safeMessageSet = *flag ? 1 : -1;
            if (success) std::move(success)(*flag);
            postNotificationNamed(VLM_SAFE_MESSAGE_CHANGED_NOTIFICATION);
        },
        [weak, failure = std::move(requestFailure)](const TaskPtr&,
                                                    const plat::ResponseObject& body) mutable {
            LOG_INFO("checkSafeMessageSet - failure, reason {}", serverMessage(body).value_or("(null)"));
            if (auto self = weak.lock()) self->safeMessageSet = 0;
            if (failure) std::move(failure)();
        });
}
