/*
 * Runs the login code against a simulated web service and checks what a login leaves behind. The
 * login tests prepare an answer on the simulator, log in through the fixture, then compare the
 * outcome handed back, the posted notification, the shared managers and the requests in the
 * simulator's journal. Those managers outlive a table row, so rows that depend on their state
 * reset or overwrite it first. Answers arrive through the event loop, which a test must run until
 * a condition holds. The first tests check plain parsing without a fixture, and the last ones time
 * the location fix that fills in a login event.
 */
#include "module/login/VLMLoginManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "module/common/VLMVersion.h"
#include "module/devices/VLMDeviceManager.h"
#include "module/devices/VLMSafeMessageManager.h"
#include "module/devices/VLMUserManager.h"
#include "module/resources/VLMHotspotLocationManager.h"
#include "module/statistics/VLMStatisticsManager.h"
#include "module/webservice/VLMDeviceTokenManager.h"
#include "module/webservice/VLMLoginResultObject.h"
#include "module/webservice/VLMWSPasswordGetter.h"
#include "platform/core/BuildSettings.h"
#include "platform/net/CookieStore.h"
#include "platform/storage/UserDefaults.h"
#include "platform/system/Application.h"
#include "platform/text/Crypto.h"
#include "tests/module/webservice/SessionTestSupport.h"
#include "tests/support/CallbackWatch.h"
#include "tests/support/WebServiceIdle.h"

namespace vtest {
namespace {

using plat::Json;

TEST(VLMLoginResultObjectTest, ReadsTheAnswerTolerantly) {
    // The rows pin the defaults: a missing or unusable "version" counts as latest and not forced,
    // and a missing "master" as false. Kinds are read loosely too, so the text "1" makes master
    // true, and an answer that is no object gives the defaults.
    struct Case {
        const char* name;
        Json body;
        bool master, force, latest;
    } cases[] = {
        {"master only", Json{{"master", true}}, true, false, true},
        {"forced update", Json{{"version", {{"latest", false}, {"force", true}}}}, false, true, false},
        {"newer exists", Json{{"version", {{"latest", false}}}}, false, false, false},
        {"version not an object", Json{{"version", "2.0"}, {"master", "1"}}, true, false, true},
        {"array", Json::array({1}), false, false, true},
        {"text", "ok", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = VLMLoginResultObject::initWithJSONData(c.body);
        EXPECT_EQ(r.master, c.master);
        EXPECT_EQ(r.force, c.force);
        EXPECT_EQ(r.latest, c.latest);
    }
    auto r = VLMLoginResultObject::initWithJSON(R"({"code": 0, "message": "ok"})");
    EXPECT_EQ(r.description(), "{code : 0, message : ok}");
}

// Bytes after the 32nd are dropped rather than refused, so the 34-byte token gives the same 64
// digits as its first 32 bytes.
TEST(VLMDeviceTokenManagerTest, TokenTextCoversAtMost32Bytes) {
    std::string full, fullText;
    // The bytes run from 7 to 224 in steps of 7, so they are all different and a wrong order
    // shows. Those above 127 are negative where char is signed, which would upset a careless hex
    // conversion.
    for (int i = 1; i <= 32; ++i) {
        full.push_back(static_cast<char>(i * 7));
        fullText += plat::hexEncode(std::string(1, static_cast<char>(i * 7)));
    }
    // The first token is built with an explicit length because it starts with a zero byte, where a
    // plain literal would end at once.
    struct Case {
        std::string token;
        std::string text;
    } cases[] = {
        {std::string("\x00\x0f\x10\xff", 4), "000f10ff"},
        {full, fullText},
        {full + "\x99\x98", fullText},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(VLMDeviceTokenManager::tokenText(c.token), c.text);
    // The expected text comes from hexEncode as well, so this checks it against a value worked out
    // by hand: 7 and 14 give "07" and "0e", in lower case with the leading zero.
    EXPECT_EQ(fullText.substr(0, 4), "070e");
}

class VLMLoginManagerTest : public SessionFixture {
protected:
    // Needs at least one login in the journal, since back() on an empty list is undefined. With
    // several logins it reads the latest.
    Json lastLoginForm() {
        const auto request = sim().journal().matching("POST", "/api/account/login").back();
        Json form = Json::object();
        // A field the request lacks stays out of the object, so comparing whole objects also
        // proves that password or authToken was not sent. A field outside this list would go
        // unnoticed.
        for (const char* key : {"username", "password", "authToken", "version", "deviceOs", "client"})
            if (auto v = request.formValue(key)) form[key] = *v;
        return form;
    }
};

TEST_F(VLMLoginManagerTest, AnswersOfTheServiceAndWhatFollowsThem) {
    struct Case {
        const char* name;
        Json body;
        int status;
        bool result;
        // An error does not always mean failure: code 0 reports a newer version and comes with
        // result true, or with false when the update is forced. Code 1 is a refusal or an unusable
        // answer, and no value means no error at all.
        std::optional<long> code;
        std::string reason;
        bool authenticated;
        bool mainDevice;
    } cases[] = {
        {"main device, latest", Json{{"master", true}}, 200, true, std::nullopt, "", true, true},
        {"other device", Json{{"master", false}}, 200, true, std::nullopt, "", true, false},
        {"newer version", Json{{"master", true}, {"version", {{"latest", false}}}}, 200, true, 0, "", true,
         true},
        {"forced update", Json{{"version", {{"latest", false}, {"force", true}}}}, 200, false, 0, "", false,
         false},
        {"refused", Json{{"message", "密码错误"}}, 400, false, 1, "密码错误", false, false},
        {"error page", "<html>", 500, false, 1, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The managers are shared between rows, so the flags go back to false and the badge to 5,
        // a value that neither stays hidden nor looks like a cleared one.
        loginManager().wsAuthenticated = false;
        VLMDeviceManager::sharedInstance().isMainDevice = false;
        plat::ApplicationCore::shared().setApplicationIconBadgeNumber(5);
        service().setLoginAnswer(c.body, c.status);
        // Has to listen before the login starts. A new recorder for each row keeps the count of
        // one posting tied to that row.
        NotificationRecorder recorder({VLM_WS_AUTH_RESULT_NOTIFICATION});
        auto outcome = login();
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.error.has_value(), c.code.has_value());
        if (outcome.error) {
            EXPECT_EQ(outcome.error->domain, kVLMWebserviceAuthErrorDomain);
            EXPECT_EQ(outcome.error->code, *c.code);
            EXPECT_EQ(outcome.error->localizedFailureReason, c.reason);
        }
        EXPECT_EQ(loginManager().wsAuthenticated, c.authenticated);
        EXPECT_EQ(VLMDeviceManager::sharedInstance().isMainDevice, c.mainDevice);
        // The status ends at 2 whatever the answer was, so it says that a login has finished, not
        // that it succeeded.
        EXPECT_EQ(loginManager().wsStatus, 2);
        // Only an accepted login on a device that is not the main one clears the badge. The "other
        // device" row goes from 5 to 0, while the main device and the refused logins keep 5.
        EXPECT_EQ(plat::ApplicationCore::shared().applicationIconBadgeNumber(),
                  c.authenticated && !c.mainDevice ? 0 : 5);
        ASSERT_EQ(recorder.posted.size(), 1u);
        // The whole userInfo is compared, so an "error" entry on a clean success would fail the
        // test, just as a missing one would on a refusal.
        Json expected = {{"result", c.result}};
        if (c.code) {
            expected["error"] = {{"domain", kVLMWebserviceAuthErrorDomain}, {"code", *c.code}};
            // An empty reason is left out of the posted error instead of being sent as empty text,
            // as in the "newer version" and "error page" rows.
            if (!c.reason.empty()) expected["error"]["localizedFailureReason"] = c.reason;
        }
        EXPECT_EQ(recorder.posted[0].userInfo, expected);
    }
}

TEST_F(VLMLoginManagerTest, FormFieldsWithPasswordOrToken) {
    ASSERT_TRUE(login().result);
    // The comparison covers the absence of authToken too, because lastLoginForm leaves out what
    // was not sent.
    EXPECT_EQ(lastLoginForm(), (Json{{"username", kPhone},
                                     {"password", kPassword},
                                     {"version", VLMVersion::version()},
                                     {"deviceOs", "iOS"},
                                     {"client", deviceId}}));
    EXPECT_EQ(sim().journal().matching("POST", "/api/account/login").back().scheme, "https");
    // A credential made from a token sends authToken in place of the password; the other four
    // fields stay the same.
    ASSERT_TRUE(login(credential(std::string(kAuthToken))).result);
    EXPECT_EQ(lastLoginForm(), (Json{{"username", kPhone},
                                     {"authToken", kAuthToken},
                                     {"version", VLMVersion::version()},
                                     {"deviceOs", "iOS"},
                                     {"client", deviceId}}));
    // The service checks what it gets: a wrong password is refused with its message.
    auto wrong = credential();
    // Only the password differs from the credential that was accepted above, so the refusal can
    // come from nothing else.
    wrong.password = "nope-1";
    auto outcome = login(wrong);
    EXPECT_FALSE(outcome.result);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->localizedFailureReason, "用户名或密码错误");
    // The start names the device and the build, never the account.
    const std::string log = allLogText();
    EXPECT_NE(log.find("doWebserviceLoginWithCredential - device " + deviceId + ", build " +
                       VLMVersion::buildVersion()),
              std::string::npos);
    EXPECT_NE(log.find("webservice login using quick login"), std::string::npos);
    // The log holds all three logins by now, with password, with token and refused, so the phone
    // number must be absent from each of them.
    EXPECT_EQ(log.find(kPhone), std::string::npos);
}

// Here the simulator works out the version block itself from the versions it is given. The rows
// need the client's own version to be at least 0.1 and below 998.0: then 999.0 as latest only adds
// code 0, and 998.0 as minimum turns the login down.
TEST_F(VLMLoginManagerTest, VersionBlockOfTheService) {
    struct Case {
        const char* latest;
        const char* minimum;
        bool result;
        std::optional<long> code;
    } cases[] = {
        {"0.1", "0", true, std::nullopt},
        {"999.0", "0", true, 0},
        {"999.0", "998.0", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latest);
        accounts().setVersions(c.latest, c.minimum);
        auto outcome = login();
        EXPECT_EQ(outcome.result, c.result);
        // Turns the optional error into an optional code, so that "no error" and "error with code
        // 0" stay different in the comparison.
        EXPECT_EQ(outcome.error ? std::optional<long>(outcome.error->code) : std::nullopt, c.code);
    }
}

TEST_F(VLMLoginManagerTest, OneLoginAtATime) {
    // Answered only when the test lets it go.
    service().serveSlow("POST", "api/account/login", 1h, Json{{"master", true}});
    int calls = 0;
    CallbackWatch watch;
    // True means that the login was started. The status is 1 from this call on, before the loop
    // has run or anything has been answered.
    ASSERT_TRUE(loginManager().doWebserviceLoginWithCredential(credential(),
                                                               watch([&](bool, const auto&) { ++calls; })));
    EXPECT_EQ(loginManager().wsStatus, 1);
    // While the status is 1 a second call returns false and sends nothing. Its callback feeds the
    // same counter, so it would show up in the total below.
    EXPECT_FALSE(loginManager().doWebserviceLoginWithCredential(credential(),
                                                                watch([&](bool, const auto&) { ++calls; })));
    // Waits until the request has arrived, so the next check sees status 1 with a login really
    // under way and not merely queued.
    ASSERT_TRUE(loop().runUntil(
        [&] { return !sim().journal().matching("POST", "/api/account/login").empty(); }, 10s));
    EXPECT_EQ(loginManager().wsStatus, 1);
    sim().releaseWaits();
    // Once both callbacks are let go, neither can run again.
    ASSERT_TRUE(loop().runUntil([&] { return watch.allReleased(); }, 10s));
    // Runs what is still queued on the loop, so that a late second callback would be counted
    // before the check.
    loop().runPending();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sim().journal().matching("POST", "/api/account/login").size(), 1u);
    EXPECT_EQ(loginManager().wsStatus, 2);
}

TEST_F(VLMLoginManagerTest, DeviceTokenUploadsFollowAnAcceptedLogin) {
    // The token has to be known before the login, because the accepted answer is what starts the
    // uploads.
    VLMDeviceTokenManager::sharedInstance().setDeviceToken(std::string("\xde\xad\xbe\xef", 4));
    struct Case {
        Json body;
        // An accepted login uploads the token to the "last" address, and one on the main device to
        // the "master" address as well. A forced update is not accepted, so it uploads nothing.
        bool last, master;
    } cases[] = {
        {Json{{"version", {{"latest", false}, {"force", true}}}}, false, false},
        {Json{{"master", false}}, true, false},
        {Json{{"master", true}}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        // Empties the journal so that the counts below belong to this row alone.
        sim().journal().clear();
        service().setLoginAnswer(c.body);
        login();
        // The uploads start with the login's answer; once they are answered none is still coming.
        ASSERT_TRUE(loop().runUntil([] { return webServiceIdle(); }, 10s));
        const auto last = sim().journal().matching("POST", "/api/account/devices/last/token");
        const auto master = sim().journal().matching("POST", "/api/account/devices/master/token");
        EXPECT_EQ(last.size(), c.last ? 1u : 0u);
        EXPECT_EQ(master.size(), c.master ? 1u : 0u);
        // Without this guard last[0] would read from an empty list in the forced update row.
        if (!last.empty()) {
            EXPECT_EQ(last[0].formValue("token"), "deadbeef");
            EXPECT_EQ(last[0].formValue("deviceOs"), "iOS");
            EXPECT_EQ(last[0].scheme, "https");
        }
    }
    EXPECT_EQ(accounts().lastToken(kPhone), "deadbeef");
    EXPECT_EQ(accounts().masterToken(kPhone), "deadbeef");
}

TEST_F(VLMLoginManagerTest, LogoutClearsTheSessionAndLogsOffThePortal) {
    // The stored number 4 comes back as PortalFamily::OwnFourth when the portal is called at
    // logoff.
    plat::UserDefaults::standard().setInteger(4, kVLMSettingKeyCarrierCompany);
    plat::UserDefaults::standard().setString("http://portal.test/logoff?x=1", kVLMSettingKeyLogoffURL);
    // Read when the manager is made, which is now.
    ASSERT_TRUE(login().result);
    // Without a session here, the later wait for an empty cookie would succeed at once and prove
    // nothing. The safe message state is set and the user checked for the same reason.
    ASSERT_FALSE(service().sessionCookie().empty());
    VLMSafeMessageManager::sharedInstance().safeMessageSet = VLMSafeMessageState::Set;
    ASSERT_TRUE(VLMUserManager::sharedManager().currentUser());

    // The checks up to the portal call run without the loop, so doLogoff has to reset the local
    // state and call the portal before it returns. The session on the service ends later, once the
    // loop has sent the request.
    loginManager().doLogoff();
    EXPECT_FALSE(loginManager().wsAuthenticated);
    EXPECT_FALSE(VLMDeviceManager::sharedInstance().isMainDevice);
    EXPECT_EQ(VLMSafeMessageManager::sharedInstance().safeMessageSet, VLMSafeMessageState::Unknown);
    ASSERT_EQ(portal->calls.size(), 1u);
    EXPECT_EQ(portal->calls[0].first, PortalFamily::OwnFourth);
    EXPECT_EQ(portal->calls[0].second, "http://portal.test/logoff?x=1");
    ASSERT_TRUE(loop().runUntil([&] { return service().sessionCookie().empty(); }, 10s));
    // The service forgets the session before its answer, which expires the cookie, reaches the client.
    ASSERT_TRUE(loop().runUntil(
        [] {
            const auto cookies = plat::CookieStore::shared()->allCookies();
            return std::none_of(cookies.begin(), cookies.end(), [](const plat::HttpCookie& c) {
                return c.name == sim::WebService::kSessionCookieName;
            });
        },
        10s));
    EXPECT_TRUE(service().hasSession(sim().journal().matching("GET", "/api/account/logout").back()) == false);
    EXPECT_EQ(sim().journal().matching("GET", "/api/account/logout").back().scheme, "https");

    // The cookie store dropped the cookie: the next request carries none.
    std::optional<bool> ok;
    // Asks for something that needs a session, so that the failure callback and the missing cookie
    // both show the session is gone on the client's side too.
    VLMUserManager::sharedManager().retriveUserInfomationWithSuccess([&] { ok = true; }, [&] { ok = false; });
    ASSERT_TRUE(loop().runUntil([&] { return ok.has_value(); }, 10s));
    EXPECT_FALSE(*ok);
    EXPECT_EQ(sim().journal().last("GET").header("Cookie").find(sim::WebService::kSessionCookieName),
              std::string::npos);
}

// With no stored settings the portal is still called once, with family None and no address, so the
// portal side has to cope with both.
TEST_F(VLMLoginManagerTest, LogoutWithNothingStoredHandsFamilyZero) {
    loginManager().doLogoff();
    ASSERT_EQ(portal->calls.size(), 1u);
    EXPECT_EQ(portal->calls[0].first, PortalFamily::None);
    EXPECT_EQ(portal->calls[0].second, std::nullopt);
    // Saving writes both settings at once, the family as its number: Carrier is stored as 2.
    loginManager().saveLogoffURL(std::string("http://p.test/off"), PortalFamily::Carrier);
    EXPECT_EQ(plat::UserDefaults::standard().integerForKey(kVLMSettingKeyCarrierCompany), 2);
    EXPECT_EQ(plat::UserDefaults::standard().stringForKey(kVLMSettingKeyLogoffURL), "http://p.test/off");
}

TEST_F(VLMLoginManagerTest, LoginEventGetsTheLocationAndJoinsTheBatch) {
    // The place has to be set before the login, since the login event starts the search for a
    // location.
    plat::BuildSettings::shared().set("location",
                                      {{"latitude", 27.2}, {"longitude", 131.4}, {"accuracy", 8}});
    auto& statistics = VLMStatisticsManager::sharedManager();
    ASSERT_TRUE(login().result);
    // Right after the login the event is finished and successful but still pending: it has no
    // location yet, and no batch exists to hold it.
    auto pending = statistics.getAllPendingEvents();
    ASSERT_EQ(pending.size(), 1u);
    auto event = pending[0];
    EXPECT_EQ(event->type, "wsLogin");
    EXPECT_TRUE(event->closed);
    EXPECT_TRUE(event->successful);
    EXPECT_FALSE(event->location);
    EXPECT_FALSE(statistics.statisticObject);

    loop().runFor(10s);
    ASSERT_TRUE(
        loop().runUntil([&] { return !VLMHotspotLocationManager::sharedManager().isLocating(); }, 10s));
    // This is the event taken from the pending list earlier. The location is written into that
    // same object, and only then does it join the batch as its single log.
    ASSERT_TRUE(event->location);
    EXPECT_DOUBLE_EQ(event->location->latitude, 27.2);
    EXPECT_DOUBLE_EQ(event->location->accuracy, 8);
    ASSERT_TRUE(statistics.statisticObject);
    EXPECT_EQ(statistics.statisticObject->logs.size(), 1u);
}

TEST_F(VLMLoginManagerTest, PasswordRequest) {
    struct Case {
        const char* name;
        // No value leaves the simulator's own handling in place; a body is served with status 400
        // instead.
        std::optional<Json> errorBody;
        bool success;
        // An error without a message gives an empty text, not a missing one. Missing is kept for
        // success, where the message is never set.
        std::optional<std::string> message;
    } cases[] = {
        {"sent", std::nullopt, true, std::nullopt},
        {"refused", Json{{"message", "号码未注册"}}, false, "号码未注册"},
        {"no message", Json{{"code", 5}}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.errorBody) service().serveJson("POST", "api/account/getPassword", *c.errorBody, 400);
        // Stays empty until the callback runs, so it serves as both the result and the sign that
        // the answer has come.
        std::optional<bool> success;
        std::optional<std::string> message;
        VLMWSPasswordGetter().getPassword(kPhone, [&](const plat::Expected<void>& result) {
            success = result.has_value();
            if (!result) message = result.error().localizedFailureReason;
        });
        ASSERT_TRUE(loop().runUntil([&] { return success.has_value(); }, 10s));
        EXPECT_EQ(*success, c.success);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(sim().journal().last("POST").formValue("userName"), kPhone);
    }
    // Three requests were posted, but the accounts recorded one: the rows with a served error were
    // answered before reaching them.
    EXPECT_EQ(accounts().passwordRequests(), std::vector<std::string>{kPhone});
}

// The one-shot fix on the manual clock.
class VLMHotspotLocationManagerTest : public SessionFixture {
protected:
    struct Listener : VLMHotspotLocationManagerDelegate {
        // Adds 1 only when finished is true, so calls counts finished fixes and ignores other
        // reports.
        void hotspotLocationManager(VLMHotspotLocationManager&, bool finished) override { calls += finished; }
        int calls = 0;
    };
    VLMHotspotLocationManager& locator() { return VLMHotspotLocationManager::sharedManager(); }
};

// The three spans add up to 0.1, 14.9 and 15.1 seconds, which brackets the end of a fix at fifteen
// seconds. Accuracy 8 ends it within the first span and 30 does not, so the limit lies between
// them. Without a position, accuracy 5 does not help: the fix runs its full time, reports once and
// has no location.
TEST_F(VLMHotspotLocationManagerTest, AccurateFixEndsAtOnceOthersRunFifteenSeconds) {
    struct Case {
        Json setting;
        bool endsAtOnce;
        bool hasLocation;
    } cases[] = {
        {{{"latitude", 27.2}, {"longitude", 131.4}, {"accuracy", 8}}, true, true},
        {{{"latitude", 27.2}, {"longitude", 131.4}, {"accuracy", 30}}, false, true},
        {{{"accuracy", 5}}, false, false},  // no position known
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.dump());
        plat::BuildSettings::shared().set("location", c.setting);
        auto listener = std::make_shared<Listener>();
        locator().startUpdateLocationWithDelegate(listener);
        ASSERT_TRUE(locator().isLocating());
        loop().runFor(0.1s);
        EXPECT_EQ(locator().isLocating(), !c.endsAtOnce);
        loop().runFor(14.8s);
        EXPECT_EQ(locator().isLocating(), !c.endsAtOnce);
        loop().runFor(0.2s);
        EXPECT_FALSE(locator().isLocating());
        EXPECT_EQ(listener->calls, 1);
        EXPECT_EQ(locator().bestLocation().has_value(), c.hasLocation);
    }
}

TEST_F(VLMHotspotLocationManagerTest, ServicesOffOrRefusedAuthorization) {
    plat::BuildSettings::shared().set("location",
                                      {{"latitude", 1.0}, {"longitude", 2.0}, {"enabled", false}});
    auto listener = std::make_shared<Listener>();
    locator().startUpdateLocationWithDelegate(listener);
    EXPECT_FALSE(locator().isLocating());

    // A refused authorization leaves the fix open and tells nobody.
    plat::BuildSettings::shared().set("location",
                                      {{"latitude", 1.0}, {"longitude", 2.0}, {"authorization", "denied"}});
    locator().startUpdateLocationWithDelegate(listener);
    // Longer than the fifteen seconds of a running fix, so this shows that the time limit does not
    // end a refused one. The listener also served the start with services off, so zero calls
    // covers both.
    loop().runFor(20s);
    EXPECT_TRUE(locator().isLocating());
    EXPECT_EQ(listener->calls, 0);
}

}  // namespace
}  // namespace vtest
