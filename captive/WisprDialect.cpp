/*
 * Puts the two WISPr clients behind the three calls of WisprDialect. forFamily picks the wrapper
 * for a portal family; the wrapper keeps no state of an exchange and makes a new client for each
 * call. The own client takes the callbacks as they are, while the carrier's login answer is first
 * packed into a VLMAuthResultInfo.
 */
#include "captive/WisprDialect.h"

#include "captive/VLMCNETWisprAuthenticationManager.h"
#include "captive/VLMCustomWisprAuthenticationManager.h"
#include "platform/core/Log.h"

namespace {

class OwnWisprDialect final : public WisprDialect {
public:
    explicit OwnWisprDialect(bool testPortal) : testPortal_(testPortal) {}

    void login(const PortalAddress& redirection, const VLMAuthCredential& credential,
               LoginCallback callback) override {
        client()->startAuthenticationTo(redirection.text(), credential, std::move(callback));
    }
    void logoff(const PortalAddress& logoff, plat::OnceCallback<void()> ended) override {
        client()->sendLogoffRequest(logoff, std::move(ended));
    }
    void requestPassword(const PortalAddress& redirection, const std::string& phone,
                         PasswordCallback callback) override {
        LOG_INFO("getPasswordByCustomWisprForPhone");
        client()->startGetPasswordRequestAt(redirection.text(), phone, std::move(callback));
    }

private:
    // Login, logoff and password requests all get their client here, so the certificate switch is
    // set before the first request of each. It is turned on for the test portal alone; otherwise
    // the client keeps its default.
    std::shared_ptr<VLMCustomWisprAuthenticationManager> client() const {
        auto client = VLMCustomWisprAuthenticationManager::create();
        if (testPortal_) client->setAllowsInvalidCert(true);
        return client;
    }

    const bool testPortal_;
};

class CarrierWisprDialect final : public WisprDialect {
public:
    // The carrier's portal knows no quick login: the credential's password is sent.
    void login(const PortalAddress& redirection, const VLMAuthCredential& credential,
               LoginCallback callback) override {
        // The client answers with separate values, which the lambda packs into the record. It
        // holds its own copy of the credential, because the caller's reference may be gone when
        // the answer arrives.
        VLMCNETWisprAuthenticationManager::create()->sendAuthenticationData(
            redirection.text(), credential.username, credential.password,
            [callback = std::move(callback), credential](
                bool success, int code, const std::optional<std::string>& message,
                const std::optional<std::string>& logoffURL) mutable {
                // Filled for failures as well as successes, so the message reaches the caller even
                // when the login is refused. Callers must therefore go by `success`, not by the
                // presence of the record or its credential.
                VLMAuthResultInfo info;
                info.carrier = PortalFamily::Carrier;
                info.authenticatedCredential = credential;
                info.logoffURL = logoffURL;
                info.message = message;
                if (callback) std::move(callback)(success, code, info);
            });
    }
    void logoff(const PortalAddress& logoff, plat::OnceCallback<void()> ended) override {
        VLMCNETWisprAuthenticationManager::create()->sendLogoffRequest(logoff, std::move(ended));
    }
    void requestPassword(const PortalAddress& redirection, const std::string& phone,
                         PasswordCallback callback) override {
        LOG_INFO("getPasswordByCNETWisprForPhone");
        VLMCNETWisprAuthenticationManager::create()->startGetPasswordRequestAt(redirection.text(), phone,
                                                                               std::move(callback));
    }
};

}  // namespace

// Callers must test for null, the answer for a family without a dialect. `testPortal` has no
// effect on the carrier's dialect.
std::unique_ptr<WisprDialect> WisprDialect::forFamily(PortalFamily family, bool testPortal) {
    if (isOwnPortalFamily(family)) return std::make_unique<OwnWisprDialect>(testPortal);
    if (family == PortalFamily::Carrier) return std::make_unique<CarrierWisprDialect>();
    return nullptr;
}
