/*
 * Sends the monitor commands through the platform's hotspot helper and checks what the platform
 * gets back and whether a check of the network starts. A command goes to the helper, the loop
 * runs, and the monitor's answer is read from the helper's list of delivered responses. Answer and
 * check are judged apart, because some commands are answered without a check and a check may only
 * begin once its answer is out. Registering the helper turns monitoring off, so tests that need
 * both register first. Monitor, helper and network state are shared instances, so tables rebuild
 * the fixture for each row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "captive/VLMAppMonitor.h"
#include "captive/VLMAuthenticationCoordinator.h"
#include "captive/VLMCaptiveAuthenticator.h"
#include "platform/net/NetworkStatus.h"
#include "platform/system/Device.h"
#include "platform/system/HotspotHelper.h"
#include "tests/captive/CaptiveTestSupport.h"

namespace {

using namespace std::chrono_literals;
using namespace vtest;
using plat::HotspotHelperCommandType;
using Confidence = plat::HotspotHelperConfidence;
using Net = plat::DeliveredHotspotResponse::Network;

// Only the login screen varies here. Presenting and dismissing do nothing, so a cycle cannot
// change `showing` itself and a row keeps the situation it set up.
class ConnectionScreen : public VLMAuthenticationScreens {
public:
    bool showing = false;
    bool hasMainWindow() const override { return true; }
    bool isShowingConnectionViewController() const override { return showing; }
    bool isShowingLoginAlertView() const override { return false; }
    void presentConnectionViewController(bool, bool, std::shared_ptr<VLMConnectionVCDelegate>) override {}
    void dismissConnectionViewController() override {}
    void showLoginAlertView(const std::string&, const std::string&, std::function<void()>) override {}
};

// Notes how many responses had been delivered when the cycle's probe was about to start.
class ProbeWatcher : public VLMAppMonitorDelegate {
public:
    // Stays empty when no probe was announced, which is different from 0, a probe announced before
    // the response was delivered.
    std::optional<std::size_t> deliveredAtProbe;
    void willCheckCaptiveStatus() override {
        deliveredAtProbe = plat::HotspotHelper::shared().deliveredResponses().size();
    }
};

class VLMAppMonitorHotspotHelperTest : public CaptiveFixture {
protected:
    void SetUp() override {
        CaptiveFixture::SetUp();
        VLMCaptiveAuthenticator::sharedInstance().supportedSSIDs = VLMAppMonitor::supportedSSIDs();
        VLMAuthenticationCoordinator::sharedInstance().setScreens(screen);
        plat::NetworkStatus::sharedInstance().setOverride({3, "Velmora", "10.1.2.3"});
        // Runs off the work queued by the network change above, so it is not mixed with what the
        // test body triggers.
        loop().runPending();
        world().setNetwork(sim::Network::Open);
    }
    VLMAppMonitor& monitor() { return VLMAppMonitor::sharedInstance(); }
    std::shared_ptr<ConnectionScreen> screen = std::make_shared<ConnectionScreen>();
};

TEST_F(VLMAppMonitorHotspotHelperTest, RegistersWithItsDisplayName) {
    monitor().startHotspotHelper();
    EXPECT_TRUE(plat::HotspotHelper::shared().isRegistered());
    EXPECT_EQ(plat::HotspotHelper::shared().displayName(), "Velmora");
    // Registering alone does not start monitoring; the tests below call startMonitoring
    // separately, after it.
    EXPECT_FALSE(monitor().monitoring);
}

TEST_F(VLMAppMonitorHotspotHelperTest, OlderSystemsRegisterNothing) {
    struct Case {
        const char* version;
        bool registers;
    };
    // The versions must be compared as numbers, part by part. As text, "10.0" and "12" would sort
    // before "9.0" and be turned away. "8.10" stays below 9 despite its larger minor part, "9"
    // counts like "9.0", and an empty version registers nothing.
    for (const Case& c : {Case{"8.4", false}, Case{"9.0", true}, Case{"10.0", true}, Case{"12", true},
                          Case{"9", true}, Case{"8.10", false}, Case{"", false}}) {
        SCOPED_TRACE(c.version);
        // The framework runs SetUp and TearDown once per test, so each row does it by hand. The
        // first TearDown closes the framework's own SetUp, and the framework's final TearDown
        // closes the last row's.
        TearDown();
        SetUp();
        plat::Device::current().setSystemVersion(c.version);
        // Set beforehand so that the check below proves startHotspotHelper clears the flag,
        // including on versions where it registers nothing.
        monitor().monitoring = true;
        monitor().startHotspotHelper();
        EXPECT_FALSE(monitor().monitoring);
        EXPECT_EQ(plat::HotspotHelper::shared().isRegistered(), c.registers);
    }
}

TEST_F(VLMAppMonitorHotspotHelperTest, CommandsAndResponses) {
    using Networks = std::vector<Net>;
    struct Case {
        const char* name;
        bool monitoring;
        bool connectionScreen;
        HotspotHelperCommandType type;
        std::string ssid;                   // the command's network ("" for none)
        std::vector<std::string> scanList;  // FilterScanList only
        // False means silence: no response at all is delivered, not one with a failure result.
        bool responds;
        std::optional<Net> network;  // in the response
        Networks networkList;        // in the response
        bool startsCycle;
    };
    // Names match with their case: "velmora" is filtered out although "Velmora" is supported. A
    // scan list without supported networks is still answered, with an empty list, and an
    // unsupported network is evaluated with confidence None rather than met with silence. The
    // login screen silences Authenticate and Maintain, which would start a cycle, but not
    // Evaluate, which only states a confidence.
    const std::vector<Case> cases = {
        {"not monitoring: no answer",
         false,
         false,
         HotspotHelperCommandType::Evaluate,
         "Velmora",
         {},
         false,
         {},
         {},
         false},
        {"not monitoring: authenticate ignored",
         false,
         false,
         HotspotHelperCommandType::Authenticate,
         "Velmora",
         {},
         false,
         {},
         {},
         false},
        {"filter keeps supported networks in order",
         true,
         false,
         HotspotHelperCommandType::FilterScanList,
         "",
         {"Corvane", "Cafe", "Velmora", "portal-test2"},
         true,
         {},
         Networks{{"Corvane", Confidence::High}, {"Velmora", Confidence::High}},
         false},
        {"filter without supported networks",
         true,
         false,
         HotspotHelperCommandType::FilterScanList,
         "",
         {"Cafe", "velmora"},
         true,
         {},
         {},
         false},
        {"evaluate supported",
         true,
         false,
         HotspotHelperCommandType::Evaluate,
         "portal-test",
         {},
         true,
         Net{"portal-test", Confidence::High},
         {},
         false},
        {"evaluate unsupported",
         true,
         false,
         HotspotHelperCommandType::Evaluate,
         "Cafe",
         {},
         true,
         Net{"Cafe", Confidence::None},
         {},
         false},
        {"evaluate while the login screen shows",
         true,
         true,
         HotspotHelperCommandType::Evaluate,
         "Velmora",
         {},
         true,
         Net{"Velmora", Confidence::High},
         {},
         false},
        {"authenticate",
         true,
         false,
         HotspotHelperCommandType::Authenticate,
         "Velmora",
         {},
         true,
         {},
         {},
         true},
        {"authenticate while the login screen shows",
         true,
         true,
         HotspotHelperCommandType::Authenticate,
         "Velmora",
         {},
         false,
         {},
         {},
         false},
        {"maintain", true, false, HotspotHelperCommandType::Maintain, "Velmora", {}, true, {}, {}, true},
        {"maintain while the login screen shows",
         true,
         true,
         HotspotHelperCommandType::Maintain,
         "Velmora",
         {},
         false,
         {},
         {},
         false},
        {"present UI", true, false, HotspotHelperCommandType::PresentUI, "Velmora", {}, false, {}, {}, false},
        {"logoff", true, false, HotspotHelperCommandType::Logoff, "Velmora", {}, false, {}, {}, false},
        {"none", true, false, HotspotHelperCommandType::None, "Velmora", {}, false, {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto watcher = std::make_shared<ProbeWatcher>();
        // Held until the end of the row, because dropping the subscription ends the observation.
        auto watching = monitor().addObserver(watcher);
        monitor().startHotspotHelper();
        if (c.monitoring) monitor().startMonitoring();
        screen->showing = c.connectionScreen;
        auto& helper = plat::HotspotHelper::shared();
        if (c.type == HotspotHelperCommandType::FilterScanList)
            helper.sendFilterScanList(c.scanList);
        else
            helper.sendCommand(c.type, c.ssid);
        // Runs only what is already pending: enough for the response to be delivered, while a
        // started cycle still waits for its probe's answer. That is why isAuthenticating can be
        // checked below.
        loop().runPending();

        const auto& delivered = helper.deliveredResponses();
        if (c.responds) {
            // Must stop the test on a mismatch, since delivered[0] is read next and would not
            // exist in an empty list.
            ASSERT_EQ(delivered.size(), 1u);
            EXPECT_EQ(delivered[0].commandType, c.type);
            EXPECT_EQ(delivered[0].result, plat::HotspotHelperResult::Success);
            EXPECT_EQ(delivered[0].network, c.network);
            EXPECT_EQ(delivered[0].networkList, c.networkList);
        } else {
            EXPECT_TRUE(delivered.empty());
        }
        EXPECT_EQ(monitor().isAuthenticating(), c.startsCycle);
        if (c.startsCycle) {
            // An empty optional fails this comparison just as 0 does, so it also proves that the
            // probe was announced.
            EXPECT_EQ(watcher->deliveredAtProbe, 1u) << "answered before the probe starts";
            // Lets the cycle end, so the next row does not tear the fixture down under a running
            // probe.
            ASSERT_TRUE(loop().runUntil([&] { return monitor().status == 0; }, 10s));
        } else {
            EXPECT_FALSE(watcher->deliveredAtProbe.has_value());
        }
    }
}

TEST_F(VLMAppMonitorHotspotHelperTest, AuthenticateDuringACycleIsAnsweredButStartsNoSecondProbe) {
    monitor().startHotspotHelper();
    monitor().startMonitoring();
    // Opens the cycle within the call, so the command below is certain to arrive in the middle of
    // it.
    monitor().manualWork();
    ASSERT_TRUE(monitor().isAuthenticating());
    plat::HotspotHelper::shared().sendCommand(HotspotHelperCommandType::Authenticate, "Velmora");
    loop().runPending();
    EXPECT_EQ(plat::HotspotHelper::shared().deliveredResponses().size(), 1u);
    ASSERT_TRUE(loop().runUntil([&] { return monitor().status == 0; }, 10s));
    EXPECT_EQ(sim().journal().matching("GET", "/ping").size(), 1u);
}

// Joining a supported network: the platform evaluates it, the helper claims it, the platform asks it to
// authenticate, and the monitor checks the network.
TEST_F(VLMAppMonitorHotspotHelperTest, JoiningANetworkEvaluatesThenAuthenticates) {
    struct Case {
        const char* ssid;
        std::vector<HotspotHelperCommandType> answered;
        bool probes;
    };
    // "Corvane" is claimed with high confidence, so an Authenticate command follows the Evaluate.
    // "Cafe" gets confidence None, so the exchange ends after one answer and nothing is probed.
    for (const Case& c :
         {Case{"Corvane", {HotspotHelperCommandType::Evaluate, HotspotHelperCommandType::Authenticate}, true},
          Case{"Cafe", {HotspotHelperCommandType::Evaluate}, false}}) {
        SCOPED_TRACE(c.ssid);
        TearDown();
        SetUp();
        monitor().startHotspotHelper();
        monitor().startMonitoring();
        // Observation begins 0.1 seconds after startMonitoring; a network change made sooner would
        // go unheard.
        loop().runFor(0.2s);
        plat::NetworkStatus::sharedInstance().setOverride({3, c.ssid, "10.1.2.4"});
        // Gives the change time to start a cycle. Without it the status could still be 0, and the
        // wait below would end before anything had happened.
        loop().runFor(0.01s);
        ASSERT_TRUE(loop().runUntil([&] { return monitor().status == 0; }, 10s));
        std::vector<HotspotHelperCommandType> answered;
        for (const auto& r : plat::HotspotHelper::shared().deliveredResponses())
            answered.push_back(r.commandType);
        EXPECT_EQ(answered, c.answered);
        // For "Corvane" both the network change and the Authenticate command can trigger a cycle,
        // yet together they may cause only one probe.
        EXPECT_EQ(sim().journal().matching("GET", "/ping").size(), c.probes ? 1u : 0u);
    }
}

}  // namespace
