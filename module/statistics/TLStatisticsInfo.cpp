/*
 * Collects what the application did since the last clearing and turns it into one JSON document.
 * Callers fill the public members directly; dictionaryData() then assembles its sections from
 * const helpers, each building its own subtree. Device, network and bundle facts are fetched at
 * that moment, while times, events and page views come from the stored lists. Serialising leaves
 * the record as it was, so it has to be emptied separately with cleanModel().
 */
#include "module/statistics/TLStatisticsInfo.h"

#include <fmt/format.h>

#include "module/statistics/TLDeviceInformation.h"

TLStatisticsInfo::TLStatisticsInfo() {
    initModelData();
}

// Leaves version alone too, so a value stored there survives each clearing.
void TLStatisticsInfo::initModelData() {
    user.clear();
    location = plat::Location{};
    app_start.clear();
    app_stop.clear();
    app_toforeground.clear();
    app_tobackground.clear();
    eventList.clear();
    pageView.clear();
    custom.clear();
}

plat::Json TLStatisticsInfo::times(const std::vector<plat::Date>& dates) {
    // Starting from array() makes an empty list come out as [] rather than null.
    plat::Json list = plat::Json::array();
    for (const auto& date : dates) list.push_back(tlMilliseconds(date));
    return list;
}

plat::Json TLStatisticsInfo::dictionaryForDevice() const {
    return {{"type", "iOS"},
            {"model", TLDeviceInformation::getPlatformModel()},
            {"osversion", fmt::format("{} {}", TLDeviceInformation::getSystemName(),
                                      TLDeviceInformation::getIOSVersion())},
            {"UDID", ""},
            {"UUID", TLDeviceInformation::getDeviceUUID().value_or("")},
            {"IDFA", TLDeviceInformation::getDeviceIDFA()},
            {"mac", ""},
            {"jailBroken", TLDeviceInformation::getJailBrokenState()}};
}

plat::Json TLStatisticsInfo::dictionaryForApp() const {
    return {{"appKey", appKey}, {"version", TLDeviceInformation::getBundleVersion()}, {"channel", channel}};
}

plat::Json TLStatisticsInfo::dictionaryForLocation() const {
    double latitude = location.coordinate.latitude;
    double longitude = location.coordinate.longitude;
    // Exactly 0, 0 counts as no location set, and the device's own fix is used instead; a point
    // such as 0, 10.5 is kept. Without a fix the zeros are reported.
    if (latitude == 0 && longitude == 0) {
        const auto& fix = TLDeviceLocationManager::sharedInstance().deviceLocation();
        if (fix) {
            latitude = fix->coordinate.latitude;
            longitude = fix->coordinate.longitude;
        }
    }
    // Sent as text with six decimals: 48.5 becomes "48.500000".
    return {{"latitude", fmt::format("{:f}", latitude)}, {"longitude", fmt::format("{:f}", longitude)}};
}

plat::Json TLStatisticsInfo::dictionaryForInfo() const {
    return {{"user", user},
            {"SSID", TLDeviceInformation::getCurrentWifiSSID().value_or("")},
            {"cellular", TLDeviceInformation::getCellular()},
            {"location", dictionaryForLocation()}};
}

plat::Json TLStatisticsInfo::dictionaryForGeneral() const {
    return {{"device", dictionaryForDevice()}, {"app", dictionaryForApp()}, {"info", dictionaryForInfo()}};
}

plat::Json TLStatisticsInfo::dictionaryForBehavior() const {
    return {{"app_start", stringArrayForApp_start()},
            {"app_stop", stringArrayForApp_stop()},
            {"app_toforeground", stringArrayForApp_toforeground()},
            {"app_tobackground", stringArrayForApp_tobackground()}};
}

plat::Json TLStatisticsInfo::arrayForEventList() const {
    plat::Json list = plat::Json::array();
    for (const auto& event : eventList) list.push_back(event.dictionary());
    return list;
}

plat::Json TLStatisticsInfo::arrayForPageView() const {
    plat::Json list = plat::Json::array();
    // The elements are stored as TLViewAccessTime, not as the base type, so this gives the view_
    // keys.
    for (const auto& view : pageView) list.push_back(view.dictionary());
    return list;
}

plat::Json TLStatisticsInfo::arrayForCustom() const {
    plat::Json list = plat::Json::array();
    for (const auto& event : custom) list.push_back(event.dictionary());
    return list;
}

plat::Data TLStatisticsInfo::dictionaryData() const {
    plat::Json document = {{"general", dictionaryForGeneral()},
                           {"behavior", dictionaryForBehavior()},
                           {"eventlist", arrayForEventList()},
                           {"pageview", arrayForPageView()},
                           {"custom", arrayForCustom()}};
    // Invalid UTF-8 in a name or label is replaced with U+FFFD, where the default handler would
    // throw. Other non-ASCII text stays unescaped.
    return document.dump(2, ' ', false, plat::Json::error_handler_t::replace);
}

void TLStatisticsInfo::startUpdatingDeviceLocation() {
    // Any fix this yields is read by dictionaryForLocation() through the same shared manager.
    TLDeviceLocationManager::sharedInstance().startUpdatingDeviceLocationWithDelegate({});
}
