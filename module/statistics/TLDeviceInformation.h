#pragma once

#include <functional>
#include <optional>
#include <string>

// Facts about the device for the usage statistics.
class TLDeviceInformation {
public:
    static std::string platform();          // the machine's hardware name
    static std::string getPlatformModel();  // platform()
    static std::string getSystemName();
    static std::string getIOSVersion();     // the system version
    static std::string getBundleVersion();  // the application's short version
    static bool getJailBrokenState();       // "/bin/bash" can be opened for reading
    // The radio technology's name, or "(null)" without a cellular radio.
    static std::string getCellular();
    static std::string cellularNameForTechnology(const std::optional<std::string>& technology);
    static std::optional<std::string> getCurrentWifiSSID();
    static std::optional<std::string> getDeviceUUID();
    // The advertising identifier; "" since the platform has none.
    static std::string getDeviceIDFA();

    // The current radio access technology (the platform's identifier); none on this platform unless
    // set (tests).
    static std::function<std::optional<std::string>()>& currentRadioAccessTechnology();
};
