/*
 * Turns the outcome of one web-service login into the result, version flag and message that a
 * screen reads.
 */
#include "captive/VLMWSAuthenticationResolver.h"

#include "module/login/VLMLoginManager.h"

#include "platform/text/Localization.h"

void VLMWSAuthenticationResolver::resolveAuthenticationResult(bool success,
                                                              const std::optional<plat::Error>& error) {
    // Runs before the success test, so the flag is set even when the login succeeded.
    if (error && error->domain == kVLMWebserviceAuthErrorDomain && error->code == 0) lowVersion = true;
    if (success) {
        result = VLMWSAuthenticationResult::Success;
        return;
    }
    if (error && error->domain == kVLMWebserviceOtherErrorDomain) {
        result = VLMWSAuthenticationResult::Failed;
        return;
    }
    result = VLMWSAuthenticationResult::Refused;
    // No error, or one without a reason, falls back to the localized text.
    message = error && !error->localizedFailureReason.empty() ? error->localizedFailureReason
                                                              : plat::localized("signin_vLM_failure");
}
