#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/account/VLMAuthCredential.h"
#include "module/account/VLMAuthResultInfo.h"
#include "module/common/PortalAddress.h"
#include "module/webservice/VLMPortalLogoff.h"
#include "platform/core/Callback.h"
#include "platform/core/Error.h"
#include "platform/core/Expected.h"

// Posted after every captive login: "result" 1 success / 0 failure, "error" the login's error.
inline constexpr const char* VLM_CAPTIVE_AUTH_RESULT_NOTIFICATION = "VLM_CAPTIVE_AUTH_RESULT_NOTIFICATION";

// The captive authenticator's one observer, told after every login.
class CaptiveNetworkAuthenticationObserver {
public:
    virtual ~CaptiveNetworkAuthenticationObserver() = default;
    // The login's record, or its error.
    virtual void onAuthenticationCompletedUsingCredential(
        const VLMAuthCredential& credential, const plat::Expected<VLMAuthResultInfo>& result) = 0;
};

// Posts `name` with {"result": 1 success / 0 failure, "error": {"domain", "code", "localizedFailureReason"
// when there is one}}.
void postCaptiveAuthResult(const std::string& name, bool success, const std::optional<plat::Error>& error);

// The one entry to the captive portals: logs in on the portal the probe found, in the dialect of the
// portal's family, one login at a time. Main loop only; every result reaches the main loop.
class VLMCaptiveAuthenticator : public VLMPortalLogoff,
                                public std::enable_shared_from_this<VLMCaptiveAuthenticator> {
public:
    // The login's record, or an error carrying the login's code and the portal's message.
    using Callback = plat::OnceCallback<void(const plat::Expected<VLMAuthResultInfo>& result)>;
    using InnerCallback =
        plat::OnceCallback<void(bool success, int code, const std::optional<VLMAuthResultInfo>& info)>;

    static VLMCaptiveAuthenticator& sharedInstance();
    // Makes the web-service logout log off the portal through this authenticator (start-up).
    static void registerPortalLogoff();

    // On Wi-Fi with the name of a supported network (exact comparison).
    bool isOnCaptiveNetwork() const;
    // False, and no callback, when the address, user name or password is empty, when called off the
    // main loop, or while a login runs.
    bool doCaptiveAuthenticationWithCredential(const VLMAuthCredential& credential,
                                               const std::string& destinationURL, Callback callback);
    // The login in the dialect of the address's family; the callback runs on a later turn of the main
    // loop, also for a family without a dialect (code 6).
    void doWifiAuthenticationTo(const PortalAddress& redirection, const VLMAuthCredential& credential,
                                InnerCallback callback);
    // Sends the portal's logoff in the dialect of `family`; with family None or no address nothing is
    // sent.
    void doLogoff(PortalFamily family, const std::optional<std::string>& logoffURL) override;
    // The same; `ended` runs on a later turn of the main loop once the logoff is over (answered, failed
    // or not sent).
    void doLogoff(PortalFamily family, const std::optional<std::string>& logoffURL,
                  plat::OnceCallback<void()> ended);

    std::vector<std::string> supportedSSIDs;
    std::weak_ptr<CaptiveNetworkAuthenticationObserver> observer;
    // 0 idle, 1 a login runs.
    int status() const { return status_; }

    VLMCaptiveAuthenticator() = default;  // use sharedInstance()

private:
    void complete(const VLMAuthCredential& credential, PortalFamily family, bool success, int code,
                  const std::optional<VLMAuthResultInfo>& info, Callback callback);

    int status_ = 0;
};
