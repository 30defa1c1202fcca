/*
 * Runs one web-service login at a time, and the logout that undoes it.
 * doWebserviceLoginWithCredential sets wsStatus to 1 and gives both reply handlers the same
 * PendingLogin; loginAnswered or loginFailed sets the status back to 2, closes the statistics
 * event, runs the callback and then posts the notification. A delayed location search runs beside
 * the request, and the event joins the statistics at the later of the two, the reply or the fix.
 * saveLogoffURL keeps the carrier and address of the captive portal in memory and in the user
 * defaults, where doLogoff finds them even after a restart.
 */
#include "module/login/VLMLoginManager.h"

#include <algorithm>
#include <cmath>

#include "module/account/VLMAccountManager.h"
#include "module/account/VLMUUIDManager.h"
#include "module/common/NotificationHelpers.h"
#include "module/common/SafeDictionary.h"
#include "module/common/VLMVersion.h"
#include "module/devices/VLMDeviceManager.h"
#include "module/devices/VLMSafeMessageManager.h"
#include "module/devices/VLMUserManager.h"
#include "module/statistics/VLMEventObject.h"
#include "module/statistics/VLMLocationObject.h"
#include "module/statistics/VLMStatisticsManager.h"
#include "module/webservice/VLMDeviceTokenManager.h"
#include "module/webservice/VLMLoginResultObject.h"
#include "module/webservice/VLMPortalLogoff.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"
#include "platform/core/WeakSelf.h"
#include "platform/storage/UserDefaults.h"
#include "platform/system/Application.h"

namespace {

constexpr plat::Seconds kLocationFixDelay{10.0};
constexpr const char* kLoginEventType = "wsLogin";

using TaskPtr = VLMWebserviceManagerV2::TaskPtr;

// A reply that holds something other than JSON becomes a default Json, so the handlers need not
// look at the variant's type.
plat::Json jsonOf(const plat::ResponseObject& object) {
    const auto* json = std::get_if<plat::Json>(&object);
    return json ? *json : plat::Json();
}

// A missing reason is stored as an empty string; the not-latest-version errors pass none and are
// told apart by their code.
plat::Error authError(long code, const std::optional<std::string>& reason = std::nullopt) {
    return plat::Error{kVLMWebserviceAuthErrorDomain, code, reason.value_or("")};
}

// No fix gives a position of zeros, as the statistics expect.
VLMLocationObject locationObjectOf(const std::optional<plat::Location>& location) {
    return location ? VLMLocationObject::initWithLocation(*location) : VLMLocationObject{};
}

}  // namespace

// The state of one login, shared by both reply closures so that whichever runs closes the same
// event and spends the same callback.
struct VLMLoginManager::PendingLogin {
    std::shared_ptr<VLMEventObject> event;
    Callback callback;
};

void postWebserviceAuthResult(const std::string& name, bool result, const std::optional<plat::Error>& error) {
    postResultNotification(name, result, error);
}

VLMLoginManager& VLMLoginManager::sharedInstance() {
    return plat::sharedInstance<VLMLoginManager>();
}

// Restores what saveLogoffURL stored in an earlier run, so that a logout after a restart still
// knows its portal.
VLMLoginManager::VLMLoginManager() {
    auto& defaults = plat::UserDefaults::standard();
    carrierCompany_ = portalFamilyFromNumber(defaults.integerForKey(kVLMSettingKeyCarrierCompany));
    logoffURL = defaults.stringForKey(kVLMSettingKeyLogoffURL);
}

void VLMLoginManager::saveLogoffURL(const std::optional<std::string>& url, PortalFamily carrier) {
    ASSERT_MAIN_THREAD();
    logoffURL = url;
    carrierCompany_ = carrier;
    auto& defaults = plat::UserDefaults::standard();
    defaults.setInteger(portalFamilyNumber(carrier), kVLMSettingKeyCarrierCompany);
    // Without an address the key is removed, otherwise the next launch would load the address of
    // an earlier portal.
    if (url)
        defaults.setString(*url, kVLMSettingKeyLogoffURL);
    else
        defaults.removeObjectForKey(kVLMSettingKeyLogoffURL);
}

bool VLMLoginManager::doWebserviceLoginWithCredential(const VLMAuthCredential& credential,
                                                      Callback callback) {
    ASSERT_MAIN_THREAD();
    LOG_INFO("{} - web service login starts", __func__);
    // Tested before resetUser and before a new event is created, so a refused call leaves the
    // running login untouched; the refused callback is dropped without being run.
    if (wsStatus == 1) return false;

    VLMUserManager::sharedManager().resetUser();
    wsStatus = 1;

    auto login = std::make_shared<PendingLogin>();
    login->event = VLMStatisticsManager::sharedManager().createEventWithType(kLoginEventType);
    // The start from which closeLoginEvent measures the duration.
    if (login->event) login->event->time = plat::Date::now();
    login->callback = std::move(callback);

    plat::Json fields = {
        {"username", credential.username}, {"version", VLMVersion::version()}, {"deviceOs", "iOS"}};
    // The request carries either the token or the password, not both; an empty token counts as
    // none and falls back to the password.
    if (credential.qcredential && !credential.qcredential->authToken.empty()) {
        fields["authToken"] = credential.qcredential->authToken;
        LOG_INFO("{} - webservice login using quick login", __func__);
    } else {
        fields["password"] = credential.password;
    }
    const auto deviceId = VLMUUIDManager::sharedInstance().getUUIDString();
    if (deviceId) fields["client"] = *deviceId;
    LOG_INFO("{} - device {}, build {}", __func__, deviceId.value_or("(null)"), VLMVersion::buildVersion());

    auto& client = VLMWebserviceManagerV2::sharedInstance();
    client.create();
    // The closures hold the manager weakly but the login strongly, so the event and the callback
    // live as long as a reply can still come. If the manager is gone by then, the reply is
    // ignored.
    std::weak_ptr<VLMLoginManager> weak = weak_from_this();
    client.requestWithMethod(
        {.method = VLMRequestMethod::POST,
         .URLString = "api/account/login",
         .parameters = fields,
         .httpType = VLMHttpType::TLS},
        [weak, login](const TaskPtr&, const plat::ResponseObject& object) {
            if (auto self = weak.lock()) self->loginAnswered(login, jsonOf(object));
        },
        [weak, login](const TaskPtr&, const plat::ResponseObject& errorBody) {
            if (auto self = weak.lock()) self->loginFailed(login, jsonOf(errorBody));
        });

    // The search hangs on a timer and not on the reply, so a failed or unanswered login gets a
    // location too. With a reply after 2 s, the event is closed without a location and waits; the
    // fix, asked for at 10 s, then adds it.
    plat::dispatchAfter(kLocationFixDelay, plat::bindWeak(weak, &VLMLoginManager::collectLocationData));
    return true;
}

namespace {

// Closes the login's event; it joins the batch now when the fix is in, else when the fix arrives.
void closeLoginEvent(const std::shared_ptr<VLMEventObject>& event, bool successful) {
    if (!event) return;
    event->successful = successful;
    event->closed = true;
    // An event without a start time counts from now, which gives a duration of about zero.
    const plat::Date start = event->time.value_or(plat::Date::now());
    // Whole milliseconds, cut and not rounded: 1.2349 s gives 1234.
    event->duration =
        static_cast<std::int64_t>(std::trunc(plat::Date::now().timeIntervalSinceDate(start) * 1000.0));
    if (event->location) VLMStatisticsManager::sharedManager().addEvent(event);
}

}  // namespace

void VLMLoginManager::loginAnswered(const std::shared_ptr<PendingLogin>& login, const plat::Json& body) {
    // Reset before the callback runs, so that the callback may start another login at once.
    wsStatus = 2;
    closeLoginEvent(login->event, true);
    const VLMLoginResultObject result = VLMLoginResultObject::initWithJSONData(body);

    // An answer from the server is not yet a login. With latest false and force true it is refused
    // here, before wsAuthenticated is set; with latest false and force false it goes on and
    // succeeds with an error attached.
    if (!result.latest && result.force) {
        const plat::Error error = authError(VLMWebserviceAuthErrorNotLatestVersion);
        if (login->callback) std::move(login->callback)(false, error);
        postWebserviceAuthResult(VLM_WS_AUTH_RESULT_NOTIFICATION, false, error);
        return;
    }

    wsAuthenticated = true;
    const auto& token = VLMDeviceTokenManager::sharedInstance().deviceToken();
    // This platform has no push-notification service to register the token with.
    if (token) VLMDeviceTokenManager::updateLastDeviceToken(*token);

    // Both branches write isMainDevice, so the role from an earlier login does not outlast this
    // one.
    if (result.master) {
        LOG_INFO("{} - current device is main device.", __func__);
        VLMDeviceManager::sharedInstance().isMainDevice = true;
        if (token) VLMDeviceTokenManager::updateMasterDeviceToken(*token);
    } else {
        LOG_INFO("{} - current device is not main device.", __func__);
        VLMDeviceManager::sharedInstance().isMainDevice = false;
        plat::ApplicationCore::shared().setApplicationIconBadgeNumber(0);
    }

    std::optional<plat::Error> error;
    // Only an optional update gets here, so a result of true together with an error is a valid
    // outcome: listeners must judge by the result, not by the presence of an error.
    if (!result.latest) error = authError(VLMWebserviceAuthErrorNotLatestVersion);
    // The caller stores what the login gives (the login screen its account) before those who hear of
    // the outcome read it.
    if (login->callback) std::move(login->callback)(true, error);
    // The profile is the service's: another phone of the account may have changed it, and this one
    // may never have cached it.
    VLMUserManager::sharedManager().retriveUserInfomationWithSuccess({}, {});
    postWebserviceAuthResult(VLM_WS_AUTH_RESULT_NOTIFICATION, true, error);
}

void VLMLoginManager::loginFailed(const std::shared_ptr<PendingLogin>& login, const plat::Json& errorBody) {
    wsStatus = 2;
    closeLoginEvent(login->event, false);
    const std::optional<std::string> message = vlm_safeStringForKey(errorBody, "message");
    LOG_INFO("{} - failure, reason : {}", __func__, message.value_or("(null)"));
    // The server's "message" becomes the reason of the error; a body without one gives an empty
    // reason.
    const plat::Error error = authError(VLMWebserviceAuthErrorLoginFailed, message);
    if (login->callback) std::move(login->callback)(false, error);
    postWebserviceAuthResult(VLM_WS_AUTH_RESULT_NOTIFICATION, false, error);
}

void VLMLoginManager::collectLocationData() {
    ASSERT_MAIN_THREAD();
    auto& locator = VLMHotspotLocationManager::sharedManager();
    // A search already under way is not started again; the result of this one comes back through
    // hotspotLocationManager.
    if (!locator.isLocating()) locator.startUpdateLocationWithDelegate(weak_from_this());
}

// Serves all pending events, not just the login's. A closed event is added at once; an open one
// only gets its location, and closeLoginEvent adds it when the reply comes.
void VLMLoginManager::hotspotLocationManager(VLMHotspotLocationManager& manager, bool) {
    ASSERT_MAIN_THREAD();
    LOG_DEBUG("{}", __func__);
    auto& statistics = VLMStatisticsManager::sharedManager();
    for (const auto& event : statistics.getAllPendingEvents()) {
        if (!event) continue;
        // The location is set even when there is no fix, because closeLoginEvent adds only events
        // that have one. A location set earlier is kept.
        if (!event->location) event->location = locationObjectOf(manager.bestLocation());
        if (event->closed) statistics.addEvent(event);
    }
}

void VLMLoginManager::doLogoff() {
    ASSERT_MAIN_THREAD();
    LOG_INFO("{}", __func__);
    auto& client = VLMWebserviceManagerV2::sharedInstance();
    // Sent before destroy() takes the client down. Both handlers are null: the local state below
    // is cleared whatever the server answers.
    client.requestWithMethod({.URLString = "api/account/logout", .httpType = VLMHttpType::TLS}, nullptr,
                             nullptr);
    client.destroy();
    VLMUserManager::sharedManager().logout();
    VLMDeviceManager::sharedInstance().isMainDevice = false;
    VLMSafeMessageManager::sharedInstance().safeMessageSet = VLMSafeMessageState::Unknown;
    if (auto portal = VLMPortalLogoff::registered())
        portal->doLogoff(carrierCompany_, logoffURL);
    else
        LOG_WARN("{} - no portal logoff registered", __func__);
    wsAuthenticated = false;
}
