#include "platform/net/HttpSession.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "platform/core/Paths.h"
#include "platform/core/Shutdown.h"
#include "tests/platform/net/NetFixture.h"
#include "tests/support/GzipOfZeros.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/ResidentMemory.h"

namespace vtest {
namespace {

using plat::HttpRequest;
using plat::HttpSession;
using plat::HttpSessionConfiguration;

// Records every delegate step, in order, and whether it ran off the main thread.
class RecordingDelegate : public plat::HttpSessionDelegate {
public:
    std::optional<HttpRequest> willPerformHttpRedirection(plat::HttpTask&, const plat::HttpResponse& response,
                                                          HttpRequest proposed) override {
        record("redirect " + std::to_string(response.statusCode) + " " +
               response.header("Location").value_or("") + " -> " + proposed.url.absoluteString());
        if (stopRedirects) return std::nullopt;
        return proposed;
    }
    bool didReceiveResponse(plat::HttpTask&, const plat::HttpResponse& response) override {
        record("response " + std::to_string(response.statusCode));
        return true;
    }
    void didReceiveData(plat::HttpTask&, std::string_view data) override {
        std::lock_guard lock(mutex);
        body.append(data);
    }
    void didCompleteWithError(plat::HttpTask&, const std::optional<plat::Error>& error) override {
        record(error ? "complete error " + std::to_string(error->code) : "complete");
        done = true;
    }

    std::vector<std::string> stepList() {
        std::lock_guard lock(mutex);
        return steps;
    }

    bool stopRedirects = false;
    std::atomic<bool> done{false};
    std::atomic<bool> ranOnMain{false};
    std::mutex mutex;
    std::vector<std::string> steps;
    std::string body;

private:
    void record(std::string step) {
        if (plat::isMainThread()) ranOnMain = true;
        std::lock_guard lock(mutex);
        steps.push_back(std::move(step));
    }
};

class InvalidationWitness : public plat::HttpSessionDelegate {
public:
    void didBecomeInvalid(HttpSession&) override { invalid = true; }
    bool invalid = false;
};

class HttpSessionTest : public NetFixture {};

TEST_F(HttpSessionTest, TlsValidatesAgainstTheSystemAndTheConfiguredAuthority) {
    sim->route(kHost, "GET", "/hello", [](const sim::Request&) { return sim::Response::text("hi"); });
    struct Case {
        const char* name;
        bool withAuthority;
        std::string address;
        std::optional<long> error;
    };
    const Case cases[] = {
        {"simulator authority configured", true, "https://ws.velmora.test/hello", std::nullopt},
        {"authority missing: the same server is not trusted", false, "https://ws.velmora.test/hello",
         plat::kUrlErrorServerCertificateUntrusted},
        {"host name outside the certificate", true, "https://unlisted.example/hello",
         plat::kUrlErrorServerCertificateUntrusted},
    };
    const plat::Json authorities = sim->settings()["caFiles"];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::BuildSettings::shared().set("caFiles", c.withAuthority ? authorities : plat::Json::array());
        auto outcome = run(HttpSession::create(HttpSessionConfiguration::ephemeralConfiguration()),
                           HttpRequest(url(c.address)));
        if (c.error) {
            ASSERT_TRUE(outcome->error);
            EXPECT_EQ(outcome->error->domain, plat::kUrlErrorDomain);
            EXPECT_EQ(outcome->error->code, *c.error);
            EXPECT_FALSE(outcome->response);
        } else {
            ASSERT_FALSE(outcome->error) << outcome->error->localizedFailureReason;
            EXPECT_EQ(outcome->response->statusCode, 200);
            EXPECT_EQ(outcome->body, "hi");
        }
    }
}

// The authorities are read at the first TLS transfer, not before, and kept for every later connection.
TEST_F(HttpSessionTest, AuthoritiesReadAtTheFirstTlsTransferAndKept) {
    sim->route("*", "GET", "/hello", [](const sim::Request&) { return sim::Response::text("hi"); });
    const auto authority = home() / "authority.pem";
    plat::BuildSettings::shared().set("caFiles", plat::Json::array({authority.string()}));
    auto session = HttpSession::create(HttpSessionConfiguration::ephemeralConfiguration());

    auto plain = run(session, HttpRequest(url("http://ws.velmora.test/hello")));
    ASSERT_FALSE(plain->error) << plain->error->localizedFailureReason;

    std::filesystem::copy_file(sim->caFile(), authority);
    auto first = run(session, HttpRequest(url("https://ws.velmora.test/hello")));
    ASSERT_FALSE(first->error) << first->error->localizedFailureReason;
    EXPECT_EQ(first->body, "hi");

    std::filesystem::remove(authority);
    for (const char* address : {"https://other.velmora.test/hello", "https://ws.velmora.test/hello"}) {
        SCOPED_TRACE(address);
        auto later = run(HttpSession::create(HttpSessionConfiguration::ephemeralConfiguration()),
                         HttpRequest(url(address)));
        ASSERT_FALSE(later->error) << later->error->localizedFailureReason;
        EXPECT_EQ(later->body, "hi");
    }
}

TEST_F(HttpSessionTest, InvalidCertificateAcceptedOnlyForTheListedHost) {
    sim->route("*", "GET", "/hello", [](const sim::Request&) { return sim::Response::text("hi"); });
    plat::BuildSettings::shared().set("caFiles", plat::Json::array());
    auto config = HttpSessionConfiguration::ephemeralConfiguration();
    config.hostsAcceptingInvalidCertificates = {"WS.velmora.test"};
    auto session = HttpSession::create(config);
    EXPECT_FALSE(run(session, HttpRequest(url("https://ws.velmora.test/hello")))->error);
    auto other = run(session, HttpRequest(url("https://ws-test.velmora.test/hello")));
    ASSERT_TRUE(other->error);
    EXPECT_EQ(other->error->code, plat::kUrlErrorServerCertificateUntrusted);
}

TEST_F(HttpSessionTest, RedirectsReachTheDelegateHopByHopOnItsQueue) {
    sim->route("start.velmora.test", "GET", "/a", [](const sim::Request&) {
        return sim::Response::redirect("http://portal.velmora.test/b?x=1");
    });
    sim->route("portal.velmora.test", "GET", "/b",
               [](const sim::Request&) { return sim::Response::redirect("/c", 307); });
    sim->route("portal.velmora.test", "GET", "/c",
               [](const sim::Request&) { return sim::Response::text("end"); });

    struct Case {
        const char* name;
        bool stop;
        std::vector<std::string> steps;
        std::string body;
        std::size_t requests;
    };
    const Case cases[] = {
        {"followed",
         false,
         {"redirect 302 http://portal.velmora.test/b?x=1 -> http://portal.velmora.test/b?x=1",
          "redirect 307 /c -> http://portal.velmora.test/c", "response 200", "complete"},
         "end",
         3},
        {"stopped at the first",
         true,
         {"redirect 302 http://portal.velmora.test/b?x=1 -> http://portal.velmora.test/b?x=1", "response 302",
          "complete"},
         "",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim->journal().clear();
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->stopRedirects = c.stop;
        auto queue = plat::DispatchQueue::serial("GlobalWifiDetectorQueue");
        auto session =
            HttpSession::create(HttpSessionConfiguration::ephemeralConfiguration(), delegate, queue);
        auto task = session->dataTask(HttpRequest(url("http://start.velmora.test/a")));
        task->resume();
        ASSERT_TRUE(loop().runUntil([&] { return delegate->done.load(); }, 10s));
        EXPECT_EQ(delegate->stepList(), c.steps);
        EXPECT_FALSE(delegate->ranOnMain);
        EXPECT_EQ(delegate->body, c.body);
        EXPECT_EQ(sim->journal().size(), c.requests);
        session->finishTasksAndInvalidate();
    }
}

TEST_F(HttpSessionTest, PostRedirectedWith303BecomesGetWithoutBody) {
    sim->route(kHost, "POST", "/form",
               [](const sim::Request&) { return sim::Response::redirect("/done", 303); });
    sim->route(kHost, "GET", "/done", [](const sim::Request&) { return sim::Response::text("ok"); });
    HttpRequest request(url("http://ws.velmora.test/form"));
    request.method = "POST";
    request.body = "a=1";
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    auto outcome = run(HttpSession::create(HttpSessionConfiguration::ephemeralConfiguration()), request);
    ASSERT_FALSE(outcome->error);
    EXPECT_EQ(outcome->body, "ok");
    auto get = sim->journal().last("GET");
    EXPECT_EQ(get.path, "/done");
    EXPECT_EQ(get.body, "");
    EXPECT_EQ(get.header("Content-Type"), "");
}

// A request carrying a body or an Authorization header follows a redirect only to https on its own
// origin (scheme, host and port); one carrying neither follows anywhere, from https to plain http too.
// A refused redirect fails the task before anything reaches the target.
TEST_F(HttpSessionTest, RedirectsNeverCarryCredentialsAway) {
    struct Case {
        const char* name;
        const char* from;
        const char* method;
        const char* body;
        const char* authorization;
        int status;
        const char* location;
        bool followed;
        bool credentialsArrive = false;  // the target gets the body or the Authorization header
    };
    const Case cases[] = {
        {"https to http, plain GET", "https://ws.velmora.test/r", "GET", "", "", 302,
         "http://ws.velmora.test/t", true},
        {"https to http elsewhere, plain GET", "https://ws.velmora.test/r", "GET", "", "", 302,
         "http://other.velmora.test/t", true},
        {"https to http, 307 POST", "https://ws.velmora.test/r", "POST", "pw=1", "", 307,
         "http://ws.velmora.test/t", false},
        {"https to http, 301 POST turned GET", "https://ws.velmora.test/r", "POST", "pw=1", "", 301,
         "http://ws.velmora.test/t", true},
        {"https to http, Authorization", "https://ws.velmora.test/r", "GET", "", "Bearer t", 302,
         "http://ws.velmora.test/t", false},
        {"307 POST to another https host", "https://ws.velmora.test/r", "POST", "pw=1", "", 307,
         "https://other.velmora.test/t", false},
        {"308 POST to another https host", "https://ws.velmora.test/r", "POST", "pw=1", "", 308,
         "https://other.velmora.test/t", false},
        {"307 POST over plain http, same host", "http://ws.velmora.test/r", "POST", "pw=1", "", 307,
         "http://ws.velmora.test/t", false},
        {"Authorization to another host", "https://ws.velmora.test/r", "GET", "", "Bearer t", 302,
         "https://other.velmora.test/t", false},
        {"Authorization upgraded from http, same host but another origin", "http://ws.velmora.test/r", "GET",
         "", "Bearer t", 302, "https://ws.velmora.test/t", false},
        {"307 POST to https, same host in other case", "https://ws.velmora.test/r", "POST", "pw=1", "", 307,
         "https://WS.velmora.test/t", true, true},
        {"307 POST to the same origin with its default port written", "https://ws.velmora.test/r", "POST",
         "pw=1", "", 307, "https://ws.velmora.test:443/t", true, true},
        {"307 POST to another port of the same host", "https://ws.velmora.test/r", "POST", "pw=1", "", 307,
         "https://ws.velmora.test:8443/t", false},
        {"308 POST to another port of the same host", "https://ws.velmora.test:443/r", "POST", "pw=1", "",
         308, "https://ws.velmora.test:8443/t", false},
        {"Authorization to another port of the same host", "https://ws.velmora.test/r", "GET", "", "Bearer t",
         302, "https://ws.velmora.test:8443/t", false},
        {"302 POST to another port drops the body", "https://ws.velmora.test/r", "POST", "pw=1", "", 302,
         "https://ws.velmora.test:8443/t", true},
        {"plain GET to another port", "https://ws.velmora.test/r", "GET", "", "", 302,
         "https://ws.velmora.test:8443/t", true},
        {"302 POST to another host drops the body", "https://ws.velmora.test/r", "POST", "pw=1", "", 302,
         "https://other.velmora.test/t", true},
        {"plain GET from http to https elsewhere", "http://ws.velmora.test/r", "GET", "", "", 302,
         "https://other.velmora.test/t", true},
        {"plain GET from http to http elsewhere", "http://ws.velmora.test/r", "GET", "", "", 302,
         "http://other.velmora.test/t", true},
    };
    // Port 8443 of every host reaches the simulator's https port as well.
    plat::Json connectTo = plat::BuildSettings::shared().value("connectTo");
    connectTo.push_back(":8443:127.0.0.1:" + std::to_string(sim->httpsPort()));
    plat::BuildSettings::shared().set("connectTo", connectTo);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim->journal().clear();
        const int status = c.status;
        const std::string location = c.location;
        sim->route("ws.velmora.test", "*", "/r",
                   [=](const sim::Request&) { return sim::Response::redirect(location, status); });
        sim->route("*", "*", "/t", [](const sim::Request&) { return sim::Response::text("target"); });
        HttpRequest request(url(c.from));
        request.method = c.method;
        request.body = c.body;
        if (*c.authorization) request.headers.set("Authorization", std::string(c.authorization));
        auto outcome = run(HttpSession::create(HttpSessionConfiguration::ephemeralConfiguration()), request);
        EXPECT_EQ(sim->journal().size(), c.followed ? 2u : 1u);
        if (c.followed) {
            EXPECT_FALSE(outcome->error);
            EXPECT_EQ(outcome->body, "target");
            const sim::Request target = sim->journal().all().back();
            EXPECT_EQ(target.path, "/t");
            EXPECT_EQ(!target.body.empty() || !target.header("Authorization").empty(), c.credentialsArrive);
        } else {
            ASSERT_TRUE(outcome->error);
            EXPECT_EQ(outcome->error->code, plat::kUrlErrorSecureConnectionRequired);
            EXPECT_FALSE(outcome->response);
        }
    }
}

// A request's own header fields (an access key, a user id) follow a redirect only to its origin
// (scheme, host and port); the fields that describe the request follow anywhere.
TEST_F(HttpSessionTest, OwnHeaderFieldsFollowARedirectOnlyToTheSameOrigin) {
    const std::string local = "http://127.0.0.1:" + std::to_string(sim->httpPort());
    struct Case {
        std::string name;
        std::string from;
        std::string location;
        bool ownFieldsArrive;
    };
    const Case cases[] = {
        {"same origin", local + "/r", local + "/t", true},
        {"same origin, relative", local + "/r", "/t", true},
        {"127.0.0.1 on another port", local + "/r", "http://127.0.0.1:8080/t", false},
        {"another host", "http://ws.velmora.test/r", "http://other.velmora.test/t", false},
        {"the same host over https", "http://ws.velmora.test/r", "https://ws.velmora.test/t", false},
    };
    // Port 8080 of every host reaches the simulator's http port as well.
    plat::Json connectTo = plat::BuildSettings::shared().value("connectTo");
    connectTo.push_back(":8080:127.0.0.1:" + std::to_string(sim->httpPort()));
    plat::BuildSettings::shared().set("connectTo", connectTo);
    sim->route("*", "*", "/t", [](const sim::Request&) { return sim::Response::text("target"); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim->journal().clear();
        sim->route("*", "*", "/r", [location = c.location](const sim::Request&) {
            return sim::Response::redirect(location, 302);
        });
        HttpRequest request(url(c.from));
        request.headers.set("accessKey", "KEY0123456789ABCDEFG");
        request.headers.set("uid", "0A1B2C");
        request.headers.set("Accept-Language", "zh-Hans");
        auto outcome = run(HttpSession::create(HttpSessionConfiguration::ephemeralConfiguration()), request);
        EXPECT_FALSE(outcome->error);
        EXPECT_EQ(outcome->body, "target");
        const auto requests = sim->journal().all();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].header("accessKey"), "KEY0123456789ABCDEFG");
        const sim::Request& target = requests[1];
        EXPECT_EQ(target.header("accessKey"), c.ownFieldsArrive ? "KEY0123456789ABCDEFG" : "");
        EXPECT_EQ(target.header("uid"), c.ownFieldsArrive ? "0A1B2C" : "");
        EXPECT_EQ(target.header("Accept-Language"), "zh-Hans");
    }
}

// Limits of a few kilobytes, so that answers beyond them stay small.
constexpr plat::AnswerLimits kSmall{.text = 4u << 10, .image = 2u << 10, .other = 8u << 10};

HttpSessionConfiguration smallLimits() {
    HttpSessionConfiguration config = HttpSessionConfiguration::ephemeralConfiguration();
    config.answerLimits = kSmall;
    return config;
}

TEST_F(HttpSessionTest, AnswersLargerThanTheirKindMayBeFail) {
    struct Case {
        const char* name;
        std::function<sim::Response()> answer;
        bool fails;
    };
    const Case cases[] = {
        {"an image declaring more than an image may hold",
         [] { return sim::Response::text(std::string(kSmall.image + 1, 'i'), "image/png"); }, true},
        {"a small text that inflates beyond the text limit",
         [] {
             sim::Response r =
                 sim::Response::text(gzipOfZeros(kSmall.text + kSmall.text), "application/json");
             r.headers.emplace("Content-Encoding", "gzip");
             return r;
         },
         true},
        {"a file over the image limit is within its own",
         [] { return sim::Response::text(std::string(kSmall.image + 1, 'f'), "application/octet-stream"); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim->route(kHost, "GET", "/large", [&](const sim::Request&) { return c.answer(); });
        for (bool withCompletion : {true, false}) {
            SCOPED_TRACE(withCompletion ? "completion handler" : "delegate");
            long failure = 0;
            std::size_t received = 0;
            if (withCompletion) {
                auto outcome =
                    run(HttpSession::create(smallLimits()), HttpRequest(url("http://ws.velmora.test/large")));
                failure = outcome->error ? outcome->error->code : 0;
                received = outcome->body.size();
            } else {
                auto delegate = std::make_shared<RecordingDelegate>();
                auto session = HttpSession::create(smallLimits(), delegate);
                session->dataTask(HttpRequest(url("http://ws.velmora.test/large")))->resume();
                ASSERT_TRUE(loop().runUntil([&] { return delegate->done.load(); }, 20s));
                const std::string last = delegate->stepList().back();
                const std::string failed = "complete error ";
                if (last.starts_with(failed)) failure = std::stol(last.substr(failed.size()));
                received = delegate->body.size();
                session->finishTasksAndInvalidate();
            }
            if (c.fails) {
                EXPECT_EQ(failure, plat::kUrlErrorDataLengthExceedsMaximum);
                EXPECT_LE(received, kSmall.text);
            } else {
                EXPECT_EQ(failure, 0);
                EXPECT_EQ(received, kSmall.image + 1);
            }
        }
    }
}

// A request that asks for a file larger than its kind may be names its own limit.
TEST_F(HttpSessionTest, ARequestsOwnLimitReplacesItsKinds) {
    sim->route(kHost, "GET", "/file*", [](const sim::Request& r) {
        const std::size_t size = r.path == "/file-within" ? 2 * kSmall.text : 2 * kSmall.text + 1;
        return sim::Response::text(std::string(size, 'f'), "application/json");
    });
    for (const auto& [path, fails] : {std::pair{"/file-within", false}, std::pair{"/file-beyond", true}}) {
        SCOPED_TRACE(path);
        HttpRequest request(url(std::string("http://ws.velmora.test") + path));
        request.answerLimit = 2 * kSmall.text;
        auto outcome = run(HttpSession::create(smallLimits()), request);
        const long failure = outcome->error ? outcome->error->code : 0;
        EXPECT_EQ(failure, fails ? long{plat::kUrlErrorDataLengthExceedsMaximum} : 0L);
    }
}

// A server on 127.0.0.1 that answers every connection at once, each on a thread of its own. An answer
// may stop at a point of its body while held, or go on from there a byte a second until stop().
class BurstServer {
public:
    struct Answer {
        std::string head;  // the status line and header fields
        const std::string* body = nullptr;
        std::size_t sendFirst = std::string::npos;
        bool trickle = false;
    };
    using Route = std::function<Answer(const std::string& path)>;

    explicit BurstServer(Route route) : route_(std::move(route)) {
        listener_ = listenOnLoopback(64, port_);
        if (port_ == 0) return;
        acceptor_ = std::thread([this] { acceptAll(); });
    }
    ~BurstServer() { stop(); }
    BurstServer(const BurstServer&) = delete;
    BurstServer& operator=(const BurstServer&) = delete;

    int port() const { return port_; }
    // Answers stop at their point from hold() until release(), which lets go every one of them, those
    // whose connections the acceptor takes only after it included: a loaded acceptor lags the client.
    void hold() {
        std::lock_guard lock(mutex_);
        released_ = false;
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Closes every connection and waits for their threads.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
            for (int connection : open_) shutdown(connection, SHUT_RDWR);
            changed_.notify_all();
        }
        shutdown(listener_, SHUT_RDWR);
        if (acceptor_.joinable()) acceptor_.join();
        for (auto& thread : connections_) thread.join();
        close(listener_);
    }

private:
    void acceptAll() {
        for (;;) {
            const int connection = accept(listener_, nullptr, nullptr);
            std::lock_guard lock(mutex_);
            if (stopped_) {
                if (connection >= 0) close(connection);
                return;
            }
            if (connection < 0) continue;
            open_.insert(connection);
            connections_.emplace_back([this, connection] { serve(connection); });
        }
    }
    static bool sendAll(int connection, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t sent = send(connection, data, size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            size -= std::size_t(sent);
        }
        return true;
    }
    // False once stopped.
    bool waitFor(bool trickling) {
        std::unique_lock lock(mutex_);
        if (trickling)
            changed_.wait_for(lock, 1s, [&] { return stopped_; });
        else
            changed_.wait(lock, [&] { return stopped_ || released_; });
        return !stopped_;
    }
    void serve(int connection) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < (64u << 10)) {
            const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, std::size_t(n));
        }
        const std::size_t space = request.find(' ');
        const std::string path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
        const Answer answer = route_(path);
        const std::string& body = *answer.body;
        const std::size_t first = std::min(answer.sendFirst, body.size());
        const std::string head = answer.head + "Connection: close\r\n\r\n";
        bool open = sendAll(connection, head.data(), head.size()) && sendAll(connection, body.data(), first);
        if (answer.trickle) {
            for (std::size_t at = first; open && at < body.size() && waitFor(true); ++at)
                open = sendAll(connection, body.data() + at, 1);
        } else if (open && first < body.size() && waitFor(false)) {
            sendAll(connection, body.data() + first, body.size() - first);
        }
        std::lock_guard lock(mutex_);
        open_.erase(connection);
        close(connection);
    }

    const Route route_;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
    bool released_ = false;
    std::set<int> open_;
    std::vector<std::thread> connections_;  // the acceptor's until it is joined
};

// Answers arriving at once wait for room instead of failing: all of them together hold at most the
// bound of the answers in flight, and those of one host at most half of it, each counting what it
// received, so that slow answers that send a little or megabytes and then a byte a second hold up no
// feed or picture of another host. A wait for room is no part of a time-out.
TEST_F(HttpSessionTest, AnswersInFlightWaitForRoomWithinTheirBound) {
    const std::string feed(3u << 20, 'j');
    const std::string slowJson(plat::kMaxTextAnswerBytes, ' ');
    const std::string picture(std::size_t(6.9 * (1 << 20)), 'p');
    const std::size_t tileSent = std::size_t(5.5 * (1 << 20));
    const std::string tile(tileSent + 64, 't');
    const std::string file(plat::kMaxOtherAnswerBytes, 'f');
    // Megabytes each from a few kilobytes on the wire.
    const std::size_t heldEach = plat::kMaxOtherAnswerBytes - (64u << 10);
    const std::string held = gzipOfRepeats("", "f", heldEach, "");
    BurstServer server([&](const std::string& path) {
        const auto answer = [](const char* type, const std::string& body, bool declared) {
            std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(type) + "\r\n";
            if (declared) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
            return BurstServer::Answer{head, &body};
        };
        if (path.starts_with("/feed")) return answer("application/json", feed, true);
        if (path.starts_with("/slow")) {  // its length told from the start
            BurstServer::Answer a = answer("application/json", slowJson, true);
            a.sendFirst = 100u << 10;
            a.trickle = true;
            return a;
        }
        if (path.starts_with("/picture")) return answer("image/png", picture, true);
        if (path.starts_with("/tile")) {  // its end only with the connection's
            BurstServer::Answer a = answer("image/png", tile, false);
            a.sendFirst = tileSent;
            a.trickle = true;
            return a;
        }
        if (path.starts_with("/file")) {  // its end only with the connection's, once released
            BurstServer::Answer a = answer("application/octet-stream", file, false);
            a.sendFirst = tileSent;
            return a;
        }
        BurstServer::Answer a = answer("application/octet-stream", held, true);
        a.head += "Content-Encoding: gzip\r\n";
        a.sendFirst = held.size() - 16;  // every answer stays in flight until released
        return a;
    });
    plat::Json connectTo = plat::Json::array();
    for (const char* host :
         {"tiles.velmora.test", "feeds.velmora.test", "slow-a.velmora.test", "slow-b.velmora.test"})
        connectTo.push_back(std::string(host) + ":80:127.0.0.1:" + std::to_string(server.port()));
    for (const auto& entry : plat::BuildSettings::shared().value("connectTo")) connectTo.push_back(entry);
    plat::BuildSettings::shared().set("connectTo", connectTo);

    enum class Fate { Loads, LoadsOnceLetGo, Hangs };
    struct Ask {
        std::string address;
        int count;
        Fate fate;
        std::size_t size;
        plat::Seconds timeout = HttpRequest(url("http://any")).timeoutInterval;
    };
    struct Row {
        const char* name;
        std::vector<Ask> first;
        std::size_t fill;  // the answers in flight the first hold before the rest are asked
        std::vector<Ask> then;
        plat::Seconds waitForRoom{0};  // the clock's run while the rest wait for room
    };
    const std::string feeds = "http://feeds.velmora.test";
    const std::size_t share = plat::kMaxAnswerBytesInFlightPerHost;
    const Row rows[] = {
        {"ten honest 3 MB feeds at once", {{feeds + "/feed", 10, Fate::Loads, feed.size()}}, 0, {}},
        {"a feed and a picture alone",
         {},
         0,
         {{feeds + "/feed", 1, Fate::Loads, feed.size()},
          {feeds + "/picture", 1, Fate::Loads, picture.size()}}},
        {"six tiles trickling from one host; a feed and a picture from another",
         {{"http://tiles.velmora.test/tile", 6, Fate::Hangs, 0}},
         share,
         {{feeds + "/feed", 1, Fate::Loads, feed.size()},
          {feeds + "/picture", 1, Fate::Loads, picture.size()}}},
        {"eight JSON answers declaring 4 MB from two hosts trickling after 100 KB; a feed and a picture "
         "from a third",
         {{"http://slow-a.velmora.test/slow", 4, Fate::Hangs, 0},
          {"http://slow-b.velmora.test/slow", 4, Fate::Hangs, 0}},
         8 * (100u << 10),
         {{feeds + "/feed", 1, Fate::Loads, feed.size()},
          {feeds + "/picture", 1, Fate::Loads, picture.size()}}},
        {"eight gzipped 8 MB answers held open",
         {{feeds + "/held", 8, Fate::LoadsOnceLetGo, heldEach}},
         share,
         {}},
        // Their room fills midway, and each of them waits for more: the oldest reads on.
        {"three 8 MB answers without a length from one host, held at 5.5 MB",
         {{feeds + "/file", 3, Fate::LoadsOnceLetGo, file.size()}},
         share,
         {}},
        {"two 8 MB answers of a host held open; its feed with a 5 s time-out waits 20 s for room",
         {{feeds + "/held", 2, Fate::LoadsOnceLetGo, heldEach}},
         share - (1u << 20),
         {{feeds + "/feed", 1, Fate::LoadsOnceLetGo, feed.size(), 5s}},
         20s},
    };
    auto session = HttpSession::create(HttpSessionConfiguration::ephemeralConfiguration());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        struct Asked {
            const Ask* ask;
            std::shared_ptr<Outcome> outcome;
        };
        std::vector<Asked> asked;
        server.hold();
        const auto start = [&](const std::vector<Ask>& asks) {
            for (const Ask& ask : asks) {
                for (int i = 0; i < ask.count; ++i) {
                    auto outcome = std::make_shared<Outcome>();
                    HttpRequest request(url(ask.address + "/" + std::to_string(asked.size())));
                    request.timeoutInterval = ask.timeout;
                    session
                        ->dataTask(request,
                                   [outcome](const plat::Data& body, const auto&, const auto& error) {
                                       outcome->calls++;
                                       outcome->error = error;
                                       outcome->body = std::to_string(body.size());  // not the bytes
                                       outcome->done = true;
                                   })
                        ->resume();
                    asked.push_back({&ask, outcome});
                }
            }
        };
        const auto arrived = [&](Fate fate) {
            return std::all_of(asked.begin(), asked.end(),
                               [&](const Asked& a) { return a.ask->fate != fate || a.outcome->done; });
        };
        const std::size_t growth = residentGrowth([&] {
            start(row.first);
            EXPECT_TRUE(loop().runUntil([&] { return HttpSession::answerBytesInFlight() >= row.fill; }, 60s));
            const auto askedAt = std::chrono::steady_clock::now();
            start(row.then);
            // On the manual clock, those that wait on the others for longer than their time-out fail.
            EXPECT_TRUE(loop().runUntil([&] { return arrived(Fate::Loads); }, 60s));
            if (std::any_of(row.then.begin(), row.then.end(),
                            [](const Ask& a) { return a.fate == Fate::Loads; }))
                std::printf("figure: %s: loaded in %.2f s\n", row.name,
                            plat::Seconds(std::chrono::steady_clock::now() - askedAt).count());
            if (row.waitForRoom.count() > 0) {
                EXPECT_TRUE(loop().runUntil([] { return HttpSession::answersWaitingForRoom() > 0; }, 60s));
                loop().runFor(row.waitForRoom);
            }
            server.release();
            EXPECT_TRUE(loop().runUntil([&] { return arrived(Fate::LoadsOnceLetGo); }, 60s));
        });
        vtest::sayFigure(row.name, "resident growth", growth);
        if (kResidentMemoryTells) {
            EXPECT_LT(growth, plat::kMaxAnswerBytesInFlight + (std::size_t{12} << 20));
        }
        // Those still arriving end by their time-out, which runs while they read: each turn of the clock
        // ends those that read, and those they made room for read in the next.
        for (int turn = 0; turn < 12 && !arrived(Fate::Hangs); ++turn) {
            const std::size_t waiting = HttpSession::answersWaitingForRoom();
            loop().runFor(61s);
            loop().runUntil(
                [&] { return arrived(Fate::Hangs) || HttpSession::answersWaitingForRoom() < waiting; }, 10s);
        }
        ASSERT_TRUE(loop().runUntilIdle(60s));
        for (const Asked& a : asked) {
            SCOPED_TRACE(a.ask->address);
            EXPECT_EQ(a.outcome->calls, 1);
            if (a.ask->fate == Fate::Hangs) {
                ASSERT_TRUE(a.outcome->error);
                EXPECT_EQ(a.outcome->error->code, plat::kUrlErrorTimedOut);
            } else {
                EXPECT_FALSE(a.outcome->error) << a.outcome->error->localizedFailureReason;
                EXPECT_EQ(a.outcome->body, std::to_string(a.ask->size));
            }
        }
        // A piece read after its task ended is given back once the network thread ends the transfer.
        EXPECT_TRUE(loop().runUntil([] { return HttpSession::answerBytesInFlight() == 0; }, 10s))
            << HttpSession::answerBytesInFlight();
    }
    server.stop();
}

// The size of an answer without a length shows only while it is read: by then its head is in, and
// the transfer may even end well after the task was cut. The cache keeps the answer it had.
TEST_F(HttpSessionTest, AnswerCutForItsSizeLeavesTheCachedOne) {
    struct Case {
        const char* name;
        std::function<sim::Response()> answer;
    };
    const Case cases[] = {
        {"text beyond the limit in chunks",
         [] {
             sim::Response r = sim::Response::text(std::string(kSmall.text + 1, ' '), "application/json");
             r.chunked = true;
             return r;
         }},
        {"a file beyond its limit in chunks",
         [] {
             sim::Response r =
                 sim::Response::text(std::string(kSmall.other + 1, 'f'), "application/octet-stream");
             r.chunked = true;
             return r;
         }},
        {"a small text that inflates beyond the limit",
         [] {
             sim::Response r =
                 sim::Response::text(gzipOfZeros(kSmall.text + kSmall.text), "application/json");
             r.headers.emplace("Content-Encoding", "gzip");
             return r;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpSessionConfiguration config = smallLimits();
        config.urlCache = std::make_shared<plat::UrlCache>();
        auto session = HttpSession::create(config);
        const HttpRequest request(url("http://ws.velmora.test/prices"));
        sim->route(kHost, "GET", "/prices", [](const sim::Request&) {
            return sim::Response::json({{"ron92", 7.44}});
        });
        ASSERT_FALSE(run(session, request)->error);
        ASSERT_TRUE(config.urlCache->cachedResponse(request));

        sim->route(kHost, "GET", "/prices", [&](const sim::Request&) { return c.answer(); });
        sim->route(kHost, "GET", "/later", [](const sim::Request&) { return sim::Response::text("later"); });
        auto cut = run(session, request);
        ASSERT_TRUE(cut->error);
        EXPECT_EQ(cut->error->code, plat::kUrlErrorDataLengthExceedsMaximum);
        // The network thread is done with the cut transfer once it has served a later one.
        ASSERT_FALSE(run(session, HttpRequest(url("http://ws.velmora.test/later")))->error);
        const auto kept = config.urlCache->cachedResponse(request);
        ASSERT_TRUE(kept) << "the cut answer took the stored one's place";
        EXPECT_EQ(kept->body, R"({"ron92":7.44})");
    }
}

// The "answerLimits" setting lowers the limits of every session and never raises them.
TEST_F(HttpSessionTest, TheAnswerLimitsSettingOnlyLowersLimits) {
    sim->route(kHost, "GET", "/text",
               [](const sim::Request&) { return sim::Response::text(std::string(2048, 't'), "text/plain"); });
    struct Case {
        const char* name;
        plat::Json setting;
        std::size_t configured;
        bool fails;
    };
    const Case cases[] = {
        {"no setting", nullptr, plat::kMaxTextAnswerBytes, false},
        {"text lowered", {{"text", 1024}}, plat::kMaxTextAnswerBytes, true},
        {"other kinds lowered", {{"image", 16}, {"other", 16}}, plat::kMaxTextAnswerBytes, false},
        {"above the configuration", {{"text", 1 << 20}}, 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::BuildSettings::shared().set("answerLimits", c.setting);
        HttpSessionConfiguration config = HttpSessionConfiguration::ephemeralConfiguration();
        config.answerLimits.text = c.configured;
        auto outcome = run(HttpSession::create(config), HttpRequest(url("http://ws.velmora.test/text")));
        const int code = outcome->error ? static_cast<int>(outcome->error->code) : 0;
        EXPECT_EQ(code, c.fails ? static_cast<int>(plat::kUrlErrorDataLengthExceedsMaximum) : 0);
    }
}

TEST_F(HttpSessionTest, CookiesOnlyInTheDefaultConfiguration) {
    sim->route(kHost, "GET", "/set", [](const sim::Request&) {
        sim::Response r = sim::Response::text("set");
        r.headers.emplace("Set-Cookie", "s=1; Path=/");
        return r;
    });
    sim->route(kHost, "GET", "/echo",
               [](const sim::Request& r) { return sim::Response::text(r.header("Cookie")); });
    struct Case {
        const char* name;
        HttpSessionConfiguration config;
        std::string echoed;
        std::size_t stored;
    };
    const Case cases[] = {
        {"default: stored and sent", HttpSessionConfiguration::defaultConfiguration(), "s=1", 1},
        {"ephemeral: neither", HttpSessionConfiguration::ephemeralConfiguration(), "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::CookieStore::shared()->removeAll();
        auto session = HttpSession::create(c.config);
        run(session, HttpRequest(url("http://ws.velmora.test/set")));
        EXPECT_EQ(plat::CookieStore::shared()->allCookies().size(), c.stored);
        plat::CookieStore::shared()->setCookie(
            {"pre", "x", "ws.velmora.test", true, "/", false, false, {}, 0});
        auto echoed = run(session, HttpRequest(url("http://ws.velmora.test/echo")));
        const std::string expected = c.echoed.empty() ? "" : "pre=x; " + c.echoed;  // older cookie first
        EXPECT_EQ(echoed->body, expected);
    }
}

TEST_F(HttpSessionTest, CookieSetOverTlsNeverTravelsInPlainText) {
    sim->route(kHost, "POST", "/login", [](const sim::Request&) {
        sim::Response r = sim::Response::text("in");
        r.headers.emplace("Set-Cookie", "VLMSESSION=abc; Path=/");
        return r;
    });
    sim->route(kHost, "GET", "/echo",
               [](const sim::Request& r) { return sim::Response::text(r.header("Cookie")); });
    auto session = HttpSession::create(HttpSessionConfiguration::defaultConfiguration());
    HttpRequest login(url("https://ws.velmora.test/login"));
    login.method = "POST";
    ASSERT_FALSE(run(session, login)->error);
    EXPECT_EQ(run(session, HttpRequest(url("http://ws.velmora.test/echo")))->body, "");
    EXPECT_EQ(run(session, HttpRequest(url("https://ws.velmora.test/echo")))->body, "VLMSESSION=abc");
}

// Plain-HTTP answers "from" the web service, each with thousands of long-lived cookies, leave its
// cookie file small and every later request to the host working, the session cookie with it, also
// after a restart.
TEST_F(HttpSessionTest, ACookieFloodLeavesTheHostUsable) {
    sim->route(kHost, "POST", "/login", [](const sim::Request&) {
        sim::Response r = sim::Response::text("in");
        r.headers.emplace("Set-Cookie", "VLMSESSION=abc; Max-Age=3600; Path=/");
        return r;
    });
    std::atomic<int> floods{0};
    sim->route(kHost, "GET", "/flood", [&](const sim::Request&) {
        const int round = floods++;
        sim::Response r = sim::Response::text("flood");
        for (int i = 0; i < 2500; ++i)
            r.headers.emplace("Set-Cookie", "f" + std::to_string(round) + "_" + std::to_string(i) + "=" +
                                                std::string(40, 'x') + "; Max-Age=315360000; Path=/");
        return r;
    });
    sim->route(kHost, "GET", "/echo",
               [](const sim::Request& r) { return sim::Response::text(r.header("Cookie")); });
    const auto file = plat::Paths::dataDir() / "Cookies.json";
    const auto sessionWith = [](std::shared_ptr<plat::CookieStore> store) {
        HttpSessionConfiguration config = HttpSessionConfiguration::ephemeralConfiguration();
        config.cookieStore = std::move(store);
        return HttpSession::create(config);
    };
    auto session = sessionWith(std::make_shared<plat::CookieStore>(file));
    HttpRequest login(url("https://ws.velmora.test/login"));
    login.method = "POST";
    ASSERT_FALSE(run(session, login)->error);
    for (int i = 0; i < 4; ++i)
        ASSERT_FALSE(run(session, HttpRequest(url("http://ws.velmora.test/flood")))->error);
    EXPECT_LT(std::filesystem::file_size(file), 64u << 10);

    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "at once");
        if (restarted) session = sessionWith(std::make_shared<plat::CookieStore>(file));
        auto tls = run(session, HttpRequest(url("https://ws.velmora.test/echo")));
        ASSERT_FALSE(tls->error);
        EXPECT_EQ(tls->response->statusCode, 200);
        EXPECT_EQ(tls->body.rfind("VLMSESSION=abc", 0), 0u);
        auto plain = run(session, HttpRequest(url("http://ws.velmora.test/echo")));
        ASSERT_FALSE(plain->error);
        EXPECT_EQ(plain->response->statusCode, 200);
    }
}

TEST_F(HttpSessionTest, CachePolicies) {
    int served = 0;
    std::mutex m;
    sim->route(kHost, "GET", "/feed", [&](const sim::Request&) {
        std::lock_guard lock(m);
        return sim::Response::json(plat::Json{{"n", ++served}});
    });
    auto session = HttpSession::create(HttpSessionConfiguration::defaultConfiguration());
    auto get = [&](plat::CachePolicy policy) {
        HttpRequest r(url("http://ws.velmora.test/feed"));
        r.cachePolicy = policy;
        return run(session, r);
    };
    // Nothing stored yet: a cache-only request fails at once and reaches no server.
    auto miss = get(plat::CachePolicy::ReturnCacheDataDontLoad);
    ASSERT_TRUE(miss->error);
    EXPECT_EQ(miss->error->code, plat::kUrlErrorResourceUnavailable);
    EXPECT_EQ(sim->journal().size(), 0u);

    EXPECT_EQ(get(plat::CachePolicy::UseProtocolCachePolicy)->body, R"({"n":1})");
    struct Step {
        plat::CachePolicy policy;
        std::string body;
        std::size_t requestsAfter;
    };
    const Step steps[] = {
        {plat::CachePolicy::ReturnCacheDataDontLoad, R"({"n":1})", 1},
        {plat::CachePolicy::ReturnCacheDataElseLoad, R"({"n":1})", 1},
        {plat::CachePolicy::UseProtocolCachePolicy, R"({"n":2})", 2},  // no freshness given: loads
        {plat::CachePolicy::ReloadIgnoringLocalCacheData, R"({"n":3})", 3},
        {plat::CachePolicy::ReturnCacheDataDontLoad, R"({"n":3})", 3},  // the reload was stored
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(static_cast<int>(s.policy));
        auto outcome = get(s.policy);
        ASSERT_FALSE(outcome->error);
        EXPECT_EQ(outcome->response->statusCode, 200);
        EXPECT_EQ(outcome->body, s.body);
        EXPECT_EQ(sim->journal().size(), s.requestsAfter);
    }
}

TEST_F(HttpSessionTest, ProtocolPolicyHonoursMaxAgeAndRevalidates) {
    sim->route(kHost, "GET", "/fresh", [](const sim::Request& r) {
        if (r.header("If-None-Match") == "\"v1\"") return sim::Response::text("", "text/plain", 304);
        sim::Response answer = sim::Response::text("body-v1");
        answer.headers.emplace("Cache-Control", "max-age=60");
        answer.headers.emplace("ETag", "\"v1\"");
        return answer;
    });
    auto session = HttpSession::create(HttpSessionConfiguration::defaultConfiguration());
    HttpRequest request(url("http://ws.velmora.test/fresh"));
    EXPECT_EQ(run(session, request)->body, "body-v1");
    loop().runFor(30s);
    EXPECT_EQ(run(session, request)->body, "body-v1");
    EXPECT_EQ(sim->journal().size(), 1u);  // still fresh: from the cache

    loop().runFor(31s);
    auto revalidated = run(session, request);
    EXPECT_EQ(revalidated->response->statusCode, 200);
    EXPECT_EQ(revalidated->body, "body-v1");
    ASSERT_EQ(sim->journal().size(), 2u);
    EXPECT_EQ(sim->journal().all().back().header("If-None-Match"), "\"v1\"");
}

// A hotspot standing in for the server with its login page does not replace the stored answer, and
// an answer fresh for ten years is asked for again after a day.
TEST_F(HttpSessionTest, TheCacheKeepsTheServersAnswersOnly) {
    std::atomic<bool> portal{false};
    std::atomic<int> served{0};
    sim->route(kHost, "GET", "/feed", [&](const sim::Request&) {
        if (portal) return sim::Response::text("<html>log in</html>", "text/html");
        sim::Response answer = sim::Response::json(plat::Json{{"n", ++served}});
        answer.headers.emplace("Cache-Control", "max-age=315360000");
        return answer;
    });
    auto session = HttpSession::create(HttpSessionConfiguration::defaultConfiguration());
    auto get = [&](plat::CachePolicy policy) {
        HttpRequest r(url("http://ws.velmora.test/feed"));
        r.headers.set("Accept", "application/vnd.tarvelion-v1+json");
        r.cachePolicy = policy;
        return run(session, r);
    };
    EXPECT_EQ(get(plat::CachePolicy::UseProtocolCachePolicy)->body, R"({"n":1})");
    portal = true;
    EXPECT_EQ(get(plat::CachePolicy::ReloadIgnoringLocalCacheData)->body, "<html>log in</html>");
    EXPECT_EQ(get(plat::CachePolicy::ReturnCacheDataDontLoad)->body, R"({"n":1})");

    portal = false;
    loop().runFor(std::chrono::hours(23));
    EXPECT_EQ(get(plat::CachePolicy::UseProtocolCachePolicy)->body, R"({"n":1})");
    loop().runFor(std::chrono::hours(1));
    EXPECT_EQ(get(plat::CachePolicy::UseProtocolCachePolicy)->body, R"({"n":2})");
    EXPECT_EQ(sim->journal().size(), 3u);
}

TEST_F(HttpSessionTest, TimeOutAndCancelEndTheTaskOnceWithAnError) {
    sim->route(kHost, "GET", "/slow", [](const sim::Request&) { return sim::Response::text("late"); });
    sim->setResponseDelay(std::chrono::hours(1));
    auto session = HttpSession::create(HttpSessionConfiguration::ephemeralConfiguration());
    struct Case {
        const char* name;
        bool cancel;
        long code;
    };
    for (const Case& c :
         {Case{"time-out", false, plat::kUrlErrorTimedOut}, Case{"cancel", true, plat::kUrlErrorCancelled}}) {
        SCOPED_TRACE(c.name);
        auto outcome = std::make_shared<Outcome>();
        HttpRequest request(url("http://ws.velmora.test/slow"));
        request.timeoutInterval = 30s;
        auto task = session->dataTask(request, [outcome](const plat::Data&, const auto&, const auto& error) {
            outcome->calls++;
            outcome->error = error;
            outcome->done = true;
        });
        task->resume();
        ASSERT_TRUE(loop().runUntil([&] { return sim->journal().size() > 0; }, 10s));
        loop().runFor(29s);
        EXPECT_EQ(outcome->calls, 0);
        if (c.cancel)
            task->cancel();
        else
            loop().runFor(2s);
        ASSERT_TRUE(loop().runUntil([&] { return outcome->done; }, 5s));
        task->cancel();  // a second end changes nothing
        loop().runFor(60s);
        EXPECT_EQ(outcome->calls, 1);
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->code, c.code);
        EXPECT_EQ(task->state(), plat::HttpTask::State::Completed);
        sim->journal().clear();
    }
}

TEST_F(HttpSessionTest, TheLoopIsIdleOnlyOnceEveryTransferHasDeliveredItsCompletion) {
    sim->route(kHost, "GET", "/slow", [](const sim::Request&) { return sim::Response::text("late"); });
    sim->setResponseDelay(std::chrono::hours(1));
    auto session = HttpSession::create(HttpSessionConfiguration::ephemeralConfiguration());
    int completions = 0;
    std::vector<std::shared_ptr<plat::HttpTask>> tasks;
    for (int i = 0; i < 2; ++i) {
        tasks.push_back(
            session->dataTask(HttpRequest(url("http://ws.velmora.test/slow")),
                              [&](const plat::Data&, const auto&, const auto&) { ++completions; }));
        tasks.back()->resume();
    }
    // A suspended task is no pending work.
    auto idleTask = session->dataTask(HttpRequest(url("http://ws.velmora.test/slow")), nullptr);

    ASSERT_TRUE(loop().runUntil([&] { return sim->journal().size() == 2; }, 10s));
    EXPECT_FALSE(loop().runUntilIdle(0.05s));
    sim->releaseWaits();
    ASSERT_TRUE(loop().runUntilIdle(10s));
    EXPECT_EQ(completions, 2);

    // A cancelled one is pending until its completion ran too.
    tasks.push_back(session->dataTask(HttpRequest(url("http://ws.velmora.test/slow")),
                                      [&](const plat::Data&, const auto&, const auto&) { ++completions; }));
    tasks.back()->resume();
    tasks.back()->cancel();
    ASSERT_TRUE(loop().runUntilIdle(10s));
    EXPECT_EQ(completions, 3);
}

TEST_F(HttpSessionTest, ShutdownDropsRunningTransfersAndRefusesNewOnesUntilResumed) {
    sim->route(kHost, "GET", "/slow", [](const sim::Request&) { return sim::Response::text("late"); });
    sim->route(kHost, "GET", "/hello", [](const sim::Request&) { return sim::Response::text("hello"); });
    sim->setResponseDelay(std::chrono::hours(1));
    auto session = HttpSession::create(HttpSessionConfiguration::ephemeralConfiguration());
    auto dropped = std::make_shared<Outcome>();
    auto task =
        session->dataTask(HttpRequest(url("http://ws.velmora.test/slow")),
                          [dropped](const plat::Data&, const auto&, const auto&) { dropped->calls++; });
    task->resume();
    ASSERT_TRUE(loop().runUntil([&] { return sim->journal().size() == 1; }, 10s));

    plat::shutdown();
    auto refused = run(session, HttpRequest(url("http://ws.velmora.test/hello")));
    ASSERT_TRUE(refused->error);
    EXPECT_EQ(refused->error->code, plat::kUrlErrorCancelled);
    EXPECT_EQ(sim->journal().size(), 1u);

    plat::resumeAfterShutdown();
    // The shutdown took the settings that lead to the simulator with the other singletons.
    const plat::Json settings = sim->settings();
    for (auto it = settings.begin(); it != settings.end(); ++it)
        plat::BuildSettings::shared().set(it.key(), *it);
    sim->setResponseDelay(std::chrono::seconds(0));
    auto answered = run(session, HttpRequest(url("http://ws.velmora.test/hello")));
    EXPECT_FALSE(answered->error);
    EXPECT_EQ(answered->body, "hello");
    loop().runPending();
    EXPECT_EQ(dropped->calls, 0);
}

TEST_F(HttpSessionTest, BodyThatDoesNotDecodeIsAnError) {
    sim->route(kHost, "GET", "/packed", [](const sim::Request&) {
        sim::Response r = sim::Response::text("this is not gzip at all");
        r.headers.emplace("Content-Encoding", "gzip");
        return r;
    });
    auto outcome = run(HttpSession::create(HttpSessionConfiguration::ephemeralConfiguration()),
                       HttpRequest(url("http://ws.velmora.test/packed")));
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code, plat::kUrlErrorBadServerResponse);
    EXPECT_EQ(outcome->calls, 1);
}

TEST_F(HttpSessionTest, UnusableAddressesFailWithoutANetworkAttempt) {
    const char* addresses[] = {"ftp://ws.velmora.test/file", "velmora://districts"};
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        auto outcome = run(HttpSession::create(HttpSessionConfiguration::ephemeralConfiguration()),
                           HttpRequest(url(address)));
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->code, plat::kUrlErrorUnsupportedURL);
    }
    auto empty = run(HttpSession::create(HttpSessionConfiguration::ephemeralConfiguration()), HttpRequest());
    ASSERT_TRUE(empty->error);
    EXPECT_EQ(empty->error->code, plat::kUrlErrorBadURL);
    EXPECT_EQ(sim->journal().size(), 0u);
}

TEST_F(HttpSessionTest, SessionIsFreedWhenItsQueueDropsTheInvalidationStep) {
    // The step that tells the delegate of the invalidation waits on the main loop; a loop reset
    // drops it, and the session must still go with its last owner.
    auto delegate = std::make_shared<RecordingDelegate>();
    auto session = HttpSession::create(HttpSessionConfiguration::defaultConfiguration(), delegate);
    std::weak_ptr<HttpSession> weakSession = session;
    std::weak_ptr<RecordingDelegate> weakDelegate = delegate;
    delegate.reset();
    session->invalidateAndCancel();
    session.reset();
    loop().reset();
    EXPECT_TRUE(weakSession.expired());
    EXPECT_TRUE(weakDelegate.expired());

    // An invalidation step that runs still reaches the delegate.
    auto heard = std::make_shared<InvalidationWitness>();
    auto next = HttpSession::create(HttpSessionConfiguration::ephemeralConfiguration(), heard);
    next->finishTasksAndInvalidate();
    loop().runPending();
    EXPECT_TRUE(heard->invalid);
}

}  // namespace
}  // namespace vtest
