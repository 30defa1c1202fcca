/*
 * Runs one captive login at a time and reports its end. An address is classified, a WisprDialect
 * is chosen for it, and the dialect's answer comes back through complete, which frees the
 * authenticator, tells the observer, posts the notification, runs the caller's callback and, after
 * a success, saves the logoff address with its family. That saved pair is what a later doLogoff
 * needs, since logoff picks its dialect by family. The state shared between these steps is
 * status_, touched on the main loop.
 */
#include "captive/VLMCaptiveAuthenticator.h"

#include "module/login/VLMLoginManager.h"

#include <algorithm>

#include "captive/VLMCNETWisprAuthenticationManager.h"
#include "captive/VLMCustomWisprAuthenticationManager.h"
#include "captive/VLMWifiDetector.h"
#include "captive/WisprDialect.h"
#include "module/common/NetworkProbes.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"
#include "platform/net/NetworkStatus.h"
#include "platform/storage/UserDefaults.h"

#include "module/common/NotificationHelpers.h"

void postCaptiveAuthResult(const std::string& name, bool success, const std::optional<plat::Error>& error) {
    postResultNotification(name, success ? 1 : 0, error);
}

VLMCaptiveAuthenticator& VLMCaptiveAuthenticator::sharedInstance() {
    return plat::sharedInstance<VLMCaptiveAuthenticator>();
}

void VLMCaptiveAuthenticator::registerPortalLogoff() {
    VLMPortalLogoff::registerPortalLogoff(plat::sharedInstancePtr<VLMCaptiveAuthenticator>());
}

bool VLMCaptiveAuthenticator::isOnCaptiveNetwork() const {
    ASSERT_MAIN_THREAD();
    // The network name is read only once Wi-Fi is known to be the current connection; a name that
    // cannot be read counts as not supported.
    if (currentNetworkReachability() != plat::kReachabilityWifi) return false;
    auto ssid = currentWifiSSID();
    return ssid && std::find(supportedSSIDs.begin(), supportedSSIDs.end(), *ssid) != supportedSSIDs.end();
}

// Off the main loop this refuses rather than stops: a refused start is what its callers are told.
bool VLMCaptiveAuthenticator::doCaptiveAuthenticationWithCredential(const VLMAuthCredential& credential,
                                                                    const std::string& destinationURL,
                                                                    Callback callback) {
    if (destinationURL.empty() || !plat::isMainThread() || credential.username.empty() ||
        credential.password.empty())
        return false;
    // Only complete sets status_ back to 0, so each path below must end in its callback; a login
    // that never reported would make every later start return false.
    if (status_ != 0) {
        LOG_INFO("doCaptiveAuthenticationWithCredential - login manager is authenticating");
        return false;
    }
    LOG_DEBUG("doCaptiveAuthenticationWithCredential - begin authenticating process");
    // Set before the login starts, so that a second call made while it is under way is refused.
    status_ = 1;
    const auto destination = PortalAddress::classify(destinationURL);
    // The lambda holds a shared pointer to this object until the dialect answers, which needs the
    // object to be owned by a shared_ptr. The family is captured here because complete saves it
    // next to the logoff address.
    doWifiAuthenticationTo(destination, credential,
                           [self = shared_from_this(), credential, family = destination.family(),
                            callback = std::move(callback)](
                               bool success, int code, const std::optional<VLMAuthResultInfo>& info) mutable {
                               self->complete(credential, family, success, code, info, std::move(callback));
                           });
    return true;
}

void VLMCaptiveAuthenticator::doWifiAuthenticationTo(const PortalAddress& redirection,
                                                     const VLMAuthCredential& credential,
                                                     InnerCallback callback) {
    ASSERT_MAIN_THREAD();
    // No dialect means that the address belongs to no portal family this client can speak to.
    if (auto dialect = WisprDialect::forAddress(redirection)) {
        dialect->login(redirection, credential, std::move(callback));
        return;
    }
    LOG_INFO("doWifiAuthenticationTo - unknown access point");
    // Posted instead of called, so that doCaptiveAuthenticationWithCredential has returned true
    // before its callback can run.
    plat::dispatchMain(plat::bindOnce(std::move(callback), false, VLMCaptiveErrorUnknownAccessPoint,
                                      std::optional<VLMAuthResultInfo>(VLMAuthResultInfo{})));
}

void VLMCaptiveAuthenticator::complete(const VLMAuthCredential& credential, PortalFamily family, bool success,
                                       int code, const std::optional<VLMAuthResultInfo>& info,
                                       Callback callback) {
    // Cleared before anyone is told, so that the observer, a notification listener or the callback
    // can start the next login from inside its own handler.
    status_ = 0;
    // Built for a success too, because the notification below takes an error in both cases;
    // listeners should go by the result value, not by the presence of an error.
    plat::Error error{kVLMCaptiveErrorDomain, code, {}};
    if (info && info->message) error.localizedFailureReason = *info->message;
    const plat::Expected<VLMAuthResultInfo> result =
        success ? plat::Expected<VLMAuthResultInfo>(info.value_or(VLMAuthResultInfo{}))
                : plat::unexpected(error);
    // The observer is held weakly: one that has been destroyed is skipped, and the notification
    // and callback still go out.
    if (auto current = observer.lock()) current->onAuthenticationCompletedUsingCredential(credential, result);
    postCaptiveAuthResult(VLM_CAPTIVE_AUTH_RESULT_NOTIFICATION, success, error);
    if (callback) std::move(callback)(result);
    if (success) {
        // Kept so that the web-service logout can log off this portal; written after the caller has
        // heard, so that what it starts next does not wait for the disk.
        VLMLoginManager::sharedInstance().saveLogoffURL(info ? info->logoffURL : std::nullopt, family);
    }
}

void VLMCaptiveAuthenticator::doLogoff(PortalFamily family, const std::optional<std::string>& logoffURL) {
    doLogoff(family, logoffURL, {});
}

void VLMCaptiveAuthenticator::doLogoff(PortalFamily family, const std::optional<std::string>& logoffURL,
                                       plat::OnceCallback<void()> ended) {
    ASSERT_MAIN_THREAD();
    std::unique_ptr<WisprDialect> dialect;
    std::optional<PortalAddress> logoff;
    if (logoffURL) {
        // The address decides only whether the test portal's variant is used; the family comes
        // from the caller, as it was saved at login.
        logoff = PortalAddress::classify(*logoffURL);
        dialect = WisprDialect::forFamily(family, logoff->isTestPortal());
    }
    // The dialect takes over the duty of running ended, so this returns at once and the line below
    // cannot run it a second time.
    if (dialect) return dialect->logoff(*logoff, std::move(ended));
    if (ended) plat::dispatchMain(plat::bindOnce(std::move(ended)));
}
