#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/core/BuildSettings.h"
#include "tests/sim/SimulatorFixture.h"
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

}  // namespace
