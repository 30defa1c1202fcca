/*
 * Turns a login error into text for the user by trying sources in order: the reason carried in the
 * error, the localized text of its code, then a generic failure. A text shorter than two
 * characters is passed over at each step but the last, which is returned unchecked.
 */
#include "captive/VLMCaptiveAuthenticationResolver.h"

#include "module/account/VLMAuthResultInfo.h"
#include "platform/text/Localization.h"
#include "platform/text/Utf8.h"

std::optional<std::string> captiveErrorMessageForCode(long code) {
    switch (code) {
        case VLMCaptiveErrorInvalidAccount:
            return plat::localized("account_illegal");
        case VLMCaptiveErrorAccountNotExist:
            return plat::localized("account_not_exist");
        case VLMCaptiveErrorAccountBanned:
            return plat::localized("account_banned");
        case VLMCaptiveErrorRejected:
            return plat::localized("phonenumber_or_password_error");
        case VLMCaptiveErrorWrongAccessPoint:
            return plat::localized("only_run_in_vLMWiFi");
        case VLMCaptiveErrorUnknownAccessPoint:
            return plat::localized("client_no_support_this_vLMWiFi");
        default:
            return std::nullopt;
    }
}

std::string VLMCaptiveAuthenticationResolver::resolveAuthenticationError(
    const std::optional<plat::Error>& error) const {
    // The code numbers have a meaning only inside the captive domain, so an error of another
    // domain gets the generic text even when it carries a reason.
    if (!error || error->domain != kVLMCaptiveErrorDomain) return plat::localized("signin_vLM_failure");
    // Characters, not bytes: a one-character Chinese message is still too short to show.
    if (plat::utf8Length(error->localizedFailureReason) >= 2) return error->localizedFailureReason;
    auto text = captiveErrorMessageForCode(error->code);
    if (text && plat::utf8Length(*text) >= 2) return *text;
    return plat::localized("signin_vLM_failure");
}
