#pragma once

#include <memory>
#include <optional>
#include <string>

#include "module/account/VLMAuthCredential.h"
#include "module/account/VLMAuthResultInfo.h"
#include "module/common/PortalAddress.h"
#include "platform/core/Callback.h"

// The WISPr exchange of one portal family behind one face, so that the authenticator and the password
// getter never choose a client themselves. Each call makes a new client, which keeps itself alive
// until it has answered; every callback runs once, on the main loop.
class WisprDialect {
public:
    // `code` a VLMCaptiveErrorCode; the record is none when the login failed before a reply was read.
    using LoginCallback =
        plat::OnceCallback<void(bool success, int code, const std::optional<VLMAuthResultInfo>& info)>;
    using PasswordCallback =
        plat::OnceCallback<void(VLMCaptivePasswordResult result, const std::optional<std::string>& message)>;

    virtual ~WisprDialect() = default;

    virtual void login(const PortalAddress& redirection, const VLMAuthCredential& credential,
                       LoginCallback callback) = 0;
    // `ended` runs on the main loop once the logoff is over, whatever its outcome.
    virtual void logoff(const PortalAddress& logoff, plat::OnceCallback<void()> ended) = 0;
    virtual void requestPassword(const PortalAddress& redirection, const std::string& phone,
                                 PasswordCallback callback) = 0;

    // The dialect of `family`: the own dialect for families 1, 3 and 4 (with the test portal's
    // certificate switch when `testPortal`), the carrier's for family 2, none for any other.
    static std::unique_ptr<WisprDialect> forFamily(PortalFamily family, bool testPortal);
    static std::unique_ptr<WisprDialect> forAddress(const PortalAddress& address) {
        return forFamily(address.family(), address.isTestPortal());
    }
};
