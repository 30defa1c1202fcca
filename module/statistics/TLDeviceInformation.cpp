/*
 * Answers questions about the device from the system's uname data, the application's own managers
 * and a replaceable source for the radio technology. The cellular name takes two steps: the source
 * gives an identifier, which a table then turns into a display name.
 */
#include "module/statistics/TLDeviceInformation.h"

#include <sys/utsname.h>

#include <cstdio>
#include <map>

#include "module/account/VLMUUIDManager.h"
#include "module/common/NetworkProbes.h"
#include "module/common/VLMVersion.h"

namespace {

// If uname fails, the structure is cleared again, so the callers get empty strings.
utsname systemNames() {
    utsname names{};
    if (uname(&names) != 0) names = utsname{};
    return names;
}

}  // namespace

std::string TLDeviceInformation::platform() {
    return systemNames().machine;
}

std::string TLDeviceInformation::getPlatformModel() {
    return platform();
}

std::string TLDeviceInformation::getSystemName() {
    return systemNames().sysname;
}

std::string TLDeviceInformation::getIOSVersion() {
    // This is uname's release field, which on Linux is the kernel release and not the
    // distribution's version.
    return systemNames().release;
}

std::string TLDeviceInformation::getBundleVersion() {
    return VLMVersion::version();
}

bool TLDeviceInformation::getJailBrokenState() {
    FILE* file = std::fopen("/bin/bash", "r");
    if (!file) return false;
    std::fclose(file);
    return true;
}

std::function<std::optional<std::string>()>& TLDeviceInformation::currentRadioAccessTechnology() {
    // Returned by reference, so assigning to it changes the source for later getCellular() calls
    // throughout the process.
    static std::function<std::optional<std::string>()> source = [] { return std::optional<std::string>(); };
    return source;
}

std::string TLDeviceInformation::cellularNameForTechnology(const std::optional<std::string>& technology) {
    if (!technology) return "(null)";
    static const std::map<std::string, std::string> kNames = {
        {"CTRadioAccessTechnologyGPRS", "GPRS"},       {"CTRadioAccessTechnologyEdge", "Edge"},
        {"CTRadioAccessTechnologyWCDMA", "WCDMA"},     {"CTRadioAccessTechnologyHSDPA", "HSDPA"},
        {"CTRadioAccessTechnologyHSUPA", "HSUPA"},     {"CTRadioAccessTechnologyCDMA1x", "3G"},
        {"CTRadioAccessTechnologyCDMAEVDORev0", "3G"}, {"CTRadioAccessTechnologyCDMAEVDORevA", "3G"},
        {"CTRadioAccessTechnologyCDMAEVDORevB", "3G"}, {"CTRadioAccessTechnologyeHRPD", "3G"},
        {"CTRadioAccessTechnologyLTE", "LTE"},
    };
    // An identifier missing from the table is returned unchanged: "CTRadioAccessTechnologyLTE"
    // gives "LTE", while "abc" stays "abc".
    auto it = kNames.find(*technology);
    return it != kNames.end() ? it->second : *technology;
}

std::string TLDeviceInformation::getCellular() {
    auto& source = currentRadioAccessTechnology();
    // An empty function is allowed as the source and counts as no radio, which gives "(null)".
    return cellularNameForTechnology(source ? source() : std::nullopt);
}

std::optional<std::string> TLDeviceInformation::getCurrentWifiSSID() {
    return currentWifiSSID();
}

std::optional<std::string> TLDeviceInformation::getDeviceUUID() {
    return VLMUUIDManager::sharedInstance().getUUIDString();
}

std::string TLDeviceInformation::getDeviceIDFA() {
    return "";
}
