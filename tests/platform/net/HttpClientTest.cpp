/*
 * Sends requests through HttpSessionManager to a simulated server and checks both ends: what the
 * server's journal recorded and what the callbacks received. A test usually registers a route,
 * starts a request with the success and failure callbacks of one shared Result, and runs the loop
 * until either has marked it done. The cases cover how parameters are put on the wire, how answers
 * are decoded or refused, and how long tasks and callbacks live when the manager is dropped or the
 * platform shuts down.
 */
#include "platform/net/HttpClient.h"

#include <sys/resource.h>

#include "platform/core/JsonDepth.h"
#include "platform/core/Shutdown.h"
#include "tests/platform/net/NetFixture.h"
#include "tests/support/GzipOfZeros.h"
#include "tests/support/ResidentMemory.h"

namespace vtest {
namespace {

using plat::HttpSessionManager;
using plat::Json;

// A 3 x 2 PNG.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x02\x08\x02"
    "\x00"
    "\x00\x00\x12\x16\xf1\x4d\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x41\x0c\x70\x16\x00"
    "\x41"
    "\xd2\x05\xfb\x87\xf0\xb9\x48\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    73);
// Not among the JSON types the serializer accepts by itself as far as these tests assume;
// manager() adds it.
constexpr const char* kVendorType = "application/vnd.tarvelion-v1+json";

// Supplies a manager set up like a typical caller's, and callbacks that record their outcome in a
// Result. The callbacks share ownership of it, so a late answer never writes to something already
// destroyed.
class HttpClientTest : public NetFixture {
protected:
    // One request's outcome. Either callback sets done, which ends the wait; succeeded stays false
    // when failure was called. Use a new one per request, since nothing resets it.
    struct Result {
        bool done = false;
        bool succeeded = false;
        bool onMain = false;
        plat::ResponseObject object;
        plat::Error error;
        plat::Data body;
        HttpSessionManager::TaskPtr task;
    };

    std::shared_ptr<HttpSessionManager> manager(const std::string& base = "http://ws.velmora.test/") {
        auto m = HttpSessionManager::create(url(base));
        auto json = plat::JsonResponseSerializer::create();
        json->acceptableContentTypes->insert(kVendorType);
        auto image = plat::ImageResponseSerializer::create();
        // The raw serializer comes last as the fallback: an answer that neither JSON nor image
        // decoding accepts still succeeds, as plain bytes.
        m->responseSerializer =
            plat::CompoundResponseSerializer::create({json, image, plat::HttpResponseSerializer::create()});
        return m;
    }

    HttpSessionManager::Success success(const std::shared_ptr<Result>& r) {
        return [r](const auto& task, const plat::ResponseObject& object) {
            r->done = r->succeeded = true;
            r->onMain = plat::isMainThread();
            r->object = object;
            r->task = task;
        };
    }
    HttpSessionManager::Failure failure(const std::shared_ptr<Result>& r) {
        return [r](const auto& task, const plat::Error& error, const plat::Data& body) {
            r->done = true;
            r->onMain = plat::isMainThread();
            r->error = error;
            r->body = body;
            r->task = task;
        };
    }
    // Runs the loop until a callback has fired, for at most 10 seconds, and checks that it came on
    // the main thread. The checks do not abort, so after a timeout the caller goes on with a
    // Result that is not done. Returning the argument lets callers test it in the same expression.
    std::shared_ptr<Result> wait(const std::shared_ptr<Result>& r) {
        EXPECT_TRUE(loop().runUntil([&] { return r->done; }, 10s));
        EXPECT_TRUE(r->onMain);
        return r;
    }
};

TEST_F(HttpClientTest, RequestSerializersPutParametersOnTheWire) {
    sim->route(kHost, "*", "/api/*", [](const sim::Request&) { return sim::Response::json(Json::object()); });
    struct Case {
        const char* name;
        bool json;
        std::string method;
        Json parameters;
        std::string query;
        std::string body;
        std::string contentType;
    };
    // Form parameters are sorted by key, so a comes before b although b is given first, and a list
    // repeats its key with encoded brackets: b[]=1&b[]=2. GET and DELETE carry parameters in the
    // query, even with the JSON serializer, while POST puts them in the body. Without parameters
    // there is neither a body nor a Content-Type.
    const Case cases[] = {
        {"form GET: sorted, nested, encoded query", false, "GET", Json{{"b", {1, 2}}, {"a", "x y&z"}},
         "a=x%20y%26z&b%5B%5D=1&b%5B%5D=2", "", ""},
        {"form POST: encoded body", false, "POST", Json{{"UserName", "138"}, {"Password", "a&b=c+d"}}, "",
         "Password=a%26b%3Dc%2Bd&UserName=138", "application/x-www-form-urlencoded"},
        {"form DELETE: query", false, "DELETE", Json{{"id", 7}}, "id=7", "", ""},
        {"JSON POST: body keeps nulls", true, "POST", Json{{"a", 1}, {"b", nullptr}}, "",
         R"({"a":1,"b":null})", "application/json"},
        {"JSON PUT without parameters: no body", true, "PUT", Json(), "", "", ""},
        {"JSON GET: query", true, "GET", Json{{"q", "中"}}, "q=%E4%B8%AD", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves only this case's request in the journal; several rows use the same method, and
        // last() looks requests up by method.
        sim->journal().clear();
        auto m = manager();
        if (c.json) m->requestSerializer = plat::JsonRequestSerializer::create();
        auto r = std::make_shared<Result>();
        m->dataTask(c.method, "api/x", c.parameters, success(r), failure(r));
        ASSERT_TRUE(wait(r)->succeeded) << r->error.localizedFailureReason;
        auto seen = sim->journal().last(c.method);
        EXPECT_EQ(seen.path, "/api/x");
        EXPECT_EQ(seen.query, c.query);
        EXPECT_EQ(seen.body, c.body);
        EXPECT_EQ(seen.header("Content-Type"), c.contentType);
    }
}

TEST_F(HttpClientTest, CompoundSerializerDecodesOrFallsBackToBytes) {
    // Names the alternative of the response object that a successful answer must hold. For the
    // error rows it is not checked, since those compare the raw body.
    enum Kind { kJson, kImage, kBytes };
    struct Case {
        const char* name;
        int status;
        std::string contentType;
        std::string body;
        bool succeeds;
        Kind kind;
        Json json = nullptr;
    };
    // Content type and content must both fit: valid JSON sent as text/plain comes back as bytes,
    // and so does broken JSON under a JSON type. The image cut to 40 of its 73 bytes still has a
    // complete head, so reading the dimensions alone would wrongly accept it. A bad status fails
    // even if its body is valid JSON.
    const Case cases[] = {
        {"vendor JSON object", 200, kVendorType, R"({"a":1,"n":null})", true, kJson,
         Json{{"a", 1}, {"n", nullptr}}},
        {"bare string", 200, "application/json", R"("text")", true, kJson, Json("text")},
        {"bare number", 200, "text/json", "42", true, kJson, Json(42)},
        {"HTML page", 200, "text/html; charset=utf-8", "<html></html>", true, kBytes},
        {"JSON cut short", 200, "application/json", R"({"a": [1,)", true, kBytes},
        {"invalid UTF-8 text", 200, "application/json", "\"\xff\xfe\"", true, kBytes},
        {"JSON under a wrong content type", 200, "text/plain", R"({"a":1})", true, kBytes},
        {"image", 200, "image/png", kPng, true, kImage},
        {"image that does not decode", 200, "image/png", "not a png", true, kBytes},
        {"image cut after its head", 200, "image/png", kPng.substr(0, 40), true, kBytes},
        {"JSON error body", 400, kVendorType, R"({"message":"bad"})", false, kJson},
        {"HTML error page", 500, "text/html", "<h1>500</h1>", false, kBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler keeps its own copy of the case, because the simulated server belongs to the
        // fixture and outlives this table.
        sim->route(kHost, "GET", "/thing",
                   [c](const sim::Request&) { return sim::Response::text(c.body, c.contentType, c.status); });
        auto r = std::make_shared<Result>();
        // The manager is a temporary that is gone at the end of this statement; the request
        // completes without it.
        manager()->GET("thing", Json(), success(r), failure(r));
        wait(r);
        // Stops here on a mismatch, as the branches below read members that only the matching
        // callback fills in.
        ASSERT_EQ(r->succeeded, c.succeeds);
        if (c.succeeds) {
            switch (c.kind) {
                case kJson:
                    // Checked with an assertion that stops the test, because std::get throws when
                    // the variant holds another alternative.
                    ASSERT_TRUE(std::holds_alternative<Json>(r->object));
                    EXPECT_EQ(std::get<Json>(r->object), c.json);
                    break;
                case kImage: {
                    ASSERT_TRUE(std::holds_alternative<plat::HttpImage>(r->object));
                    const auto& image = std::get<plat::HttpImage>(r->object);
                    EXPECT_EQ(image.width, 3);
                    EXPECT_EQ(image.height, 2);
                    break;
                }
                case kBytes:
                    ASSERT_TRUE(std::holds_alternative<plat::Data>(r->object));
                    EXPECT_EQ(std::get<plat::Data>(r->object), c.body);
                    break;
            }
        } else {
            // The status is what gets reported, whether or not the body could have been decoded.
            EXPECT_EQ(r->error.domain, plat::kHttpResponseErrorDomain);
            EXPECT_EQ(r->error.code, plat::kHttpResponseErrorBadStatus);
            EXPECT_EQ(r->body, c.body);  // the caller decodes the error body itself
            ASSERT_TRUE(r->task && r->task->response());
            EXPECT_EQ(r->task->response()->statusCode, c.status);
        }
    }
}

TEST_F(HttpClientTest, NotModifiedReachesFailureAndHeadReportsSuccess) {
    // Answers 304 only to the exact stamp it hands out itself, so each request shows by its status
    // whether the header was sent.
    sim->route(kHost, "GET", "/file", [](const sim::Request& r) {
        if (r.header("If-Modified-Since") == "stamp-1") return sim::Response::text("", "", 304);
        sim::Response answer = sim::Response::json(Json{{"v", 1}});
        answer.headers.emplace("Last-Modified", "stamp-1");
        return answer;
    });
    auto m = manager("https://ws.velmora.test");
    // Keeps a local cache from answering, so that both requests reach the server and the count of
    // two below holds.
    m->requestSerializer->cachePolicy = plat::CachePolicy::ReloadIgnoringLocalCacheData;

    // The header is set for one request only, as callers that share a serializer do.
    m->requestSerializer->setValue("stamp-1", "If-Modified-Since");
    auto conditional = std::make_shared<Result>();
    m->GET("file", Json(), success(conditional), failure(conditional));
    // Cleared before the first request has been waited for. That request still carries the header,
    // so its headers are fixed during the call to GET and later changes to the serializer do not
    // reach it.
    m->requestSerializer->setValue(std::nullopt, "If-Modified-Since");
    wait(conditional);
    auto plain = std::make_shared<Result>();
    m->GET("file", Json(), success(plain), failure(plain));
    wait(plain);

    // For this client a 304 is no success: callers find it in the failure callback and have to
    // look at the task's status code.
    EXPECT_FALSE(conditional->succeeded);
    EXPECT_EQ(conditional->task->response()->statusCode, 304);
    EXPECT_TRUE(plain->succeeded);
    EXPECT_EQ(plain->task->response()->header("Last-Modified"), "stamp-1");
    auto requests = sim->journal().all();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("If-Modified-Since"), "stamp-1");
    EXPECT_EQ(requests[1].header("If-Modified-Since"), "");

    // HEAD has no body to hand over, so its success callback takes only the task and the usual
    // helper does not fit.
    auto head = std::make_shared<Result>();
    m->HEAD(
        "file", Json(),
        [head](const auto&) { head->done = head->succeeded = head->onMain = plat::isMainThread(); },
        failure(head));
    EXPECT_TRUE(wait(head)->succeeded);
}

// The most this process's memory has held (each test runs in a process of its own).
std::size_t peakBytes() {
    // Linux reports this value in kilobytes, hence the factor. It is a peak and never falls, so a
    // difference of two readings shows only growth beyond the earlier peak.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

// A gzipped `[{},{},...]` of a few kilobytes on the wire inflates to megabytes of text and would parse
// into half a million values of tens of bytes each: it is refused before it is parsed.
TEST_F(HttpClientTest, JsonAnswerOfTooManyValuesIsRefusedWithinBoundedMemory) {
    // The text is one opening bracket, count times the three characters of an empty object and
    // comma, and a closing three: 3 * count + 4 bytes, the size checked below. It holds count + 1
    // objects besides the array, just over the limit.
    const std::size_t count = plat::kMaxJsonValues;
    const std::string wire = gzipOfRepeats("[", "{},", count, "{}]");
    ASSERT_LT(wire.size(), std::size_t{64} << 10);
    sim->route(kHost, "GET", "/many", [&](const sim::Request&) {
        sim::Response r = sim::Response::text(wire, "application/json");
        // Makes the client inflate the body, so the small size on the wire says nothing about the
        // size it has to parse.
        r.headers.emplace("Content-Encoding", "gzip");
        return r;
    });
    // Made without the compound serializer of manager(), whose fallback to bytes would turn the
    // refusal into a success.
    auto m = HttpSessionManager::create(url("http://ws.velmora.test/"));
    // Taken after the body has been built and compressed, so that work is not counted against the
    // client.
    const std::size_t before = peakBytes();
    auto r = std::make_shared<Result>();
    m->GET("many", Json(), success(r), failure(r));
    wait(r);
    EXPECT_FALSE(r->succeeded);
    EXPECT_EQ(r->error.code, plat::kHttpResponseErrorCannotDecode);
    EXPECT_EQ(r->body.size(), 3 * count + 4) << "the whole answer arrived";
    // The text itself is some 1.5 MB, held in a few copies; its parse would cost tens of megabytes more.
    if (vtest::kResidentMemoryTells) {
        // The bound is 24 MiB, well above the copies of the text and below what a full parse would
        // add.
        EXPECT_LT(peakBytes() - before, std::size_t{24} << 20);
    }
}

TEST_F(HttpClientTest, MultipartBodies) {
    sim->route(kHost, "*", "/api/account/avatar", [](const sim::Request&) {
        return sim::Response::json(Json{{"ok", true}});
    });
    for (const std::string method : {"POST", "PUT"}) {
        SCOPED_TRACE(method);
        auto m = manager();
        auto r = std::make_shared<Result>();
        // Writes the file part. The image has zero bytes inside, so the comparison below also
        // shows that the body is handled by length and not as a C string.
        auto body = [](plat::MultipartFormData& form) {
            form.appendPart(kPng, "image", "avatar.png", "application/octet-stream");
        };
        if (method == "POST")
            m->POST("api/account/avatar", Json{{"k", "v"}}, body, success(r), failure(r));
        else
            m->PUT("api/account/avatar", Json{{"k", "v"}}, body, success(r), failure(r));
        ASSERT_TRUE(wait(r)->succeeded);
        auto seen = sim->journal().last(method);
        const std::string type = seen.header("Content-Type");
        ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
        // The boundary is not known beforehand, so it is taken from the header the server saw and
        // used to build the expected body.
        const std::string boundary = type.substr(type.find('=') + 1);
        // Plain parameters come before the parts added by the callback. Each part starts with two
        // dashes and the boundary, and the closing line has two more dashes after it.
        const std::string expected =
            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"avatar.png\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n" +
            kPng + "\r\n--" + boundary + "--\r\n";
        EXPECT_EQ(seen.body, expected);
    }
}

// A request that cannot be built gives the caller a null task and still reports through failure,
// but only once the loop runs. Callers can thus finish their own bookkeeping after the call before
// the callback arrives.
TEST_F(HttpClientTest, UnbuildableRequestFailsLaterWithoutTask) {
    auto m = HttpSessionManager::create();  // no base: a relative path cannot resolve
    auto r = std::make_shared<Result>();
    auto task = m->GET("api/x", Json(), success(r), failure(r));
    EXPECT_EQ(task, nullptr);
    EXPECT_FALSE(r->done);  // never from inside the call
    wait(r);
    EXPECT_FALSE(r->succeeded);
    EXPECT_EQ(r->task, nullptr);
}

TEST_F(HttpClientTest, DroppedManagerStillCompletesItsTasks) {
    sim->route(kHost, "GET", "/api/later", [](const sim::Request&) {
        return sim::Response::json(Json{{"v", 2}});
    });
    auto r = std::make_shared<Result>();
    {
        // The only owner of the manager in this test goes at the end of the block, before the loop
        // has been run for the answer.
        auto m = manager();
        m->GET("api/later", Json(), success(r), failure(r));
    }
    ASSERT_TRUE(wait(r)->succeeded);
    EXPECT_EQ(std::get<Json>(r->object), (Json{{"v", 2}}));
}

TEST_F(HttpClientTest, TaskDroppedByShutdownFreesItsCallbacks) {
    sim->route(kHost, "GET", "/api/slow", [](const sim::Request&) { return sim::Response::json(Json()); });
    // An hour is far beyond the wait below, so the task is still open when the shutdown comes.
    sim->setResponseDelay(std::chrono::hours(1));
    auto r = std::make_shared<Result>();
    // Observes the Result without owning it. Once r is reset, the two callbacks are its only
    // owners, so it expires exactly when both have been freed.
    std::weak_ptr<Result> watch = r;
    std::weak_ptr<plat::HttpTask> weakTask = manager()->GET("api/slow", Json(), success(r), failure(r));
    r.reset();
    // Waits until the server has seen the request, so the shutdown meets a task in flight and not
    // one that has yet to start.
    ASSERT_TRUE(loop().runUntil([&] { return sim->journal().size() == 1; }, 10s));

    plat::shutdown();
    loop().reset();
    // If the task outlived the shutdown, or the callbacks outlived the task, one of these would
    // still be held.
    EXPECT_TRUE(weakTask.expired());
    EXPECT_TRUE(watch.expired());
}

TEST_F(HttpClientTest, BaseUrlResolution) {
    struct Case {
        std::string base, path, expected;
    };
    // A base without a trailing slash is treated as a folder: v1 with api/x gives v1/api/x, where
    // ordinary URL resolution would replace v1. A path with a leading slash replaces the base's
    // whole path, and a full address ignores the base.
    const Case cases[] = {
        {"https://ws.velmora.test/", "api/x", "https://ws.velmora.test/api/x"},
        {"https://ws.velmora.test", "api/x", "https://ws.velmora.test/api/x"},
        {"http://ws-test.velmora.test:82/v1", "api/x?y=1", "http://ws-test.velmora.test:82/v1/api/x?y=1"},
        {"https://ws.velmora.test/v1/", "/root", "https://ws.velmora.test/root"},
        {"https://ws.velmora.test/", "http://elsewhere.test/p", "http://elsewhere.test/p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base + " + " + c.path);
        auto m = HttpSessionManager::create(url(c.base));
        // The request is only built and never sent, so no route is needed. It is resolved against
        // the base the manager holds, not the text of the case, which brings in whatever the
        // manager did to it.
        auto request = m->requestSerializer->requestWithMethod("GET", c.path, Json(), m->baseURL());
        ASSERT_TRUE(request);
        EXPECT_EQ(request->url.absoluteString(), c.expected);
    }
}

}  // namespace
}  // namespace vtest
