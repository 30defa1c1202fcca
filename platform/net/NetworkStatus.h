#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/core/Time.h"

namespace plat {

// Reachability codes.
enum NetworkReachability : int {
    kReachabilityUnreadable = 0,  // the state could not be read
    kReachabilityNotReachable = 1,
    kReachabilityCellular = 2,
    kReachabilityWifi = 3,
};

struct NetworkSnapshot {
    int reachability = kReachabilityUnreadable;
    std::optional<std::string> wifiSSID;  // none when unknown or not on Wi-Fi
    std::string wifiIPAddress;            // IPv4 dotted text of the Wi-Fi interface, "" when none
    bool operator==(const NetworkSnapshot&) const = default;
};

// The network the device is on, read from Linux: the IPv4 default route decides reachable or not and
// its interface decides Wi-Fi (a wireless interface, and also wired ones: reachable without the
// cellular network) or cellular (a WWAN interface); the Wi-Fi address is that of a wireless interface.
// The network name is not read from the system (that would need D-Bus to NetworkManager): it is known
// only through the override. The override (the "networkStatus" setting, or setOverride from tests and
// the demo) replaces the whole reading. Main thread.
class NetworkStatus {
public:
    // Posted on the main loop when the reading changes, while monitoring, and whenever the override
    // changes what is read. User info: {"status": <reachability code>}.
    static constexpr const char* kReachabilityDidChangeNotification = "plat.network.reachabilityDidChange";

    static NetworkStatus& sharedInstance();

    int currentReachability() const { return current().reachability; }
    std::optional<std::string> currentWifiSSID() const { return current().wifiSSID; }
    std::string currentWifiIPAddress() const { return current().wifiIPAddress; }
    NetworkSnapshot current() const;

    // Replaces the system's reading (a reachability other than Wi-Fi drops the name and address).
    void setOverride(NetworkSnapshot snapshot);
    void clearOverride();
    std::optional<NetworkSnapshot> overrideSnapshot() const;
    // Applies the "networkStatus" setting: {"reachability": "wifi"|"cellular"|"none", "ssid", "ip"};
    // an absent or unreadable member leaves the system's reading. Done once at creation.
    void applySettingsOverride();

    // Polls the reading on a run-loop timer and posts the change notification when it changes; the
    // first status is posted once right after the start, like the platform's monitor does.
    void startMonitoring(Seconds interval = Seconds(2.0));
    void stopMonitoring();
    bool isMonitoring() const { return monitoring_; }

    // The reading of a Linux system below `procRoot` and `sysRoot`, given the IPv4 addresses of its
    // interfaces as (interface, dotted address) pairs.
    static NetworkSnapshot readLinux(const std::filesystem::path& procRoot,
                                     const std::filesystem::path& sysRoot,
                                     const std::vector<std::pair<std::string, std::string>>& ipv4Addresses);
    // readLinux of this machine.
    static NetworkSnapshot readSystem();

    NetworkStatus();
    ~NetworkStatus();

private:
    void poll();
    void postChangeIfNeeded();

    mutable std::mutex mutex_;
    std::optional<NetworkSnapshot> override_;
    bool monitoring_ = false;
    std::optional<NetworkSnapshot> lastPosted_;
    TimerHandle timer_;
};

}  // namespace plat
