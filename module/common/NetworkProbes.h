#pragma once

#include <optional>
#include <string>

// The network the device is on, read synchronously (the platform's reading, or its override).

// 0 unreadable, 1 not reachable (or only after a connection must be made), 2 cellular, 3 Wi-Fi.
int currentNetworkReachability();
// The Wi-Fi network's name; nothing when unknown or not on Wi-Fi.
std::optional<std::string> currentWifiSSID();
// The IPv4 address of the Wi-Fi interface as dotted text; "" when it has none.
std::string currentWifiIPAddress();
