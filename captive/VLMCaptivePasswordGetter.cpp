#include "captive/VLMCaptivePasswordGetter.h"

#include "captive/VLMCNETWisprAuthenticationManager.h"
#include "captive/VLMCustomWisprAuthenticationManager.h"
#include "captive/VLMWifiDetector.h"
#include "module/account/VLMAuthResultInfo.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"

namespace {

// The dialects answer on their session's queue; the caller hears on the main loop.
auto onMain(VLMCaptivePasswordGetter::Callback callback) {
    return [callback = std::move(callback)](int result, const std::optional<std::string>& message) {
        plat::dispatchMain([callback, result, message] {
            if (callback) callback(result, message);
        });
    };
}

}  // namespace

void VLMCaptivePasswordGetter::getPasswordForPhone(const std::string& phone, const std::string& destination,
                                                   Callback callback) {
    switch (VLMWifiDetector::determineWhichCarrierCompany(destination)) {
        case VLMCarrierCompanyVelmora:
        case VLMCarrierCompanyVelmoraThird:
        case VLMCarrierCompanyVelmoraFourth:
            getPasswordByCustomWisprForPhone(phone, destination, std::move(callback));
            return;
        case VLMCarrierCompanyCarrier:
            getPasswordByCNETWisprForPhone(phone, destination, std::move(callback));
            return;
        default:
            if (callback) callback(VLMCaptivePasswordUnsupported, std::nullopt);
            return;
    }
}

void VLMCaptivePasswordGetter::getPasswordByCNETWisprForPhone(const std::string& phone,
                                                              const std::string& redirectionURL, Callback callback) {
    LOG_INFO("getPasswordByCNETWisprForPhone");
    VLMCNETWisprAuthenticationManager::create()->startGetPasswordRequestAt(redirectionURL, phone,
                                                                           onMain(std::move(callback)));
}

void VLMCaptivePasswordGetter::getPasswordByCustomWisprForPhone(const std::string& phone,
                                                                const std::string& redirectionURL,
                                                                Callback callback) {
    LOG_INFO("getPasswordByCustomWisprForPhone");
    auto client = VLMCustomWisprAuthenticationManager::create();
    if (VLMWifiDetector::isTestEnvironment(redirectionURL)) client->setAllowsInvalidCert(true);
    client->startGetPasswordRequestAt(redirectionURL, phone, onMain(std::move(callback)));
}
