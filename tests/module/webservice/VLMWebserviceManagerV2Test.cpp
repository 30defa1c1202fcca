/*
 * Drives the web service client against a simulator owned by the fixture and checks both ends of
 * each exchange. SetUp copies the simulator's settings into the build settings, which is how the
 * client finds its host. A test first tells the simulator what to answer, then sends a request
 * whose callback blocks write into a shared Outcome while wait() runs the loop. The Outcome shows
 * what the caller received, and the simulator's journal shows what went over the wire. Tests read
 * the journal right after the request they mean, because last() moves on with the next one.
 */
#include "module/webservice/VLMWebserviceManagerV2.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "module/common/VLMNetworkEnvironment.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/RunLoop.h"
#include "tests/support/PlatformFixture.h"
#include "tools/sim/Simulator.h"
#include "tools/sim/WebService.h"

namespace vtest {
namespace {

using plat::Json;
using Client = VLMWebserviceManagerV2;

// A 3 x 2 PNG.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x02\x08\x02"
    "\x00"
    "\x00\x00\x12\x16\xf1\x4d\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x41\x0c\x70\x16\x00"
    "\x41"
    "\xd2\x05\xfb\x87\xf0\xb9\x48\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    73);
constexpr const char* kVendorType = "application/vnd.tarvelion-v1+json";
constexpr const char* kLastModified = "Tue, 01 Mar 2016 00:00:00 GMT";
// One day before kLastModified, 2016 being a leap year: a request with this date finds the file
// changed, while one with kLastModified itself finds it unchanged.
constexpr const char* kEarlier = "Mon, 29 Feb 2016 00:00:00 GMT";

class VLMWebserviceManagerV2Test : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        sim = std::make_unique<sim::Simulator>();
        // The client takes its host from the build settings, so these must be in place before a
        // test sends its first request.
        const Json settings = sim->settings();
        for (auto it = settings.begin(); it != settings.end(); ++it)
            plat::BuildSettings::shared().set(it.key(), *it);
    }
    void TearDown() override {
        // The simulator is stopped and released before the base fixture goes, the reverse of the
        // order in SetUp.
        sim->stop();
        sim.reset();
        PlatformFixture::TearDown();
    }

    Client& client() { return Client::sharedInstance(); }
    sim::WebService& web() { return sim->webService(); }
    std::string host() { return web().host(); }

    // What one request delivered to its caller.
    struct Outcome {
        bool done = false;
        bool succeeded = false;
        // Counted rather than flagged, so that a request which calls both blocks, or one block
        // twice, shows up as 2 in wait().
        int calls = 0;
        bool onMain = false;
        Client::TaskPtr task;
        plat::ResponseObject object;  // the answer, or the decoded error body
        bool modified = false;
        std::optional<std::string> lastModified;

        int status() const {
            // Gives 0 when there is no task or the task got no response, which keeps "no answer"
            // apart from any real HTTP status.
            auto response = task ? task->response() : std::nullopt;
            return response ? response->statusCode : 0;
        }
        // A null pointer means the object is not JSON at all. An answer of JSON null still gives a
        // valid pointer, to a null value.
        const Json* json() const { return std::get_if<Json>(&object); }
    };
    using OutcomePtr = std::shared_ptr<Outcome>;

    // The one place where a delivery is noted; success and failure blocks both come through here,
    // so `calls` adds up across them.
    static void record(const OutcomePtr& o, bool succeeded, const Client::TaskPtr& task) {
        o->done = true;
        o->calls++;
        o->succeeded = succeeded;
        o->onMain = plat::isMainThread();
        o->task = task;
    }
    Client::Success success(const OutcomePtr& o) {
        // The block holds the shared pointer by value, so the Outcome outlives a test that has
        // stopped waiting for it.
        return [o](const Client::TaskPtr& task, const plat::ResponseObject& object) {
            record(o, true, task);
            o->object = object;
        };
    }
    Client::Failure failure(const OutcomePtr& o) {
        return [o](const Client::TaskPtr& task, const plat::ResponseObject& body) {
            record(o, false, task);
            o->object = body;
        };
    }
    Client::ConditionalSuccess conditionalSuccess(const OutcomePtr& o) {
        return [o](const Client::TaskPtr& task, const plat::ResponseObject& object, bool modified,
                   const std::optional<std::string>& lastModified) {
            record(o, true, task);
            o->object = object;
            o->modified = modified;
            o->lastModified = lastModified;
        };
    }
    Client::HeadSuccess headSuccess(const OutcomePtr& o) {
        // A HEAD success delivers no object, so `object` keeps its initial state and only the date
        // fields are filled.
        return
            [o](const Client::TaskPtr& task, bool modified, const std::optional<std::string>& lastModified) {
                record(o, true, task);
                o->modified = modified;
                o->lastModified = lastModified;
            };
    }
    OutcomePtr wait(const OutcomePtr& o) {
        // Returns at once when the Outcome is already done. The checks are not fatal, so after a
        // time-out the caller still gets the Outcome, with done false and calls 0.
        EXPECT_TRUE(loop().runUntil([&] { return o->done; }, 10s));
        EXPECT_TRUE(o->onMain);
        EXPECT_EQ(o->calls, 1);
        return o;
    }

    // With only a method and a path this sends a form request over TLS and expects JSON, which is
    // what tests get when they leave the rest out.
    OutcomePtr request(VLMRequestMethod method, const std::string& path, const Json& parameters = nullptr,
                       VLMRequestType requestType = VLMRequestType::Form,
                       VLMResponseType responseType = VLMResponseType::JSON,
                       VLMHttpType httpType = VLMHttpType::TLS) {
        auto o = std::make_shared<Outcome>();
        client().requestWithMethod({.method = method,
                                    .URLString = path,
                                    .parameters = parameters,
                                    .requestType = requestType,
                                    .responseType = responseType,
                                    .httpType = httpType},
                                   success(o), failure(o));
        return wait(o);
    }
    OutcomePtr conditionalGET(const std::string& path, const std::optional<std::string>& since,
                              VLMHttpType httpType) {
        auto o = std::make_shared<Outcome>();
        // The File response type lifts the size limit of a text answer, but a JSON file still
        // arrives decoded, so json() works on the result.
        client().GET(path, nullptr, VLMRequestType::Form, VLMResponseType::File, since, httpType,
                     conditionalSuccess(o), failure(o));
        return wait(o);
    }
    OutcomePtr conditionalHEAD(const std::string& path, const std::optional<std::string>& since,
                               VLMHttpType httpType) {
        auto o = std::make_shared<Outcome>();
        client().HEAD(path, nullptr, VLMRequestType::Form, since, httpType, headSuccess(o), failure(o));
        return wait(o);
    }

    std::unique_ptr<sim::Simulator> sim;
};

TEST_F(VLMWebserviceManagerV2Test, BaseURLsFollowTheEnvironment) {
    // The urlFromRelativeURL checks at the end name no environment and expect the production host,
    // so the test first makes sure that production is the current one.
    EXPECT_EQ(VLMNetworkEnvironment::current(), VLMEnvironmentProduction);
    plat::BuildSettings::shared().set("operatorHost", "ws.velmora.test");
    plat::BuildSettings::shared().set("operatorTestHost", "ws-test.velmora.test");
    struct Case {
        long environment;
        VLMHttpType httpType;
        std::string base;
    };
    // Production differs only by scheme. The test environment uses its own host with port 82 and
    // stays on http even when TLS is asked for.
    const Case cases[] = {
        {VLMEnvironmentProduction, VLMHttpType::Plain, "http://ws.velmora.test/"},
        {VLMEnvironmentProduction, VLMHttpType::TLS, "https://ws.velmora.test/"},
        {VLMEnvironmentTest, VLMHttpType::Plain, "http://ws-test.velmora.test:82/"},
        {VLMEnvironmentTest, VLMHttpType::TLS,
         "http://ws-test.velmora.test:82/"},  // the test service has no TLS
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(Client::baseURLForEnvironment(c.environment, c.httpType), c.base);
    }
    EXPECT_EQ(client().urlFromRelativeURL("api/images/a.png", VLMHttpType::Plain)->absoluteString(),
              "http://ws.velmora.test/api/images/a.png");
    // The query must survive as a query: a "?" escaped into the path would ask for a file of
    // another name.
    EXPECT_EQ(client().urlFromRelativeURL("api/images/a.png?w=2", VLMHttpType::TLS)->absoluteString(),
              "https://ws.velmora.test/api/images/a.png?w=2");
    // A leading slash resolves from the root of the host, as for any relative URL, and must not
    // produce a double slash after the base.
    EXPECT_EQ(client().urlFromRelativeURL("/root.png", VLMHttpType::TLS)->absoluteString(),
              "https://ws.velmora.test/root.png");
}

TEST_F(VLMWebserviceManagerV2Test, EveryRequestSetsItsOwnAcceptHeader) {
    sim->route(host(), "GET", "api/picture",
               [](const sim::Request&) { return sim::Response::text(kPng, "image/png"); });
    web().serveJson("api/info", Json{{"a", 1}});

    // The image request has to come first: only then could its Accept value linger and spoil the
    // JSON requests that follow.
    auto image =
        request(VLMRequestMethod::GET, "api/picture", nullptr, VLMRequestType::Form, VLMResponseType::Image);
    ASSERT_TRUE(image->succeeded);
    const auto* picture = std::get_if<plat::HttpImage>(&image->object);
    ASSERT_NE(picture, nullptr);
    // The text is compared exactly, one decimal per side and no colon after the h; the 3 x 2
    // picture gives "w:3.0,h2.0".
    EXPECT_EQ(Client::descriptionForResponseObject(*picture), "image size (w:3.0,h2.0)");
    auto wire = sim->journal().last("GET");
    EXPECT_EQ(wire.header("Accept"), "image/*");
    EXPECT_EQ(wire.header("Accept-Language"), "zh");

    // The shared serializer must not keep the image type for the next caller, on either base URL.
    for (VLMHttpType httpType : {VLMHttpType::TLS, VLMHttpType::Plain}) {
        auto info = request(VLMRequestMethod::GET, "api/info", nullptr, VLMRequestType::Form,
                            VLMResponseType::JSON, httpType);
        ASSERT_TRUE(info->succeeded);
        EXPECT_EQ(*info->json(), Json({{"a", 1}}));
        // Read again in each round, so that scheme and headers belong to the request just sent and
        // not to the image request above.
        wire = sim->journal().last("GET");
        EXPECT_EQ(wire.scheme, httpType == VLMHttpType::TLS ? "https" : "http");
        EXPECT_EQ(wire.header("Accept"), kVendorType);
        EXPECT_EQ(wire.header("Accept-Language"), "zh");
    }
}

TEST_F(VLMWebserviceManagerV2Test, ParametersTravelAsTheRequestTypeSays) {
    // The "*" lets one route answer every method in the table, so that only the request differs
    // from case to case.
    sim->route(host(), "*", "api/echo",
               [](const sim::Request&) { return sim::webServiceJson(Json::object()); });
    const Json parameters{{"a", "1"}, {"b", "two"}};
    struct Case {
        VLMRequestMethod method;
        VLMRequestType requestType;
        std::string wireMethod;
        std::string query;
        std::string body;
        std::string contentType;
    };
    // GET, DELETE and HEAD put the parameters in the query even when the request type is JSON:
    // {"a":"1","b":"two"} becomes a=1&b=two with an empty body. For POST and PUT the query stays
    // empty and the request type decides between form text and JSON in the body.
    const Case cases[] = {
        {VLMRequestMethod::GET, VLMRequestType::Form, "GET", "a=1&b=two", "", ""},
        {VLMRequestMethod::GET, VLMRequestType::JSON, "GET", "a=1&b=two", "", ""},
        {VLMRequestMethod::DELETE, VLMRequestType::Form, "DELETE", "a=1&b=two", "", ""},
        {VLMRequestMethod::HEAD, VLMRequestType::JSON, "HEAD", "a=1&b=two", "", ""},
        {VLMRequestMethod::POST, VLMRequestType::Form, "POST", "", "a=1&b=two",
         "application/x-www-form-urlencoded"},
        {VLMRequestMethod::POST, VLMRequestType::JSON, "POST", "", R"({"a":"1","b":"two"})",
         "application/json"},
        {VLMRequestMethod::PUT, VLMRequestType::JSON, "PUT", "", R"({"a":"1","b":"two"})",
         "application/json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wireMethod + (c.requestType == VLMRequestType::JSON ? " JSON" : " form"));
        auto outcome = request(c.method, "api/echo", parameters, c.requestType);
        EXPECT_TRUE(outcome->succeeded);
        auto wire = sim->journal().last(c.wireMethod);
        EXPECT_EQ(wire.query, c.query);
        EXPECT_EQ(wire.body, c.body);
        // An empty expectation means that the header is not checked; it does not claim that the
        // header is absent.
        if (!c.contentType.empty()) {
            EXPECT_EQ(wire.header("Content-Type"), c.contentType);
        }
    }
}

TEST_F(VLMWebserviceManagerV2Test, ConditionalRequestCarriesIfModifiedSinceOnce) {
    web().serveLastModified("api/hotspots", Json{{"type", "FeatureCollection"}}, kLastModified);
    web().serveJson("api/info", Json::object());
    // The four rounds pair both methods with both base URLs, since a date left behind on either
    // one would reach a later request.
    for (bool head : {false, true}) {
        for (VLMHttpType httpType : {VLMHttpType::Plain, VLMHttpType::TLS}) {
            SCOPED_TRACE(std::string(head ? "HEAD" : "GET") +
                         (httpType == VLMHttpType::TLS ? " TLS" : " plain"));
            // The count of two further down relies on this: without the clearing, the second round
            // would already find four api/info requests.
            sim->journal().clear();
            auto outcome = head ? conditionalHEAD("api/hotspots", kEarlier, httpType)
                                : conditionalGET("api/hotspots", kEarlier, httpType);
            ASSERT_TRUE(outcome->succeeded);
            // The file was served with a date one day after kEarlier, so the service sends it
            // whole and reports its own date back.
            EXPECT_TRUE(outcome->modified);
            EXPECT_EQ(outcome->lastModified, kLastModified);
            if (!head) {
                ASSERT_NE(outcome->json(), nullptr);
                EXPECT_EQ(*outcome->json(), Json({{"type", "FeatureCollection"}}));
            }
            // Has to be read before the api/info requests below, which would otherwise be the last
            // GET in the journal.
            EXPECT_EQ(sim->journal().last(head ? "HEAD" : "GET").header("If-Modified-Since"), kEarlier);

            // The very next ordinary requests, on both base URLs, carry no date.
            request(VLMRequestMethod::GET, "api/info", nullptr, VLMRequestType::Form, VLMResponseType::JSON,
                    VLMHttpType::Plain);
            request(VLMRequestMethod::GET, "api/info", nullptr, VLMRequestType::Form, VLMResponseType::JSON,
                    VLMHttpType::TLS);
            const auto later = sim->journal().matching("GET", "api/info");
            ASSERT_EQ(later.size(), 2u);
            // A header that was not sent reads as an empty string here, so this checks that the
            // date is gone rather than changed.
            for (const auto& wire : later) EXPECT_EQ(wire.header("If-Modified-Since"), "");
        }
    }
}

// Only the file answer (the hotspot directory) may pass the limit of a text answer.
TEST_F(VLMWebserviceManagerV2Test, OnlyAFileAnswerMayBeLargerThanAText) {
    // The brackets and quotes add four bytes to the run of letters, so the answer is valid JSON
    // that is just four bytes over the limit.
    const std::string large = "[\"" + std::string(plat::kMaxTextAnswerBytes, 'h') + "\"]";
    sim->route(host(), "GET", "api/large",
               [&](const sim::Request&) { return sim::Response::text(large, "application/json"); });
    // The same path and the same bytes are asked for twice; only the response type differs, so
    // that alone decides between success and failure.
    auto file = conditionalGET("api/large", std::nullopt, VLMHttpType::TLS);
    EXPECT_TRUE(file->succeeded);
    auto json = request(VLMRequestMethod::GET, "api/large");
    EXPECT_FALSE(json->succeeded);
}

TEST_F(VLMWebserviceManagerV2Test, NotModifiedIsSuccessForHeadAndFailureForGet) {
    web().serveLastModified("api/hotspots", Json{{"type", "FeatureCollection"}}, kLastModified);

    // Asking with exactly the served date counts as unchanged, so the service answers 304.
    auto head = conditionalHEAD("api/hotspots", kLastModified, VLMHttpType::TLS);
    EXPECT_TRUE(head->succeeded);
    EXPECT_FALSE(head->modified);
    EXPECT_EQ(head->lastModified, std::nullopt);
    // Shows that the success comes from a real 304 and not from a 200 whose `modified` flag was
    // lost.
    EXPECT_EQ(head->status(), 304);

    // A GET caller wants the file, and a 304 brings none, so it lands in the failure block.
    // Callers can tell it from a real error by the status of the task.
    auto get = conditionalGET("api/hotspots", kLastModified, VLMHttpType::TLS);
    EXPECT_FALSE(get->succeeded);
    EXPECT_EQ(get->status(), 304);

    // Without a date the file comes whole.
    auto fresh = conditionalGET("api/hotspots", std::nullopt, VLMHttpType::TLS);
    EXPECT_TRUE(fresh->succeeded);
    EXPECT_EQ(fresh->lastModified, kLastModified);
    EXPECT_EQ(sim->journal().last("GET").header("If-Modified-Since"), "");
}

TEST_F(VLMWebserviceManagerV2Test, ConditionalRequestsReportOtherFailures) {
    web().serveError("GET", "api/gone", "gone", 410);
    // Only a 304 is turned into success for a HEAD; another status such as 410 must still reach
    // the failure block.
    auto head = conditionalHEAD("api/gone", kEarlier, VLMHttpType::TLS);
    EXPECT_FALSE(head->succeeded);
    EXPECT_EQ(head->status(), 410);
    // A HEAD answer has no body to decode.
    EXPECT_EQ(std::get_if<Json>(&head->object), nullptr);

    auto get = conditionalGET("api/gone", kEarlier, VLMHttpType::TLS);
    EXPECT_FALSE(get->succeeded);
    // The failure body is decoded as JSON even though the request asked for a file, so callers can
    // read the service's message.
    ASSERT_NE(get->json(), nullptr);
    EXPECT_EQ(*get->json(), Json({{"message", "gone"}}));
}

TEST_F(VLMWebserviceManagerV2Test, AnswersDecodeByTheirType) {
    web().serveError("POST", "api/account/password", "手机号码不正确", 400);
    web().serveHtmlError("GET", "api/broken", 500);
    web().serveJson("api/text", Json("ok"));
    web().serveJson("api/number", Json(42));
    web().serveJson("api/nothing", Json(nullptr));
    sim->route(host(), "GET", "api/plain", [](const sim::Request&) { return sim::Response::text("hello"); });
    struct Case {
        const char* name;
        VLMRequestMethod method;
        const char* path;
        bool succeeded;
        int status;
        // Empty means that the answer is expected as raw bytes. Json(nullptr) is not empty: it
        // stands for an answer that is JSON null.
        std::optional<Json> json;
        std::string bytes;  // the raw bytes when no JSON
    };
    // The content type and not the status decides how a body is decoded: the 400 and the 200 with
    // JSON both give Json, while the HTML page and the plain text come through as bytes. Bare
    // strings, numbers and null count as complete JSON answers.
    const Case cases[] = {
        {"JSON error body", VLMRequestMethod::POST, "api/account/password", false, 400,
         Json{{"message", "手机号码不正确"}}, ""},
        {"HTML error page as bytes", VLMRequestMethod::GET, "api/broken", false, 500, std::nullopt,
         "<!DOCTYPE html>\n<html><head><title>500 Error</title></head><body><h1>500 Error</h1><p>The server "
         "could "
         "not answer this request.</p></body></html>\n"},
        {"bare string", VLMRequestMethod::GET, "api/text", true, 200, Json("ok"), ""},
        {"bare number", VLMRequestMethod::GET, "api/number", true, 200, Json(42), ""},
        {"null", VLMRequestMethod::GET, "api/nothing", true, 200, Json(nullptr), ""},
        {"text of another type as bytes", VLMRequestMethod::GET, "api/plain", true, 200, std::nullopt,
         "hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = request(c.method, c.path);
        EXPECT_EQ(outcome->succeeded, c.succeeded);
        EXPECT_EQ(outcome->status(), c.status);
        // Tests whether the case has an expectation, not whether the value is null, so the "null"
        // case takes this branch and compares against JSON null.
        if (c.json) {
            ASSERT_NE(outcome->json(), nullptr);
            EXPECT_EQ(*outcome->json(), *c.json);
        } else {
            const auto* bytes = std::get_if<plat::Data>(&outcome->object);
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(*bytes, c.bytes);
        }
    }
}

// A failure's decoded body reaches the debug log; only its secrets stay out.
TEST_F(VLMWebserviceManagerV2Test, ErrorBodiesReachTheLogWithoutTheirSecrets) {
    // One body mixes members that may be logged with one that may not, so the test can tell
    // removing a secret from dropping the whole body.
    const Json echo{{"message", "号码已被占用"}, {"userName", "13899990000"}, {"password", "pw-echoed-77"}};
    web().serveJson("POST", "api/account/register", echo, 409);
    web().serveJson("GET", "api/echoed", echo, 400);  // HEAD too
    auto posted = request(VLMRequestMethod::POST, "api/account/register", Json{{"userName", "13899990000"}});
    EXPECT_FALSE(posted->succeeded);
    ASSERT_NE(posted->json(), nullptr);
    EXPECT_EQ(*posted->json(), echo);  // the caller still gets the whole body
    // The HEAD path writes its own log line, which is why it is exercised apart from
    // requestWithMethod.
    auto head = conditionalHEAD("api/echoed", std::nullopt, VLMHttpType::TLS);
    EXPECT_FALSE(head->succeeded);
    const std::string log = allLogText();
    EXPECT_NE(log.find("requestWithMethod - error"), std::string::npos);
    EXPECT_NE(log.find("HEAD - error"), std::string::npos);
    // The user name is searched together with its key and quotes, which shows that the body was
    // logged as JSON and that only the password value was taken out.
    EXPECT_NE(log.find("\"userName\":\"13899990000\""), std::string::npos);
    EXPECT_NE(log.find("号码已被占用"), std::string::npos);
    EXPECT_EQ(log.find("pw-echoed-77"), std::string::npos);
}

TEST_F(VLMWebserviceManagerV2Test, SessionCookieOutlivesTheManagersButNeverGoesPlain) {
    web().setLoginAnswer(Json{{"code", "0"}, {"token", "quick-token-4711"}});
    web().serveJson("api/profile", Json{{"nickname", "x"}});

    auto login = request(VLMRequestMethod::POST, "api/account/login", Json{{"UserName", "13800000000"}});
    ASSERT_TRUE(login->succeeded);
    // Without a cookie from the login the session checks below would have nothing to prove, so the
    // test ends here if there is none.
    ASSERT_FALSE(web().sessionCookie().empty());

    const auto before = client().httpsSessionManager();
    // Replaces the session managers. The cookie can reach the next request only if it is kept
    // somewhere that outlasts them.
    client().create();
    EXPECT_NE(client().httpsSessionManager(), before);

    request(VLMRequestMethod::GET, "api/profile", nullptr, VLMRequestType::Form, VLMResponseType::JSON,
            VLMHttpType::TLS);
    EXPECT_TRUE(web().hasSession(sim->journal().last("GET")));

    // No create() follows, so the next request must get by after destroy() alone and still carry
    // the session.
    client().destroy();
    request(VLMRequestMethod::GET, "api/profile", nullptr, VLMRequestType::Form, VLMResponseType::JSON,
            VLMHttpType::TLS);
    EXPECT_TRUE(web().hasSession(sim->journal().last("GET")));

    // The cookie came over TLS: a plain request to the same host goes without it.
    request(VLMRequestMethod::GET, "api/profile", nullptr, VLMRequestType::Form, VLMResponseType::JSON,
            VLMHttpType::Plain);
    const auto plain = sim->journal().last("GET");
    EXPECT_EQ(plain.scheme, "http");
    EXPECT_FALSE(web().hasSession(plain));
    // Stricter than the check above: no Cookie header may be sent at all, not merely one without
    // the session.
    EXPECT_EQ(plain.header("Cookie"), "");

    const std::string log = allLogText();
    // Neither the token from the login answer nor the user name from the request parameters may
    // appear in the log, even though this login succeeded.
    EXPECT_EQ(log.find("quick-token-4711"), std::string::npos);
    EXPECT_EQ(log.find("13800000000"), std::string::npos);
}

TEST_F(VLMWebserviceManagerV2Test, CacheOnlyNeverReachesTheNetwork) {
    web().serveJson("api/news", Json{{"list", Json::array()}});

    // Comes before the ordinary load on purpose, while the cache holds nothing for this path. The
    // cache-only request must then fail without an object instead of going out to fetch it.
    auto miss = std::make_shared<Outcome>();
    client().GET("api/news", VLMHttpType::TLS, plat::CachePolicy::ReturnCacheDataDontLoad, success(miss),
                 failure(miss));
    wait(miss);
    EXPECT_FALSE(miss->succeeded);
    EXPECT_FALSE(plat::hasObject(miss->object));
    EXPECT_EQ(sim->journal().size(), 0u);

    auto load = std::make_shared<Outcome>();
    // The overload without a policy goes to the network and leaves its answer in the cache for the
    // lookup below.
    client().GET("api/news", VLMHttpType::TLS, success(load), failure(load));
    ASSERT_TRUE(wait(load)->succeeded);
    ASSERT_EQ(sim->journal().size(), 1u);

    auto hit = std::make_shared<Outcome>();
    client().GET("api/news", VLMHttpType::TLS, plat::CachePolicy::ReturnCacheDataDontLoad, success(hit),
                 failure(hit));
    wait(hit);
    EXPECT_TRUE(hit->succeeded);
    ASSERT_NE(hit->json(), nullptr);
    EXPECT_EQ(*hit->json(), Json({{"list", Json::array()}}));
    // The journal counts run 0 after the miss, 1 after the load and still 1 after the hit, so the
    // last answer came from the cache.
    EXPECT_EQ(sim->journal().size(), 1u);
}

TEST_F(VLMWebserviceManagerV2Test, NoAnswerFailsWithoutBody) {
    web().serveSlow("GET", "api/slow");
    auto slow = std::make_shared<Outcome>();
    client().GET("api/slow", VLMHttpType::TLS, success(slow), failure(slow));
    // The two runs bracket the limit: at 49 s the request must still be open, and at 51 s it must
    // have failed.
    loop().runFor(49s);
    EXPECT_FALSE(slow->done);  // the time-out is 50 s
    loop().runFor(2s);
    wait(slow);
    EXPECT_FALSE(slow->succeeded);
    EXPECT_FALSE(plat::hasObject(slow->object));

    // A certificate that does not validate is no answer either.
    web().serveJson("api/info", Json::object());
    // With no CA file listed, the simulator's certificate has nothing to be checked against. The
    // path itself is served, so the failure can come only from the missing trust.
    plat::BuildSettings::shared().set("caFiles", Json::array());
    auto untrusted = request(VLMRequestMethod::GET, "api/info");
    EXPECT_FALSE(untrusted->succeeded);
    EXPECT_FALSE(plat::hasObject(untrusted->object));
    // The TLS handshake fails before any HTTP request is sent, so the service never sees the path.
    EXPECT_TRUE(sim->journal().matching("GET", "api/info").empty());
}

TEST_F(VLMWebserviceManagerV2Test, MultipartBodiesForPostAndPut) {
    // Echoes the method in the answer, so the decoded JSON confirms from the service's side
    // whether POST or PUT arrived.
    sim->route(host(), "*", "api/account/avatar", [](const sim::Request& r) {
        return sim::webServiceJson(Json{{"method", r.method}});
    });
    for (VLMRequestMethod method : {VLMRequestMethod::POST, VLMRequestMethod::PUT}) {
        // Serves three times: as the trace label, as the expected echo and as the key for finding
        // the request in the journal.
        const std::string name = Client::stringForHttpMethod(method);
        SCOPED_TRACE(name);
        auto o = std::make_shared<Outcome>();
        auto body = [](plat::MultipartFormData& form) {
            form.appendPart(kPng, "avatar", "avatar.png", "image/png");
        };
        if (method == VLMRequestMethod::POST)
            client().POST("api/account/avatar", Json{{"uid", "7"}}, body, VLMRequestType::Form,
                          VLMResponseType::JSON, VLMHttpType::TLS, success(o), failure(o));
        else
            client().PUT("api/account/avatar", Json{{"uid", "7"}}, body, VLMRequestType::Form,
                         VLMResponseType::JSON, VLMHttpType::TLS, success(o), failure(o));
        wait(o);
        ASSERT_TRUE(o->succeeded);
        EXPECT_EQ(*o->json(), Json({{"method", name}}));
        const auto wire = sim->journal().last(name);
        // rfind with position 0 can match only at the start, so this is a prefix test; the
        // boundary after it is left open.
        EXPECT_EQ(wire.header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
        EXPECT_EQ(wire.header("Accept"), kVendorType);
        // The plain parameters must travel as a part of their own next to the file, not in the
        // query.
        EXPECT_NE(wire.body.find("name=\"uid\""), std::string::npos);
        EXPECT_NE(wire.body.find("filename=\"avatar.png\""), std::string::npos);
        // The picture contains zero bytes, so finding it whole shows that the body was not cut at
        // the first of them. It also relies on kPng being built with its explicit length of 73.
        EXPECT_NE(wire.body.find(kPng), std::string::npos);
    }
}

// A host setting that does not parse leaves no base URL, so no request can be built.
TEST_F(VLMWebserviceManagerV2Test, UnbuildableRequestsFailLaterWithoutTask) {
    // An opening bracket starts an IPv6 literal in a URL, and this one is never closed, so the
    // host cannot be parsed.
    plat::BuildSettings::shared().set("operatorHost", "[broken");
    // Rebuilds the managers after the setting has changed, so that the requests below meet the
    // broken host.
    client().create();
    using Start = std::function<Client::TaskPtr(const OutcomePtr&)>;
    struct Case {
        const char* name;
        Start start;
    };
    // Each entry starts a different kind of request, and both TLS and plain occur, because each
    // entry point has to handle the missing URL itself.
    const Case cases[] = {
        {"request",
         [&](const OutcomePtr& o) {
             return client().requestWithMethod(
                 {.URLString = "api/info", .parameters = nullptr, .httpType = VLMHttpType::TLS}, success(o),
                 failure(o));
         }},
        {"conditional GET",
         [&](const OutcomePtr& o) {
             return client().GET("api/info", nullptr, VLMRequestType::Form, VLMResponseType::File, kEarlier,
                                 VLMHttpType::Plain, conditionalSuccess(o), failure(o));
         }},
        {"conditional HEAD",
         [&](const OutcomePtr& o) {
             return client().HEAD("api/info", nullptr, VLMRequestType::Form, kEarlier, VLMHttpType::TLS,
                                  headSuccess(o), failure(o));
         }},
        {"multipart PUT",
         [&](const OutcomePtr& o) {
             return client().PUT("api/info", Json{{"a", "1"}}, nullptr, VLMRequestType::Form,
                                 VLMResponseType::JSON, VLMHttpType::TLS, success(o), failure(o));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = std::make_shared<Outcome>();
        // The order is the contract: the call returns a null task, no block has run yet, and the
        // failure arrives once the loop runs. A caller can therefore finish storing its state
        // before its block is called.
        EXPECT_EQ(c.start(o), nullptr);
        EXPECT_FALSE(o->done);  // never before the call returned
        wait(o);
        EXPECT_FALSE(o->succeeded);
        // The failure block gets a null task too, so a block that asks for the status must allow
        // for that.
        EXPECT_EQ(o->task, nullptr);
        EXPECT_FALSE(plat::hasObject(o->object));
    }
    // Missing blocks are simply not called.
    client().requestWithMethod({.method = VLMRequestMethod::POST,
                                .URLString = "api/info",
                                .parameters = nullptr,
                                .requestType = VLMRequestType::JSON,
                                .httpType = VLMHttpType::TLS},
                               nullptr, nullptr);
    client().HEAD("api/info", nullptr, VLMRequestType::Form, std::nullopt, VLMHttpType::TLS, nullptr,
                  nullptr);
    // Gives a queued failure the chance to be delivered, so that calling one of the missing blocks
    // would show up inside this test.
    loop().runFor(1s);
    // Covers the table above as well as the two calls without blocks: none of them may have sent
    // anything.
    EXPECT_EQ(sim->journal().size(), 0u);
}

}  // namespace
}  // namespace vtest
