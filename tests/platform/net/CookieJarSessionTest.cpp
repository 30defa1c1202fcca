#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/Shutdown.h"
#include "platform/net/CookieStore.h"
#include "tests/platform/net/NetFixture.h"

namespace vtest {
namespace {

using plat::HttpRequest;
using plat::HttpSession;
using plat::HttpSessionConfiguration;

constexpr const char* kTenYears = "; Max-Age=315360000";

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

// Any host: "/set" answers with the cookies the test gives it, "/api/echo" with the Cookie header it got.
// The TLS certificate also covers kSites hosts of sites of their own, "site0.test" on.
class CookieJarSessionTest : public NetFixture {
protected:
    static constexpr int kSites = 80;

    void SetUp() override {
        NetFixture::SetUp();
        sim::Options options;
        for (int i = 0; i < kSites; ++i) options.extraHosts.push_back(siteHost(i));
        sim = std::make_unique<sim::Simulator>(options);
        const plat::Json settings = sim->settings();
        for (auto it = settings.begin(); it != settings.end(); ++it)
            plat::BuildSettings::shared().set(it.key(), *it);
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

    static std::string siteHost(int i) { return "site" + std::to_string(i) + ".test"; }

    void answerWith(std::vector<std::string> setCookies) {
        std::lock_guard lock(mutex_);
        toSet_ = std::move(setCookies);
    }

    static std::shared_ptr<HttpSession> sessionWith(std::shared_ptr<plat::CookieStore> store) {
        HttpSessionConfiguration config = HttpSessionConfiguration::ephemeralConfiguration();
        config.cookieStore = std::move(store);
        return HttpSession::create(config);
    }

    struct Step {
        // "login": the TLS login; "file": the jar read again from its file once `cookies` (entries of
        // the file) are added to it; "send": a request to the service over TLS; "days": `count` days
        // pass; "plain sites": `count` sites answer over plain HTTP with one long-lived cookie each;
        // "sites": the same over TLS, handed to the jar as the network hands it an answer's lines
        // (a certificate naming thousands of hosts would take minutes of handshakes); otherwise the
        // address that sets `cookies`.
        std::string from;
        std::vector<std::string> cookies;
        int count = 0;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
        std::string overTls;  // the Cookie header to https://ws.velmora.test/api/echo
        std::string otherAddress;
        std::string overOther;  // the Cookie header to otherAddress
    };

    // Runs each case's steps on a jar of its own, then asks both addresses, at once and after the jar
    // is read again from its file.
    void check(const std::vector<Case>& cases) {
        const auto file = plat::Paths::dataDir() / "Cookies.json";
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::filesystem::remove(file);
            auto store = std::make_shared<plat::CookieStore>(file);
            auto session = sessionWith(store);
            for (const auto& step : c.steps) {
                if (step.from == "days") {
                    loop().runFor(std::chrono::hours(24 * step.count));
                    continue;
                }
                if (step.from == "plain sites") {
                    answerWith({std::string("one=1; Path=/") + kTenYears});
                    for (int i = 0; i < step.count; ++i)
                        ASSERT_FALSE(
                            run(session, HttpRequest(url("http://flood" + std::to_string(i) + ".test/set")))
                                ->error);
                    continue;
                }
                if (step.from == "sites") {
                    for (int i = 0; i < step.count; ++i)
                        store->setCookiesFromHeaders({std::string("one=1; Path=/") + kTenYears},
                                                     url("https://flood" + std::to_string(i) + ".test/"));
                    continue;
                }
                if (step.from == "send") {
                    ASSERT_FALSE(run(session, HttpRequest(url("https://ws.velmora.test/api/echo")))->error);
                    continue;
                }
                if (step.from == "file") {
                    // Made first, so that what the jar still has to write is in the file.
                    auto written = std::make_shared<plat::CookieStore>(file);
                    auto text = plat::readFile(file);
                    ASSERT_TRUE(text && text->size() > 2);
                    text->pop_back();
                    for (const auto& entry : step.cookies) *text += "," + entry;
                    ASSERT_TRUE(plat::writeFileAtomically(file, *text + "]"));
                    store = std::make_shared<plat::CookieStore>(file);
                    session = sessionWith(store);
                    continue;
                }
                HttpRequest request(
                    url(step.from == "login" ? "https://ws.velmora.test/api/login" : step.from));
                if (step.from == "login") request.method = "POST";
                answerWith(step.cookies);
                ASSERT_FALSE(run(session, request)->error);
            }
            for (const bool reloaded : {false, true}) {
                SCOPED_TRACE(reloaded ? "after the jar is read again from its file" : "at once");
                if (reloaded) {
                    store = std::make_shared<plat::CookieStore>(file);
                    session = sessionWith(store);
                }
                EXPECT_LE(store->allCookies().size(), plat::CookieStore::kMaxCookiesAtAll);
                auto tls = run(session, HttpRequest(url("https://ws.velmora.test/api/echo")));
                ASSERT_FALSE(tls->error);
                EXPECT_EQ(brief(tls->body), c.overTls);
                auto other = run(session, HttpRequest(url(c.otherAddress)));
                ASSERT_FALSE(other->error);
                EXPECT_EQ(brief(other->body), c.overOther);
            }
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::string> toSet_;
};

// Cookies from plain HTTP, as any hotspot can answer the web service's plain address or a plain host of
// its parent domain, never replace, shadow or crowd out the session cookie of the TLS login; plain
// cookies of their own names still go where they belong.
TEST_F(CookieJarSessionTest, PlainHttpNeverStandsInForTheTlsSession) {
    const std::string big = std::string(3990, 'x') + kTenYears;
    const std::vector<std::string> twoBig = {"a=" + big + "; Path=/api", "b=" + big + "; Path=/api"};
    const std::string wsPlain = "http://ws.velmora.test/api/echo";
    const std::string portalPlain = "http://portal.velmora.test/api/echo";
    check({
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
    });
}

// Pages with pictures on many hosts, or a file of a session that used many, fill the jar with cookies of
// other sites; each gives its own before the web service's session goes, and cookie name prefixes keep
// the promise they make.
TEST_F(CookieJarSessionTest, OtherSitesNeverPushTheSessionOut) {
    const std::string small(60, 'v');
    // Answers of `sites` sites from `first` on, each setting `count` long-lived cookies over TLS.
    const auto flood = [&](int first, int sites) {
        std::vector<Step> steps;
        for (int i = first; i < first + sites; ++i) {
            Step step{"https://" + siteHost(i) + "/set", {}};
            for (int k = 0; k < 50; ++k)
                step.cookies.push_back("c" + std::to_string(k) + "=" + small + "; Path=/" + kTenYears);
            steps.push_back(std::move(step));
        }
        return steps;
    };
    const auto fifty = [] {
        std::string header;
        for (int k = 0; k < 50; ++k) header += (k ? "; c" : "c") + std::to_string(k) + "=<60>";
        return header;
    }();
    const auto steps = [](std::initializer_list<std::vector<Step>> parts) {
        std::vector<Step> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const Step login{"login", {}};
    // 200 sites of 50 cookies each, all used after the login.
    Step usedFile{"file", {}};
    const double later = plat::currentClock().wallNow() + 60;
    for (int i = 0; i < 200; ++i)
        for (int k = 0; k < 50; ++k)
            usedFile.cookies.push_back(R"({"name":"c)" + std::to_string(k) + R"(","value":"v","domain":")" +
                                       siteHost(i) + R"(","hostOnly":true,"path":"/","secure":true,)" +
                                       R"("httpOnly":false,"expires":4102444800,"created":1,"lastAccess":)" +
                                       std::to_string(later) + "}");
    const std::string wsPlain = "http://ws.velmora.test/api/echo";
    check({
        {"sixty sites set fifty cookies each over TLS after the login", steps({{login}, flood(0, 60)}),
         "VLMSESSION=real", "https://site59.test/api/echo", fifty},
        {"a jar kept full while answers of the service and of other sites set cookies",
         steps({{login},
                flood(0, 60),
                {{"https://ws.velmora.test/set", {std::string("lang=en; Path=/") + kTenYears}}},
                flood(60, 20)}),
         "VLMSESSION=real; lang=en", wsPlain, ""},
        {"a file of 10,000 TLS cookies of other sites, used after the session",
         {login, usedFile},
         "VLMSESSION=real",
         wsPlain,
         ""},
        {"prefixed names from the service's plain address",
         {login,
          {"http://ws.velmora.test/set",
           {std::string("__Secure-VLMSESSION=x; Path=/") + kTenYears,
            std::string("__Host-id=x; Path=/") + kTenYears,
            std::string("__host-id2=x; Path=/") + kTenYears}}},
         "VLMSESSION=real",
         wsPlain,
         ""},
        {"__Host- cookies for the whole domain or another path over TLS",
         {login,
          {"https://portal.velmora.test/set",
           {std::string("__Host-VLMSESSION=x; Secure; Path=/; Domain=velmora.test") + kTenYears}},
          {"https://ws.velmora.test/set", {std::string("__HOST-pref=x; Secure; Path=/api") + kTenYears}}},
         "VLMSESSION=real",
         "https://portal.velmora.test/api/echo",
         ""},
        {"prefixed cookies as they must be",
         {login,
          {"https://ws.velmora.test/set",
           {std::string("__Host-id=h; Secure; Path=/") + kTenYears,
            std::string("__Secure-id=s; Secure; Path=/; Domain=velmora.test") + kTenYears}}},
         "VLMSESSION=real; __Host-id=h; __Secure-id=s",
         "https://portal.velmora.test/api/echo",
         "__Secure-id=s"},
    });
}

// A session its service keeps sending stays however many other sites set a cookie each, before and
// after the jar is read again from its file, as browsers keep cookies used in the last 30 days; the
// jar stays within its bound all the same.
TEST_F(CookieJarSessionTest, ASessionInUseOutlastsAnyNumberOfSites) {
    const Step login{"https://ws.velmora.test/set", {std::string("VLMSESSION=real; Path=/") + kTenYears}};
    const Step loginWithLang{
        "https://ws.velmora.test/set",
        {std::string("VLMSESSION=real; Path=/") + kTenYears, std::string("lang=en; Path=/") + kTenYears}};
    const Step send{"send", {}};
    const Step restart{"file", {}};
    const auto sites = [](int count) { return Step{"sites", {}, count}; };
    const auto plainSites = [](int count) { return Step{"plain sites", {}, count}; };
    // Set 40 days ago and sent every day since.
    const auto usedDaily = [&](const Step& first) {
        std::vector<Step> steps{first};
        for (int day = 0; day < 40; ++day) {
            steps.push_back({"days", {}, 1});
            steps.push_back(send);
        }
        return steps;
    };
    const auto then = [](std::vector<Step> steps, std::initializer_list<Step> more) {
        steps.insert(steps.end(), more);
        return steps;
    };
    const std::string echo = "https://ws.velmora.test/api/echo";
    check({
        {"sent every day for 40 days, the jar read again, then 3,000 plain sites",
         then(usedDaily(login), {restart, plainSites(3000)}), "VLMSESSION=real", echo, "VLMSESSION=real"},
        {"sent every day for 40 days, the jar read again, then 10,000 sites",
         then(usedDaily(loginWithLang), {restart, sites(10000)}), "VLMSESSION=real; lang=en", echo,
         "VLMSESSION=real; lang=en"},
        {"3,000 sites after the session",
         {login, send, sites(3000)},
         "VLMSESSION=real",
         echo,
         "VLMSESSION=real"},
        {"3,000 sites after the service's two cookies",
         {loginWithLang, send, sites(3000)},
         "VLMSESSION=real; lang=en",
         echo,
         "VLMSESSION=real; lang=en"},
        {"10,000 sites after the session",
         {login, send, sites(10000)},
         "VLMSESSION=real",
         echo,
         "VLMSESSION=real"},
        {"10,000 sites after the service's two cookies",
         {loginWithLang, send, sites(10000)},
         "VLMSESSION=real; lang=en",
         echo,
         "VLMSESSION=real; lang=en"},
        {"the service sets its session again with each answer, then 10,000 sites",
         {login, send, login, sites(10000)},
         "VLMSESSION=real",
         echo,
         "VLMSESSION=real"},
        {"the jar read again between the session's use and 10,000 sites",
         {login, send, restart, sites(10000)},
         "VLMSESSION=real",
         echo,
         "VLMSESSION=real"},
        {"10,000 sites, then the jar read again and 10,000 more",
         {login, send, sites(10000), restart, sites(10000)},
         "VLMSESSION=real",
         echo,
         "VLMSESSION=real"},
    });
}

// A Set-Cookie line holding a control character other than a tab is ignored whole (RFC 6265bis), so
// that nothing an answer slips in is stored or sent back.
TEST_F(CookieJarSessionTest, ControlCharactersInALineLeaveItOut) {
    const std::string ws = "https://ws.velmora.test/set";
    const std::string echo = "https://ws.velmora.test/api/echo";
    const auto line = [](const std::string& pair) { return pair + "; Path=/" + kTenYears; };
    check({
        {"a vertical tab in the value", {{ws, {line("a=x\vy"), line("b=2")}}}, "b=2", echo, "b=2"},
        {"a vertical tab in the name", {{ws, {line("a\vz=1"), line("b=2")}}}, "b=2", echo, "b=2"},
        {"a start-of-heading in the value", {{ws, {line("a=\x01"), line("b=2")}}}, "b=2", echo, "b=2"},
        {"a delete in the value", {{ws, {line("a=x\x7fy"), line("b=2")}}}, "b=2", echo, "b=2"},
        {"a control character in an attribute",
         {{ws, {"a=1; Path=/\x1b" + std::string(kTenYears), line("b=2")}}},
         "b=2",
         echo,
         "b=2"},
    });
}

// The names of the persistent cookies a cookie file holds.
std::set<std::string> namesInFile(const std::filesystem::path& file) {
    std::set<std::string> names;
    const auto text = plat::readFile(file);
    if (!text) return names;
    for (const auto& entry : plat::Json::parse(*text)) names.insert(entry.at("name").get<std::string>());
    return names;
}

// The shutdown writes the jar once the network has stopped: a cookie an answer brings while the
// shutdown writes (started by the write itself, as the network would bring one then) is either in the
// file or never in the jar.
TEST_F(CookieJarSessionTest, TheShutdownWritesTheJarOnceTheNetworkHasStopped) {
    const auto file = plat::Paths::dataDir() / "Cookies.json";
    auto store = std::make_shared<plat::CookieStore>(file);
    auto session = sessionWith(store);
    const auto set = [&](const std::string& line) {
        answerWith({line + "; Path=/" + kTenYears});
        ASSERT_FALSE(run(session, HttpRequest(url("https://ws.velmora.test/set")))->error);
    };
    set("early=1");
    // Within the write interval: written by the shutdown.
    set("waiting=1");
    answerWith({std::string("late=1; Path=/") + kTenYears});
    std::shared_ptr<plat::HttpTask> late;
    plat::CookieStore::setBeforeFileWrite([&] {
        if (late || !plat::isMainThread()) return;
        late = session->dataTask(HttpRequest(url("https://ws.velmora.test/set")), {});
        late->resume();
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (late->state() != plat::HttpTask::State::Completed && std::chrono::steady_clock::now() < bound)
            std::this_thread::yield();
        EXPECT_EQ(late->state(), plat::HttpTask::State::Completed);
    });
    struct Unhook {
        ~Unhook() { plat::CookieStore::setBeforeFileWrite({}); }
    } unhook;
    plat::shutdown();
    ASSERT_TRUE(late);
    std::set<std::string> inJar;
    for (const auto& cookie : store->allCookies()) inJar.insert(cookie.name);
    EXPECT_TRUE(inJar.contains("waiting"));
    EXPECT_EQ(namesInFile(file), inJar);
}

// One store at a time writes a file: a second store of it (a session made again) takes over what the
// first has not written, and the first, still in use, writes it no more.
TEST_F(CookieJarSessionTest, OneStoreAtATimeWritesAFile) {
    const auto file = plat::Paths::dataDir() / "Cookies.json";
    enum class End { FirstLetGoLast, LoopRunsTheWrites };
    const std::pair<std::string, End> cases[] = {
        {"the first store let go last", End::FirstLetGoLast},
        {"the loop runs both stores' writes", End::LoopRunsTheWrites},
    };
    for (const auto& [name, end] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::remove(file);
        auto first = std::make_shared<plat::CookieStore>(file);
        auto firstSession = sessionWith(first);
        const auto set = [&](const std::shared_ptr<HttpSession>& session, const std::string& line) {
            answerWith({line + "; Path=/" + kTenYears});
            ASSERT_FALSE(run(session, HttpRequest(url("https://ws.velmora.test/set")))->error);
        };
        set(firstSession, "VLMSESSION=real");
        auto second = std::make_shared<plat::CookieStore>(file);
        auto secondSession = sessionWith(second);
        loop().runFor(plat::CookieStore::kWriteInterval);
        set(secondSession, "fresh=1");
        set(firstSession, "stale=1");
        switch (end) {
            case End::FirstLetGoLast:
                secondSession.reset();
                second.reset();
                firstSession.reset();
                first.reset();
                break;
            case End::LoopRunsTheWrites:
                loop().runFor(plat::CookieStore::kWriteInterval);
                settle();
                break;
        }
        for (const bool reloaded : {false, true}) {
            SCOPED_TRACE(reloaded ? "read again by a store of its own" : "the file");
            if (reloaded) {
                auto session = sessionWith(std::make_shared<plat::CookieStore>(file));
                EXPECT_EQ(run(session, HttpRequest(url("https://ws.velmora.test/api/echo")))->body,
                          "VLMSESSION=real; fresh=1");
            } else {
                EXPECT_EQ(namesInFile(file), (std::set<std::string>{"VLMSESSION", "fresh"}));
            }
        }
    }
}

// The cookie file is written by a worker, the latest jar once the write before it is done: while a
// write is held, answers set cookies and requests carry them, and those answers make one write more.
TEST_F(CookieJarSessionTest, TheNetworkThreadNeverWaitsForTheFile) {
    struct Writes {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = true;
        int count = 0;
        std::set<std::thread::id> threads;
    };
    auto writes = std::make_shared<Writes>();
    plat::CookieStore::setBeforeFileWrite([writes] {
        std::unique_lock lock(writes->mutex);
        ++writes->count;
        writes->threads.insert(std::this_thread::get_id());
        writes->changed.notify_all();
        writes->changed.wait(lock, [&] { return !writes->held; });
    });
    struct Unhook {
        ~Unhook() { plat::CookieStore::setBeforeFileWrite({}); }
    } unhook;
    const auto waitForWrites = [&](int count) {
        std::unique_lock lock(writes->mutex);
        return writes->changed.wait_for(lock, std::chrono::seconds(10),
                                        [&] { return writes->count >= count; });
    };

    const auto file = plat::Paths::dataDir() / "Cookies.json";
    auto session = sessionWith(std::make_shared<plat::CookieStore>(file));
    HttpRequest login(url("https://ws.velmora.test/api/login"));
    login.method = "POST";
    ASSERT_FALSE(run(session, login)->error);
    ASSERT_TRUE(waitForWrites(1));

    // The first write is held on its thread.
    for (int i = 0; i < 20; ++i) {
        std::vector<std::string> cookies;
        for (int k = 0; k < 50; ++k)
            cookies.push_back("c" + std::to_string(k) + "=" + std::string(4000, 'v') + kTenYears);
        answerWith(cookies);
        ASSERT_FALSE(run(session, HttpRequest(url("https://" + siteHost(i) + "/set")))->error);
    }
    EXPECT_EQ(run(session, HttpRequest(url("https://ws.velmora.test/api/echo")))->body, "VLMSESSION=real");
    {
        std::lock_guard lock(writes->mutex);
        EXPECT_EQ(writes->count, 1);
        EXPECT_FALSE(writes->threads.contains(std::this_thread::get_id()));
        writes->held = false;
    }
    writes->changed.notify_all();
    loop().runFor(plat::CookieStore::kWriteInterval);
    ASSERT_TRUE(waitForWrites(2));

    plat::CookieStore reread(file);
    EXPECT_EQ(reread.allCookies().size(), 20 * 50 + 1u);
    EXPECT_EQ(reread.cookieHeader(url("https://ws.velmora.test/")), "VLMSESSION=real");
    std::lock_guard lock(writes->mutex);
    EXPECT_EQ(writes->count, 2);
    EXPECT_EQ(writes->threads.size(), 1u);
    EXPECT_FALSE(writes->threads.contains(std::this_thread::get_id()));
}

}  // namespace
}  // namespace vtest
