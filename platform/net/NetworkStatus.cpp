/*
 * Works out whether the machine is offline, on cellular or on Wi-Fi, and tells observers when that
 * changes. A reading comes from the override if one is set, otherwise from the kernel's route
 * table, the interface folders under /sys and the IPv4 address list. Monitoring, setOverride and
 * clearOverride end in postChangeIfNeeded, which compares a new reading with lastPosted_ and
 * queues the notification on the main loop. The mutex guards override_ and lastPosted_ and is not
 * recursive, so current(), which locks it, has to be called before taking the lock.
 */
#include "platform/net/NetworkStatus.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <limits>
#include <sstream>

#include "platform/core/BuildSettings.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedInstance.h"

namespace plat {
namespace fs = std::filesystem;
namespace {

constexpr unsigned kRouteUp = 0x1;  // RTF_UP

// A wireless interface has a "wireless" or "phy80211" entry in its sysfs folder. A failed lookup
// counts as not wireless, because the error code overload reports it without throwing.
bool isWireless(const fs::path& sysRoot, const std::string& iface) {
    std::error_code ec;
    const fs::path dir = sysRoot / "class" / "net" / iface;
    return fs::exists(dir / "wireless", ec) || fs::exists(dir / "phy80211", ec);
}

// The kernel's own DEVTYPE is asked first. The name prefix decides when that gives no answer, so
// "wwan0" still counts as cellular if its uevent file cannot be read.
bool isCellular(const fs::path& sysRoot, const std::string& iface) {
    if (auto uevent = readFile(sysRoot / "class" / "net" / iface / "uevent"))
        if (uevent->find("DEVTYPE=wwan") != std::string::npos) return true;
    return iface.rfind("wwan", 0) == 0 || iface.rfind("rmnet", 0) == 0;
}

// The interface of the IPv4 default route with the lowest metric; "" when there is none, nullopt when
// the table cannot be read.
std::optional<std::string> defaultRouteInterface(const fs::path& procRoot) {
    auto table = readFile(procRoot / "net" / "route");
    if (!table) return std::nullopt;
    std::istringstream lines(*table);
    std::string line;
    std::getline(lines, line);  // column names
    std::string best;
    long bestMetric = std::numeric_limits<long>::max();
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refcnt, use, metric, mask;
        // A line with fewer than eight columns is skipped and does not spoil the rest of the
        // table.
        if (!(fields >> iface >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask))
            continue;
        if (destination != "00000000" || mask != "00000000") continue;
        // Flags are hexadecimal text while the metric below is decimal: "0003" has the up bit set
        // and "0002" has not.
        unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
        if (!(f & kRouteUp)) continue;
        long m = std::strtol(metric.c_str(), nullptr, 10);
        // With wlan0 at metric 600 and eth0 at 100, eth0 is chosen. The strict comparison keeps
        // the first listed of two equal metrics.
        if (m < bestMetric) {
            bestMetric = m;
            best = iface;
        }
    }
    return best;
}

std::vector<std::pair<std::string, std::string>> listIpv4Addresses() {
    std::vector<std::pair<std::string, std::string>> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // getifaddrs may list an interface without an address, so the pointer is checked before
        // its family is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) out.emplace_back(a->ifa_name, text);
    }
    freeifaddrs(list);
    return out;
}

}  // namespace

NetworkStatus& NetworkStatus::sharedInstance() {
    return plat::sharedInstance<NetworkStatus>();
}

// Applying the setting asserts the main thread, so the object has to be created there.
NetworkStatus::NetworkStatus() {
    applySettingsOverride();
}

// The timer's callback holds a bare this, so it must not outlive the object.
NetworkStatus::~NetworkStatus() {
    timer_.cancel();
}

// The address and the reachability are found independently: with a cellular default route, a
// wireless interface that has an address still fills wifiIPAddress. The network name stays unset
// here.
NetworkSnapshot NetworkStatus::readLinux(
    const fs::path& procRoot, const fs::path& sysRoot,
    const std::vector<std::pair<std::string, std::string>>& ipv4Addresses) {
    NetworkSnapshot s;
    for (const auto& [iface, address] : ipv4Addresses)
        if (isWireless(sysRoot, iface)) s.wifiIPAddress = address;  // the last one wins
    auto route = defaultRouteInterface(procRoot);
    if (!route) {
        s.reachability = kReachabilityUnreadable;
    } else if (route->empty()) {
        s.reachability = kReachabilityNotReachable;
    } else if (isCellular(sysRoot, *route)) {
        s.reachability = kReachabilityCellular;
    } else {
        s.reachability = kReachabilityWifi;
    }
    return s;
}

NetworkSnapshot NetworkStatus::readSystem() {
    return readLinux("/proc", "/sys", listIpv4Addresses());
}

// The lock is released before the system is read, so file access does not hold up other users of
// the mutex.
NetworkSnapshot NetworkStatus::current() const {
    {
        std::lock_guard lock(mutex_);
        if (override_) return *override_;
    }
    return readSystem();
}

void NetworkStatus::setOverride(NetworkSnapshot snapshot) {
    ASSERT_MAIN_THREAD();
    if (snapshot.reachability != kReachabilityWifi) {
        snapshot.wifiSSID.reset();
        snapshot.wifiIPAddress.clear();
    }
    // Read before the override is installed, as the baseline for a first change. If nothing was
    // posted yet, the system says Wi-Fi and the override says none, lastPosted_ becomes the Wi-Fi
    // reading and the comparison finds a difference to post.
    const NetworkSnapshot before = current();
    {
        std::lock_guard lock(mutex_);
        override_ = std::move(snapshot);
        if (!lastPosted_) lastPosted_ = before;
    }
    postChangeIfNeeded();
}

void NetworkStatus::clearOverride() {
    ASSERT_MAIN_THREAD();
    const NetworkSnapshot before = current();
    {
        std::lock_guard lock(mutex_);
        if (!override_) return;
        override_.reset();
        if (!lastPosted_) lastPosted_ = before;
    }
    postChangeIfNeeded();
}

std::optional<NetworkSnapshot> NetworkStatus::overrideSnapshot() const {
    std::lock_guard lock(mutex_);
    return override_;
}

// Sets the override without posting a change. The setting is used only when its reachability is
// one of the three known words; a name or address that is not text is left out.
void NetworkStatus::applySettingsOverride() {
    ASSERT_MAIN_THREAD();
    const Json& value = BuildSettings::shared().value("networkStatus");
    if (!value.is_object()) return;
    auto kind = value.find("reachability");
    if (kind == value.end() || !kind->is_string()) {
        LOG_WARN("the networkStatus setting has no readable reachability; using the system");
        return;
    }
    NetworkSnapshot s;
    const std::string k = kind->get<std::string>();
    if (k == "wifi")
        s.reachability = kReachabilityWifi;
    else if (k == "cellular")
        s.reachability = kReachabilityCellular;
    else if (k == "none")
        s.reachability = kReachabilityNotReachable;
    else {
        LOG_WARN("unknown reachability \"{}\" in the networkStatus setting; using the system", k);
        return;
    }
    if (auto ssid = value.find("ssid"); ssid != value.end() && ssid->is_string())
        s.wifiSSID = ssid->get<std::string>();
    if (auto ip = value.find("ip"); ip != value.end() && ip->is_string())
        s.wifiIPAddress = ip->get<std::string>();
    if (s.reachability != kReachabilityWifi) {
        s.wifiSSID.reset();
        s.wifiIPAddress.clear();
    }
    std::lock_guard lock(mutex_);
    override_ = s;
}

void NetworkStatus::startMonitoring(Seconds interval) {
    ASSERT_MAIN_THREAD();
    if (monitoring_) return;
    monitoring_ = true;
    const NetworkSnapshot now = current();
    {
        std::lock_guard lock(mutex_);
        // The baseline is set before the timer starts, so the first poll does not repeat the
        // status posted just below.
        lastPosted_ = now;
    }
    RunLoop::main().post([code = now.reachability] {
        NotificationCenter::defaultCenter().post(kReachabilityDidChangeNotification, Json{{"status", code}});
    });
    timer_ = RunLoop::main().scheduleRepeating(interval, [this] { poll(); });
}

void NetworkStatus::stopMonitoring() {
    ASSERT_MAIN_THREAD();
    monitoring_ = false;
    timer_.cancel();
}

// The flag is checked again so that a tick arriving after stopMonitoring posts nothing.
void NetworkStatus::poll() {
    if (monitoring_) postChangeIfNeeded();
}

void NetworkStatus::postChangeIfNeeded() {
    const NetworkSnapshot now = current();
    {
        std::lock_guard lock(mutex_);
        // The whole snapshot is compared, so a new Wi-Fi address is posted too, even though the
        // notification carries only the unchanged reachability code.
        if (lastPosted_ && *lastPosted_ == now) return;
        lastPosted_ = now;
    }
    LOG_INFO("reachability now {}", now.reachability);
    RunLoop::main().post([code = now.reachability] {
        NotificationCenter::defaultCenter().post(kReachabilityDidChangeNotification, Json{{"status", code}});
    });
}

}  // namespace plat
