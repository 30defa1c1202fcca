/*
 * Creates a connection event stamped with the current time and network, and writes it as JSON.
 * Optional members without a value and empty strings are left out, whereas the success flag and
 * both durations are written even when false or zero.
 */
#include "module/statistics/VLMEventObject.h"

#include "module/common/DateFormatting.h"
#include "module/common/NetworkProbes.h"

VLMEventObject::VLMEventObject() : time(plat::Date::now()), ip(currentWifiIPAddress()) {
    ssidList.push_back(VLMSimpleWifiInfo{currentWifiSSID().value_or(""), false, 0});
}

plat::Json VLMEventObject::toDictionary() const {
    plat::Json d = plat::Json::object();
    if (time) d["time"] = standardStringFromDate(*time);
    if (type) d["type"] = *type;
    if (details) d["details"] = *details;
    if (!nasPortId.empty()) d["nasPortId"] = nasPortId;
    if (!nasPortName.empty()) d["nasPortName"] = nasPortName;
    if (!vlan.empty()) d["vlan"] = vlan;
    if (!ip.empty()) d["ip"] = ip;
    if (!ssid.empty()) d["ssid"] = ssid;
    d["successful"] = successful;
    if (site) d["site"] = *site;
    if (portalLoginUrl) d["portalLoginUrl"] = *portalLoginUrl;
    d["portalRedirectingDuration"] = portalRedirectingDuration;
    d["duration"] = duration;
    if (location) d["location"] = location->toDictionary();
    // Only the first network is written, still wrapped in an array.
    if (!ssidList.empty()) d["ssidList"] = plat::Json::array({ssidList.front().toDictionary()});
    return d;
}
