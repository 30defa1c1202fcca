/*
 * Turns the web service's description of a device into a record and derives its status and login
 * date. Both entry points, the constructor and initWithJSON, end in fromDictionary, which hands
 * the login time to its setter so that text and date are filled in the same pass.
 */
#include "module/devices/VLMDeviceObject.h"

#include "module/common/SafeDictionary.h"
#include "platform/core/JsonDepth.h"
#include "platform/text/AsciiText.h"

VLMDeviceObject VLMDeviceObject::initWithJSON(const std::string& json) {
    VLMDeviceObject device;
    // Nesting is checked before the parser sees the text; text nested too deeply gives the empty
    // record.
    if (!plat::jsonNestingWithin(json)) return device;
    // With exceptions off, invalid text yields a discarded value, which is no object and so fails
    // the next test.
    plat::Json value = plat::Json::parse(json, nullptr, false);
    if (value.is_object()) device.fromDictionary(value);
    return device;
}

void VLMDeviceObject::fromDictionary(const plat::Json& dictionary) {
    if (!dictionary.is_object()) return;
    deviceID = vlm_safeStringForKey(dictionary, "id");
    mac = vlm_safeStringForKey(dictionary, "mac");
    name = vlm_safeStringForKey(dictionary, "name");
    status = vlm_safeStringForKey(dictionary, "status");
    os = vlm_safeStringForKey(dictionary, "os");
    type = vlm_safeStringForKey(dictionary, "type");
    setLastLoginTime(vlm_safeStringForKey(dictionary, "lastLoginTime"));
    lastLoginSuccess = vlm_safeBoolForKey(dictionary, "lastLoginSuccess", false);
    lastLoginDuration = vlm_safeDoubleForKey(dictionary, "lastLoginDuration");
    lastLoginLocation = vlm_safeStringForKey(dictionary, "lastLoginLocation");
}

VLMDeviceStatus VLMDeviceObject::deviceStatus() const {
    if (!status) return VLMDeviceStatus::Pending;
    if (plat::equalsIgnoringCase(*status, "approved")) return VLMDeviceStatus::Approved;
    if (plat::equalsIgnoringCase(*status, "denied")) return VLMDeviceStatus::Denied;
    return VLMDeviceStatus::Pending;
}

void VLMDeviceObject::setLastLoginTime(const std::optional<std::string>& text) {
    // Equal text, or nothing both times, returns before the date is parsed again.
    if (text == lastLoginTime_) return;
    lastLoginTime_ = text;
    if (text) lastLoginDate = plat::parseDate(*text, "yyyy-MM-dd'T'HH:mm:ss.SSSZ", plat::TimeZone::local());
}
