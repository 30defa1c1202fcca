/*
 * Checks what a client sees of the simulator's demo content. The page tests fetch an address
 * through the fixture's curl wrapper and search the body for telling text, while the hotspot test
 * makes no request and calls the generator directly. The account tests first seed the demo account
 * into their own simulator and log in, then send the session cookie with the request that needs
 * it. The parameterized suite builds on the same fixture and compares the logins of the web
 * service and the portal before and after a password change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/core/BuildSettings.h"
#include "platform/net/Url.h"
#include "platform/ui/MapGeometry.h"
#include "tests/sim/SimulatorFixture.h"
#include "tests/support/CaseName.h"
#include "tools/sim/CaptiveWorld.h"
#include "tools/sim/DistrictEndpoints.h"
#include "tools/sim/PersonalEndpoints.h"
#include "tools/sim/PortalEndpoints.h"
#include "tools/sim/ResourceEndpoints.h"
#include "tools/sim/WebService.h"

namespace {

using vtest::CurlResult;

class DemoDataTest : public vtest::SimulatorFixture {};

// The demo's account has a device in each of the three lists of the device screen.
TEST_F(DemoDataTest, TheDemoAccountHasPendingApprovedAndDeniedDevices) {
    sim::seedDemoAccount(sim(), "13800000000", "velmora-demo");
    const std::string service = "https://" + sim().webService().host() + "/";
    // curl turns --data into a POST with a form content type, so no method is named. The number
    // and password must match the ones seeded above.
    const CurlResult login =
        fetch(service + "api/account/login",
              {"--data", "username=13800000000&password=velmora-demo&client=demo-phone"});
    ASSERT_EQ(login.status, 200);
    // fetch keeps no cookies from one call to the next, so the session is taken from the simulator
    // and sent by hand.
    const std::string cookie = sim().webService().sessionCookie();
    const CurlResult devices = fetch(service + "api/account/devices", {"-H", "Cookie: " + cookie});
    ASSERT_EQ(devices.status, 200);
    // With false as the third argument a malformed body does not throw but gives a discarded
    // value. That is no array, so the next assertion fails and prints the body.
    const plat::Json list = plat::Json::parse(devices.body, nullptr, false);
    ASSERT_TRUE(list.is_array()) << devices.body;
    std::set<std::string> statuses;
    // The set folds devices of equal status together, so the number of devices is free but the
    // kinds are not. A device without a status adds an empty string and breaks the equality below.
    for (const auto& device : list) statuses.insert(device.value("status", ""));
    EXPECT_EQ(statuses, (std::set<std::string>{"pending", "approved", "denied"}));
}

// A news page of the finance service reads as an article, not as a placeholder.
TEST_F(DemoDataTest, AFinanceArticleHasABody) {
    const CurlResult page = fetch("http://" + plat::BuildSettings::shared().string("financeServiceHost") +
                                  "/recomd/news/n20260302014");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.body.find("正文略"), std::string::npos);
    std::size_t paragraphs = 0;
    // Closing tags do not count, because there a slash follows the angle bracket. The search goes
    // on two characters later, just past the match.
    for (auto at = page.body.find("<p"); at != std::string::npos; at = page.body.find("<p", at + 2))
        ++paragraphs;
    EXPECT_GE(paragraphs, 3u) << page.body;
}

// The addresses of a page's links, in order.
std::vector<std::string> links(const std::string& page) {
    std::vector<std::string> found;
    for (auto at = page.find("href=\""); at != std::string::npos; at = page.find("href=\"", at + 1)) {
        // The six characters of href=" are skipped and the address runs to the next quote, so <a
        // href="/x">Rain</a> gives /x. Repeated addresses are kept, which lets a caller detect
        // duplicates.
        const auto start = at + 6;
        found.push_back(page.substr(start, page.find('"', start) - start));
    }
    return found;
}

// The finance, health and activity pages wear the portal's look and tell something of their own,
// and promise nothing that does not follow.
TEST_F(DemoDataTest, TheSimulatorsPagesWearThePortalsLookWithContent) {
    const std::string finance = "http://" + plat::BuildSettings::shared().string("financeServiceHost");
    const std::string district = std::string("https://") + sim::kDistrictPagesHost;
    // Each page is paired with a text that belongs to its own subject, so a shared shell with the
    // right look but no content fails.
    const struct {
        const char* name;
        std::string address, contains;
    } pages[] = {
        {"stock diagnosis", finance + "/evaluate?secu=712406_KS", "综合评分"},
        {"stock quote", finance + "/stock/index?secu=468205_LV", "换手率"},
        {"market forecast", finance + "/prediction/index", "支撑位"},
        {"health service", std::string("https://") + sim::kHealthSiteHost + "/home/index",
         "社区卫生服务中心"},
        {"running activity", district + "/activities/cr-2612.html", "栖鹭湖"},
        {"ended activity", district + "/activities/cr-2581.html", "已结束"},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        const CurlResult answer = fetch(page.address);
        // ASSERT leaves the whole test, not just this pass, so the pages after a failing one go
        // unchecked. The EXPECT lines below let the loop continue.
        ASSERT_EQ(answer.status, 200);
        EXPECT_NE(answer.body.find("class=\"band\""), std::string::npos) << answer.body;
        EXPECT_NE(answer.body.find("#dc5461"), std::string::npos);
        EXPECT_NE(answer.body.find(page.contains), std::string::npos) << answer.body;
        EXPECT_EQ(answer.body.find("下文"), std::string::npos);
    }
}

// The traffic page reads as the city's, and a search finds entries that lead to pages of their own.
TEST_F(DemoDataTest, TrafficAndSearchPagesHoldNoPlaceholders) {
    const auto& settings = plat::BuildSettings::shared();
    const CurlResult traffic = fetch("https://" + settings.string("trafficMapWebHost") + "/traffic");
    EXPECT_EQ(traffic.body.find("模拟"), std::string::npos) << traffic.body;
    for (const char* words : {"夜", "免费"}) {
        SCOPED_TRACE(words);
        const CurlResult search =
            fetch(settings.string("webSearchBaseURL") + "/s?wd=" + plat::Url::encodeQueryValue(words));
        const auto found = links(search.body);
        ASSERT_GE(found.size(), 3u) << search.body;
        // The set drops repeats, so equal sizes mean that no two results lead to the same address.
        EXPECT_EQ(std::set<std::string>(found.begin(), found.end()).size(), found.size());
        for (const auto& address : found) {
            const CurlResult target = fetch(address);
            EXPECT_EQ(target.status, 200) << address;
            // Cuts the target's title out in two steps: everything before </title>, then what
            // follows the seven characters of <title>. For <head><title>Rain</title> this gives
            // Rain, which the search page must contain, so that a result leads to the page it
            // names.
            const auto title = target.body.substr(0, target.body.find("</title>"));
            EXPECT_NE(search.body.find(title.substr(title.find("<title>") + 7)), std::string::npos)
                << address;
        }
    }
    // Order matters here: front() is the first link on the page, so the food article must come
    // before every other link. Only the path is compared, which leaves the host open.
    EXPECT_NE(
        links(
            fetch(settings.string("webSearchBaseURL") + "/s?wd=" + plat::Url::encodeQueryValue("夜市")).body)
            .front()
            .find("/articles/food-1.html"),
        std::string::npos);
}

// A portal list names each story once, with no headline repeated as its own sequel.
TEST_F(DemoDataTest, PortalListsHoldDistinctStories) {
    for (const char* path : {"/", "/news", "/food", "/health", "/utilities"}) {
        SCOPED_TRACE(path);
        const CurlResult page = fetch(sim::portalAddress(path));
        ASSERT_EQ(page.status, 200);
        EXPECT_EQ(page.body.find("（续"), std::string::npos);
        std::set<std::string> items;
        std::size_t count = 0;
        for (auto at = page.body.find("<li>"); at != std::string::npos; at = page.body.find("<li>", at + 1)) {
            // From each list item it goes to the next link, past the end of that tag, and then
            // takes the text up to the next tag. <li><a href="/x">Rain</a> gives Rain.
            const auto text = page.body.substr(page.body.find('>', page.body.find("<a", at)) + 1);
            items.insert(text.substr(0, text.find('<')));
            ++count;
        }
        EXPECT_GE(count, 3u);
        // A headline that occurs twice is counted twice but stored once, so the sizes differ.
        EXPECT_EQ(items.size(), count);
    }
}

// The hotspots near the demo's places (the window's and the renders') carry plain names and lie in
// 德罗万克, the district the district chooser offers; no hotspot's name carries a number.
TEST_F(DemoDataTest, NearestHotspotsHavePlainNamesInTheOfferedDistrict) {
    // Each place is checked against the hotspots generated from its own seed.
    const struct {
        unsigned seed;
        plat::LocationCoordinate place;
    } demos[] = {{1, {27.225, 131.475}}, {3, {27.2235, 131.4710}}};
    for (const auto& demo : demos) {
        SCOPED_TRACE(demo.seed);
        std::set<std::string> names;
        std::size_t near = 0;
        for (const auto& hotspot : sim::generateHotspots(5000, demo.seed)) {
            // Checking byte by byte works for Chinese names too, since in UTF-8 the bytes of such
            // characters lie outside the range of the ASCII digits. This holds for every generated
            // hotspot, while the checks after the distance filter concern only those within 1500
            // metres.
            EXPECT_TRUE(std::none_of(hotspot.name.begin(), hotspot.name.end(), [](char c) {
                return c >= '0' && c <= '9';
            })) << hotspot.name;
            if (plat::metersBetweenCoordinates(demo.place, {hotspot.latitude, hotspot.longitude}) > 1500)
                continue;
            ++near;
            names.insert(hotspot.name);
            // rfind with position 0 can match only at the start, so this asks whether the address
            // begins with the district.
            EXPECT_EQ(hotspot.address.rfind("德罗万克区", 0), 0u) << hotspot.address;
        }
        // Without a minimum, the comparison of names below would also hold for an empty
        // neighbourhood.
        EXPECT_GE(near, 5u);
        EXPECT_EQ(names.size(), near);
    }
}

// One attempt to change the password. The accepted flag drives the expected status as well as
// which password works afterwards.
struct PasswordChangeCase {
    const char* name;
    const char* currentPassword;
    bool accepted;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
    // struct's raw bytes.
    friend void PrintTo(const PasswordChangeCase& c, std::ostream* os) { *os << c.name; }
};

class DemoPasswordChangeTest : public DemoDataTest, public testing::WithParamInterface<PasswordChangeCase> {
protected:
    std::string service() { return "https://" + sim().webService().host() + "/"; }
    // The password goes into the form unencoded. That suits letters, digits and hyphens, but a new
    // case with & or + in its password would have to encode it.
    bool serviceAccepts(const std::string& password) {
        return fetch(service() + "api/account/login",
                     {"--data", "username=13800000000&password=" + password + "&client=demo-phone"})
                   .status == 200;
    }
    // Judges by the response code in the reply's XML and does not look at the HTTP status.
    bool portalAccepts(const std::string& password) {
        const CurlResult reply = fetch("http://" + sim().captive().ownPortalHost() + "/wispr/login",
                                       {"--data", "UserName=13800000000&Password=" + password});
        return reply.body.find("<ResponseCode>50</ResponseCode>") != std::string::npos;
    }
};

// The demo account is one account: the password the app changes is the one the portal asks for, and a
// wrong current password changes nothing.
TEST_P(DemoPasswordChangeTest, ChangesThePasswordOnBothSidesOnlyWithTheRightOne) {
    const PasswordChangeCase& c = GetParam();
    sim::seedDemoAccount(sim(), "13800000000", "velmora-demo");
    // Both sides must take the old password first, or a refusal after the change would prove
    // nothing. The service login also comes before the session cookie is read for the change.
    ASSERT_TRUE(portalAccepts("velmora-demo"));
    ASSERT_TRUE(serviceAccepts("velmora-demo"));
    const CurlResult change =
        fetch(service() + "api/account/password/change",
              {"-H", "Cookie: " + sim().webService().sessionCookie(), "--data",
               std::string("oldpassword=") + c.currentPassword + "&password=fresh-pass-2"});
    if (c.accepted) {
        EXPECT_EQ(change.status, 200) << change.body;
    } else {
        EXPECT_EQ(change.status, 400);
        EXPECT_EQ(plat::Json::parse(change.body, nullptr, false).value("message", ""), "原密码错误");
    }
    // Exactly one of the two passwords may work, and on both sides alike. For WrongCurrentPassword
    // the new one is refused twice and velmora-demo is still accepted twice.
    EXPECT_EQ(portalAccepts("fresh-pass-2"), c.accepted);
    EXPECT_EQ(serviceAccepts("fresh-pass-2"), c.accepted);
    EXPECT_EQ(portalAccepts("velmora-demo"), !c.accepted);
    EXPECT_EQ(serviceAccepts("velmora-demo"), !c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoPasswordChangeTest,
                         testing::Values(PasswordChangeCase{"RightCurrentPassword", "velmora-demo", true},
                                         PasswordChangeCase{"WrongCurrentPassword", "not-the-one", false},
                                         PasswordChangeCase{"NoCurrentPassword", "", false}),
                         vtest::CaseName());

}  // namespace
