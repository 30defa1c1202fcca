#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Callback.h"
#include "platform/core/Expected.h"
#include "platform/core/Json.h"
#include "platform/net/HttpClient.h"

inline constexpr const char* VLM_SAFE_MESSAGE_CHANGED_NOTIFICATION = "VLM_SAFE_MESSAGE_CHANGED_NOTIFICATION";

// The answer to whether a safety message is set: a JSON boolean, number or text, or bare bytes of
// another media type, read as a boolean; nothing for objects, arrays and no answer.
std::optional<bool> vlm_readSafeMessageSet(const plat::ResponseObject& answer);

// Whether the user has a safety message: unknown at start, after a failed check and after the logoff.
enum class VLMSafeMessageState : long { NotSet = -1, Unknown = 0, Set = 1 };

// The user's personal safety message on the operator's account, and whether one is set. The message
// itself never reaches the log. Main thread only.
class VLMSafeMessageManager : public std::enable_shared_from_this<VLMSafeMessageManager> {
public:
    // The answer (nothing when it is not JSON), or the failure.
    using Callback = plat::OnceCallback<void(plat::Expected<std::optional<plat::Json>> answer)>;
    // Of a check's success and failure one runs, once.
    using CheckSuccess = plat::OnceCallback<void(bool isSet)>;
    using Failure = plat::OnceCallback<void()>;

    static VLMSafeMessageManager& sharedInstance();

    void setSafeMessage(const std::optional<std::string>& message, Callback callback);
    // Both callbacks may be empty.
    void checkSafeMessageSet(CheckSuccess success, Failure failure);

    VLMSafeMessageState safeMessageSet = VLMSafeMessageState::Unknown;

    VLMSafeMessageManager() = default;  // use sharedInstance()
};
