/*
 * Forwards each query to the shared plat::NetworkStatus and keeps nothing, so callers get a fresh
 * reading each time.
 */
#include "module/common/NetworkProbes.h"

#include "platform/net/NetworkStatus.h"

int currentNetworkReachability() {
    return plat::NetworkStatus::sharedInstance().currentReachability();
}

std::optional<std::string> currentWifiSSID() {
    return plat::NetworkStatus::sharedInstance().currentWifiSSID();
}

std::string currentWifiIPAddress() {
    return plat::NetworkStatus::sharedInstance().currentWifiIPAddress();
}
