#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "captive/VLMCustomWisprMessages.h"
#include "module/account/VLMAuthCredential.h"
#include "module/account/VLMAuthResultInfo.h"
#include "module/common/PortalAddress.h"
#include "platform/core/Callback.h"

namespace plat {
class HttpSession;
}

// The client of the operator's own captive portals (families 1, 3 and 4): the redirect message, the
// login (by password, or by device identifier and token), the logoff and the SMS password request.
// Replies are read on the session's worker queue; every callback runs once, on the main loop, and the
// client keeps itself alive until then. Credentials and phone numbers go to an address taken from a
// portal's message only when its host is a known portal and it is https.
class VLMCustomWisprAuthenticationManager
    : public std::enable_shared_from_this<VLMCustomWisprAuthenticationManager> {
public:
    using LoginCallback =
        plat::OnceCallback<void(bool success, int code, const std::optional<VLMAuthResultInfo>& info)>;
    using GetPasswordCallback =
        plat::OnceCallback<void(VLMCaptivePasswordResult result, const std::optional<std::string>& message)>;
    // Of a get-password post's success and failure one runs.
    using GetPasswordSuccess = plat::OnceCallback<void(const VLMCustomWisprGetPasswordObject&)>;
    using GetPasswordFailure = plat::OnceCallback<void()>;

    static std::shared_ptr<VLMCustomWisprAuthenticationManager> create();

    static std::optional<std::string> extractURLWrapper(const std::optional<std::string>& text);
    // `address` resolved against `base`; nothing when the address is missing or does not parse; the
    // address as it is when the base does not parse.
    static std::optional<std::string> fixURL(const std::optional<std::string>& address,
                                             const std::optional<std::string>& base);
    // The test portal's session while allowsInvalidCert is set, the WISPr session otherwise.
    std::shared_ptr<plat::HttpSession> instanceURLSession() const;

    void startAuthenticationTo(const std::string& redirectionURL, const VLMAuthCredential& credential,
                               LoginCallback callback);
    void doAuthenticationToURL(const std::string& loginURL, const VLMAuthCredential& credential,
                               bool supportQuickLogin, LoginCallback callback);
    void sendLogoffRequest(const std::optional<std::string>& logoffURL);
    // `ended` runs on the main loop once the logoff is over, answered or failed, or not sent at all.
    void sendLogoffRequest(const PortalAddress& logoff, plat::OnceCallback<void()> ended = {});
    void startGetPasswordRequestAt(const std::string& redirectionURL, const std::string& phoneNumber,
                                   GetPasswordCallback callback);
    void sendGetPasswordRequest(const std::string& phoneNumber, const std::string& url,
                                GetPasswordSuccess success, GetPasswordFailure failure);

    bool allowsInvalidCert() const { return allowsInvalidCert_.load(); }
    void setAllowsInvalidCert(bool allows) { allowsInvalidCert_.store(allows); }

    VLMCustomWisprAuthenticationManager() = default;  // use create()

private:
    void postLogin(std::shared_ptr<plat::HttpSession> session, const std::string& loginURL,
                   const VLMAuthCredential& credential, const std::optional<std::string>& clientId,
                   bool supportQuickLogin, LoginCallback callback);
    void postGetPassword(std::shared_ptr<plat::HttpSession> session, const std::string& phoneNumber,
                         const std::string& url, GetPasswordSuccess success, GetPasswordFailure failure);

    std::atomic<bool> allowsInvalidCert_{false};
};
