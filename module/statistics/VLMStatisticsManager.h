#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "module/statistics/VLMEventObject.h"
#include "module/statistics/VLMMetroEventObject.h"
#include "module/statistics/VLMMetroStatObject.h"
#include "module/statistics/VLMStatisticObject.h"
#include "platform/core/Json.h"
#include "platform/text/Date.h"

// The user-defaults key of the stored connection-event batches.
inline constexpr const char* kVLMStatKey = "STAT_KEY";

// Connection events (password requests and web-service logins) gathered per run, stored after every
// event and uploaded after each successful captive login; and the tile-click archive, uploaded at most
// every 1800 s. Both uploads only while the user allows statistics. Main thread.
class VLMStatisticsManager : public std::enable_shared_from_this<VLMStatisticsManager> {
public:
    static constexpr std::size_t kMaximumStoredBatches = 5;
    static constexpr std::size_t kMaximumMetroEvents = 100;
    static constexpr double kMetroPushInterval = 1800.0;  // seconds

    static VLMStatisticsManager& sharedManager();

    // A new event of `type`, now pending under its type in place of an earlier one.
    VLMEventObjectPtr createEventWithType(const std::string& type);
    VLMEventObjectPtr getEventForType(const std::string& type);
    std::vector<VLMEventObjectPtr> getAllPendingEvents();
    // Files the event in the current batch and stores the batch. Events without a type are refused.
    void addEvent(const VLMEventObjectPtr& event);
    void sync();
    void pushEvents();

    void addMetroEvent(const VLMMetroEventObject& event);
    void pushMetro();
    void startMetro();
    void endMetro();

    // The store's key of a batch made at `date`: "2016-05-12 08:30:00 +0000".
    static std::string keyForDate(plat::Date date);

    std::shared_ptr<VLMStatisticObject> statisticObject;
    plat::Json savedStats = plat::Json::object();  // key -> the batch's JSON text
    std::map<std::string, VLMEventObjectPtr> pendingEvents;
    std::shared_ptr<VLMMetroStatObject> metroStatObject;
    std::optional<plat::Date> lastPushDate;

    VLMStatisticsManager();  // use sharedManager()

private:
    static bool statisticsAllowed();
    std::recursive_mutex lock_;
};
