#include "captive/VLMWSAuthenticationResolver.h"

#include "module/login/VLMLoginManager.h"

#include "platform/text/Localization.h"

void VLMWSAuthenticationResolver::resolveAuthenticationResult(bool success,
                                                              const std::optional<plat::Error>& error) {
    if (error && error->domain == kVLMWebserviceAuthErrorDomain && error->code == 0) lowVersion = true;
    if (success) {
        result = 0;
        return;
    }
    if (error && error->domain == kVLMWebserviceOtherErrorDomain) {
        result = 2;
        return;
    }
    result = 1;
    message = error && !error->localizedFailureReason.empty() ? error->localizedFailureReason
                                                              : plat::localized("signin_vLM_failure");
}
