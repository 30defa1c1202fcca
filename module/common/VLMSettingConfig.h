#pragma once

#include <optional>
#include <string>

#include "platform/core/Json.h"

// Keys of the user's settings, each a boolean number; an absent key means on.
inline constexpr const char* kVLMSettingKeyStatSend = "com.tarvelion.velmora.stat.send";
inline constexpr const char* kVLMSettingKeyWifiWarningShow = "com.tarvelion.velmora.wifiwarning.show";
// Absent: the value of kVLMSettingKeyStatSend.
inline constexpr const char* kVLMSettingKeyDeviceLogMessage = "com.tarvelion.velmora.devicelog.show";

// The settings store over the standard user defaults.
class VLMSettingConfig {
public:
    // Stores `value` under `key` and writes the defaults at once; null removes the key.
    static void setValue(const plat::Json& value, const std::string& key);
    static std::optional<plat::Json> getValueForSettingKey(const std::string& key);
    // The stored number's (or boolean's) truth; `defaultValue` when the key is absent or holds
    // anything else, a text included.
    static bool getBoolValueForSettingKey(const std::string& key, bool defaultValue);
    // "com.tarvelion.velmora.updateapp.show.<short version>": one flag per application version, so a
    // new version shows the update notice again.
    static std::string VERSIONBASED_KEY_UPDATE_APP();
};
