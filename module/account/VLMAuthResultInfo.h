#pragma once

#include <optional>
#include <string>

#include "module/account/VLMAuthCredential.h"
#include "module/common/PortalAddress.h"

// The record of one captive login.
struct VLMAuthResultInfo {
    // Carrier when the carrier's dialect answered, None otherwise.
    PortalFamily carrier = PortalFamily::None;
    // The credential the portal accepted (the own dialect's carries the new token).
    std::optional<VLMAuthCredential> authenticatedCredential;
    std::optional<std::string> logoffURL;
    std::optional<std::string> message;
};

// The code of a captive login; also the code of its error object.
enum VLMCaptiveErrorCode : int {
    VLMCaptiveErrorNone = 0,
    VLMCaptiveErrorInvalidAccount = 1,
    VLMCaptiveErrorAccountNotExist = 2,
    VLMCaptiveErrorAccountBanned = 3,
    VLMCaptiveErrorRejected = 4,
    VLMCaptiveErrorWrongAccessPoint = 5,
    VLMCaptiveErrorUnknownAccessPoint = 6,
    VLMCaptiveErrorNetwork = 7,
};

// The result of a password request.
enum VLMCaptivePasswordResult : int {
    VLMCaptivePasswordSent = 0,
    VLMCaptivePasswordFailed = 1,
    VLMCaptivePasswordUnsupported = 2,
    VLMCaptivePasswordWrongAccessPoint = 3,
};

inline constexpr const char* kVLMCaptiveErrorDomain = "com.tarvelion.module.captive.authentication.domain";
