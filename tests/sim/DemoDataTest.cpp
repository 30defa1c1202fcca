#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/core/BuildSettings.h"
#include "tests/sim/SimulatorFixture.h"
#include "tests/support/CaseName.h"
#include "tools/sim/CaptiveWorld.h"
#include "tools/sim/PersonalEndpoints.h"
#include "tools/sim/WebService.h"

namespace {

using vtest::CurlResult;

class DemoDataTest : public vtest::SimulatorFixture {};

// The demo's account has a device in each of the three lists of the device screen.
TEST_F(DemoDataTest, TheDemoAccountHasPendingApprovedAndDeniedDevices) {
    sim::seedDemoAccount(sim(), "13800000000", "velmora-demo");
    const std::string service = "https://" + sim().webService().host() + "/";
    const CurlResult login =
        fetch(service + "api/account/login",
              {"--data", "username=13800000000&password=velmora-demo&client=demo-phone"});
    ASSERT_EQ(login.status, 200);
    const std::string cookie = sim().webService().sessionCookie();
    const CurlResult devices = fetch(service + "api/account/devices", {"-H", "Cookie: " + cookie});
    ASSERT_EQ(devices.status, 200);
    const plat::Json list = plat::Json::parse(devices.body, nullptr, false);
    ASSERT_TRUE(list.is_array()) << devices.body;
    std::set<std::string> statuses;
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
    for (auto at = page.body.find("<p"); at != std::string::npos; at = page.body.find("<p", at + 2))
        ++paragraphs;
    EXPECT_GE(paragraphs, 3u) << page.body;
}

struct PasswordChangeCase {
    const char* name;
    const char* currentPassword;
    bool accepted;
};

class DemoPasswordChangeTest : public DemoDataTest, public testing::WithParamInterface<PasswordChangeCase> {
protected:
    std::string service() { return "https://" + sim().webService().host() + "/"; }
    bool serviceAccepts(const std::string& password) {
        return fetch(service() + "api/account/login",
                     {"--data", "username=13800000000&password=" + password + "&client=demo-phone"})
                   .status == 200;
    }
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
