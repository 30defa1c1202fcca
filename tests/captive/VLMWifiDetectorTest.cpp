/*
 * Checks how the answer to one GET of /ping becomes a Wi-Fi state and, for a captive network, the
 * address of its login page. Tests script the simulator's routes, start a probe and run the loop
 * until the callback fires. A table covers redirects, host matching and addresses found in HTML;
 * further tests cover the request itself, the time limit, shutdown and certificates. The last test
 * calls the two HTML search functions directly, without a network.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "captive/VLMWifiDetector.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Shutdown.h"
#include "platform/text/TextEncoding.h"
#include "tests/support/SimFixture.h"

namespace {

using namespace std::chrono_literals;
using sim::Response;

// The members are public because the table's set-up functions call them through a reference to
// this base class, which protected access would not allow from a derived test.
class VLMWifiDetectorTest : public vtest::SimFixture {
public:
    struct Result {
        std::optional<std::string> url;
        // NoAccess is also the starting value, so a case expecting it relies on calls to show that
        // the callback really ran.
        VLMWifiState state = VLMWifiState::NoAccess;
        int calls = 0;
    };

    // Starts a probe and runs the loop until it called back.
    Result probe() {
        Result result;
        // The detector is a temporary that nothing here holds after this statement, so the running
        // probe must keep it alive until the callback.
        VLMWifiDetector::create()->detectWifiConnection([&](const std::optional<std::string>& url,
                                                            VLMWifiState state,
                                                            const std::optional<std::string>&) {
            EXPECT_TRUE(plat::isMainThread());
            result.url = url;
            result.state = state;
            ++result.calls;
        });
        EXPECT_TRUE(loop().runUntil([&] { return result.calls > 0; }, 10s));
        return result;
    }

    void servePing(std::function<Response(const sim::Request&)> handler) {
        sim().route("ws.velmora.test", "GET", "/ping", std::move(handler));
    }
    void serve(const std::string& host, const std::string& path, Response response) {
        sim().route(host, "GET", path, [response](const sim::Request&) { return response; });
    }
};

Response page(std::string html) {
    return Response::text(std::move(html), "text/html");
}

// Points to the carrier's host. The same tag with another host is not accepted, as the case "meta
// refresh elsewhere than the carrier" shows.
const std::string kMetaRefresh =
    "<html><head><META HTTP-EQUIV=\"Refresh\" CONTENT=\"0;URL=http://wlan.carrier-portal.test/portal?ip=1\">"
    "</head></html>";

TEST_F(VLMWifiDetectorTest, ProbeOutcomes) {
    struct Case {
        const char* name;
        std::function<void(VLMWifiDetectorTest&)> setUp;
        std::optional<std::string> url;
        VLMWifiState state;
    };
    // All cases run in one test on the same simulator, so a route set by a later case has to win
    // over an earlier one for the same host and path.
    const std::vector<Case> cases = {
        {"open network",
         [](auto& t) { t.servePing([](auto&) { return Response::text("", "text/plain", 204); }); },
         std::nullopt, VLMWifiState::Online},
        {"ordinary page without redirect",
         [](auto& t) { t.servePing([](auto&) { return page("<html>hello</html>"); }); }, std::nullopt,
         VLMWifiState::NoAccess},
        {"own portal answering 404",
         [](auto& t) {
             // The 404 does not matter: the host of the redirect alone marks the portal, and the
             // address comes back with its query intact.
             t.servePing([](auto&) { return Response::redirect("http://wlan.vlmportal.test/login?ap=7"); });
             t.serve("wlan.vlmportal.test", "/login", Response::text("missing", "text/plain", 404));
         },
         "http://wlan.vlmportal.test/login?ap=7", VLMWifiState::Captive},
        {"fourth family ahead of the main portal row",
         [](auto& t) {
             // This host ends in the letters of the main portal's name but without a dot before
             // them, and is still expected to be captive.
             t.servePing([](auto&) { return Response::redirect("http://a.xvlmportal.test/x"); });
             t.serve("a.xvlmportal.test", "/x", page("portal"));
         },
         "http://a.xvlmportal.test/x", VLMWifiState::Captive},
        {"host in capitals",
         [](auto& t) {
             // Host names compare without regard to case, yet the address is handed back spelled
             // as the redirect gave it.
             t.servePing([](auto&) { return Response::redirect("http://WLAN.VLMPORTAL.TEST/login"); });
             t.serve("wlan.vlmportal.test", "/login", page("portal"));
         },
         "http://WLAN.VLMPORTAL.TEST/login", VLMWifiState::Captive},
        {"unknown host answering 204",
         [](auto& t) {
             // A redirect alone does not make a network captive: if the unknown host finally
             // answers 204, the state is Online.
             t.servePing([](auto&) { return Response::redirect("http://other.test/ok"); });
             t.serve("other.test", "/ok", Response::text("", "text/plain", 204));
         },
         std::nullopt, VLMWifiState::Online},
        {"unknown host with a meta refresh to the carrier",
         [](auto& t) {
             // For an unknown host the page itself is searched, and the address in the tag is
             // reported in place of the redirect's.
             t.servePing([](auto&) { return Response::redirect("http://other.test/hold"); });
             t.serve("other.test", "/hold", page(kMetaRefresh));
         },
         "http://wlan.carrier-portal.test/portal?ip=1", VLMWifiState::Captive},
        {"meta refresh elsewhere than the carrier",
         [](auto& t) {
             t.servePing([](auto&) {
                 return page("<META HTTP-EQUIV=\"Refresh\" CONTENT=\"0;URL=http://elsewhere.test/\">");
             });
         },
         std::nullopt, VLMWifiState::NoAccess},
        {"carrier page with the script line",
         [](auto& t) {
             // A carrier host is not reported by its redirect address. The page's script line
             // supplies the login address, so "/tportal/login" is expected and not "/start";
             // blanks around the dots and the equals sign are tolerated.
             t.servePing([](auto&) { return Response::redirect("http://wlan.carrier-portal.test/start"); });
             t.serve("wlan.carrier-portal.test", "/start",
                     page("<script>window . location.href = "
                          "\"http://wlan.carrier-portal.test/tportal/login\"</script>"));
         },
         "http://wlan.carrier-portal.test/tportal/login", VLMWifiState::Captive},
        {"carrier page without the script line",
         [](auto& t) {
             // Unlike the own portal, the carrier's host is not enough by itself. Without an
             // address in the page there is nowhere to log in, and the result is NoAccess.
             t.servePing([](auto&) { return Response::redirect("http://wlan.carrier-portal.test/start"); });
             t.serve("wlan.carrier-portal.test", "/start", page("<html>nothing</html>"));
         },
         std::nullopt, VLMWifiState::NoAccess},
        {"two redirects: the second is classified",
         [](auto& t) {
             // The first hop goes to an unknown host and the second to a portal; the address
             // reported is the one reached last.
             t.servePing([](auto&) { return Response::redirect("http://other.test/hop"); });
             t.serve("other.test", "/hop", Response::redirect("http://tarvportal.test/login"));
             t.serve("tarvportal.test", "/login", page("portal"));
         },
         "http://tarvportal.test/login", VLMWifiState::Captive},
        {"relative Location",
         [](auto& t) {
             // Must be resolved against the ping's own address, giving /held on the same host,
             // whose ordinary page then counts as NoAccess.
             t.servePing([](auto&) { return Response::redirect("/held"); });
             t.serve("ws.velmora.test", "/held", page("<html>held</html>"));
         },
         std::nullopt, VLMWifiState::NoAccess},
        {"GB 18030 page with a meta refresh",
         [](auto& t) {
             // The title is there to make the encoded page invalid as UTF-8, which the assertion
             // below confirms. With a plain ASCII page this case would prove nothing about
             // encodings.
             std::string html = "<html><title>\xe6\xac\xa2\xe8\xbf\x8e</title>" + kMetaRefresh;
             auto gb = plat::encodeFromUTF8(html, "GB18030");
             ASSERT_TRUE(gb);
             ASSERT_FALSE(plat::isValidUTF8(*gb));
             t.servePing([gb = *gb](auto&) { return page(gb); });
         },
         "http://wlan.carrier-portal.test/portal?ip=1", VLMWifiState::Captive},
        {"look-alike host that only contains a portal name",
         [](auto& t) {
             // The portal's name stands at the front of this host and not at its end, so it must
             // not count as a portal.
             t.servePing([](auto&) { return Response::redirect("http://vlmportal.test.evil.test/login"); });
             t.serve("vlmportal.test.evil.test", "/login", page("<html>phish</html>"));
         },
         std::nullopt, VLMWifiState::NoAccess},
    };
    for (const auto& c : cases) {
        // The checks below are shared by all the cases, so the trace is what names the failing
        // one.
        SCOPED_TRACE(c.name);
        c.setUp(*this);
        Result result = probe();
        EXPECT_EQ(result.url, c.url);
        EXPECT_EQ(result.state, c.state);
        EXPECT_EQ(result.calls, 1);
    }
}

TEST_F(VLMWifiDetectorTest, ProbeSendsOnePlainGetWithTheApplicationsUserAgent) {
    servePing([](auto&) { return Response::text("", "text/plain", 204); });
    probe();
    auto request = sim().journal().last("GET", "ws.velmora.test");
    EXPECT_EQ(request.scheme, "http");
    EXPECT_EQ(request.path, "/ping");
    // Only fragments are compared, so the rest of the header may change without breaking the test.
    EXPECT_NE(request.header("User-Agent").find("; iOS "), std::string::npos);
    EXPECT_NE(request.header("User-Agent").find("Scale/2.00)"), std::string::npos);
    EXPECT_EQ(request.header("Cookie"), "");
}

TEST_F(VLMWifiDetectorTest, TimeOutAfterThirtySecondsCallsBackOnce) {
    // With answers held back for an hour, only the detector's own limit can end the probe.
    sim().setResponseDelay(1h);
    int calls = 0;
    VLMWifiState state = VLMWifiState::Online;
    VLMWifiDetector::create()->detectWifiConnection([&](auto&, VLMWifiState s, auto&) {
        state = s;
        ++calls;
    });
    // Waits for the request to go out first, so that the thirty seconds below, 29.9 plus 0.1, are
    // counted from a probe that is under way.
    ASSERT_TRUE(loop().runUntil([&] { return sim().journal().size() > 0; }, 10s));
    loop().runFor(29.9s);
    EXPECT_EQ(calls, 0);
    loop().runFor(0.1s);
    ASSERT_TRUE(loop().runUntil([&] { return calls > 0; }, 10s));
    // Runs well past the limit to show that nothing calls back a second time.
    loop().runFor(60s);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(state, VLMWifiState::NoAccess);
    sim().setResponseDelay(0s);
}

TEST_F(VLMWifiDetectorTest, ProbeDroppedByShutdownFreesItsDetectorAndCallback) {
    sim().setResponseDelay(1h);
    // The callback holds a strong reference to this value, so the weak one expires only once the
    // callback itself has been destroyed.
    auto witness = std::make_shared<int>(0);
    std::weak_ptr<int> watch = witness;
    auto detector = VLMWifiDetector::create();
    std::weak_ptr<VLMWifiDetector> weakDetector = detector;
    detector->detectWifiConnection([witness](auto&, VLMWifiState, auto&) { ++*witness; });
    // From here on only the pending probe keeps the detector and the callback alive.
    detector.reset();
    witness.reset();
    ASSERT_TRUE(loop().runUntil([&] { return sim().journal().size() > 0; }, 10s));

    // Expiry is checked after both steps, because work still queued in the loop could own the
    // detector or the callback.
    plat::shutdown();
    loop().reset();
    EXPECT_TRUE(weakDetector.expired());
    EXPECT_TRUE(watch.expired());
    sim().setResponseDelay(0s);
}

TEST_F(VLMWifiDetectorTest, PortalWithUntrustedCertificateIsNoAccess) {
    // With no certificate authorities the TLS connection to the portal cannot be verified. The
    // same host over plain HTTP is captive in the table above, so here the failed connection
    // outweighs the known name.
    plat::BuildSettings::shared().set("caFiles", plat::Json::array());
    servePing([](auto&) { return Response::redirect("https://wlan.vlmportal.test/login"); });
    serve("wlan.vlmportal.test", "/login", page("portal"));
    Result result = probe();
    EXPECT_EQ(result.state, VLMWifiState::NoAccess);
    EXPECT_EQ(result.url, std::nullopt);
}

TEST(VLMWifiDetectorHtmlRules, MetaRefreshAndScriptRules) {
    // Loads the settings afresh, because a test above replaces the list of certificate authorities
    // and this test runs without the fixture.
    plat::BuildSettings::shared().reload();
    struct Case {
        std::string html;
        std::optional<std::string> refresh;
        std::optional<std::string> script;
    } cases[] = {
        {kMetaRefresh, "http://wlan.carrier-portal.test/portal?ip=1", std::nullopt},
        {"<meta http-equiv = \"refresh\" content=\"0;url=http://wlan.carrier-portal.test/a\">",
         "http://wlan.carrier-portal.test/a", std::nullopt},
        // The dot of the prefix is a dot, not any character.
        {"<META HTTP-EQUIV=\"Refresh\" CONTENT=\"0;URL=http://wlanXcarrier-portal.test/a\">", std::nullopt,
         std::nullopt},
        // Each match lies on one line.
        {"<META HTTP-EQUIV=\"Refresh\" CONTENT=\"0;\nURL=http://wlan.carrier-portal.test/a\">", std::nullopt,
         std::nullopt},
        {"window.location.href=\"http://h.test/tportal/x\"", std::nullopt, "http://h.test/tportal/x"},
        {"WINDOW . LOCATION . HREF = \"/tportal\"", std::nullopt, "/tportal"},
        {"window.location.href=\"http://h.test/other\"", std::nullopt, std::nullopt},
        // The first match whose capture parses as an address wins.
        {"window.location.href=\"bad tportal\"\nwindow.location.href=\"http://h.test/tportal\"", std::nullopt,
         "http://h.test/tportal"},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VLMWifiDetector::getRefreshRedirectionFromHTML(c.html), c.refresh) << c.html;
        EXPECT_EQ(VLMWifiDetector::getScriptRedirectionFromHTML(c.html), c.script) << c.html;
    }
    EXPECT_EQ(VLMWifiDetector::getRefreshRedirectionFromHTML(std::nullopt), std::nullopt);
    // The quote is never closed, so there can be no match. A pattern matcher that recurses once
    // per character could run out of stack on a text this long.
    std::string longLine(200000, 'a');
    EXPECT_EQ(VLMWifiDetector::getScriptRedirectionFromHTML("window.location.href=\"" + longLine),
              std::nullopt);
}

}  // namespace
