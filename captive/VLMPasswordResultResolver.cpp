/*
 * Picks the text a user sees after asking for a password. Portal results are mapped from their
 * enum value, while web-service results may show the service's own message. Both methods work
 * without state, so a temporary object is enough for a call.
 */
#include "captive/VLMPasswordResultResolver.h"

#include "module/account/VLMAuthResultInfo.h"
#include "platform/text/Localization.h"

// The second parameter is left unnamed because the portal's message has no influence on the text.
std::string VLMPasswordResultResolver::resolveCaptiveResult(VLMCaptivePasswordResult result,
                                                            const std::optional<std::string>&) const {
    std::string text;
    switch (result) {
        case VLMCaptivePasswordSent:
            text = plat::localized("get_password_success_message");
            break;
        case VLMCaptivePasswordUnsupported:
            // Two localized parts are joined with a full-width comma: the general failure first,
            // then the reason.
            text = plat::localized("get_password_failure") + "，" +
                   plat::localized("client_no_support_this_vLMWiFi");
            break;
        case VLMCaptivePasswordWrongAccessPoint:
            text = "本场点由电信提供服务，暂不支持Velmora客户端";
            break;
        // Results without a case of their own, including ones added to the enum later, get the
        // general failure text.
        default:
            text = plat::localized("get_password_failure");
            break;
    }
    return text.empty() ? plat::localized("get_password_failure") : text;
}

std::string VLMPasswordResultResolver::resolveWSResult(bool success,
                                                       const std::optional<std::string>& message) const {
    if (success) return plat::localized("get_password_success_message");
    // Success is decided first, so a message matters only on failure. An empty message counts as
    // none: "busy" is shown as it is, "" gives the localized failure text.
    if (message && !message->empty()) return *message;
    return plat::localized("get_password_failure");
}
