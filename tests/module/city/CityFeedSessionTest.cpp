// The city feeds go over the plain base URL, where the web-service session's cookie does not travel.
#include <gtest/gtest.h>

#include "module/city/VLMAQIDataGetter.h"
#include "module/city/VLMTrafficDataGetter.h"
#include "tests/module/webservice/SessionTestSupport.h"
#include "tools/sim/CityFeedEndpoints.h"

namespace {

using namespace std::chrono_literals;

class CityFeedSessionTest : public vtest::SessionFixture {};

TEST_F(CityFeedSessionTest, SessionCookieStaysOffThePlainFeeds) {
    // The login comes first so that a session cookie exists; without one, the check that the plain
    // request carries none would pass for nothing.
    ASSERT_TRUE(login().result);
    bool traffic = false, air = false;
    VLMTrafficDataGetter::sharedInstance().updateFromCache(false,
                                                           [&](auto, double, auto) { traffic = true; });
    auto aqi = VLMAQIDataGetter::make();
    aqi->updateFromCache(false, [&] { air = true; });
    ASSERT_TRUE(loop().runUntil([&] { return traffic && air; }, 10s));

    const auto plain = sim().journal().matching("GET", "/" + sim::cityFeedPath(sim::CityFeed::Traffic));
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].scheme, "http");
    EXPECT_FALSE(service().hasSession(plain[0]));
    // The air-quality request goes out over TLS in the same session and does carry the cookie.
    // That shows the traffic request lacked it because of the plain address, and not because the
    // login left no session behind.
    const auto tls = sim().journal().matching("GET", "/" + sim::cityFeedPath(sim::CityFeed::AirQuality));
    ASSERT_EQ(tls.size(), 1u);
    EXPECT_EQ(tls[0].scheme, "https");
    EXPECT_TRUE(service().hasSession(tls[0]));
}

}  // namespace
