#pragma once

#include <optional>
#include <string>

// The network the device is on, read synchronously (the platform's reading, or its override).

// A plat::NetworkReachability code: unreadable, not reachable (or only after a connection must be
// made), cellular or Wi-Fi.
int currentNetworkReachability();
// The Wi-Fi network's name; nothing when unknown or not on Wi-Fi.
std::optional<std::string> currentWifiSSID();
// The IPv4 address of the Wi-Fi interface as dotted text; "" when it has none.
std::string currentWifiIPAddress();
