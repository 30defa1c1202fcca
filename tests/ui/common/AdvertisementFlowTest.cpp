// The splash advertisement from the list to the screen and off it again, against the simulator on
// the manual clock: the delay, the ring, skip and time-out, the click, and every tracking address
// requested exactly once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Shutdown.h"
#include "platform/system/Application.h"
#include "platform/ui/Application.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/AdvertisingEndpoints.h"
#include "tools/sim/WebService.h"
#include "ui/common/VLMAdvertisePresenter.h"

namespace {

using namespace vtest;
using plat::Json;

class AdvertisementFlowTest : public vtest::WithWindow<vtest::SimFixture> {
protected:
    void SetUp() override { WithWindow::SetUp(); }
    void TearDown() override { WithWindow::TearDown(); }

    VLMAdvertisePresenter& presenter() { return VLMAdvertisePresenter::sharedInstance(); }

    // Asks for an advertisement and waits, without moving the clock, until the fetch has answered.
    void present(double delay) {
        presenter().presentAdWithDelay(delay, [this](bool shown) { results.push_back(shown); });
        ASSERT_TRUE(loop().runUntil([&] { return presenter().fetchesInFlight() == 0; }, 10s));
    }
    std::size_t hits(const std::string& host, const std::string& path) {
        std::size_t count = 0;
        for (const auto& r : sim().journal().all())
            if (r.host == host && r.path == path) ++count;
        return count;
    }
    bool skipHidden() { return presenter().adView()->skipView.lock()->isHidden(); }
    double ring() { return presenter().adView()->skipView.lock()->progress(); }
    void tapPicture() { touches->tapView(*presenter().adView()->imageView.lock()); }
    void tapRing() { touches->tapView(*presenter().adView()->skipView.lock()); }
    std::vector<std::string> opened() { return plat::ApplicationCore::shared().openedURLs(); }

    std::vector<bool> results;
};

TEST_F(AdvertisementFlowTest, OwnAdvertisementFromListToSkip) {
    sim::serveAdvertisementList(sim().webService(), Json::array({sim::ownAdvertisement("spring")}));
    present(2.0);
    // Ready at once, shown only when the delay has passed.
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(presenter().adView());
    loop().runFor(1990ms);
    EXPECT_TRUE(results.empty());
    loop().runFor(10ms);
    ASSERT_EQ(results, std::vector<bool>{true});
    ASSERT_TRUE(presenter().adView());
    EXPECT_TRUE(plat::Application::sharedApplication().isStatusBarHidden());
    EXPECT_EQ(presenter().adView()->superview().get(), window.get());
    EXPECT_TRUE(presenter().adView()->imageView.lock()->image());

    // The ring stays hidden for 39 ticks, then fills from the top.
    loop().runFor(plat::Seconds(40 * VLMAdvertisePresenter::kTick - 0.001));
    EXPECT_TRUE(skipHidden());
    loop().runFor(2ms);
    EXPECT_FALSE(skipHidden());
    EXPECT_NEAR(ring(), 0.0, 0.02);
    loop().runFor(1500ms);
    EXPECT_NEAR(ring(), 0.5, 0.02);

    // A tap opens the landing page and requests the click tracking; the ad stays.
    tapPicture();
    EXPECT_EQ(opened(), std::vector<std::string>{"https://www.velmora.test/ads/spring"});
    EXPECT_TRUE(presenter().adView());

    tapRing();
    EXPECT_TRUE(presenter().adView());  // sliding out
    loop().runFor(400ms);
    EXPECT_FALSE(presenter().adView());
    EXPECT_FALSE(plat::Application::sharedApplication().isStatusBarHidden());

    ASSERT_TRUE(loop().runUntil([&] { return hits(sim::kAdImageHost, "/track/click/spring") == 1; }, 10s));
    settle();
    EXPECT_EQ(hits(sim::kAdImageHost, "/track/show/spring"), 1u);
    EXPECT_EQ(hits(sim::kAdImageHost, "/track/show3rd/spring"), 1u);
    EXPECT_EQ(hits(sim::kAdImageHost, "/track/click/spring"), 1u);
    EXPECT_EQ(results.size(), 1u);
}

class NetworkFlowTest : public AdvertisementFlowTest, public ::testing::WithParamInterface<const char*> {};

// Each network's creative runs its full five seconds; display and click tracking reach the network
// once each.
TEST_P(NetworkFlowTest, ShownTappedAndTimedOut) {
    const std::string network = GetParam();
    const bool zamplus = network == "zamplus";
    const char* host = zamplus ? sim::kZamplusHost : sim::kAdinallHost;
    sim::serveAdvertisementList(
        sim().webService(),
        Json::array({zamplus ? sim::zamplusAdvertisement("slot-7") : sim::adinallAdvertisement("ad-42")}));
    present(0);
    ASSERT_EQ(results, std::vector<bool>{true});
    tapPicture();
    EXPECT_EQ(opened(), std::vector<std::string>{zamplus ? "http://rtb.zamplus.test/landing/slot-7"
                                                         : "http://api.adinall.test/landing/ad-42"});
    loop().runFor(plat::Seconds(100 * VLMAdvertisePresenter::kTick - 0.01));
    EXPECT_TRUE(presenter().adView());
    loop().runFor(20ms);
    loop().runFor(400ms);
    EXPECT_FALSE(presenter().adView());
    ASSERT_TRUE(
        loop().runUntil([&] { return sim().journal().matching("GET", "/track/*").size() == 2; }, 10s));
    settle();
    const std::string show = zamplus ? "/track/imp" : "/track/show";
    const std::string click = zamplus ? "/track/clk" : "/track/click";
    EXPECT_EQ(hits(host, show), 1u);
    EXPECT_EQ(hits(host, click), 1u);
    EXPECT_EQ(sim().journal().matching("GET", "/track/*").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Networks, NetworkFlowTest, ::testing::Values("zamplus", "adinall"));

TEST_F(AdvertisementFlowTest, NegativeDelayCountsAsZeroAndALateAdWaitsNoLonger) {
    sim::serveAdvertisementList(sim().webService(), Json::array({sim::ownAdvertisement()}));
    present(-1);
    EXPECT_EQ(results, std::vector<bool>{true});
    presenter().skip();
    loop().runFor(400ms);
    // An answer after 3 s of a 2 s delay is shown at once.
    sim().setResponseDelay(std::chrono::hours(1));
    presenter().presentAdWithDelay(2.0, [this](bool shown) { results.push_back(shown); });
    ASSERT_TRUE(loop().runUntil([&] { return sim().journal().matching("GET", "/ads/").size() == 2; }, 10s));
    loop().runFor(3s);
    sim().setResponseDelay(plat::Seconds(0));
    sim().releaseWaits();
    ASSERT_TRUE(loop().runUntil([&] { return results.size() == 2; }, 10s));
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
}

TEST_F(AdvertisementFlowTest, AFetchCutShortByShutdownFreesItsCallback) {
    sim::serveAdvertisementList(sim().webService(), Json::array({sim::ownAdvertisement()}));
    sim().setResponseDelay(std::chrono::hours(1));
    auto witness = std::make_shared<int>(0);
    std::weak_ptr<int> watch = witness;
    presenter().presentAdWithDelay(2.0, [witness](bool) { ++*witness; });
    witness.reset();
    ASSERT_TRUE(loop().runUntil([&] { return sim().journal().matching("GET", "/ads/").size() == 1; }, 10s));

    plat::shutdown();
    loop().reset();
    EXPECT_TRUE(watch.expired());
    sim().setResponseDelay(plat::Seconds(0));
}

TEST_F(AdvertisementFlowTest, ASecondAdWhileOneShowsIsDroppedWithoutTracking) {
    sim::serveAdvertisementList(sim().webService(), Json::array({sim::ownAdvertisement("first")}));
    present(0);
    ASSERT_EQ(results, std::vector<bool>{true});
    sim::serveAdvertisementList(sim().webService(), Json::array({sim::ownAdvertisement("second")}));
    present(0);
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    tapPicture();
    EXPECT_EQ(opened(), std::vector<std::string>{"https://www.velmora.test/ads/first"});
    settle();
    EXPECT_EQ(hits(sim::kAdImageHost, "/track/show/second"), 0u);
    EXPECT_EQ(hits(sim::kAdImageHost, "/track/show/first"), 1u);
}

TEST_F(AdvertisementFlowTest, NothingToShowAnswersNoAndLeavesTheScreenAlone) {
    struct Case {
        const char* name;
        Json list;
    } cases[] = {
        {"no advertisement", Json::array()},
        {"not a list", Json{{"ads", 1}}},
        {"picture does not decode", Json::array({sim::ownAdvertisement("broken")})},
        {"no picture address", Json::array({{{"href", "https://www.velmora.test/"}}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        sim::serveAdvertisementList(sim().webService(), c.list);
        present(0);
        EXPECT_EQ(results, std::vector<bool>{false});
        EXPECT_FALSE(presenter().adView());
        EXPECT_FALSE(plat::Application::sharedApplication().isStatusBarHidden());
    }
    // Without any answer the caller hears NO after 10 s.
    results.clear();
    sim().setResponseDelay(std::chrono::hours(1));
    presenter().presentAdWithDelay(2.0, [this](bool shown) { results.push_back(shown); });
    loop().runFor(9900ms);
    EXPECT_TRUE(results.empty());
    loop().runFor(200ms);
    EXPECT_EQ(results, std::vector<bool>{false});
}

// A tap hands the click address to the platform's opener and sends the click tracking, whatever the
// address; the opener decides what this device can open. Without a click address nothing happens.
TEST_F(AdvertisementFlowTest, ATapHandsTheClickAddressToTheOpener) {
    struct Case {
        const char* name;
        std::string address;
        bool handedOver;
    };
    const Case cases[] = {
        {"web address", "https://www.velmora.test/ads/odd", true},
        {"another scheme", "ftp://files.velmora.test/odd", true},
        {"file address", "file:///etc/passwd", true},
        {"no address", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json ad = sim::ownAdvertisement("odd");
        ad["href"] = c.address;
        sim::serveAdvertisementList(sim().webService(), Json::array({ad}));
        results.clear();
        const std::size_t before = opened().size();
        sim().journal().clear();
        present(0);
        ASSERT_EQ(results, std::vector<bool>{true});
        tapPicture();
        settle();
        const auto all = opened();
        const std::vector<std::string> now(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_EQ(now, c.handedOver ? std::vector<std::string>{c.address} : std::vector<std::string>{});
        EXPECT_EQ(hits(sim::kAdImageHost, "/track/click/odd"), c.handedOver ? 1u : 0u);
        presenter().skip();
        loop().runFor(400ms);
    }
}

}  // namespace
