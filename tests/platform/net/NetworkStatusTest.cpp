/*
 * Checks how network status is read from Linux route and interface files, how settings and direct
 * overrides replace that reading, and when changes are posted. The file reader is fed small proc
 * and sys trees built under the test's home directory, so its results don't depend on the machine.
 * The other tests go through the shared instance, and those about notifications subscribe first,
 * change the override, then run the loop before looking at the recorded statuses.
 */
#include "platform/net/NetworkStatus.h"

#include "platform/core/BuildSettings.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedInstance.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {
namespace {

using plat::NetworkSnapshot;
using plat::NetworkStatus;
namespace fs = std::filesystem;

constexpr const char* kRouteHead =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// Builds one row in the layout of /proc/net/route, where addresses are hexadecimal in
// little-endian byte order: 0102A8C0 is 192.168.2.1. Flag bit 1 means the route is up and bit 2
// that it uses a gateway, so "0003" is both. The mask is zero in every row, so the destination has
// to tell a default route from others.
std::string route(const std::string& iface, const std::string& destination, const std::string& flags,
                  int metric) {
    return iface + "\t" + destination + "\t0102A8C0\t" + flags + "\t0\t0\t" + std::to_string(metric) +
           "\t00000000\t0\t0\t0\n";
}

class NetworkStatusTest : public PlatformFixture {
protected:
    // Status codes in the order they arrived; -1 stands for a notification without a status.
    std::vector<int> posted;
    plat::Subscription observation;
    // Call this before the change under test, since earlier posts are not recorded.
    void observe() {
        observation = plat::NotificationCenter::defaultCenter().addObserver(
            NetworkStatus::kReachabilityDidChangeNotification,
            [this](const plat::Notification& n) { posted.push_back(n.userInfo.value("status", -1)); });
    }
};

TEST_F(NetworkStatusTest, ReadsTheLinuxRouteTableAndInterfaces) {
    struct Case {
        const char* name;
        std::optional<std::string> routes;  // none: the table cannot be read
        // Interfaces that get a wireless directory under sys/class/net, which marks them as Wi-Fi.
        std::vector<std::string> wireless;
        std::vector<std::pair<std::string, std::string>> uevents;
        std::vector<std::pair<std::string, std::string>> addresses;
        // The status is 0 when the table can't be read, 1 without a usable default route, 2 for
        // cellular and 3 for Wi-Fi. A wired default route also counts as 3, but has no address
        // here.
        NetworkSnapshot expected;
    };
    // The address follows the Wi-Fi interface, not the chosen route. With metrics 600 for wlan0
    // and 50 for wwp0s20 the lower one wins and the status is 2, yet the address is still wlan0's
    // 10.1.1.1. Likewise flags "0002" lack the up bit, giving status 1 with an address.
    const Case cases[] = {
        {"no route table", std::nullopt, {}, {}, {}, {0, {}, ""}},
        {"no default route",
         std::string(kRouteHead) + route("eth0", "0002A8C0", "0001", 0),
         {},
         {},
         {},
         {1, {}, ""}},
        {"default route down",
         std::string(kRouteHead) + route("wlan0", "00000000", "0002", 0),
         {"wlan0"},
         {},
         {{"wlan0", "10.0.0.5"}},
         {1, {}, "10.0.0.5"}},
        {"wired default route",
         std::string(kRouteHead) + route("eth0", "00000000", "0003", 100),
         {},
         {},
         {{"eth0", "192.168.1.2"}},
         {3, {}, ""}},
        {"Wi-Fi default route",
         std::string(kRouteHead) + route("wlan0", "00000000", "0003", 600),
         {"wlan0"},
         {},
         {{"lo", "127.0.0.1"}, {"wlan0", "10.20.30.40"}},
         {3, {}, "10.20.30.40"}},
        {"cellular has the lower metric",
         std::string(kRouteHead) + route("wlan0", "00000000", "0003", 600) +
             route("wwp0s20", "00000000", "0003", 50),
         {"wlan0"},
         {{"wwp0s20", "DEVTYPE=wwan\nINTERFACE=wwp0s20\n"}},
         {{"wlan0", "10.1.1.1"}},
         {2, {}, "10.1.1.1"}},
        {"garbage lines are skipped",
         std::string(kRouteHead) + "x y\n\n" + route("eth0", "00000000", "0003", 0),
         {},
         {},
         {},
         {3, {}, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own tree, so files from one can't affect the next. The case name
        // becomes a directory name and must be unique and free of slashes.
        const fs::path root = home() / c.name;
        if (c.routes) {
            ASSERT_TRUE(plat::writeFileAtomically(root / "proc/net/route", *c.routes));
        }
        for (const auto& iface : c.wireless)
            fs::create_directories(root / "sys/class/net" / iface / "wireless");
        for (const auto& [iface, text] : c.uevents)
            ASSERT_TRUE(plat::writeFileAtomically(root / "sys/class/net" / iface / "uevent", text));
        EXPECT_EQ(NetworkStatus::readLinux(root / "proc", root / "sys", c.addresses), c.expected);
    }
}

// The result depends on the machine, so both no network and a wired or Wi-Fi one are accepted. The
// network name is absent either way, as the system reading doesn't supply it.
TEST_F(NetworkStatusTest, RealSystemAnswersWithoutANetworkName) {
    const NetworkSnapshot s = NetworkStatus::sharedInstance().current();
    EXPECT_TRUE(s.reachability == plat::kReachabilityNotReachable ||
                s.reachability == plat::kReachabilityWifi)
        << s.reachability;
    EXPECT_EQ(s.wifiSSID, std::nullopt);
}

TEST_F(NetworkStatusTest, SettingsOverrideTheSystem) {
    struct Case {
        const char* name;
        plat::Json setting;
        std::optional<NetworkSnapshot> expected;  // none: the system's reading stands
    };
    const Case cases[] = {
        {"Wi-Fi",
         {{"reachability", "wifi"}, {"ssid", "Velmora"}, {"ip", "10.20.30.40"}},
         NetworkSnapshot{3, "Velmora", "10.20.30.40"}},
        {"cellular drops name and address",
         {{"reachability", "cellular"}, {"ssid", "Velmora"}, {"ip", "1.2.3.4"}},
         NetworkSnapshot{2, {}, ""}},
        {"none", {{"reachability", "none"}}, NetworkSnapshot{1, {}, ""}},
        {"unknown kind", {{"reachability", "satellite"}}, std::nullopt},
        {"wrong types", {{"reachability", 3}}, std::nullopt},
        {"not an object", "wifi", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset makes the next sharedInstance() call build a new object, which then meets this
        // case's setting instead of keeping the previous one's.
        plat::resetSharedInstances();
        plat::BuildSettings::shared().set("networkStatus", c.setting);
        EXPECT_EQ(NetworkStatus::sharedInstance().overrideSnapshot(), c.expected);
        // Without an override, current() reports the real machine, which has no fixed value to
        // compare with.
        if (c.expected) {
            EXPECT_EQ(NetworkStatus::sharedInstance().current(), *c.expected);
        }
    }
}

TEST_F(NetworkStatusTest, OverrideChangesPostTheNotification) {
    observe();
    auto& status = NetworkStatus::sharedInstance();
    // Taken before any override, as the value to expect once the override is cleared.
    const int system = NetworkStatus::readSystem().reachability;
    status.setOverride({plat::kReachabilityCellular, {}, ""});
    status.setOverride({plat::kReachabilityCellular, "ignored", "1.1.1.1"});  // the same reading: no post
    loop().runPending();
    // Cellular readings drop the name and address, so the second override equals the first and
    // only one 2 is posted.
    EXPECT_EQ(posted, std::vector<int>{2});
    EXPECT_EQ(status.currentWifiSSID(), std::nullopt);

    status.setOverride({plat::kReachabilityWifi, "Velmora", "10.0.0.9"});
    status.setOverride({plat::kReachabilityWifi, "Corvane", "10.0.0.9"});  // another network, same code
    loop().runPending();
    EXPECT_EQ(posted, (std::vector<int>{2, 3, 3}));
    EXPECT_EQ(status.currentReachability(), 3);
    EXPECT_EQ(status.currentWifiSSID(), "Corvane");
    EXPECT_EQ(status.currentWifiIPAddress(), "10.0.0.9");

    status.clearOverride();
    loop().runPending();
    // Only the last post is compared because the system's status varies. If it is 3, the earlier
    // Wi-Fi post already satisfies this.
    EXPECT_EQ(posted.back(), system);
}

TEST_F(NetworkStatusTest, MonitoringPostsTheFirstStatusThenOnlyChanges) {
    observe();
    auto& status = NetworkStatus::sharedInstance();
    // Pins the reading, so that changes in the machine's real network can't add posts during the
    // ten-second runs.
    status.setOverride({plat::kReachabilityNotReachable, {}, ""});
    loop().runPending();
    // Discards what the override itself posted, leaving only the posts made once monitoring
    // starts.
    posted.clear();

    status.startMonitoring(2s);
    loop().runFor(10s);
    // Several 2-second intervals pass in 10 seconds, yet there is one post: the starting status is
    // announced even though it hasn't changed, and later equal readings are silent.
    EXPECT_EQ(posted, std::vector<int>{1});
    status.setOverride({plat::kReachabilityWifi, "Velmora", "10.0.0.1"});
    loop().runFor(10s);
    // The switch to Wi-Fi adds a single 3, however many intervals follow it.
    EXPECT_EQ(posted, (std::vector<int>{1, 3}));
    status.stopMonitoring();
    EXPECT_FALSE(status.isMonitoring());
}

}  // namespace
}  // namespace vtest
