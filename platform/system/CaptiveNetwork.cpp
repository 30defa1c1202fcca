/*
 * Holds the registered network names in one shared object; a refused empty list leaves the earlier
 * names in place.
 */
#include "platform/system/CaptiveNetwork.h"

#include "platform/core/SharedInstance.h"

namespace plat {

CaptiveNetwork& CaptiveNetwork::shared() {
    return sharedInstance<CaptiveNetwork>();
}

bool CaptiveNetwork::setSupportedSSIDs(const std::vector<std::string>& ssids) {
    if (ssids.empty()) return false;
    ssids_ = ssids;
    return true;
}

}  // namespace plat
