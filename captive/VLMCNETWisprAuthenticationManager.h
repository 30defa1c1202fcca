#pragma once

#include <memory>
#include <optional>
#include <string>

#include "captive/VLMCNETWisprMessages.h"
#include "module/account/VLMAuthResultInfo.h"
#include "module/common/PortalAddress.h"
#include "platform/core/Callback.h"

namespace plat {
class HttpSession;
}

// The client of the telecom carrier's captive portal (family 2) and of the carrier's get-password
// service. Replies are read on the WISPr session's worker queue; every callback runs once, on the main
// loop, and the client keeps itself alive until then. Credentials go to a login address from a portal's
// message only when its host is a known portal and it is https.
class VLMCNETWisprAuthenticationManager
    : public std::enable_shared_from_this<VLMCNETWisprAuthenticationManager> {
public:
    using LoginCallback =
        plat::OnceCallback<void(bool success, int code, const std::optional<std::string>& message,
                                const std::optional<std::string>& logoffURL)>;
    using GetPasswordCallback =
        plat::OnceCallback<void(VLMCaptivePasswordResult result, const std::optional<std::string>& message)>;
    // Of a get-password post's success and failure one runs.
    using GetPasswordSuccess = plat::OnceCallback<void(const VLMCNETWisprGetPasswordObject&)>;
    using GetPasswordFailure = plat::OnceCallback<void()>;

    static std::shared_ptr<VLMCNETWisprAuthenticationManager> create();

    static std::optional<std::string> extractURLWrapper(const std::optional<std::string>& text);
    void sendAuthenticationData(const std::string& redirectionURL, const std::string& phoneNumber,
                                const std::string& password, LoginCallback callback);
    void doAuthenticationToURL(const std::string& loginURL, const std::string& username,
                               const std::string& password, LoginCallback callback);
    void sendLogoffRequest(const std::optional<std::string>& logoffURL);
    // `ended` runs on the main loop once the logoff is over, answered or failed, or not sent at all.
    void sendLogoffRequest(const PortalAddress& logoff, plat::OnceCallback<void()> ended = {});
    void startGetPasswordRequestAt(const std::string& redirectionURL, const std::string& phoneNumber,
                                   GetPasswordCallback callback);
    void sendGetPasswordRequest(const std::string& phoneNumber, GetPasswordSuccess success,
                                GetPasswordFailure failure);

    VLMCNETWisprAuthenticationManager() = default;  // use create()

private:
    void postLogin(const std::shared_ptr<plat::HttpSession>& session, const std::string& loginURL,
                   const std::string& username, const std::string& password, LoginCallback callback);
    void postGetPassword(const std::shared_ptr<plat::HttpSession>& session, const std::string& host,
                         const std::string& phoneNumber, GetPasswordSuccess success,
                         GetPasswordFailure failure);
};
