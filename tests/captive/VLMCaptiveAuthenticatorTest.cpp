/*
 * Drives the captive portal authenticator and the password getter through simulated portals and
 * checks what their callers depend on. A login that starts ends by telling an observer, a
 * notification listener and a callback, and the tests require that order and agreement on the
 * outcome. Further tests cover the stored token after a failed login, the limit of one login at a
 * time, the record kept for a later logoff, the choice of portal by family and the certificate
 * switch. The authenticator is a shared instance and the world outlasts a table row, so each loop
 * sets its state up again in a fixed order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "captive/VLMCaptiveAuthenticator.h"
#include "captive/VLMCaptivePasswordGetter.h"
#include "module/account/VLMAccountManager.h"
#include "module/login/VLMLoginManager.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedInstance.h"
#include "platform/net/NetworkStatus.h"
#include "platform/storage/UserDefaults.h"
#include "tests/captive/CaptiveTestSupport.h"
#include "tests/support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using namespace vtest;

// What each of the three listeners heard, in the order they heard it.
struct Heard {
    // Also serves as the finish signal: one entry is added per listener, so a size of 3 means that
    // each of them has reported.
    std::vector<std::string> order;
    int observerResult = -1;
    int callbackResult = -1;
    // Runs opposite to the two results above: 1 stands for success and 0 for failure, as the
    // notification sends it.
    int notificationResult = -1;
    plat::Error callbackError;
    plat::Json notificationError;
    std::optional<VLMAuthResultInfo> info;
    // Starts true and is and-ed by the observer and the callback, so a single call off the main
    // thread leaves it false for good.
    bool allOnMain = true;
};

class RecordingObserver : public CaptiveNetworkAuthenticationObserver {
public:
    explicit RecordingObserver(Heard& heard) : heard_(heard) {}
    void onAuthenticationCompletedUsingCredential(const VLMAuthCredential& credential,
                                                  const plat::Expected<VLMAuthResultInfo>& result) override {
        heard_.order.push_back("observer");
        heard_.observerResult = result ? 0 : 1;
        heard_.allOnMain &= plat::isMainThread();
        username = credential.username;
    }
    std::string username;

private:
    // A reference, so the Heard has to outlive the observer's last call. The outcomes test
    // declares its Heard before the observer for each row.
    Heard& heard_;
};

class VLMCaptiveAuthenticatorTest : public CaptiveFixture {
protected:
    VLMCaptiveAuthenticator& authenticator() { return VLMCaptiveAuthenticator::sharedInstance(); }
    VLMAuthCredential credential(std::string password = kPassword) {
        return {kPhone, std::move(password), std::nullopt};
    }

    // Holds the notification registration; resetting it or assigning a new one ends the old. The
    // handler writes through a reference to a test's Heard, so it must not fire once that Heard is
    // gone.
    plat::Subscription listening;
    void listen(Heard& heard) {
        listening = plat::NotificationCenter::defaultCenter().addObserver(
            VLM_CAPTIVE_AUTH_RESULT_NOTIFICATION, [&heard](const plat::Notification& n) {
                heard.order.push_back("notification");
                heard.notificationResult = n.userInfo["result"];
                heard.notificationError = n.userInfo["error"];
            });
    }
    // Makes a login callback that writes into the given Heard, which must live until the login has
    // ended. Only one of info and callbackError is filled, so a failure can be recognised by the
    // missing info as well as by the result.
    VLMCaptiveAuthenticator::Callback recorder(Heard& heard) {
        return [&heard](const plat::Expected<VLMAuthResultInfo>& result) {
            heard.order.push_back("callback");
            heard.callbackResult = result ? 0 : 1;
            if (result)
                heard.info = *result;
            else
                heard.callbackError = result.error();
            heard.allOnMain &= plat::isMainThread();
        };
    }
    void TearDown() override {
        // Stops listening before the base class takes its own state down, so no notification
        // reaches a handler during that teardown.
        listening.reset();
        CaptiveFixture::TearDown();
    }
};

// A start that cannot go ahead must return false at once and leave no trace: no status change, no
// listener called and no request sent.
TEST_F(VLMCaptiveAuthenticatorTest, RefusedStartsDoNothing) {
    struct Case {
        const char* name;
        std::string destination;
        VLMAuthCredential credential;
        bool offMain;
    };
    const std::vector<Case> cases = {
        {"empty address", "", {kPhone, kPassword, std::nullopt}, false},
        {"empty user name",
         "http://wlan.vlmportal.test/wispr/redirect",
         {"", kPassword, std::nullopt},
         false},
        {"empty password", "http://wlan.vlmportal.test/wispr/redirect", {kPhone, "", std::nullopt}, false},
        {"off the main loop",
         "http://wlan.vlmportal.test/wispr/redirect",
         {kPhone, kPassword, std::nullopt},
         true},
    };
    // One Heard serves all four rows, because the closing checks ask that nothing was heard from
    // any of them.
    Heard heard;
    listen(heard);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Begins as true, so the check passes only if the call itself returned false.
        bool started = true;
        auto start = [&] {
            started = authenticator().doCaptiveAuthenticationWithCredential(c.credential, c.destination,
                                                                            recorder(heard));
        };
        // The join makes the other thread finish before started is read, so the shared variable
        // needs no lock.
        if (c.offMain)
            std::thread(start).join();
        else
            start();
        EXPECT_FALSE(started);
        EXPECT_EQ(authenticator().status(), 0);
    }
    // The loop has not run so far, so work queued by mistake would still be pending. This second
    // gives it time to show up in the order or the journal.
    loop().runFor(1s);
    EXPECT_TRUE(heard.order.empty());
    EXPECT_TRUE(sim().journal().all().empty());
}

// Runs one login per row and compares the three reports with each other and with the row. The code
// column shows how failures are sorted: 4 for refused credentials, 5 for the wrong access point, 6
// for an unknown portal family and 7 for the remaining failures.
TEST_F(VLMCaptiveAuthenticatorTest, ListenersAgreeOnEveryOutcome) {
    struct Case {
        const char* name;
        std::function<void(VLMCaptiveAuthenticatorTest&)> setUp;
        std::function<std::string(VLMCaptiveAuthenticatorTest&)> destination;
        std::string password;
        int result;
        int code;
        // Holds the portal's message in success rows too. Empty means that the notification must
        // leave the key out altogether.
        std::string failureReason;
        // Must be set in a success row, where it is dereferenced for the comparison.
        std::optional<PortalFamily> carrier;  // none: no record
    };
    // Addresses are given as functions of the fixture, so they are worked out after the row's
    // setup has run.
    auto own = [](auto& t) { return t.world().ownRedirectionURL(); };
    auto carrier = [](auto& t) { return t.world().carrierRedirectionURL(); };
    const std::vector<Case> cases = {
        {"own portal accepts", [](auto&) {}, own, kPassword, 0, 0, "登录成功", PortalFamily::None},
        {"own portal refuses", [](auto&) {}, own, "wrong", 1, 4, "账号或密码错误", PortalFamily::None},
        {"own portal: a garbage code beside a success message is a failure with the portal's message",
         [](auto& t) {
             sim::OwnPortalOptions o;
             // "OK" is not a number, so the login fails with 7 even though the text says it
             // succeeded; that text then becomes the failure reason.
             o.loginResponseCodeText = "OK";
             t.world().setOwnPortal(o);
         },
         own, kPassword, 1, 7, "Login succeeded", PortalFamily::None},
        {"own portal unreachable: no record",
         [](auto& t) {
             sim::OwnPortalOptions o;
             // A redirect without a ResponseCode ends a login at the own portal with 7, whereas
             // the carrier's client carries on to the login in the same case.
             o.redirectResponseCode = std::nullopt;
             t.world().setOwnPortal(o);
         },
         own, kPassword, 1, 7, "", std::nullopt},
        {"carrier accepts", [](auto&) {}, carrier, kPassword, 0, 0, "登录成功", PortalFamily::Carrier},
        {"carrier network failure carries no reason",
         [](auto& t) {
             sim::CarrierPortalOptions o;
             o.loginResponseCode = 0;
             t.world().setCarrierPortal(o);
         },
         carrier, kPassword, 1, 7, "", PortalFamily::Carrier},
        {"carrier wrong access point",
         [](auto& t) {
             sim::CarrierPortalOptions o;
             o.redirectResponseCode = 160;
             t.world().setCarrierPortal(o);
         },
         carrier, kPassword, 1, 5, "", PortalFamily::Carrier},
        {"unknown portal family", [](auto&) {},
         [](auto&) { return std::string("http://elsewhere.test/login"); }, kPassword, 1, 6, "",
         PortalFamily::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world().addAccount(kPhone, kPassword);
        // Both portals go back to their defaults before the row changes one, or the options of an
        // earlier row would still apply.
        world().setOwnPortal({});
        world().setCarrierPortal({});
        c.setUp(*this);
        Heard heard;
        auto observer = std::make_shared<RecordingObserver>(heard);
        authenticator().observer = observer;
        // Listening starts before the login, so that no notification can be missed.
        listen(heard);
        ASSERT_TRUE(authenticator().doCaptiveAuthenticationWithCredential(
            credential(c.password), c.destination(*this), recorder(heard)));
        // Status 1 means a login is running. Nothing has turned the loop yet, so the listeners
        // must still be silent at this point.
        EXPECT_EQ(authenticator().status(), 1);
        EXPECT_TRUE(heard.order.empty()) << "never before the start returned";
        ASSERT_TRUE(loop().runUntil([&] { return heard.order.size() == 3; }, 10s));
        // Must come before the end of the row, when the Heard that the handler refers to is
        // destroyed.
        listening.reset();

        EXPECT_EQ(heard.order, (std::vector<std::string>{"observer", "notification", "callback"}));
        EXPECT_TRUE(heard.allOnMain);
        EXPECT_EQ(observer->username, kPhone);
        EXPECT_EQ(heard.observerResult, c.result);
        EXPECT_EQ(heard.callbackResult, c.result);
        EXPECT_EQ(heard.notificationResult, c.result == 0 ? 1 : 0);
        // The notification carries an error entry on success as well, with code 0, so a reader has
        // to look at the code and not at whether the entry exists.
        EXPECT_EQ(heard.notificationError["code"], c.code);
        // Presence is compared, not text. In success rows this key is expected too, because the
        // portal's message travels under it.
        EXPECT_EQ(heard.notificationError.contains("localizedFailureReason"), !c.failureReason.empty());
        if (c.result == 0) {
            // A success carries the record, with the portal's message.
            ASSERT_TRUE(heard.info.has_value());
            EXPECT_EQ(heard.info->carrier, *c.carrier);
            EXPECT_EQ(heard.info->message.value_or(""), c.failureReason);
        } else {
            EXPECT_FALSE(heard.info.has_value());
            EXPECT_EQ(heard.callbackError.domain, kVLMCaptiveErrorDomain);
            EXPECT_EQ(heard.callbackError.code, c.code);
            EXPECT_EQ(heard.callbackError.localizedFailureReason, c.failureReason);
        }
        // The status is idle again once the callback has run, so a caller may start another login
        // from here on.
        EXPECT_EQ(authenticator().status(), 0);
    }
    expectNoSecretsLogged();
}

// No failed login takes the token from the store, a refused one included: the login screen's login
// replaces it.
struct RefusedTokenCase {
    const char* name;
    std::function<void(VLMCaptiveAuthenticatorTest&)> setUp;
    int code;
};

// googletest finds this overload by argument lookup and prints the case by name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const RefusedTokenCase& c, std::ostream* os) {
    *os << c.name;
}

// Parameters are used in place of a loop so that each case gets a fresh fixture and a newly saved
// account. The base is already a googletest fixture, which is why only the parameter interface is
// mixed in.
class VLMCaptiveAuthenticatorTokenTest : public VLMCaptiveAuthenticatorTest,
                                         public ::testing::WithParamInterface<RefusedTokenCase> {};

TEST_P(VLMCaptiveAuthenticatorTokenTest, FailedLoginKeepsTheStoredToken) {
    const RefusedTokenCase& c = GetParam();
    auto& accounts = VLMAccountManager::sharedInstance();
    ASSERT_TRUE(accounts.saveAccount(VLMAccount(kPhone, kPassword, kToken, 1)));
    world().addAccount(kPhone, kPassword);
    c.setUp(*this);
    plat::Error error;
    bool done = false;
    ASSERT_TRUE(authenticator().doCaptiveAuthenticationWithCredential(
        *accounts.getAccountInEnviron(1)->makeCredential(), world().ownRedirectionURL(),
        [&](const plat::Expected<VLMAuthResultInfo>& result) {
            if (!result) error = result.error();
            done = true;
        }));
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    EXPECT_EQ(error.code, c.code);
    VLMAccountManager fresh;  // what the keychain now holds
    auto stored = fresh.getAccountInEnviron(1);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->username(), kPhone);
    EXPECT_EQ(stored->password(), kPassword);
    EXPECT_EQ(stored->authToken(), kToken);
    // The shared manager's own view must match the fresh one, so a failed login may change neither
    // the store nor the copy in use.
    EXPECT_EQ(accounts.getAccountInEnviron(1)->authToken(), stored->authToken());
}

INSTANTIATE_TEST_SUITE_P(Cases, VLMCaptiveAuthenticatorTokenTest,
                         ::testing::Values(RefusedTokenCase{"the portal refuses the token", [](auto&) {}, 4},
                                           RefusedTokenCase{
                                               "the portal refuses the password it was sent instead",
                                               [](auto& t) {
                                                   sim::OwnPortalOptions o;
                                                   // With quick login off the portal is sent the
                                                   // password, so the 100 below refuses the password
                                                   // and not the token. The error is 4 either way.
                                                   o.supportQuickLogin = "false";
                                                   o.loginResponseCode = 100;
                                                   t.world().setOwnPortal(o);
                                               },
                                               4},
                                           RefusedTokenCase{"the portal is busy",
                                                            [](auto& t) {
                                                                sim::OwnPortalOptions o;
                                                                // 101 is reported as 7 and not as 4, so a busy
                                                                // portal does not look like refused credentials.
                                                                o.loginResponseCode = 101;
                                                                t.world().setOwnPortal(o);
                                                            },
                                                            7},
                                           RefusedTokenCase{"the portal does not answer",
                                                            [](auto& t) {
                                                                t.sim().route("*", "POST", "/wispr/login",
                                                                              [](const sim::Request&) {
                                                                                  // An empty body with status 503 stands for no usable
                                                                                  // answer and must end as 7.
                                                                                  return sim::Response::text(
                                                                                      "", "text/plain", 503);
                                                                              });
                                                            },
                                                            7}),
                         vtest::CaseName());

TEST_F(VLMCaptiveAuthenticatorTest, OneLoginAtATimeAndNoObserverNeeded) {
    world().addAccount(kPhone, kPassword);
    int calls = 0;
    int notifications = 0;
    listening = plat::NotificationCenter::defaultCenter().addObserver(
        VLM_CAPTIVE_AUTH_RESULT_NOTIFICATION, [&](const plat::Notification&) { ++notifications; });
    auto count = [&](const plat::Expected<VLMAuthResultInfo>&) { ++calls; };
    ASSERT_TRUE(authenticator().doCaptiveAuthenticationWithCredential(credential(),
                                                                      world().ownRedirectionURL(), count));
    // The loop has not run since the first start, so that login is certain to be in progress and
    // this one must be refused.
    EXPECT_FALSE(authenticator().doCaptiveAuthenticationWithCredential(credential(),
                                                                       world().ownRedirectionURL(), count));
    ASSERT_TRUE(loop().runUntil([&] { return calls == 1; }, 10s));
    // The extra second would reveal a second callback, notification or post from the refused
    // start, which the exact counts below rule out.
    loop().runFor(1s);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(posts().size(), 1u);
    // Idle again: the next login starts.
    EXPECT_TRUE(authenticator().doCaptiveAuthenticationWithCredential(credential(),
                                                                      world().ownRedirectionURL(), nullptr));
    ASSERT_TRUE(loop().runUntil([&] { return notifications == 2; }, 10s));
}

// Follows the record from login to logout: a successful login writes the family number and logoff
// address to the user defaults, and the logoff is then driven from those two values alone.
TEST_F(VLMCaptiveAuthenticatorTest, SuccessKeepsThePortalForTheWebServiceLogout) {
    world().addAccount(kPhone, kPassword);
    // Installs the handler that VLMPortalLogoff::registered() hands out below; it has to happen
    // before that lookup.
    VLMCaptiveAuthenticator::registerPortalLogoff();
    bool done = false;
    ASSERT_TRUE(authenticator().doCaptiveAuthenticationWithCredential(
        credential(), world().ownRedirectionURL(),
        [&](const plat::Expected<VLMAuthResultInfo>&) { done = true; }));
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    auto& defaults = plat::UserDefaults::standard();
    EXPECT_EQ(defaults.integerForKey(kVLMSettingKeyCarrierCompany), 1);
    const auto logoffURL = defaults.stringForKey(kVLMSettingKeyLogoffURL);
    EXPECT_EQ(logoffURL, "https://" + world().ownPortalHost() + "/wispr/logoff");
    ASSERT_TRUE(world().loggedIn());

    auto logoff = VLMPortalLogoff::registered();
    ASSERT_TRUE(logoff);
    logoff->doLogoff(portalFamilyFromNumber(defaults.integerForKey(kVLMSettingKeyCarrierCompany)), logoffURL);
    // The logoff gives no answer here, so the test waits for the world to show the session as
    // ended.
    ASSERT_TRUE(loop().runUntil([&] { return !world().loggedIn(); }, 10s));
}

TEST_F(VLMCaptiveAuthenticatorTest, LogoffSendsOnlyForKnownFamilies) {
    struct Case {
        const char* name;
        long long storedFamily;  // as the user defaults hold it
        std::optional<std::string> url;
        // A running total over the rows, since the world's count is not reset between them: the
        // own family brings it to 1 and the carrier to 2. Moving or adding a row means adjusting
        // the later numbers.
        int logoffs;
    };
    const std::vector<Case> cases = {
        {"family 0", 0, "http://wlan.vlmportal.test/wispr/logoff", 0},
        {"no address", 1, std::nullopt, 0},
        {"family 5", 5, "http://wlan.vlmportal.test/wispr/logoff", 0},
        {"own family", 1, "http://wlan.vlmportal.test/wispr/logoff", 1},
        {"carrier", 2, "http://wlan.carrier-portal.test/tportal/logoff", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        authenticator().doLogoff(portalFamilyFromNumber(c.storedFamily), c.url);
        ASSERT_TRUE(loop().runUntil([&] { return world().logoffCount() == c.logoffs; }, 10s));
        // Where no logoff is expected the wait above is satisfied at once, so this second is what
        // would expose one sent by mistake.
        loop().runFor(1s);
        EXPECT_EQ(world().logoffCount(), c.logoffs);
    }
}

// The address alone decides which service receives the phone number. Own and third family ask the
// portal's host itself, the carrier has a separate password host, and an unknown family gets
// result 2 without any service being asked.
TEST_F(VLMCaptiveAuthenticatorTest, PasswordGetterPicksTheDialectByFamily) {
    struct Case {
        const char* name;
        std::string destination;
        int result;
        std::string serviceHost;  // where the phone number went; "" for nowhere
    };
    const std::vector<Case> cases = {
        {"own portal", world().ownRedirectionURL(), 0, world().ownPortalHost()},
        {"third family", "http://wlan.yvlmportal.test/wispr/redirect", 0, "wlan.yvlmportal.test"},
        {"carrier", world().carrierRedirectionURL(), 0, "pwd.carrier-portal.test"},
        {"unknown family", "http://elsewhere.test/", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim().journal().clear();
        // -1 marks "not answered yet"; no row expects it, so it can serve as the wait condition.
        int result = -1;
        bool onMain = false;
        // The getter is a temporary that is gone when this statement ends, so a request still
        // under way must not depend on it.
        VLMCaptivePasswordGetter().getPasswordForPhone(kPhone, c.destination,
                                                       [&](int r, const std::optional<std::string>&) {
                                                           result = r;
                                                           onMain = plat::isMainThread();
                                                       });
        if (c.serviceHost.empty()) {
            // With no request to wait for, the unknown family is answered inside the call itself.
            // Callers must therefore be ready for the callback both before and after
            // getPasswordForPhone returns.
            EXPECT_EQ(result, c.result) << "answered before the call returned";
        } else {
            EXPECT_EQ(result, -1) << "answered on a later turn of the main loop";
            ASSERT_TRUE(loop().runUntil([&] { return result != -1; }, 10s));
            EXPECT_EQ(result, c.result);
            auto sent = posts();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].host, c.serviceHost);
        }
        EXPECT_TRUE(onMain);
    }
    // Three entries for four rows: each known family sent one password, and the unknown family
    // sent none.
    EXPECT_EQ(world().passwordsSent(), std::vector<std::string>(3, kPhone));
    expectNoSecretsLogged();
}

TEST_F(VLMCaptiveAuthenticatorTest, OnCaptiveNetworkOnlyOverWifiWithASupportedName) {
    // Names are matched by exact case: "Velmora" is accepted and "velmora" is not. A missing name
    // counts as unsupported even over Wi-Fi, and a listed name does not help on a cellular link.
    authenticator().supportedSSIDs = {"Velmora", "portal-test", "Corvane"};
    struct Case {
        int reachability;
        std::optional<std::string> ssid;
        bool expected;
    };
    const std::vector<Case> cases = {
        {plat::kReachabilityWifi, "Velmora", true},          {plat::kReachabilityWifi, "velmora", false},
        {plat::kReachabilityWifi, std::nullopt, false},      {plat::kReachabilityCellular, "Velmora", false},
        {plat::kReachabilityNotReachable, "Corvane", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ssid.value_or("(none)") + " " + std::to_string(c.reachability));
        // The address stays the same in each row, so only the reachability and the name can change
        // the answer.
        plat::NetworkStatus::sharedInstance().setOverride({c.reachability, c.ssid, "10.0.0.2"});
        EXPECT_EQ(authenticator().isOnCaptiveNetwork(), c.expected);
    }
}

}  // namespace

namespace {

using namespace std::chrono_literals;

class TestPortalCertificateTest : public vtest::CaptiveFixture {};

// The simulator's authority is withdrawn, so the test portal's certificate no longer validates; only
// the build switch lets it pass, and only for the test portal host.
TEST_F(TestPortalCertificateTest, SwitchDecidesWhetherTheTestPortalsCertificatePasses) {
    struct Case {
        const char* name;
        bool allowInvalid;
        int code;
    };
    const std::vector<Case> cases = {{"switch off", false, 7}, {"switch on", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::resetSharedInstances();  // the test portal's session reads the switch when it is made
        // The simulator's settings go in first and the two overrides after them, or they could be
        // overwritten. All three must be in place before the authenticator is first used below.
        applySimulatorSettings();
        // An empty list takes the simulator's authority out of the trusted set, which leaves the
        // switch on the next line as the only difference between the rows.
        plat::BuildSettings::shared().set("caFiles", plat::Json::array());
        plat::BuildSettings::shared().set("allowTestPortalInvalidCertificate", c.allowInvalid);
        world().addAccount(vtest::kPhone, vtest::kPassword);
        sim::OwnPortalOptions o;
        // Makes the login use the password, so the row with the switch on ends in a plain success.
        o.supportQuickLogin = "false";
        world().setOwnPortal(o);
        const std::string redirect =
            "https://" + plat::BuildSettings::shared().string("testPortalHost") + "/wispr/redirect";
        int code = -1;
        ASSERT_TRUE(VLMCaptiveAuthenticator::sharedInstance().doCaptiveAuthenticationWithCredential(
            {vtest::kPhone, vtest::kPassword, std::nullopt}, redirect,
            [&](const plat::Expected<VLMAuthResultInfo>& result) {
                // Folds the outcome into one number: 0 for success, otherwise the error's code. A
                // rejected certificate shows up as 7, the same code as other network failures, and
                // -1 still means no answer.
                code = result ? 0 : static_cast<int>(result.error().code);
            }));
        ASSERT_TRUE(loop().runUntil([&] { return code != -1; }, 10s));
        EXPECT_EQ(code, c.code);
    }
}

}  // namespace
