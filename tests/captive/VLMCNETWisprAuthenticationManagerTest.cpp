/*
 * Runs the carrier portal's WISPr client against a simulated network and checks what it reports,
 * what it posts and when it stops before posting. The fixture's helpers turn the client's
 * callbacks into return values by running the main loop until an answer arrives, so each test
 * reads as a call followed by comparisons. The login and password tests walk tables of portal
 * behaviour; portal options and the request journal live longer than a row, so the order of
 * resetting, setting up and clearing matters. Logoff reports nothing back here, so its test
 * watches the simulated world instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "captive/VLMCNETWisprAuthenticationManager.h"
#include "platform/net/Url.h"
#include "tests/captive/CaptiveTestSupport.h"

namespace {

using namespace std::chrono_literals;
using namespace vtest;
using sim::Response;

// The defaults double as the "no answer" value: no row expects code -1, so a login that times out
// cannot be mistaken for a real failure such as 7.
struct LoginResult {
    bool success = false;
    int code = -1;
    std::optional<std::string> message;
    std::optional<std::string> logoffURL;
};

class VLMCNETWisprTest : public CaptiveFixture {
public:
    LoginResult login(const std::string& redirectionURL, const std::string& password) {
        Handoff<LoginResult> handoff;
        // No handle to the client is kept, so the test also relies on the request running to its
        // end without the caller holding the client.
        VLMCNETWisprAuthenticationManager::create()->sendAuthenticationData(
            redirectionURL, kPhone, password,
            [&](bool success, int code, const std::optional<std::string>& message,
                const std::optional<std::string>& logoffURL) {
                handoff.set({success, code, message, logoffURL});
            });
        // EXPECT rather than ASSERT, because googletest's ASSERT macros return void and cannot be
        // used in a function that returns a value. The ready() check below therefore has to cope
        // with a timeout.
        EXPECT_TRUE(loop().runUntil([&] { return handoff.ready(); }, 10s));
        EXPECT_TRUE(handoff.calledOnMain()) << "the client answers on the main loop";
        return handoff.ready() ? handoff.value() : LoginResult{};
    }
    int getPassword(const std::string& redirectionURL) {
        Handoff<int> handoff;
        VLMCNETWisprAuthenticationManager::create()->startGetPasswordRequestAt(
            redirectionURL, kPhone, [&](int result, const std::optional<std::string>& message) {
                // The message is absent in every outcome this helper is used for, failures
                // included; the result number alone tells them apart.
                EXPECT_FALSE(message.has_value());
                handoff.set(result);
            });
        EXPECT_TRUE(loop().runUntil([&] { return handoff.ready(); }, 10s));
        EXPECT_TRUE(handoff.calledOnMain()) << "the client answers on the main loop";
        return handoff.ready() ? handoff.value() : -1;
    }
};

// Spells out the expected body field by field, which pins the order of the fields as well as their
// values. Each variable part is encoded on its own: left raw, the password "a&b=c+d 密" would end
// at its ampersand and "b" would start a new field.
std::string loginBody(const std::string& loginURL, const std::string& password) {
    auto e = [](const std::string& v) { return plat::Url::encodeFormValue(v); };
    return "button=Login&FNAME=0&OriginatingServer=" + e(loginURL) +
           "&UserName=" + e(std::string(kPhone) + "@telecom.static@vlm") + "&PassWord=" + e(password);
}

TEST_F(VLMCNETWisprTest, LoginExchanges) {
    const std::string loginURL = "https://" + std::string("wlan.carrier-portal.test") + "/tportal/login";
    struct Case {
        const char* name;
        std::function<void(VLMCNETWisprTest&)> setUp;
        std::string password;
        bool success;
        int code;
        // False means the client must give up before any POST, so the password has not left the
        // device.
        bool posted;
        std::optional<std::string> message;
        std::optional<std::string> logoffURL;
        // Empty selects the world's usual carrier redirect address. It stands last with a default
        // so that only rows that need another page have to give one.
        std::string redirectionURL = "";
    };
    const std::vector<Case> cases = {
        {"accepted with ResponseCode 50", [](auto&) {}, kPassword, true, 0, true, "登录成功",
         "http://wlan.carrier-portal.test/tportal/logoff"},
        {"LoginURL wrapped in CDATA",
         [](auto& t) {
             sim::CarrierPortalOptions o;
             // The outcome matches the unwrapped row, and the body check compares
             // OriginatingServer with the bare address, so no part of the CDATA wrapper may reach
             // it.
             o.wrapLoginURLInCData = true;
             t.world().setCarrierPortal(o);
         },
         kPassword, true, 0, true, "登录成功", "http://wlan.carrier-portal.test/tportal/logoff"},
        {"accepted without LogoffURL",
         [](auto& t) {
             sim::CarrierPortalOptions o;
             // The logoff address is optional: without it the login still succeeds and the
             // callback gets nullopt.
             o.sendLogoffURL = false;
             t.world().setCarrierPortal(o);
         },
         kPassword, true, 0, true, "登录成功", std::nullopt},
        {"ResponseCode 100 with the password holding form characters", [](auto&) {}, "a&b=c+d 密", false, 4,
         true, "账号或密码错误", std::nullopt},
        {"ResponseCode 0 is no success here",
         [](auto& t) {
             sim::CarrierPortalOptions o;
             // This is the code in the login reply, so the POST has already gone out. Of the
             // replies tried here, 50 gives success, 100 gives code 4 and 0 gives code 7.
             o.loginResponseCode = 0;
             t.world().setCarrierPortal(o);
         },
         kPassword, false, 7, true, std::nullopt, std::nullopt},
        {"redirect ResponseCode 160: wrong access point",
         [](auto& t) {
             sim::CarrierPortalOptions o;
             // This code arrives one step earlier, in the redirect reply, so the login ends with 5
             // and nothing is posted.
             o.redirectResponseCode = 160;
             t.world().setCarrierPortal(o);
         },
         kPassword, false, 5, false, std::nullopt, std::nullopt},
        {"redirect without ResponseCode goes on",
         [](auto& t) {
             sim::CarrierPortalOptions o;
             o.redirectResponseCode = std::nullopt;
             t.world().setCarrierPortal(o);
         },
         kPassword, true, 0, true, "登录成功", "http://wlan.carrier-portal.test/tportal/logoff"},
        {"an HTML page without a WISPr message", [](auto&) {}, kPassword, false, 7, false, std::nullopt,
         std::nullopt, "http://wlan.carrier-portal.test/start"},
        {"a body that does not decode",
         [](auto& t) {
             t.sim().route("wlan.carrier-portal.test", "GET", "/broken", [](const sim::Request&) {
                 // In UTF-8 the byte C3 must be followed by a continuation byte, and 28 is not
                 // one, so the text cannot be decoded although its tags look well formed.
                 return Response::text("<Redirect>\xc3\x28</Redirect>", "text/xml");
             });
         },
         kPassword, false, 7, false, std::nullopt, std::nullopt, "http://wlan.carrier-portal.test/broken"},
        {"a plain-HTTP LoginURL: the password is not sent",
         [](auto& t) {
             sim::CarrierPortalOptions o;
             o.loginOverPlainHttp = true;
             t.world().setCarrierPortal(o);
         },
         kPassword, false, 7, false, std::nullopt, std::nullopt},
        {"hostile LoginURL outside the portal families",
         [](auto& t) {
             t.sim().route("wlan.carrier-portal.test", "GET", "/hostile", [](const sim::Request&) {
                 // Apart from its address the reply looks usable, with a LoginURL and a
                 // ResponseCode of 0, so the refusal has to come from the address itself.
                 return Response::text(
                     "<Redirect><LoginURL>http://collector.hostile.test/tportal/login</LoginURL>"
                     "<ResponseCode>0</ResponseCode></Redirect>",
                     "text/xml");
             });
         },
         kPassword, false, 7, false, std::nullopt, std::nullopt, "http://wlan.carrier-portal.test/hostile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to default options before the row's own setup; otherwise a 160 set by one row would
        // stop the rows after it. The routes that rows add stay out of the way by using paths of
        // their own.
        world().setCarrierPortal({});
        world().setNetwork(sim::Network::CarrierPortal);
        world().addAccount(kPhone, kPassword);
        c.setUp(*this);
        // Cleared last before the login, so the post count below covers this row alone.
        sim().journal().clear();
        auto result =
            login(c.redirectionURL.empty() ? world().carrierRedirectionURL() : c.redirectionURL, c.password);
        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.logoffURL, c.logoffURL);
        auto sent = posts();
        // Has to be an ASSERT, since sent[0] is read next. A wrong count therefore ends the whole
        // test, not just the row.
        ASSERT_EQ(sent.size(), c.posted ? 1u : 0u);
        if (c.posted) {
            EXPECT_EQ(sent[0].body, loginBody(loginURL, c.password));
            EXPECT_EQ(sent[0].formValue("PassWord"), c.password);
            EXPECT_EQ(sent[0].header("User-Agent"), "VLM+WLAN");
        }
        EXPECT_TRUE(requestsTo("collector.hostile.test").empty());
    }
    expectNoSecretsLogged();
}

TEST_F(VLMCNETWisprTest, PasswordRequests) {
    struct Case {
        const char* name;
        sim::CarrierPortalOptions options;
        int result;
        bool serviceCalled;
    };
    // The same redirect code that makes a login fail with 5 makes a password request return 3,
    // again before the service is called.
    sim::CarrierPortalOptions wrongAccessPoint;
    wrongAccessPoint.redirectResponseCode = 160;
    sim::CarrierPortalOptions refused;
    // The service's own code is not passed through: its 3 comes back as result 1, while result 3
    // means the wrong access point.
    refused.passwordServiceCode = 3;
    const std::vector<Case> cases = {
        {"service answers Code 0", {}, 0, true},
        {"service answers another Code", refused, 1, true},
        {"wrong access point", wrongAccessPoint, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world().setCarrierPortal(c.options);
        sim().journal().clear();
        EXPECT_EQ(getPassword(world().carrierRedirectionURL()), c.result);
        auto sent = posts();
        ASSERT_EQ(sent.size(), c.serviceCalled ? 1u : 0u);
        if (c.serviceCalled) {
            EXPECT_EQ(sent[0].scheme, "https");
            EXPECT_EQ(sent[0].host, "pwd.carrier-portal.test");
            EXPECT_EQ(sent[0].path, "/indivi_getpwd");
            // The bare phone number goes here, without the suffix that the login adds to its
            // UserName.
            EXPECT_EQ(sent[0].body, std::string("userName=") + kPhone + "&areaName=vlm&accessType=1");
        }
    }
    // A service reply without a Code element is a failure.
    sim().route("pwd.carrier-portal.test", "POST", "/indivi_getpwd", [](const sim::Request&) {
        return Response::text("<Response><Message>ok</Message></Response>", "text/xml");
    });
    // The last row left 160 in the options; without this reset the request would return 3 and not
    // reach the routed reply.
    world().setCarrierPortal({});
    EXPECT_EQ(getPassword(world().carrierRedirectionURL()), 1);
    expectNoSecretsLogged();
}

// The logoff carries no credentials: it fetches whatever address the portal named.
TEST_F(VLMCNETWisprTest, LogoffFetchesTheAddressAsGiven) {
    // Starts logged in, so the final check can only pass if a logoff changed the state.
    world().setLoggedIn(true);
    auto client = VLMCNETWisprAuthenticationManager::create();
    client->sendLogoffRequest("http://" + world().hostileCollectorHost() + "/tportal/logoff");
    client->sendLogoffRequest("http://wlan.carrier-portal.test/tportal/logoff");
    // Waits for both effects together, so the order of arrival does not matter. Two requests go
    // out but the logoff count must be 1, as only the second address ends the session.
    ASSERT_TRUE(loop().runUntil(
        [&] { return world().logoffCount() == 1 && requestsTo(world().hostileCollectorHost()).size() == 1; },
        10s));
    EXPECT_EQ(requestsTo(world().hostileCollectorHost())[0].method, "GET");
    EXPECT_FALSE(world().loggedIn());
}

}  // namespace
