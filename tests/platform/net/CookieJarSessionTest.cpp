#include <filesystem>
#include <mutex>

#include "platform/core/Paths.h"
#include "platform/net/CookieStore.h"
#include "tests/platform/net/NetFixture.h"

namespace vtest {
namespace {

using plat::HttpRequest;
using plat::HttpSession;
using plat::HttpSessionConfiguration;

constexpr const char* kTenYears = "; Max-Age=315360000";

// Any host: "/set" answers with the cookies the test gives it, "/api/echo" with the Cookie header it got.
class CookieJarSessionTest : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        sim->route("*", "POST", "/api/login", [](const sim::Request&) {
            sim::Response r = sim::Response::text("in");
            r.headers.emplace("Set-Cookie", "VLMSESSION=real; Max-Age=3600; Path=/");
            return r;
        });
        sim->route("*", "GET", "/set", [this](const sim::Request&) {
            sim::Response r = sim::Response::text("set");
            std::lock_guard lock(mutex_);
            for (const auto& line : toSet_) r.headers.emplace("Set-Cookie", line);
            return r;
        });
        sim->route("*", "GET", "/api/echo",
                   [](const sim::Request& r) { return sim::Response::text(r.header("Cookie")); });
    }

    void answerWith(std::vector<std::string> setCookies) {
        std::lock_guard lock(mutex_);
        toSet_ = std::move(setCookies);
    }

    static std::shared_ptr<HttpSession> sessionWith(std::shared_ptr<plat::CookieStore> store) {
        HttpSessionConfiguration config = HttpSessionConfiguration::ephemeralConfiguration();
        config.cookieStore = std::move(store);
        return HttpSession::create(config);
    }

private:
    std::mutex mutex_;
    std::vector<std::string> toSet_;
};

// The Cookie header with each long value shown as its length.
std::string brief(const std::string& header) {
    std::string out;
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find("; ", at);
        if (end == std::string::npos) end = header.size();
        std::string pair = header.substr(at, end - at);
        const auto eq = pair.find('=');
        if (eq != std::string::npos && pair.size() - eq - 1 > 16)
            pair = pair.substr(0, eq + 1) + "<" + std::to_string(pair.size() - eq - 1) + ">";
        out += (out.empty() ? "" : "; ") + pair;
        at = end + 2;
    }
    return out;
}

// Cookies from plain HTTP, as any hotspot can answer the web service's plain address or a plain host of
// its parent domain, never replace, shadow or crowd out the session cookie of the TLS login; plain
// cookies of their own names still go where they belong.
TEST_F(CookieJarSessionTest, PlainHttpNeverStandsInForTheTlsSession) {
    const std::string big = std::string(3990, 'x') + kTenYears;
    const std::vector<std::string> twoBig = {"a=" + big + "; Path=/api", "b=" + big + "; Path=/api"};
    struct Step {
        std::string from;  // "login": the TLS login; otherwise the plain address that sets `cookies`
        std::vector<std::string> cookies;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string overTls;  // the Cookie header to https://ws.velmora.test/api/echo
        std::string plainAddress;
        std::string overPlain;  // the Cookie header to plainAddress
    };
    const std::string wsPlain = "http://ws.velmora.test/api/echo";
    const std::string portalPlain = "http://portal.velmora.test/api/echo";
    const Case cases[] = {
        {"two 4 KB cookies for /api from the service's plain address",
         {{"login", {}}, {"http://ws.velmora.test/set", twoBig}},
         "VLMSESSION=real; a=<3990>",
         wsPlain,
         "a=<3990>; b=<3990>"},
        {"the same from a plain host of the parent domain",
         {{"login", {}},
          {"http://portal.velmora.test/set",
           {"a=" + big + "; Path=/api; Domain=velmora.test",
            "b=" + big + "; Path=/api; Domain=velmora.test"}}},
         "VLMSESSION=real; a=<3990>",
         wsPlain,
         "a=<3990>; b=<3990>"},
        {"two 4 KB cookies for / set before the login",
         {{"http://ws.velmora.test/set", {"a=" + big + "; Path=/", "b=" + big + "; Path=/"}}, {"login", {}}},
         "VLMSESSION=real; a=<3990>",
         wsPlain,
         "a=<3990>; b=<3990>"},
        {"the session's name on a longer path after the login",
         {{"login", {}},
          {"http://ws.velmora.test/set", {std::string("VLMSESSION=x; Path=/api") + kTenYears}}},
         "VLMSESSION=real",
         wsPlain,
         ""},
        {"the session's name on a longer path before the login",
         {{"http://ws.velmora.test/set", {std::string("VLMSESSION=x; Path=/api") + kTenYears}},
          {"login", {}}},
         "VLMSESSION=real",
         wsPlain,
         "VLMSESSION=x"},
        {"the session's name for the parent domain from a plain host",
         {{"login", {}},
          {"http://portal.velmora.test/set",
           {std::string("VLMSESSION=x; Path=/; Domain=velmora.test") + kTenYears}}},
         "VLMSESSION=real",
         portalPlain,
         ""},
        {"a plain host keeps its own cookies",
         {{"login", {}},
          {"http://portal.velmora.test/set", {std::string("VLMSESSION=p; Path=/") + kTenYears}}},
         "VLMSESSION=real",
         portalPlain,
         "VLMSESSION=p"},
        {"a plain cookie of another name goes beside the session",
         {{"login", {}}, {"http://ws.velmora.test/set", {std::string("lang=en; Path=/") + kTenYears}}},
         "VLMSESSION=real; lang=en",
         wsPlain,
         "lang=en"},
    };
    const auto file = plat::Paths::dataDir() / "Cookies.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        auto session = sessionWith(std::make_shared<plat::CookieStore>(file));
        for (const auto& step : c.steps) {
            HttpRequest request(url(step.from == "login" ? "https://ws.velmora.test/api/login" : step.from));
            if (step.from == "login") request.method = "POST";
            answerWith(step.cookies);
            ASSERT_FALSE(run(session, request)->error);
        }
        for (const bool reloaded : {false, true}) {
            SCOPED_TRACE(reloaded ? "after the jar is read again from its file" : "at once");
            if (reloaded) session = sessionWith(std::make_shared<plat::CookieStore>(file));
            auto tls = run(session, HttpRequest(url("https://ws.velmora.test/api/echo")));
            ASSERT_FALSE(tls->error);
            EXPECT_EQ(brief(tls->body), c.overTls);
            auto plain = run(session, HttpRequest(url(c.plainAddress)));
            ASSERT_FALSE(plain->error);
            EXPECT_EQ(brief(plain->body), c.overPlain);
        }
    }
}

}  // namespace
}  // namespace vtest
