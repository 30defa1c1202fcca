/*
 * Sends curl requests to the simulated web service and checks the status, headers and body that
 * come back. A test sets up answers through service() in its own process, then uses call(), which
 * turns a method and a path into curl arguments and an https URL on the service's host. The
 * simulator holds routes and session between requests, so the order of steps within a test
 * matters.
 */
#include "tools/sim/WebService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/sim/SimulatorFixture.h"

namespace {
using namespace std::chrono_literals;
using vtest::CurlResult;

class WebServiceTest : public vtest::SimulatorFixture {
protected:
    sim::WebService& service() { return sim().webService(); }
    CurlResult call(const std::string& method, const std::string& path, std::vector<std::string> extra = {}) {
        // HEAD goes through --head because -X HEAD only renames the request, and curl would then
        // wait for a body that never comes.
        std::vector<std::string> args =
            method == "HEAD" ? std::vector<std::string>{"--head"} : std::vector<std::string>{"-X", method};
        args.insert(args.end(), extra.begin(), extra.end());
        return fetch("https://" + service().host() + "/" + path, args);
    }
};

TEST_F(WebServiceTest, LoginAnswersJsonAndSetsAFreshSessionCookie) {
    CurlResult first = call("POST", "api/account/login", {"--data", "username=13800000000&password=pw"});
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.header("content-type"), sim::kWebServiceMediaType);
    plat::Json answer = plat::Json::parse(first.body);
    EXPECT_EQ(answer["master"], true);
    EXPECT_EQ(answer["version"]["latest"], true);

    // sessionCookie() gives only the name=value pair, without the attributes of the Set-Cookie
    // header, so it can go back unchanged in a Cookie header.
    std::string cookie = service().sessionCookie();
    ASSERT_EQ(cookie.rfind(std::string(sim::WebService::kSessionCookieName) + "=", 0), 0u);
    EXPECT_EQ(first.header("set-cookie"), cookie + "; Secure; HttpOnly; Path=/");

    // A client that keeps the cookie is recognised; one that does not, or keeps an older one, is not.
    sim().route(service().host(), "GET", "/whoami", [this](const sim::Request& r) {
        return sim::Response::text(service().hasSession(r) ? "known" : "stranger");
    });
    auto whoami = [&](const std::string& cookieHeader) {
        std::vector<std::string> args;
        if (!cookieHeader.empty()) args = {"-H", "Cookie: " + cookieHeader};
        return call("GET", "whoami", args).body;
    };
    // The session cookie counts behind another cookie too, and its whole value has to match: one
    // added character makes the client a stranger.
    EXPECT_EQ(whoami("lang=zh; " + cookie), "known");
    EXPECT_EQ(whoami(""), "stranger");
    EXPECT_EQ(whoami(cookie + "0"), "stranger");

    // A second login replaces the session, so the cookie that was known a moment ago no longer is.
    ASSERT_EQ(call("POST", "api/account/login", {"--data", "username=13800000000"}).status, 200);
    EXPECT_NE(service().sessionCookie(), cookie);
    EXPECT_EQ(whoami(cookie), "stranger");
}

TEST_F(WebServiceTest, RefusedLoginSetsNoCookie) {
    // The login answer is replaced before the request; with status 400 the service must neither
    // send a cookie nor remember one.
    service().setLoginAnswer({{"message", "密码错误"}}, 400);
    CurlResult result = call("POST", "api/account/login", {"--data", "username=1"});
    EXPECT_EQ(result.status, 400);
    EXPECT_EQ(plat::Json::parse(result.body), plat::Json({{"message", "密码错误"}}));
    EXPECT_EQ(result.header("set-cookie"), "");
    EXPECT_EQ(service().sessionCookie(), "");
}

// Bodies are compared as text, not as parsed JSON, which also pins the key order (name before n),
// the unescaped UTF-8 and the quotes around a bare string.
TEST_F(WebServiceTest, JsonAnswersOfEveryShape) {
    struct Case {
        const char* path;
        plat::Json value;
        const char* body;
    } cases[] = {
        {"api/object", {{"name", "雨"}, {"n", 1}}, R"({"name":"雨","n":1})"},
        {"api/array", plat::Json::array({1, 2}), "[1,2]"},
        {"api/string", "bare text", R"("bare text")"},
        {"api/number", 42.5, "42.5"},
        {"api/null", nullptr, "null"},
    };
    for (const auto& c : cases) service().serveJson(c.path, c.value);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CurlResult result = call("GET", c.path);
        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(result.header("content-type"), sim::kWebServiceMediaType);
        EXPECT_EQ(result.body, c.body);
    }
}

TEST_F(WebServiceTest, ErrorAnswersAsJsonBodiesAndHtmlPages) {
    service().serveError("POST", "api/device/rename", "名称太长");
    service().serveError("GET", "api/account/profile", "expired", 401);
    service().serveHtmlError("GET", "api/broken", 502);

    CurlResult json = call("POST", "api/device/rename");
    EXPECT_EQ(json.status, 400);
    EXPECT_EQ(json.header("content-type"), sim::kWebServiceMediaType);
    EXPECT_EQ(plat::Json::parse(json.body), plat::Json({{"message", "名称太长"}}));
    EXPECT_EQ(call("GET", "api/account/profile").status, 401);

    CurlResult html = call("GET", "api/broken");
    EXPECT_EQ(html.status, 502);
    EXPECT_EQ(html.header("content-type").rfind("text/html", 0), 0u);
    EXPECT_NE(html.body.find("<html>"), std::string::npos);
}

TEST_F(WebServiceTest, LastModifiedResourceAnswersNotModified) {
    const std::string date = "Tue, 02 Jan 2024 10:00:00 GMT";
    // A request date equal to or later than this one gives 304, an earlier one 200: against 2
    // January 10:00, 3 January 08:00 is 304 and 1 January 08:00 is 200. A value that is no date is
    // ignored, giving the full 200.
    service().serveLastModified("api/hotspots", {{"type", "FeatureCollection"}}, date);
    struct Case {
        const char* method;
        std::string ifModifiedSince;  // "" sends none
        int status;
    } cases[] = {
        {"GET", "", 200},
        {"HEAD", "", 200},
        {"GET", date, 304},
        {"HEAD", date, 304},
        {"GET", "Wed, 03 Jan 2024 08:00:00 GMT", 304},  // later than the resource
        {"GET", "Mon, 01 Jan 2024 08:00:00 GMT", 200},  // earlier
        {"HEAD", "not a date", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.ifModifiedSince);
        std::vector<std::string> args;
        if (!c.ifModifiedSince.empty()) args = {"-H", "If-Modified-Since: " + c.ifModifiedSince};
        CurlResult result = call(c.method, "api/hotspots", args);
        ASSERT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(result.header("last-modified"), date);
            EXPECT_EQ(result.body, std::string(c.method) == "GET" ? R"({"type":"FeatureCollection"})" : "");
        } else {
            EXPECT_EQ(result.body, "");
        }
    }
}

TEST_F(WebServiceTest, SlowAnswerWaitsUntilTheSimulatorStops) {
    // An hour is far beyond the test's run, so the answer can only come from stop() releasing it.
    service().serveSlow("GET", "api/slow", 1h, {{"late", true}});
    // Read while the client thread may be writing it, hence atomic; `result` is read only after
    // join() and needs no such care.
    std::atomic<bool> answered = false;
    CurlResult result;
    std::thread client([&] {
        result = call("GET", "api/slow");
        answered = true;
    });
    // The request comes from another process.
    const bool arrived = sim().journal().waitFor([](const auto& requests) { return !requests.empty(); }, 10s);
    bool answeredEarly = answered;
    sim().stop();
    // Joined before the first ASSERT, which returns from the test on failure: destroying a thread
    // that is still joinable would end the whole process.
    client.join();
    ASSERT_TRUE(arrived);
    ASSERT_EQ(sim().journal().size(), 1u);
    EXPECT_FALSE(answeredEarly);
    EXPECT_EQ(result.body, R"({"late":true})");
}

TEST_F(WebServiceTest, ServesOnlyItsOwnHost) {
    service().serveJson("api/info", {{"ok", true}});
    EXPECT_EQ(call("GET", "api/info").status, 200);
    // Another host name still gets an HTTP answer, a 404, rather than a failed connection.
    EXPECT_EQ(fetch("https://elsewhere.velmora.test/api/info").status, 404);
    EXPECT_EQ(fetch("http://" + service().host() + "/api/info").status, 200);  // plain base URL too
}

}  // namespace
