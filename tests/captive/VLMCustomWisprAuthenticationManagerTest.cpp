/*
 * Runs the WISPr client against a simulated portal and checks both what it reports to its caller
 * and what it puts on the wire. An exchange test arranges the portal, drives the client until it
 * has answered or its requests have arrived, and then reads the recorded requests. In the tables
 * the rows share one simulated world, so each pass restores the default options and network before
 * the row's own set-up, and empties the journal last. The two tests at the end need no network:
 * they pin how a reply body is decoded and how an address is resolved against its base.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "captive/ResponseText.h"
#include "captive/VLMCustomWisprAuthenticationManager.h"
#include "platform/net/Url.h"
#include "platform/text/TextEncoding.h"
#include "tests/captive/CaptiveTestSupport.h"

namespace {

using namespace std::chrono_literals;
using namespace vtest;
using sim::AddressStyle;
using sim::Response;

// What a login's callback delivered. The defaults are what the wrapper returns when no answer
// came; no test expects code -1, so a timeout cannot pass for a real outcome.
struct LoginResult {
    bool success = false;
    int code = -1;
    // The tests expect a record whenever a post went out, even for a refused login, and none when
    // the client stopped before posting.
    std::optional<VLMAuthResultInfo> info;
};

// Turns the client's asynchronous calls into blocking ones, so that a test can make a request and
// look at the outcome on the next line.
class VLMCustomWisprTest : public CaptiveFixture {
public:
    // Starts a login and runs the main loop until the callback has fired or ten seconds have
    // passed. Nothing here keeps the client that create() returns, so the exchange has to go on
    // after that handle is gone. The callback writes to a local through a reference and therefore
    // must come before this function returns.
    LoginResult login(const std::string& redirectionURL, const VLMAuthCredential& credential) {
        Handoff<LoginResult> handoff;
        VLMCustomWisprAuthenticationManager::create()->startAuthenticationTo(
            redirectionURL, credential,
            [&](bool success, int code, const std::optional<VLMAuthResultInfo>& info) {
                handoff.set({success, code, info});
            });
        EXPECT_TRUE(loop().runUntil([&] { return handoff.ready(); }, 10s));
        EXPECT_TRUE(handoff.calledOnMain()) << "the client answers on the main loop";
        // After a timeout the expectations above have already failed the test; the default result
        // keeps value() from being read when nothing was set.
        return handoff.ready() ? handoff.value() : LoginResult{};
    }

    // Works as login() does, for the request that has a password sent to kPhone. The tables expect
    // 0 or 1, so the fallback of -1 matches no row.
    std::pair<int, std::optional<std::string>> getPassword(const std::string& redirectionURL) {
        Handoff<std::pair<int, std::optional<std::string>>> handoff;
        VLMCustomWisprAuthenticationManager::create()->startGetPasswordRequestAt(
            redirectionURL, kPhone, [&](int result, const std::optional<std::string>& message) {
                handoff.set({result, message});
            });
        EXPECT_TRUE(loop().runUntil([&] { return handoff.ready(); }, 10s));
        EXPECT_TRUE(handoff.calledOnMain()) << "the client answers on the main loop";
        return handoff.ready() ? handoff.value() : std::pair<int, std::optional<std::string>>{-1, {}};
    }
};

// Builds the expected form body in the order given, encoding the values and leaving the keys as
// they are. Bodies are compared as whole strings, so the order of the fields is part of what is
// checked. The separator depends on out being empty: the first pair gives "UserName=x", the second
// adds "&Password=y".
std::string form(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [k, v] : fields)
        out += (out.empty() ? "" : "&") + k + "=" + plat::Url::encodeFormValue(v);
    return out;
}

// A credential that holds both the password and a quick login token. Where the uuid is left out,
// the rows that send the token expect the device identifier in Client.
VLMAuthCredential withToken(std::string token, std::string uuid = "") {
    return {kPhone, kPassword, VLMQuickCredential{std::move(uuid), std::move(token)}};
}

// Runs one login per row and compares the post, the result and the record. The expected body
// steers the checks: with a body there must be exactly one post and a record, without one there
// must be neither.
TEST_F(VLMCustomWisprTest, LoginExchanges) {
    const std::string host = "wlan.vlmportal.test";
    struct Case {
        const char* name;
        std::function<void(VLMCustomWisprTest&)> setUp;
        VLMAuthCredential credential;
        bool success;
        // In these rows 0 goes with success, 4 with refused credentials and 7 with every other
        // failure, including those where nothing was posted.
        int code;
        // With the device identifier filled in; nothing when no login post may be sent.
        std::function<std::optional<std::string>(const std::string& deviceId)> body;
        // Compared only in rows that expect a post, as is logoffURL. Rows that send nothing must
        // yield no record at all, so their nullopt is never looked at.
        std::optional<std::string> message;
        std::optional<std::string> logoffURL;
        // When this is false on a successful login, the record must hold no quick credential, even
        // if the caller's credential brought one in.
        bool newToken;  // the record's credential carries the token the portal handed out
        // Rows that register a redirect page of their own name it here; the others use the address
        // the simulated world gives.
        std::string redirectionURL = "";
    };
    // Shared by the rows that need a plain password login. The lambdas capture it by value, so a
    // row can change its own copy, as those with ResponseCode 0 and 101 do.
    sim::OwnPortalOptions noQuick;
    noQuick.supportQuickLogin = "false";
    const std::vector<Case> cases = {
        {"password login where quick login is not supported",
         [noQuick](auto& t) { t.world().setOwnPortal(noQuick); }, withToken(kToken), true, 0,
         [](auto&) {
             // The credential has a token, but neither it nor Client may go out when the portal
             // does not offer quick login.
             return form({{"UserName", kPhone}, {"Password", kPassword}});
         },
         "登录成功", "https://" + host + "/wispr/logoff", false},
        {"quick login with the stored token", [](auto& t) { t.world().acceptToken(kPhone, kToken); },
         withToken(kToken), true, 0,
         [](auto& id) {
             // The token takes the place of the password in the body, and Client is the device
             // identifier because the credential was built without a uuid.
             return form({{"UserName", kPhone}, {"Client", id}, {"AuthToken", kToken}});
         },
         "登录成功", "https://" + host + "/wispr/logoff", true},
        {"quick login by \"1\" with the credential's own client id",
         [](auto& t) {
             sim::OwnPortalOptions o;
             // The value "1" must lead to the token path just as the default options do in the row
             // above.
             o.supportQuickLogin = "1";
             t.world().setOwnPortal(o);
             // The token is registered together with a client id. Both the Client field and the
             // uuid in the returned record must then be client-7 and not the device identifier.
             t.world().acceptToken(kPhone, kToken, "client-7");
         },
         withToken(kToken, "client-7"), true, 0,
         [](auto&) {
             return form({{"UserName", kPhone}, {"Client", "client-7"}, {"AuthToken", kToken}});
         },
         "登录成功", "https://" + host + "/wispr/logoff", true},
        {"quick login supported but no token stored", [](auto&) {},
         VLMAuthCredential{kPhone, kPassword, std::nullopt}, true, 0,
         [](auto& id) {
             // Client goes along with a password too when quick login is supported. The record
             // must then bring back a token, although the caller had none to offer.
             return form({{"UserName", kPhone}, {"Client", id}, {"Password", kPassword}});
         },
         "登录成功", "https://" + host + "/wispr/logoff", true},
        {"addresses wrapped in CDATA with blanks",
         [](auto& t) {
             sim::OwnPortalOptions o;
             // The logoff address expected below has no blanks around it, so the padding must be
             // gone by the time the record is filled.
             o.addresses = AddressStyle::CData;
             o.supportQuickLogin = "false";
             t.world().setOwnPortal(o);
         },
         VLMAuthCredential{kPhone, kPassword, std::nullopt}, true, 0,
         [](auto&) {
             return form({{"UserName", kPhone}, {"Password", kPassword}});
         },
         "登录成功", "https://" + host + "/wispr/logoff", false},
        {"relative addresses resolve against an https redirect and the login address",
         [](auto& t) {
             sim::OwnPortalOptions o;
             o.addresses = AddressStyle::Relative;
             // A relative LoginURL takes its scheme from the redirect page, so the https redirect
             // is what lets this row post at all. The next row has relative addresses without it
             // and sends nothing.
             o.redirectOverHttps = true;
             o.supportQuickLogin = "";
             t.world().setOwnPortal(o);
         },
         VLMAuthCredential{kPhone, kPassword, std::nullopt}, true, 0,
         [](auto&) {
             return form({{"UserName", kPhone}, {"Password", kPassword}});
         },
         "登录成功", "https://" + host + "/wispr/logoff", false},
        {"a relative LoginURL on a plain-HTTP redirect: nothing sent",
         [](auto& t) {
             sim::OwnPortalOptions o;
             o.addresses = AddressStyle::Relative;
             t.world().setOwnPortal(o);
         },
         withToken(kToken), false, 7, [](auto&) { return std::nullopt; }, std::nullopt, std::nullopt, false},
        {"an absolute plain-HTTP LoginURL: nothing sent",
         [](auto& t) {
             // The redirect page itself is on https, so the plain-HTTP address inside LoginURL is
             // what stops this login. Its sid value is searched for in the log after the loop.
             t.sim().route("plain.vlmportal.test", "GET", "/wispr/redirect", [](const sim::Request&) {
                 return Response::text(
                     "<Redirect><LoginURL>http://plain.vlmportal.test/wispr/login?sid=sid-Secret-4"
                     "</LoginURL><ResponseCode>0</ResponseCode></Redirect>",
                     "text/xml");
             });
         },
         VLMAuthCredential{kPhone, kPassword, std::nullopt}, false, 7, [](auto&) { return std::nullopt; },
         std::nullopt, std::nullopt, false, "https://plain.vlmportal.test/wispr/redirect"},
        {"a garbage ResponseCode with a token and a success message is a failure that keeps the message",
         [](auto& t) {
             sim::OwnPortalOptions o;
             // Text that is not a number must not count as success, even beside a token. The
             // portal's message survives into the record, while the logoff address and the
             // credential do not.
             o.loginResponseCodeText = "OK";
             t.world().setOwnPortal(o);
         },
         VLMAuthCredential{kPhone, kPassword, std::nullopt}, false, 7,
         [](auto& id) {
             return form({{"UserName", kPhone}, {"Client", id}, {"Password", kPassword}});
         },
         "Login succeeded", std::nullopt, false},
        {"a refused token: code 4 with the portal's message",
         [](auto& t) { t.world().acceptToken(kPhone, "tok-other"); }, withToken(kToken), false, 4,
         [](auto& id) {
             return form({{"UserName", kPhone}, {"Client", id}, {"AuthToken", kToken}});
         },
         "账号或密码错误", std::nullopt, false},
        {"a refused password", [noQuick](auto& t) { t.world().setOwnPortal(noQuick); },
         VLMAuthCredential{kPhone, "wrong", std::nullopt}, false, 4,
         [](auto&) {
             return form({{"UserName", kPhone}, {"Password", "wrong"}});
         },
         "账号或密码错误", std::nullopt, false},
        {"a reply with ResponseCode 0 and no AuthToken",
         [noQuick](auto& t) {
             auto o = noQuick;
             // Code 0 alone makes the login a success; without a token in the reply the record
             // simply carries no quick credential.
             o.loginResponseCode = 0;
             t.world().setOwnPortal(o);
         },
         withToken(kToken), true, 0,
         [](auto&) {
             return form({{"UserName", kPhone}, {"Password", kPassword}});
         },
         "登录成功", "https://" + host + "/wispr/logoff", false},
        {"ResponseCode 100: credentials refused", [noQuick](auto& t) { t.world().setOwnPortal(noQuick); },
         VLMAuthCredential{kPhone, "wrong&=+ 密码", std::nullopt}, false, 4,
         [](auto&) {
             // This password holds &, =, +, a blank and non-ASCII text, so comparing the whole
             // body also covers the form encoding. Left as it is, the & would split the field in
             // two.
             return form({{"UserName", kPhone}, {"Password", "wrong&=+ 密码"}});
         },
         "账号或密码错误", std::nullopt, false},
        {"ResponseCode 101: failure with the portal's message",
         [noQuick](auto& t) {
             auto o = noQuick;
             // Code 101 ends in 7 and not in 4, because 4 stands for refused credentials. The
             // message is still handed on.
             o.loginResponseCode = 101;
             t.world().setOwnPortal(o);
         },
         withToken(kToken), false, 7,
         [](auto&) {
             return form({{"UserName", kPhone}, {"Password", kPassword}});
         },
         "认证失败", std::nullopt, false},
        {"redirect without ResponseCode: nothing posted",
         [](auto& t) {
             sim::OwnPortalOptions o;
             // A login stops when the redirect has no ResponseCode, whereas a password request
             // goes on in the same situation; see PasswordRequests.
             o.redirectResponseCode = std::nullopt;
             t.world().setOwnPortal(o);
         },
         withToken(kToken), false, 7, [](auto&) { return std::nullopt; }, std::nullopt, std::nullopt, false},
        {"redirect with ResponseCode 160: nothing posted",
         [](auto& t) {
             sim::OwnPortalOptions o;
             o.redirectResponseCode = 160;
             t.world().setOwnPortal(o);
         },
         withToken(kToken), false, 7, [](auto&) { return std::nullopt; }, std::nullopt, std::nullopt, false},
        {"a body its declared charset cannot decode",
         [](auto& t) {
             t.sim().route("bad.vlmportal.test", "GET", "/wispr/redirect", [](const sim::Request&) {
                 // The last two bytes are not valid UTF-8, which is what the header declares. The
                 // body then has no text at all, so the readable ResponseCode 0 in front of them
                 // must not be used.
                 return Response::text("<Redirect><ResponseCode>0</ResponseCode>\xff\xfe</Redirect>",
                                       "text/xml; charset=utf-8");
             });
         },
         withToken(kToken), false, 7, [](auto&) { return std::nullopt; }, std::nullopt, std::nullopt, false,
         "http://bad.vlmportal.test/wispr/redirect"},
        {"a WISPr message behind an HTTP error status is still read",
         [](auto& t) {
             t.sim().route("err.vlmportal.test", "GET", "/wispr/redirect", [](const sim::Request&) {
                 return Response::text(
                     "<Redirect><LoginURL>/wispr/login</LoginURL><ResponseCode>0</ResponseCode>"
                     "</Redirect>",
                     "text/xml", 500);
             });
             t.world().addAccount(kPhone, kPassword);
         },
         VLMAuthCredential{kPhone, kPassword, std::nullopt}, true, 0,
         [](auto&) {
             // The redirect page above says nothing about quick login, and the client then sends a
             // plain password login without Client.
             return form({{"UserName", kPhone}, {"Password", kPassword}});
         },
         "登录成功", "https://err.vlmportal.test/wispr/logoff", false,
         "https://err.vlmportal.test/wispr/redirect"},
        {"an empty LoginURL resolves to the plain-HTTP redirect page itself: nothing sent",
         [](auto& t) {
             t.sim().route("empty.vlmportal.test", "GET", "/wispr/redirect", [](const sim::Request&) {
                 // The blank inside the CDATA is trimmed to an empty address, and an empty address
                 // resolves to its base. Here that is the redirect page on plain HTTP, so the
                 // https rule stops the post.
                 return Response::text(
                     "<Redirect><LoginURL><![CDATA[ ]]></LoginURL><ResponseCode>0</ResponseCode>"
                     "</Redirect>",
                     "text/xml");
             });
         },
         withToken(kToken), false, 7, [](auto&) { return std::nullopt; }, std::nullopt, std::nullopt, false,
         "http://empty.vlmportal.test/wispr/redirect"},
        {"hostile portal: the login address is outside the portal families",
         [](auto& t) { t.world().setNetwork(sim::Network::HostilePortal); }, withToken(kToken), false, 7,
         [](auto&) { return std::nullopt; }, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Defaults come first, or the options of one row would carry over to the next. The row's
        // set-up follows so that it can override them, and the journal is cleared last so that
        // only this login's requests are counted.
        world().setOwnPortal({});
        world().setNetwork(sim::Network::OwnPortal);
        world().addAccount(kPhone, kPassword);
        c.setUp(*this);
        sim().journal().clear();
        // Asked for after the set-up, since the options a row chooses, such as redirectOverHttps,
        // can bear on the address.
        const std::string redirect =
            c.redirectionURL.empty() ? world().ownRedirectionURL() : c.redirectionURL;

        LoginResult result = login(redirect, c.credential);
        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(result.code, c.code);
        auto expectedBody = c.body(deviceId());
        auto sent = posts();
        if (expectedBody) {
            // A failed assertion ends the whole test, later rows included; it has to, because the
            // lines below index sent[0].
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].body, *expectedBody);
            EXPECT_EQ(sent[0].header("User-Agent"), "wispr!Tessaro");
            EXPECT_EQ(sent[0].header("Accept"), "application/xml");
            EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
            // The password must be missing when a token was sent and present otherwise. Both
            // conditions are needed: the first row has a token in its credential but posts no
            // AuthToken, so it still expects the password.
            EXPECT_EQ(sent[0].formValue("Password"),
                      c.credential.qcredential && sent[0].formValue("AuthToken")
                          ? std::nullopt
                          : std::optional(c.credential.password));
            ASSERT_TRUE(result.info.has_value());
            EXPECT_EQ(result.info->message, c.message);
            EXPECT_EQ(result.info->logoffURL, c.logoffURL);
            EXPECT_EQ(result.info->carrier, PortalFamily::None);
            EXPECT_EQ(sent[0].scheme, "https");
        } else {
            // Only posts are counted here, because the redirect page itself may have been fetched
            // before the client stopped.
            EXPECT_TRUE(sent.empty());
            EXPECT_FALSE(result.info.has_value());
        }
        if (c.success) {
            ASSERT_TRUE(result.info && result.info->authenticatedCredential);
            const auto& accepted = *result.info->authenticatedCredential;
            EXPECT_EQ(accepted.username, kPhone);
            // The caller's password is expected back unchanged, also in the rows where the token
            // was sent in its place.
            EXPECT_EQ(accepted.password, c.credential.password);
            if (c.newToken) {
                ASSERT_TRUE(accepted.qcredential.has_value());
                // The "?" makes a portal that issued no token a mismatch instead of an access to
                // an empty optional.
                EXPECT_EQ(accepted.qcredential->authToken, world().issuedToken(kPhone).value_or("?"));
                // The uuid has to be the Client value that was posted, so that token and client id
                // stay together: client-7 in the row that brings its own, the device identifier in
                // the others.
                EXPECT_EQ(std::optional(accepted.qcredential->uuid), sent[0].formValue("Client"));
            } else {
                EXPECT_FALSE(accepted.qcredential.has_value());
            }
        } else if (result.info) {
            // A failed login may hand on the portal's message, but no credential that a caller
            // could take for accepted.
            EXPECT_FALSE(result.info->authenticatedCredential.has_value());
        }
        // Checked for every row and for any kind of request, not just for posts.
        EXPECT_TRUE(requestsTo(world().hostileCollectorHost()).empty());
    }
    // The log is examined once, after all rows. The two checks on addresses below rely on the row
    // with the absolute plain-HTTP LoginURL having run.
    expectNoSecretsLogged();
    const std::string log = allLogText();
    EXPECT_EQ(log.find("sid-Secret-4"), std::string::npos) << "a refused address is logged without its query";
    // Shows that the refusal was logged, with the address up to its path. Without this, the check
    // above would also pass on an empty log.
    EXPECT_NE(log.find("http://plain.vlmportal.test/wispr/login is not https"), std::string::npos);
}

// The https-only rule holds for every hop of a login post: a redirect of it to plain http or to another
// host ends the login as a refused address does, with the credentials sent nowhere else.
TEST_F(VLMCustomWisprTest, LoginPostNeverFollowsARedirectAwayFromItsHttpsHost) {
    struct Case {
        const char* name;
        // Status 307 and 308 keep the method and the body, so a client that followed one would
        // send the credentials again to the new address.
        int status;
        const char* location;
        const char* targetHost;
    };
    const Case cases[] = {
        {"307 to plain http on the same host", 307, "http://hop.vlmportal.test/wispr/next",
         "hop.vlmportal.test"},
        {"308 to another portal host", 308, "https://wlan.vlmportal.test/wispr/login", "wlan.vlmportal.test"},
        {"307 to an outside host", 307, "https://collector.velmora.test/grab", "collector.velmora.test"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world().setOwnPortal({});
        world().setNetwork(sim::Network::OwnPortal);
        world().addAccount(kPhone, kPassword);
        // These copies let the route's handler capture the row's values by value and own the
        // location string.
        const int status = c.status;
        const std::string location = c.location;
        sim().route("hop.vlmportal.test", "GET", "/wispr/redirect", [](const sim::Request&) {
            return Response::text(
                "<Redirect><LoginURL>https://hop.vlmportal.test/wispr/login</LoginURL>"
                "<ResponseCode>0</ResponseCode></Redirect>",
                "text/xml");
        });
        // Answers the login post with the redirect under test. The page above names an https
        // address on its own host, so the login gets past the address check and has to end at this
        // hop.
        sim().route("hop.vlmportal.test", "POST", "/wispr/login",
                    [=](const sim::Request&) { return Response::redirect(location, status); });
        sim().journal().clear();

        LoginResult result = login("https://hop.vlmportal.test/wispr/redirect",
                                   VLMAuthCredential{kPhone, kPassword, std::nullopt});
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.code, 7);
        auto sent = posts();
        ASSERT_EQ(sent.size(), 1u) << "only the post to the https login address";
        EXPECT_EQ(sent[0].scheme, "https");
        EXPECT_EQ(sent[0].host, "hop.vlmportal.test");
        // The "*" covers every method, so a redirect followed as a GET would be noticed too.
        EXPECT_TRUE(sim().journal().matching("*", "/wispr/next").empty());
        // In the first row the target is the login host, which was rightly asked for the redirect
        // page and the login. There only the check on /wispr/next can tell whether the redirect
        // was followed.
        if (std::string(c.targetHost) != "hop.vlmportal.test") {
            EXPECT_TRUE(requestsTo(c.targetHost).empty());
        }
    }
}

// Takes the same path as a login: the redirect page, an address from it, one post. Result 0 means
// accepted and 1 means anything else. A message is expected only where the portal answered the
// post and refused.
TEST_F(VLMCustomWisprTest, PasswordRequests) {
    struct Case {
        const char* name;
        std::function<void(VLMCustomWisprTest&)> setUp;
        int result;
        std::optional<std::string> message;
        bool posted;
        std::string redirectionURL = "";
    };
    const std::vector<Case> cases = {
        {"accepted with ResponseCode 50", [](auto&) {}, 0, std::nullopt, true},
        {"ResponseCode 0 is not acceptance",
         [](auto& t) {
             sim::OwnPortalOptions o;
             // The same code 0 that makes a login succeed is a refusal here, where the accepted
             // reply has code 50.
             o.passwordResponseCode = 0;
             t.world().setOwnPortal(o);
         },
         1, "获取密码失败", true},
        {"a redirect without ResponseCode still goes on",
         [](auto& t) {
             sim::OwnPortalOptions o;
             // Unlike a login, this request does not need a ResponseCode in the redirect to
             // continue.
             o.redirectResponseCode = std::nullopt;
             t.world().setOwnPortal(o);
         },
         0, std::nullopt, true},
        {"hostile portal: nothing sent elsewhere",
         [](auto& t) { t.world().setNetwork(sim::Network::HostilePortal); }, 1, std::nullopt, false},
        {"a relative GetPasswordURL on a plain-HTTP redirect: nothing sent",
         [](auto& t) {
             sim::OwnPortalOptions o;
             o.addresses = AddressStyle::Relative;
             t.world().setOwnPortal(o);
         },
         1, std::nullopt, false},
        {"a relative GetPasswordURL on an https redirect",
         [](auto& t) {
             sim::OwnPortalOptions o;
             o.addresses = AddressStyle::Relative;
             o.redirectOverHttps = true;
             t.world().setOwnPortal(o);
         },
         0, std::nullopt, true},
        {"an empty GetPasswordURL names no address: the redirect page is not posted to",
         [](auto& t) {
             t.sim().route("empty.vlmportal.test", "GET", "/wispr/redirect", [](const sim::Request&) {
                 // Resolved like any other address, the empty one would give the redirect page
                 // itself; the row demands result 1 and no post.
                 return Response::text(
                     "<Redirect><ResponseCode>0</ResponseCode><GetPasswordURL></GetPasswordURL>"
                     "</Redirect>",
                     "text/xml");
             });
         },
         1, std::nullopt, false, "http://empty.vlmportal.test/wispr/redirect"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world().setOwnPortal({});
        world().setNetwork(sim::Network::OwnPortal);
        c.setUp(*this);
        sim().journal().clear();
        auto [result, message] =
            getPassword(c.redirectionURL.empty() ? world().ownRedirectionURL() : c.redirectionURL);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(message, c.message);
        auto sent = posts();
        // Asserted before sent[0] is used, and it also demands that the rows without a post sent
        // none.
        ASSERT_EQ(sent.size(), c.posted ? 1u : 0u);
        if (c.posted) {
            // The phone number is the whole body: no password, token or client id goes along.
            EXPECT_EQ(sent[0].body, std::string("UserName=") + kPhone);
            EXPECT_EQ(sent[0].scheme, "https");
        }
        EXPECT_TRUE(requestsTo(world().hostileCollectorHost()).empty());
    }
    expectNoSecretsLogged();
}

// The logoff carries no credentials: it goes to whatever address the portal named.
TEST_F(VLMCustomWisprTest, LogoffPostsToTheAddressAsGiven) {
    auto client = VLMCustomWisprAuthenticationManager::create();
    // Logged in first, so that the last check sees a state that the logoff has changed.
    world().setLoggedIn(true);
    // Both addresses are plain HTTP and this one is outside the portal, yet the post must arrive:
    // the address rules of login and password requests do not apply to a logoff.
    client->sendLogoffRequest("http://" + world().hostileCollectorHost() + "/wispr/logoff");
    client->sendLogoffRequest("http://" + world().ownPortalHost() + "/wispr/logoff");
    // No callback is passed, so the test waits for the effects instead. Two posts must arrive but
    // the portal counts one logoff, because the other went to the collector host.
    ASSERT_TRUE(loop().runUntil([&] { return world().logoffCount() == 1 && posts().size() == 2; }, 10s));
    for (const auto& sent : posts()) EXPECT_EQ(sent.body, "") << sent.host;
    EXPECT_EQ(requestsTo(world().hostileCollectorHost()).size(), 1u);
    EXPECT_FALSE(world().loggedIn());
}

// The declared charset decides how the bytes are read; without one, or with an unknown one, they
// are read as UTF-8. An empty body gives nothing, and so do bytes that do not decode: for "a\xff"
// the valid first letter is not returned either.
TEST(StringFromResponseData, DecodesByDeclaredCharset) {
    auto response = [](std::string contentType) {
        plat::HttpResponse r;
        if (!contentType.empty()) {
            r.headers.set("Content-Type", contentType);
        }
        return std::optional(r);
    };
    const std::string chinese = "\xe7\x99\xbb\xe5\xbd\x95";  // two characters in UTF-8
    // GB18030 extends GBK, so these two characters have the same bytes in both and the row that
    // declares GBK can read them. The same bytes are not valid UTF-8, which the row without a
    // charset relies on.
    const std::string gb = plat::encodeFromUTF8(chinese, "GB18030").value();
    struct Case {
        const char* name;
        std::string body;
        std::optional<plat::HttpResponse> response;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {"no body", "", response("text/xml"), std::nullopt},
        {"UTF-8 without charset", chinese, response("text/xml"), chinese},
        {"declared GBK", gb, response("text/xml; charset=GBK"), chinese},
        {"GB bytes read as UTF-8", gb, response("text/xml"), std::nullopt},
        {"declared UTF-8 that does not decode", "a\xff", response("text/xml; charset=utf-8"), std::nullopt},
        {"unknown charset falls back to UTF-8", "abc", response("text/xml; charset=x-unknown"), "abc"},
        {"no response", "abc", std::nullopt, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stringFromResponseData(c.body, c.response), c.text);
    }
}

// An address starting with a slash replaces the base's path and query, a bare name replaces the
// last path segment, and an absolute address ignores the base. An empty one gives the whole base,
// query included, so callers must deal with empty addresses themselves. If the base does not
// parse, the address comes back as it was.
TEST(FixURL, ResolvesAgainstTheBase) {
    struct Case {
        std::optional<std::string> address;
        std::optional<std::string> base;
        std::optional<std::string> result;
    };
    const std::vector<Case> cases = {
        {"/wispr/login", "http://h.test/wispr/redirect?x=1", "http://h.test/wispr/login"},
        {"login", "http://h.test/wispr/redirect", "http://h.test/wispr/login"},
        {"https://o.test/a", "http://h.test/", "https://o.test/a"},
        {std::nullopt, "http://h.test/", std::nullopt},
        {"", "http://h.test/wispr/redirect?x=1", "http://h.test/wispr/redirect?x=1"},
        {"/x", "not a url", "/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.value_or("(none)"));
        EXPECT_EQ(VLMCustomWisprAuthenticationManager::fixURL(c.address, c.base), c.result);
    }
}

}  // namespace
