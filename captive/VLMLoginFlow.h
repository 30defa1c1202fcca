#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "module/account/VLMAccount.h"
#include "platform/core/Callback.h"
#include "platform/core/Error.h"

// How a login the user started ended.
enum class VLMLoginOutcome {
    // Logged into the web service (through the portal first where there is one); the account is stored.
    LoggedIn,
    // The probe found neither an open network nor a portal.
    NoNetwork,
    // The portal's login did not start: no usable credential, or another login runs.
    PortalNotStarted,
    // The portal refused or failed; the error carries its code and message.
    PortalRefused,
    // The web-service login did not start: another one is outstanding.
    WebServiceNotStarted,
    // The web service refused or failed; the error, when there is one, says why.
    WebServiceRefused,
};

struct VLMLoginResult {
    VLMLoginOutcome outcome = VLMLoginOutcome::LoggedIn;
    std::optional<plat::Error> error;
};

// The outcome of a password request, as the resolvers word it.
struct VLMPasswordRequestResult {
    bool sent = false;
    std::string text;
};

// The login the login screen starts: probe, portal login, web-service login, and the account into the
// keychain. The screen owns it and only shows the outcome: once the flow is gone its steps stop and
// nothing more is stored or told. Several logins may run on one flow. Main loop only.
class VLMLoginFlow : public std::enable_shared_from_this<VLMLoginFlow> {
public:
    // Runs once per login, on the main loop; at once, before the call returns, when a login cannot
    // start.
    using Completion = plat::OnceCallback<void(const VLMLoginResult& result)>;

    static std::shared_ptr<VLMLoginFlow> create();

    // On Wi-Fi with the name of a supported network.
    static bool isOnCaptiveNetwork();
    // The user name of the current environment's stored account.
    static std::optional<std::string> storedUsername();

    // Probes the network: an open one goes straight to the web service, a portal is logged into first
    // (its quick-login token then travels with the account).
    void loginThroughPortal(const VLMAccount& account, Completion done);
    void loginToWebService(const VLMAccount& account, Completion done);

    // Asks for a password by SMS: from the portal when the phone is behind one, else from the web
    // service. Runs to its end even when no flow is kept; `done` runs once, on the main loop.
    static void requestPassword(const std::string& phone,
                                plat::OnceCallback<void(const VLMPasswordRequestResult&)> done);

    // Runs once the portal has let the phone in, while the web-service login is still under way.
    std::function<void()> portalPassed;

private:
    void portalAnswered(const VLMAccount& account, const std::optional<std::string>& token, Completion done);
};
