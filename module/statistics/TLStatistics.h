#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "module/statistics/TLEventInfo.h"
#include "module/statistics/TLStatisticsInfo.h"
#include "module/statistics/TLViewAccessTime.h"
#include "platform/core/Data.h"
#include "platform/core/Json.h"
#include "platform/core/Observation.h"
#include "platform/text/Date.h"

// Lifecycle notifications of the application that the kit follows.

// The usage-statistics kit: page views, events and the application's foreground and background times,
// uploaded as "statistics.zip" each time the application resigns the active state, at most every
// 300 s. The class methods act on the one instance and do nothing before it exists. Main thread.
class TLStatistics : public std::enable_shared_from_this<TLStatistics> {
public:
    static constexpr double kPushInterval = 300.0;  // seconds between uploads

    static TLStatistics& sharedInstance();
    // The instance when it exists.
    static std::shared_ptr<TLStatistics> existingInstance();

    static void setEncryptEnabled(bool value);
    static void startWithAppkey(const std::optional<std::string>& appKey);
    static void startWithAppkey(const std::string& appKey, int reportPolicy,
                                const std::optional<std::string>& channelId);
    static void setLogSendInterval(double seconds);
    static void setUser(const std::string& user);
    static void beginLogPageView(const std::string& pageName);
    static void endLogPageView(const std::string& pageName);
    static void event(const std::string& name);
    static void event(const std::string& name, const std::string& label);
    static void event(const std::string& name, const char* label) { event(name, std::string(label)); }
    static void event(const std::string& name, const std::optional<plat::Json>& attributes);
    static void beginEvent(const std::string& name);
    static void endEvent(const std::string& name);
    static void event(const std::string& name, double durations);
    static void event(const std::string& name, const std::optional<plat::Json>& attributes, double durations);
    static void setLatitude(double latitude, double longitude);
    static void setLocation(const plat::Location& location);
    static bool isJailbroken();
    static void setAppVersion(const std::string& version);
    static void enableSystemAuthorization();
    static void pushStatistics();

    // The kit's own steps.
    void tl_ApplicationWillResignActiveNotification();
    void tl_ApplicationDidBecomeActiveNotification();
    std::optional<std::string> defaultCacheDirectory();
    bool createStatFile(const std::optional<plat::Data>& data);
    std::optional<plat::Data> readStatZipFile();
    void deleteStatZipFile();
    void clearnModel() { info.cleanModel(); }
    void push();

    std::map<std::string, TLEventInfo> eventDic;
    std::map<std::string, TLViewAccessTime> viewAccessTimeDic;
    TLStatisticsInfo info;
    int reportPolicy = 7;
    bool encrypt = false;
    double logSendInterval = 0.0;
    std::optional<plat::Date> lastPushDate;
    bool authorizationEnabled = false;

    TLStatistics();
    ~TLStatistics();
    TLStatistics(const TLStatistics&) = delete;
    TLStatistics& operator=(const TLStatistics&) = delete;

private:
    void addNotifications();
    void record(TLEventInfo event);

    plat::Subscription observations_[2];
};
