/*
 * Fetches the pages whose addresses come from the build settings and the promotion list, and
 * checks status, content type and a telling piece of the body. A second test sends markup as
 * search words and expects it back escaped.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/BuildSettings.h"
#include "platform/net/Url.h"
#include "tests/sim/SimulatorFixture.h"
#include "tools/sim/AdvertisingEndpoints.h"

namespace {

using vtest::CurlResult;

class LinkedPagesTest : public vtest::SimulatorFixture {};

// The pages the application opens on hosts of its settings answer with a page, not 404, so the web
// screen has something to show.
TEST_F(LinkedPagesTest, TrafficSearchAndPromotionPagesAreServedUnderTheHostsOfTheSettings) {
    const auto& settings = plat::BuildSettings::shared();
    // at() throws on an empty list or a missing key, so the test fails here and not later on an
    // odd address.
    const std::string promotion = sim::promotionList().at(0).at("href").get<std::string>();
    struct Case {
        std::string name, address, contains;
        int status;
    } cases[] = {
        {"traffic map", "https://" + settings.string("trafficMapWebHost") + "/traffic", "实时路况", 200},
        {"news search", settings.string("webSearchBaseURL") + "/s?wd=" + plat::Url::encodeQueryValue("晴天"),
         "晴天", 200},
        {"promotion", promotion, sim::promotionList().at(0).at("name").get<std::string>(), 200},
        {"unknown promotion", "https://www.velmora.test/promotions/p-none", "没有这个活动", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CurlResult result = fetch(c.address);
        // curl ends with 0 on a 404 as well, so this proves only that an answer came. The status
        // is compared separately.
        ASSERT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.header("content-type").find("text/html"), std::string::npos);
        EXPECT_NE(result.body.find(c.contains), std::string::npos) << result.body;
    }
}

TEST_F(LinkedPagesTest, TheSearchWordsAreShownAsTextNeverAsMarkup) {
    // Holds all five characters that HTML escapes: both angle brackets, the double quote, the
    // ampersand and the apostrophe.
    const std::string words = "<script>x</script>\"&'";
    const CurlResult result = fetch(plat::BuildSettings::shared().string("webSearchBaseURL") +
                                    "/s?wd=" + plat::Url::encodeQueryValue(words));
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.status, 200);
    // This searches the whole page, so the page may not carry a bare script tag of its own either.
    EXPECT_EQ(result.body.find("<script>"), std::string::npos);
    EXPECT_NE(result.body.find("&lt;script&gt;x&lt;/script&gt;&quot;&amp;&#39;"), std::string::npos);
}

}  // namespace
