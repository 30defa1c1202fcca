/*
 * Exercises the simulator itself: routing, TLS, the request journal, delayed and held answers,
 * ranges, settings, ports and the work folder. A typical test registers routes, sends requests
 * with curl through the fixture, and compares both the client's result and what the journal
 * recorded. Where an answer is held back, the client runs on its own thread. The test waits until
 * the request or its first output has arrived, and then releases or stops the simulator before it
 * joins, because the join would otherwise wait for the answer. Tests that need other options or
 * settings replace the fixture's simulator with restartSimulator.
 */
#include "tools/sim/Simulator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "platform/core/BuildSettings.h"
#include "platform/core/Files.h"
#include "tests/sim/SimulatorFixture.h"
#include "tests/support/FolderWatch.h"
#include "tools/sim/WebService.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vtest::CurlResult;

sim::Response answerText(std::string text) {
    return sim::Response::text(std::move(text));
}

class SimulatorTest : public vtest::SimulatorFixture {
protected:
    // Until the journal holds `count` requests, which come from another thread.
    bool arrivals(std::size_t count) {
        // The number must match exactly, so a caller counts every request since its simulator
        // started. The ten seconds bound the wait for a request that never comes.
        return sim().journal().waitFor([&](const auto& requests) { return requests.size() == count; }, 10s);
    }
};

TEST_F(SimulatorTest, ServesPlainHttpAndHttpsOfRealHostNames) {
    // The handler puts the scheme it saw into the body, so the answer itself shows whether the
    // request came in as plain HTTP or over TLS.
    sim().route("ws.velmora.test", "GET", "/hello",
                [](const sim::Request& r) { return answerText("hello over " + r.scheme); });
    for (std::string scheme : {"http", "https"}) {
        SCOPED_TRACE(scheme);
        CurlResult result = fetch(scheme + "://ws.velmora.test/hello");
        ASSERT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(result.body, "hello over " + scheme);
        EXPECT_EQ(result.header("connection"), "close");
        EXPECT_EQ(sim().journal().last("GET").scheme, scheme);
    }
}

TEST_F(SimulatorTest, TlsClientWithoutTheTestAuthorityIsRefused) {
    // This route takes every host and path, so an empty body cannot be explained by a missing
    // route.
    sim().route("*", "GET", "*", [](const sim::Request&) { return answerText("secret"); });
    CurlResult result = fetch("https://ws.velmora.test/hello", {}, /*trustTestAuthority=*/false);
    EXPECT_EQ(result.exitCode, 60);  // peer certificate cannot be authenticated
    EXPECT_EQ(result.body, "");
    // The client gives up during the TLS handshake, before it sends any HTTP, so there is nothing
    // to record.
    EXPECT_EQ(sim().journal().size(), 0u);
}

TEST_F(SimulatorTest, CertificateCoversTheHostsOfTheSettingsAndNoOthers) {
    // The settings are changed before the restart because the simulator made in SetUp was built
    // without these hosts.
    auto& settings = plat::BuildSettings::shared();
    settings.set("operatorHost", "api.kessmont-operator.test");
    settings.set("carrierPasswordHost", "pwd.carrier-portal.test");
    settings.set("probeURL", "http://probe.velmora.test:8080/ping");
    settings.set("portalHostTable",
                 plat::Json::parse(R"([[["carrier-portal.test"], 2], [["vlmportal.test"], 1]])"));
    sim::Options options;
    options.extraHosts = {"cdn.example.org"};
    restartSimulator(options);

    struct Case {
        const char* host;
        bool trusted;
    } cases[] = {
        {"api.kessmont-operator.test", true},  // operator host, from the settings
        {"pwd.carrier-portal.test", true},
        {"probe.velmora.test", true},          // host of an address
        {"vlmportal.test", true},              // portal table pattern
        {"login.vlmportal.test", true},        // one label below a pattern
        {"wlan.carrier-portal.test", true},    // sibling of a configured host
        {"cdn.example.org", true},             // extra host of the options
        {"deep.login.vlmportal.test", false},  // a wildcard covers one label only
        {"ws.elsewhere.test", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        CurlResult result = fetch(std::string("https://") + c.host + "/");
        if (c.trusted) {
            EXPECT_EQ(result.exitCode, 0);
            // The 404 counts as success: the handshake went through and the request was answered.
            // An untrusted host fails earlier, with curl's certificate error.
            EXPECT_EQ(result.status, 404);
        } else {
            EXPECT_EQ(result.exitCode, 60);
        }
    }
}

TEST_F(SimulatorTest, VirtualHostsAreToldApartByTheHostHeader) {
    sim().route("a.velmora.test", "GET", "/same", [](const sim::Request&) { return answerText("A"); });
    sim().route("b.velmora.test", "GET", "/same", [](const sim::Request&) { return answerText("B"); });
    // The Host header is matched without regard to case or port: B.Velmora.TEST:8080 reaches the
    // route of b.velmora.test and is journaled under that name. A host without a route is
    // journaled too.
    struct Case {
        const char* hostHeader;
        int status;
        const char* body;
        const char* journalHost;
    } cases[] = {
        {"a.velmora.test", 200, "A", "a.velmora.test"},
        {"B.Velmora.TEST:8080", 200, "B", "b.velmora.test"},
        {"c.velmora.test", 404, "Not Found", "c.velmora.test"},
    };
    // Calls the port directly, without the fixture's connectTo entries, so the requests differ in
    // nothing but the Host header.
    std::string url = "http://127.0.0.1:" + std::to_string(sim().httpPort()) + "/same";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostHeader);
        CurlResult result = vtest::runCurl({"-H", std::string("Host: ") + c.hostHeader, url});
        ASSERT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.body, c.body);
        EXPECT_EQ(sim().journal().last("GET").host, c.journalHost);
    }
}

TEST_F(SimulatorTest, RoutesMatchByMethodAndPathAndLaterRoutesWin) {
    // The inner lambda holds its own copy of the text, because the handler runs long after this
    // call has returned.
    auto text = [](std::string body) { return [body](const sim::Request&) { return answerText(body); }; };
    // The general pattern is registered first so that the special path can override it. In the
    // opposite order the wildcard, as the later route, would take /items/special as well.
    sim().route("*", "GET", "/items/*", text("any item"));
    sim().route("*", "GET", "/items/special", text("special item"));
    sim().route("*", "*", "/any-method", text("any method"));
    sim().route("*", "POST", "/post-only", text("posted"));
    sim().route("*", "GET", "/replaced", text("old"));
    sim().route("*", "GET", "/replaced", text("new"));
    // A pattern without a leading slash is treated as if it had one, so this answers
    // /api/relative.
    sim().route("*", "GET", "api/relative", text("relative"));
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void and could not serve as a handler. The exception becomes a 500 that carries its message.
    sim().route("*", "GET", "/throws",
                [](const sim::Request&) -> sim::Response { throw std::runtime_error("boom"); });
    struct Case {
        const char* method;
        const char* path;
        int status;
        const char* body;
    } cases[] = {
        {"GET", "/items/42", 200, "any item"},
        {"GET", "/items/special", 200, "special item"},
        {"DELETE", "/any-method", 200, "any method"},
        {"POST", "/post-only", 200, "posted"},
        {"GET", "/post-only", 404, "Not Found"},
        {"GET", "/replaced", 200, "new"},
        {"GET", "/api/relative", 200, "relative"},
        {"HEAD", "/items/42", 200, ""},  // GET routes answer HEAD, without a body
        {"GET", "/nowhere", 404, "Not Found"},
        {"GET", "/throws", 500, "simulator handler failed: boom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        // HEAD needs curl's own option. With -X HEAD curl would change only the method's name and
        // still wait for the body that Content-Length announces.
        std::vector<std::string> args = std::string(c.method) == "HEAD"
                                            ? std::vector<std::string>{"--head"}
                                            : std::vector<std::string>{"-X", c.method};
        CurlResult result = fetch(std::string("http://ws.velmora.test") + c.path, args);
        ASSERT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.body, c.body);
    }
    // A POST without a body is answered at once and journaled without a length it never had.
    EXPECT_EQ(sim().journal().last("POST").headers.count("Content-Length"), 0u);
}

TEST_F(SimulatorTest, JournalRecordsEveryRequestAsSent) {
    sim().route("ws.velmora.test", "POST", "/api/form", [](const sim::Request&) { return answerText("ok"); });
    // --data-binary sends the bytes as given, and curl adds the form content type checked below.
    // One parameter sits in the query and others in the body, so that formValue is tried on both.
    ASSERT_EQ(fetch("https://ws.velmora.test/api/form?a=1&b=two%20words",
                    {"-H", "X-Test: yes", "--data-binary", "k=v+w&z=%E4%B8%AD&empty="})
                  .exitCode,
              0);
    ASSERT_EQ(fetch("http://other.velmora.test/missing").exitCode, 0);

    auto all = sim().journal().all();
    // The journal keeps the order of arrival, so the POST is at index 0 and the GET at index 1.
    ASSERT_EQ(all.size(), 2u);
    const sim::Request& post = all[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.scheme, "https");
    EXPECT_EQ(post.host, "ws.velmora.test");
    EXPECT_EQ(post.path, "/api/form");
    EXPECT_EQ(post.query, "a=1&b=two%20words");
    // Query and body are recorded still encoded; decoding is left to formValue, which turns v+w
    // into v w.
    EXPECT_EQ(post.body, "k=v+w&z=%E4%B8%AD&empty=");
    // Header names are looked up without regard to case: the client sent X-Test.
    EXPECT_EQ(post.header("x-test"), "yes");
    EXPECT_EQ(post.header("Host"), "ws.velmora.test");
    EXPECT_EQ(post.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(post.headers.count("REMOTE_ADDR"), 0u);  // only what was on the wire
    EXPECT_EQ(post.formValue("b"), "two words");
    EXPECT_EQ(post.formValue("k"), "v w");
    EXPECT_EQ(post.formValue("z"), "中");
    // A field that is present but empty gives an empty string, while a missing one gives no value
    // at all.
    EXPECT_EQ(post.formValue("empty"), "");
    EXPECT_EQ(post.formValue("absent"), std::nullopt);
    EXPECT_EQ(all[1].method, "GET");
    EXPECT_EQ(all[1].host, "other.velmora.test");

    EXPECT_EQ(sim().journal().last("POST").path, "/api/form");
    EXPECT_EQ(sim().journal().last("GET", "other.velmora.test").path, "/missing");
    // Only the POST went to this host, so no GET matches and last() throws instead of returning an
    // empty request.
    EXPECT_THROW(sim().journal().last("GET", "ws.velmora.test"), std::out_of_range);
    // As with routes, the leading slash may be left out of the pattern, and a star stands for any
    // method.
    EXPECT_EQ(sim().journal().matching("GET", "missing").size(), 1u);
    EXPECT_EQ(sim().journal().matching("*", "/api/*").size(), 1u);
    sim().journal().clear();
    EXPECT_EQ(sim().journal().size(), 0u);
}

TEST_F(SimulatorTest, FormValuesOfOtherBodiesAreNotRead) {
    // Built by hand, without any traffic. The JSON content type keeps the body from being read as
    // a form, but the query is read all the same.
    sim::Request request;
    request.headers.emplace("Content-Type", "application/json");
    request.body = "k=v";
    request.query = "q=%zz%41";  // a broken escape stays as it is
    EXPECT_EQ(request.formValue("k"), std::nullopt);
    // The escape %41 after the broken one is still decoded, to A.
    EXPECT_EQ(request.formValue("q"), "%zzA");
}

TEST_F(SimulatorTest, MultipartBodyIsKeptByteForByte) {
    sim().route("*", "PUT", "/api/account/avatar", [](const sim::Request&) { return answerText("stored"); });
    fs::path image = home() / "avatar.png";
    // The length is passed because the data contains a NUL byte; without it the string would end
    // there, after eight bytes. The search in the recorded body below uses the same 13 bytes.
    ASSERT_TRUE(plat::writeFileAtomically(image, std::string("\x89PNG\r\n\x1a\n\0bytes", 13)));
    // -F builds a multipart body and would send a POST by default, so the method is set to PUT.
    CurlResult result =
        fetch("http://ws.velmora.test/api/account/avatar",
              {"-X", "PUT", "-F",
               "image=@" + image.string() + ";filename=avatar.png;type=application/octet-stream"});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.body, "stored");

    sim::Request put = sim().journal().last("PUT");
    std::string type = put.header("Content-Type");
    // curl picks a new boundary for each request, so it is read from the header and then looked
    // for at the start of the body.
    ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
    std::string boundary = type.substr(type.find('=') + 1);
    EXPECT_EQ(put.body.rfind("--" + boundary + "\r\n", 0), 0u);
    EXPECT_NE(put.body.find("name=\"image\"; filename=\"avatar.png\""), std::string::npos);
    EXPECT_NE(put.body.find(std::string("\x89PNG\r\n\x1a\n\0bytes", 13)), std::string::npos);
    // curl was given no such header, so it must not appear among those recorded.
    EXPECT_EQ(put.headers.count("X-Velmora-Sim-Content-Type"), 0u);
}

TEST_F(SimulatorTest, ResponseDelayHoldsAnswersBackUntilStop) {
    sim().route("*", "GET", "/slow", [](const sim::Request&) { return answerText("late"); });
    sim().setResponseDelay(1h);
    std::atomic<bool> answered = false;
    CurlResult result;
    // fetch blocks until the answer comes, so it needs a thread of its own while this one watches
    // the journal and stops the simulator.
    std::thread client([&] {
        result = fetch("http://ws.velmora.test/slow");
        answered = true;
    });
    bool arrived = arrivals(1);
    // Read after the request has arrived and before stop(), since stopping lets the answer go.
    bool answeredEarly = answered;
    sim().stop();  // must not wait out the hour
    client.join();
    // Asserted only after the join: a failing ASSERT returns at once, and destroying a thread that
    // is still joinable ends the program.
    ASSERT_TRUE(arrived);
    EXPECT_FALSE(answeredEarly);
    // Stopping delivers the delayed answer in full and does not cut the connection.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.body, "late");
}

// A long delay, or a handler's long wait, holds the answer back until the test lets it go; a
// request that arrives after the release waits as usual.
TEST_F(SimulatorTest, ReleaseWaitsLetsTheAnswersHeldBackGo) {
    struct Case {
        const char* name;
        bool delay;  // else the handler waits
    };
    for (const Case& c : {Case{"response delay", true}, Case{"handler's wait", false}}) {
        SCOPED_TRACE(c.name);
        // Each pass ends with a stopped simulator, so the next one needs a new one. That also
        // starts the journal at zero for arrivals(1).
        restartSimulator();
        sim().route("*", "GET", "/slow", [this, c](const sim::Request&) {
            if (!c.delay) sim().waitUnlessStopped(1h);
            return answerText("late");
        });
        if (c.delay) sim().setResponseDelay(1h);
        // The thread writes to the caller's flag and result by reference, so both must live until
        // it is joined.
        auto slowFetch = [&](std::atomic<bool>& answered, CurlResult& result) {
            return std::thread([&] {
                result = fetch("http://ws.velmora.test/slow");
                answered = true;
            });
        };
        std::atomic<bool> firstAnswered = false, secondAnswered = false;
        CurlResult first, second;
        std::thread firstClient = slowFetch(firstAnswered, first);
        ASSERT_TRUE(arrivals(1));
        EXPECT_FALSE(firstAnswered);
        // Frees only what is waiting at this moment. The second request is sent afterwards and is
        // held again until stop().
        sim().releaseWaits();
        firstClient.join();
        EXPECT_EQ(first.body, "late");

        std::thread secondClient = slowFetch(secondAnswered, second);
        // The journal still holds the first request, hence two.
        ASSERT_TRUE(arrivals(2));
        EXPECT_FALSE(secondAnswered);
        sim().stop();
        secondClient.join();
        EXPECT_EQ(second.body, "late");
    }
}

// A held answer sends its first part at once and the rest only when released.
TEST_F(SimulatorTest, AHeldAnswerSendsItsFirstPartAndTheRestWhenReleased) {
    sim().route("*", "GET", "/held", [](const sim::Request&) {
        sim::Response response = answerText("first|rest");
        // first| is six bytes long, so the held part begins at index 6 with rest.
        response.heldFrom = 6;
        return response;
    });
    const fs::path output = home() / "held.out";
    // Reads the whole file anew each time. While curl has not created it yet, the result is an
    // empty string.
    auto received = [&] {
        std::ifstream in(output, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::atomic<bool> answered = false;
    CurlResult whole;
    // Set up before the client starts, so that it is already watching when curl creates the file.
    const vtest::FolderWatch outputFolder(home());
    std::thread client([&] {
        // Without --no-buffer curl could keep the first part in its own buffer, and the file would
        // not show it before the release.
        whole = fetch("http://ws.velmora.test/held", {"--no-buffer", "--output", output.string()});
        answered = true;
    });
    // The output file holds the headers as well, so the blank line before first| shows that
    // nothing else precedes it in the body.
    const bool firstPart = outputFolder.waitFor([&] { return received().ends_with("\r\n\r\nfirst|"); }, 10s);
    const bool answeredEarly = answered;
    // Taken before the release, because afterwards the file grows to the full answer. The checks
    // wait until the client has been joined.
    const std::string early = received();
    sim().releaseWaits();
    client.join();
    EXPECT_TRUE(firstPart) << early;
    EXPECT_FALSE(answeredEarly);
    EXPECT_TRUE(early.ends_with("first|")) << early;
    EXPECT_EQ(whole.exitCode, 0);
    EXPECT_TRUE(received().ends_with("\r\n\r\nfirst|rest")) << received();
}

// Ranges are answered as partial content, from whole and from held answers alike.
TEST_F(SimulatorTest, RangesAreAnsweredAsPartialContent) {
    sim().route("*", "GET", "/whole", [](const sim::Request&) { return answerText("first|rest"); });
    sim().route("*", "GET", "/held", [](const sim::Request&) {
        sim::Response response = answerText("first|rest");
        response.heldFrom = 6;
        return response;
    });
    for (const char* path : {"/whole", "/held"}) {
        SCOPED_TRACE(path);
        // Both ends of a range are included, so 0-4 means five bytes of the ten.
        const CurlResult head = fetch(std::string("http://ws.velmora.test") + path, {"--range", "0-4"});
        EXPECT_EQ(head.status, 206);
        EXPECT_EQ(head.header("content-range"), "bytes 0-4/10");
        EXPECT_EQ(head.body, "first");
        // An open range runs to the last byte, index 9. On the held route it starts exactly at the
        // held part, yet nothing here releases it, so the ranged answer must come without waiting.
        const CurlResult tail = fetch(std::string("http://ws.velmora.test") + path, {"--range", "6-"});
        EXPECT_EQ(tail.status, 206);
        EXPECT_EQ(tail.header("content-range"), "bytes 6-9/10");
        EXPECT_EQ(tail.body, "rest");
    }
}

TEST_F(SimulatorTest, WaitUnlessStoppedReportsWhetherItRanItsCourse) {
    // Has to come before the stop, since a stopped simulator no longer lets a wait run its course.
    EXPECT_TRUE(sim().waitUnlessStopped(1ms));
    std::thread stopper([&] { sim().stop(); });
    // Whether the stop comes before the wait or during it; an endless wait ends too.
    EXPECT_FALSE(sim().waitUnlessStopped(plat::Seconds::max()));
    stopper.join();
}

TEST_F(SimulatorTest, SettingsSendEveryHostToTheSimulator) {
    plat::Json settings = sim().settings();
    // These are curl's connect-to entries, host:port:host:port. The empty first host matches any
    // name, so only the port decides where a request goes. The comparison also fixes the order of
    // the entries.
    EXPECT_EQ(settings["connectTo"],
              plat::Json::array({":80:127.0.0.1:" + std::to_string(sim().httpPort()),
                                 ":888:127.0.0.1:" + std::to_string(sim().httpPort()),
                                 ":443:127.0.0.1:" + std::to_string(sim().httpsPort())}));
    EXPECT_EQ(settings["caFiles"], plat::Json::array({sim().caFile().string()}));
    EXPECT_EQ(settings["operatorHost"], plat::BuildSettings::shared().string("operatorHost"));
    EXPECT_EQ(settings["operatorHost"], sim().webService().host());
    EXPECT_EQ(settings["probeURL"], plat::BuildSettings::shared().value("probeURL"));
    EXPECT_NE(sim().httpPort(), sim().httpsPort());

    fs::path written = sim().writeSettingsFile();
    EXPECT_EQ(written, sim().workDir() / "settings.json");
    // The test does not create the demo folder itself, so writing to a chosen path has to work
    // without that.
    fs::path chosen = sim().writeSettingsFile(home() / "demo" / "settings.json");
    for (const auto& path : {written, chosen}) {
        auto text = plat::readFile(path);
        ASSERT_TRUE(text);
        EXPECT_EQ(plat::Json::parse(*text), settings);
    }

    // The file is what the program reads as its settings.
    setenv("VELMORA_SETTINGS", chosen.c_str(), 1);
    plat::BuildSettings::shared().reload();
    // The variable applies to the whole process, so it is removed right after the reload and does
    // not reach later tests.
    unsetenv("VELMORA_SETTINGS");
    EXPECT_EQ(plat::BuildSettings::shared().loadProblem(), "");
    EXPECT_EQ(plat::BuildSettings::shared().strings("connectTo"),
              settings["connectTo"].get<std::vector<std::string>>());
    EXPECT_EQ(plat::BuildSettings::shared().strings("caFiles"),
              settings["caFiles"].get<std::vector<std::string>>());
}

TEST_F(SimulatorTest, PlainOnlySimulatorOffersNoTls) {
    sim::Options options;
    options.https = false;
    restartSimulator(options);
    // Port 0 stands for no TLS listener; accordingly the entry for 443 and the authority file are
    // missing below.
    EXPECT_EQ(sim().httpsPort(), 0);
    EXPECT_EQ(sim().settings()["connectTo"],
              plat::Json::array({":80:127.0.0.1:" + std::to_string(sim().httpPort()),
                                 ":888:127.0.0.1:" + std::to_string(sim().httpPort())}));
    EXPECT_EQ(sim().settings()["caFiles"], plat::Json::array());
    EXPECT_EQ(fetch("http://ws.velmora.test/").status, 404);
    EXPECT_NE(fetch("https://ws.velmora.test/").exitCode, 0);  // nothing sends it anywhere
}

TEST_F(SimulatorTest, BusyPortIsAnErrorThatLeavesTheRunningSimulatorAlone) {
    sim::Options first;
    // Both simulators share this folder, so a failed second start could overwrite the authority
    // that the running one depends on.
    first.workDir = home() / "sim";
    restartSimulator(first);
    auto authority = plat::readFile(sim().caFile());
    ASSERT_TRUE(authority);
    for (bool busyHttps : {false, true}) {
        SCOPED_TRACE(busyHttps ? "https port busy" : "http port busy");
        // Only one port is set to a busy one in each pass, so that each listener's failure is seen
        // by itself.
        sim::Options second = first;
        (busyHttps ? second.httpsPort : second.httpPort) = busyHttps ? sim().httpsPort() : sim().httpPort();
        EXPECT_THROW(sim::Simulator{second}, std::runtime_error);
        // The same bytes as before mean that the failed start did not replace the authority file.
        EXPECT_EQ(plat::readFile(sim().caFile()), authority);
    }
    // fetch trusts the authority file on disk, so an answer over https shows that the running
    // server's certificate still fits it.
    EXPECT_EQ(fetch("https://ws.velmora.test/").status, 404);
}

TEST_F(SimulatorTest, WorkFolderHoldsTheKeysAndATemporaryOneGoesAway) {
    // Copied now, because the restart below destroys the simulator that owns this folder.
    fs::path temporary = sim().workDir();
    for (const char* name : {"ca.pem", "server.pem", "key.pem"})
        EXPECT_TRUE(fs::exists(temporary / name)) << name;
    struct stat info {};
    ASSERT_EQ(stat((temporary / "key.pem").c_str(), &info), 0);
    // The mask drops the file type bits of st_mode. What remains must let the owner alone read and
    // write the private key.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    sim::Options options;
    options.workDir = home() / "sim";
    restartSimulator(options);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(sim().caFile(), home() / "sim" / "ca.pem");
    // This destroys the simulator that used the chosen folder, the moment at which a temporary
    // folder would be removed.
    restartSimulator();
    EXPECT_TRUE(fs::exists(home() / "sim" / "ca.pem"));  // a folder the caller chose is the caller's
}

}  // namespace
