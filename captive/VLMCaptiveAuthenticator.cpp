#include "captive/VLMCaptiveAuthenticator.h"

#include "module/VLMLoginManager.h"

#include <algorithm>

#include "captive/VLMCNETWisprAuthenticationManager.h"
#include "captive/VLMCustomWisprAuthenticationManager.h"
#include "captive/VLMWifiDetector.h"
#include "module/NetworkProbes.h"
#include "module/NotificationHelpers.h"
#include "module/VLMAccountManager.h"
#include "module/VLMNetworkEnvironment.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"

namespace {

bool isOwnFamily(int family) {
    return family == VLMCarrierCompanyVelmora || family == VLMCarrierCompanyVelmoraThird ||
           family == VLMCarrierCompanyVelmoraFourth;
}

std::shared_ptr<VLMCustomWisprAuthenticationManager> ownClientFor(const std::string& address) {
    auto client = VLMCustomWisprAuthenticationManager::create();
    if (VLMWifiDetector::isTestEnvironment(address)) client->setAllowsInvalidCert(true);
    return client;
}

}  // namespace

void postCaptiveAuthResult(const std::string& name, int result, const std::optional<plat::Error>& error) {
    postResultNotification(name, result, error);
}

VLMCaptiveAuthenticator& VLMCaptiveAuthenticator::sharedInstance() {
    return plat::sharedInstance<VLMCaptiveAuthenticator>();
}

void VLMCaptiveAuthenticator::registerPortalLogoff() {
    VLMPortalLogoff::registerPortalLogoff(plat::sharedInstancePtr<VLMCaptiveAuthenticator>());
}

bool VLMCaptiveAuthenticator::isOnCaptiveNetwork() const {
    if (currentNetworkReachability() != 3) return false;
    auto ssid = currentWifiSSID();
    return ssid && std::find(supportedSSIDs.begin(), supportedSSIDs.end(), *ssid) != supportedSSIDs.end();
}

bool VLMCaptiveAuthenticator::doCaptiveAuthenticationWithCredential(const VLMAuthCredential& credential,
                                                                    const std::string& destinationURL,
                                                                    Callback callback) {
    if (destinationURL.empty() || !plat::isMainThread() || credential.username.empty() ||
        credential.password.empty())
        return false;
    if (status_ != 0) {
        LOG_INFO("doCaptiveAuthenticationWithCredential - login manager is authenticating");
        return false;
    }
    LOG_DEBUG("doCaptiveAuthenticationWithCredential - begin authenticating process");
    status_ = 1;
    doWifiAuthenticationTo(
        destinationURL, credential,
        [self = shared_from_this(), credential, destinationURL, callback = std::move(callback)](
            bool success, int code, const std::optional<VLMAuthResultInfo>& info) {
            self->complete(credential, destinationURL, success, code, info, callback);
        });
    return true;
}

void VLMCaptiveAuthenticator::doWifiAuthenticationTo(const std::string& redirectionURL,
                                                     const VLMAuthCredential& credential,
                                                     InnerCallback callback) {
    const int family = VLMWifiDetector::determineWhichCarrierCompany(redirectionURL);
    if (isOwnFamily(family)) {
        ownClientFor(redirectionURL)
            ->startAuthenticationTo(
                redirectionURL, credential,
                [callback](bool success, int code, const std::optional<VLMAuthResultInfo>& info) {
                    plat::dispatchMain([=] { callback(success, code, info); });
                });
    } else if (family == VLMCarrierCompanyCarrier) {
        VLMCNETWisprAuthenticationManager::create()->sendAuthenticationData(
            redirectionURL, credential.username, credential.password,
            [callback, credential](bool success, int code, const std::optional<std::string>& message,
                                   const std::optional<std::string>& logoffURL) {
                plat::dispatchMain([=] {
                    VLMAuthResultInfo info;
                    info.carrier = VLMCarrierCompanyCarrier;
                    info.authenticatedCredential = credential;
                    info.logoffURL = logoffURL;
                    info.message = message;
                    callback(success, code, info);
                });
            });
    } else {
        LOG_INFO("doWifiAuthenticationTo - unknown access point");
        plat::dispatchMain(
            [callback] { callback(false, VLMCaptiveErrorUnknownAccessPoint, VLMAuthResultInfo{}); });
    }
}

void VLMCaptiveAuthenticator::complete(const VLMAuthCredential& credential, const std::string& destinationURL,
                                       bool success, int code, const std::optional<VLMAuthResultInfo>& info,
                                       const Callback& callback) {
    status_ = 0;
    plat::Error error{kVLMCaptiveErrorDomain, code, {}};
    if (info && info->message) error.localizedFailureReason = *info->message;
    if (!success && code == VLMCaptiveErrorRejected && info && info->refusedToken) {
        // A dead token would be sent again at every later login and the password never tried.
        if (VLMAccountManager::sharedInstance().deleteRefusedAuthToken(VLMNetworkEnvironment::current(),
                                                                       *info->refusedToken))
            LOG_INFO("complete - the portal refused the stored quick-login token; it is removed");
    }
    const int result = success ? 0 : 1;
    if (auto current = observer.lock())
        current->onAuthenticationCompletedUsingCredential(credential, result, error, info);
    postCaptiveAuthResult(VLM_CAPTIVE_AUTH_RESULT_NOTIFICATION, success ? 1 : 0, error);
    if (callback) callback(result, error, info);
    if (success) {
        // Kept so that the web-service logout can log off this portal; written after the caller has
        // heard, so that what it starts next (the check after a login) does not wait for the disk.
        VLMLoginManager::sharedInstance().saveLogoffURL(
            info ? info->logoffURL : std::nullopt,
            VLMWifiDetector::determineWhichCarrierCompany(destinationURL));
    }
}

void VLMCaptiveAuthenticator::doLogoff(int family, const std::optional<std::string>& logoffURL) {
    if (family == VLMCarrierCompanyUnknown || !logoffURL) return;
    if (isOwnFamily(family))
        ownClientFor(*logoffURL)->sendLogoffRequest(logoffURL);
    else if (family == VLMCarrierCompanyCarrier)
        VLMCNETWisprAuthenticationManager::create()->sendLogoffRequest(logoffURL);
}
