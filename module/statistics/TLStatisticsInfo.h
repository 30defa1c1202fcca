#pragma once

#include <optional>
#include <string>
#include <vector>

#include "module/statistics/TLCustomEvent.h"
#include "module/statistics/TLDeviceLocationManager.h"
#include "module/statistics/TLEventInfo.h"
#include "module/statistics/TLViewAccessTime.h"
#include "platform/core/Data.h"
#include "platform/core/Json.h"
#include "platform/text/Date.h"

// The usage record between two uploads, and its JSON document. The device and network facts are read
// at every serialisation.
class TLStatisticsInfo {
public:
    TLStatisticsInfo();

    // Empties the record; the app key and channel stay.
    void initModelData();
    void cleanModel() { initModelData(); }

    // The document as pretty-printed UTF-8 JSON. It holds the user, device identifiers and the
    // location: never log it.
    plat::Data dictionaryData() const;

    plat::Json dictionaryForGeneral() const;
    plat::Json dictionaryForDevice() const;
    plat::Json dictionaryForApp() const;
    plat::Json dictionaryForInfo() const;
    plat::Json dictionaryForBehavior() const;
    plat::Json dictionaryForLocation() const;
    plat::Json arrayForEventList() const;
    plat::Json arrayForPageView() const;
    plat::Json arrayForCustom() const;
    plat::Json stringArrayForApp_start() const { return times(app_start); }
    plat::Json stringArrayForApp_stop() const { return times(app_stop); }
    plat::Json stringArrayForApp_toforeground() const { return times(app_toforeground); }
    plat::Json stringArrayForApp_tobackground() const { return times(app_tobackground); }

    // Asks for a location fix, told to no one.
    void startUpdatingDeviceLocation();

    std::string appKey;
    std::string channel;
    std::string version;  // stored only; the document reads the bundle's version
    std::string user;
    plat::Location location;
    std::vector<plat::Date> app_start;
    std::vector<plat::Date> app_stop;
    std::vector<plat::Date> app_toforeground;
    std::vector<plat::Date> app_tobackground;
    std::vector<TLEventInfo> eventList;
    std::vector<TLViewAccessTime> pageView;
    std::vector<TLCustomEvent> custom;

private:
    static plat::Json times(const std::vector<plat::Date>& dates);
};
