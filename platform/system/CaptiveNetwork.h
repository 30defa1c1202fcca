#pragma once

#include <string>
#include <vector>

// The older captive-network registration: the names of the Wi-Fi networks whose captive portal the
// application handles itself. This platform has no system sheet to hand them to, so they are kept.
namespace plat {

class CaptiveNetwork {
public:
    static CaptiveNetwork& shared();
    // True when the names were registered; a later call replaces them. An empty list is refused.
    bool setSupportedSSIDs(const std::vector<std::string>& ssids);
    const std::vector<std::string>& supportedSSIDs() const { return ssids_; }

    CaptiveNetwork() = default;  // use shared()

private:
    std::vector<std::string> ssids_;
};

}  // namespace plat
