/*
 * Checks that the reachability, Wi-Fi name and Wi-Fi address probes answer from the shared network
 * status. Each table row installs a snapshot there as an override and then asks the three probes,
 * while the last test removes the override and compares them with the system's own reading.
 */
#include "module/common/NetworkProbes.h"

#include "platform/net/NetworkStatus.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {
namespace {

using plat::NetworkSnapshot;

class NetworkProbesTest : public PlatformFixture {
protected:
    plat::NetworkStatus& status() { return plat::NetworkStatus::sharedInstance(); }
};

TEST_F(NetworkProbesTest, AnswerFromTheOverride) {
    struct Case {
        const char* name;
        NetworkSnapshot set;
        int reachability;
        std::optional<std::string> ssid;
        std::string ip;
    };
    // The plain numbers 3, 2, 1 and 0 pin what callers receive for each state. The cellular row
    // fills in a name and an address on purpose, to show that the probes hold them back when the
    // link is not Wi-Fi.
    const Case cases[] = {
        {"Wi-Fi", {plat::kReachabilityWifi, "Velmora", "10.20.30.40"}, 3, "Velmora", "10.20.30.40"},
        {"Wi-Fi without a known name",
         {plat::kReachabilityWifi, std::nullopt, "10.0.0.2"},
         3,
         std::nullopt,
         "10.0.0.2"},
        {"cellular has no Wi-Fi name or address",
         {plat::kReachabilityCellular, "Velmora", "10.0.0.2"},
         2,
         std::nullopt,
         ""},
        {"not reachable", {plat::kReachabilityNotReachable, std::nullopt, ""}, 1, std::nullopt, ""},
        {"unreadable", {plat::kReachabilityUnreadable, std::nullopt, ""}, 0, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        status().setOverride(c.set);
        EXPECT_EQ(currentNetworkReachability(), c.reachability);
        EXPECT_EQ(currentWifiSSID(), c.ssid);
        EXPECT_EQ(currentWifiIPAddress(), c.ip);
    }
}

TEST_F(NetworkProbesTest, AnswerFromTheSystemWithoutOverride) {
    status().clearOverride();
    // The machine's network can't be known in advance, so the expected values are read at run
    // time.
    const NetworkSnapshot system = plat::NetworkStatus::readSystem();
    EXPECT_EQ(currentNetworkReachability(), system.reachability);
    EXPECT_EQ(currentWifiSSID(), system.wifiSSID);
    EXPECT_EQ(currentWifiIPAddress(), system.wifiIPAddress);
}

}  // namespace
}  // namespace vtest
