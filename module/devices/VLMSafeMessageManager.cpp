/*
 * Writes the user's safety message to the web service, asks whether one is set, and keeps the last
 * known answer in safeMessageSet. A check moves that state to Set, NotSet or Unknown, while a
 * successful write moves it to Set. Successful answers also post the change notification; failures
 * report only through the callback. The request handlers hold the manager weakly, so the caller's
 * callback still runs when the manager is gone.
 */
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

}  // namespace

// A decoded JSON boolean, number or text; bytes of another media type, an image, a dictionary or an
// array have no boolean value.
std::optional<bool> vlm_readSafeMessageSet(const plat::ResponseObject& answer) {
    // Only the decoded JSON alternative of the answer is looked at. JSON null is none of the three
    // accepted kinds, so it gives nothing too, which checkSafeMessageSet treats as a failure.
    const auto* json = std::get_if<plat::Json>(&answer);
    if (json && (json->is_boolean() || json->is_number() || json->is_string()))
        return getBoolValue(*json, false);
    return std::nullopt;
}

VLMSafeMessageManager& VLMSafeMessageManager::sharedInstance() {
    return plat::sharedInstance<VLMSafeMessageManager>();
}

void VLMSafeMessageManager::setSafeMessage(const std::optional<std::string>& message, Callback callback) {
    ASSERT_MAIN_THREAD();
    LOG_INFO("{}", __func__);
    std::weak_ptr<VLMSafeMessageManager> weak = weak_from_this();
    // The callback can be moved into one handler only, so it is split into two halves, one for the
    // answer and one for the failure.
    auto [onAnswer, onFailure] = plat::splitOnce(std::move(callback));
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        {.method = VLMRequestMethod::PUT,
         .URLString = "api/account/personal_message",
         .parameters = plat::Json{{"message", message.value_or("")}},
         .httpType = VLMHttpType::TLS},
        [weak, callback = std::move(onAnswer)](const TaskPtr&, const plat::ResponseObject& object) mutable {
            std::optional<plat::Json> answer;
            if (const auto* json = std::get_if<plat::Json>(&object)) answer = *json;
            // Runs before the state changes: code in the callback still reads the previous
            // safeMessageSet, while observers of the notification below read Set.
            if (callback) std::move(callback)(std::move(answer));
            if (auto self = weak.lock()) self->safeMessageSet = VLMSafeMessageState::Set;
            postNotificationNamed(VLM_SAFE_MESSAGE_CHANGED_NOTIFICATION);
        },
        [callback = std::move(onFailure)](const TaskPtr& task, const plat::ResponseObject& body) mutable {
            LOG_INFO("setSafeMessage - failure, reason {}",
                     VLMWebserviceManagerV2::serverMessage(body).value_or("(null)"));
            // A failed write leaves safeMessageSet as it was, unlike a failed check, which resets
            // it to Unknown.
            if (callback)
                std::move(callback)(plat::unexpected(VLMWebserviceManagerV2::errorForFailure(task, body)));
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
                // An earlier Set or NotSet is dropped here, and no notification tells observers
                // about it.
                if (self) self->safeMessageSet = VLMSafeMessageState::Unknown;
                if (failure) std::move(failure)();
                return;
            }
            // The state is stored before the callback and the notification, so both find the new
            // value: an answer of false gives NotSet (-1), not Unknown (0).
            if (self) self->safeMessageSet = *flag ? VLMSafeMessageState::Set : VLMSafeMessageState::NotSet;
            if (success) std::move(success)(*flag);
            postNotificationNamed(VLM_SAFE_MESSAGE_CHANGED_NOTIFICATION);
        },
        [weak, failure = std::move(requestFailure)](const TaskPtr&,
                                                    const plat::ResponseObject& body) mutable {
            LOG_INFO("checkSafeMessageSet - failure, reason {}",
                     VLMWebserviceManagerV2::serverMessage(body).value_or("(null)"));
            if (auto self = weak.lock()) self->safeMessageSet = VLMSafeMessageState::Unknown;
            if (failure) std::move(failure)();
        });
}
