#pragma once

#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/text/Date.h"

// Status of a device of the account, as deviceStatus() derives it; also the order of the list.
enum class VLMDeviceStatus : long {
    Pending = 0,
    Denied = 1,
    Approved = 2,
};

// One device of the account's device list, as the web service describes it.
struct VLMDeviceObject {
    VLMDeviceObject() = default;
    explicit VLMDeviceObject(const plat::Json& dictionary) { fromDictionary(dictionary); }
    // UTF-8 JSON text; a text that does not parse to an object gives an empty record.
    static VLMDeviceObject initWithJSON(const std::string& json);

    // Reads every field tolerantly; a non-object leaves the record as it is.
    void fromDictionary(const plat::Json& dictionary);
    // "pending", "approved" and "denied" without regard to case; anything else counts as pending.
    VLMDeviceStatus deviceStatus() const;

    const std::optional<std::string>& lastLoginTime() const { return lastLoginTime_; }
    // Also parses lastLoginDate when the text is new; nothing keeps the date as it was.
    void setLastLoginTime(const std::optional<std::string>& text);

    std::optional<std::string> deviceID;
    std::optional<std::string> mac;
    std::optional<std::string> name;
    std::optional<std::string> status;
    std::optional<std::string> os;
    std::optional<std::string> type;
    bool lastLoginSuccess = false;
    std::optional<plat::Date> lastLoginDate;
    double lastLoginDuration = 0;
    std::optional<std::string> lastLoginLocation;

private:
    std::optional<std::string> lastLoginTime_;
};
