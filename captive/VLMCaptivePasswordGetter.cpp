/*
 * Picks the dialect for the destination and hands it the phone number. It keeps no state, and the
 * callback goes into exactly one of two branches: the dialect's request, or an immediate
 * VLMCaptivePasswordUnsupported.
 */
#include "captive/VLMCaptivePasswordGetter.h"

#include "captive/WisprDialect.h"
#include "module/account/VLMAuthResultInfo.h"
#include "module/common/PortalAddress.h"

void VLMCaptivePasswordGetter::getPasswordForPhone(const std::string& phone, const std::string& destination,
                                                   Callback callback) {
    const auto redirection = PortalAddress::classify(destination);
    if (auto dialect = WisprDialect::forAddress(redirection)) {
        dialect->requestPassword(redirection, phone, std::move(callback));
        return;
    }
    if (callback) std::move(callback)(VLMCaptivePasswordUnsupported, std::nullopt);
}
