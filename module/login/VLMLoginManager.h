#pragma once

#include <memory>
#include <optional>
#include <string>

#include "module/account/VLMAuthCredential.h"
#include "module/common/PortalAddress.h"
#include "module/resources/VLMHotspotLocationManager.h"
#include "module/webservice/VLMWebserviceErrors.h"
#include "platform/core/Callback.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"

inline constexpr const char* VLM_WS_AUTH_RESULT_NOTIFICATION = "VLM_WS_AUTH_RESULT_NOTIFICATION";
// Written after a successful captive login, so that the web-service logout logs off the portal too; the
// family as its number.
inline constexpr const char* kVLMSettingKeyCarrierCompany = "com.tarvelion.velmora.carrier-company";
inline constexpr const char* kVLMSettingKeyLogoffURL = "com.tarvelion.velmora.logoff-url";

enum VLMWebserviceAuthErrorCode : long {
    VLMWebserviceAuthErrorNotLatestVersion = 0,
    VLMWebserviceAuthErrorLoginFailed = 1,
};

// Posts `name` with {"result": result, "error": {"domain", "code", "localizedFailureReason"}}; the
// error member only when there is an error.
void postWebserviceAuthResult(const std::string& name, bool result, const std::optional<plat::Error>& error);

// Logs the stored account into the operator's web service (the session cookie then authorizes every
// later request), records the login as a connection event with a location fix, and logs out again
// together with the captive portal. Main thread only; callbacks run on the main loop. No user name,
// password, token or device identifier reaches the log.
class VLMLoginManager : public VLMHotspotLocationManagerDelegate,
                        public std::enable_shared_from_this<VLMLoginManager> {
public:
    // Runs once per started login.
    using Callback = plat::OnceCallback<void(bool result, const std::optional<plat::Error>& error)>;

    static VLMLoginManager& sharedInstance();

    void doLogoff();
    void saveLogoffURL(const std::optional<std::string>& url, PortalFamily carrier);
    // False while a login is outstanding (nothing else happens then); `callback` may be empty.
    bool doWebserviceLoginWithCredential(const VLMAuthCredential& credential, Callback callback);
    void collectLocationData();
    void hotspotLocationManager(VLMHotspotLocationManager& manager, bool didFinishedLocating) override;

    PortalFamily carrierCompany() const { return carrierCompany_; }

    bool wsAuthenticated = false;
    std::optional<std::string> logoffURL;
    // 1 while a login request is outstanding, 2 otherwise.
    long wsStatus = 2;

    VLMLoginManager();  // use sharedInstance()

private:
    struct PendingLogin;
    void loginAnswered(const std::shared_ptr<PendingLogin>& login, const plat::Json& body);
    void loginFailed(const std::shared_ptr<PendingLogin>& login, const plat::Json& errorBody);

    PortalFamily carrierCompany_ = PortalFamily::None;
};
