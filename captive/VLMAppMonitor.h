#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "captive/VLMWifiDetector.h"
#include "module/account/VLMAuthResultInfo.h"
#include "platform/core/Error.h"
#include "platform/core/Expected.h"
#include "platform/core/Observation.h"
#include "platform/core/RunLoop.h"
#include "platform/net/NetworkStatus.h"
#include "platform/system/BackgroundTask.h"
#include "platform/system/HotspotHelper.h"

namespace plat {
struct Notification;
}

// Posted after every completed login of a monitor cycle, once the observers have been told.
inline constexpr const char* VLM_DO_CAPTIVE_AUTH_COMPLETE_NOTIFICATION =
    "VLM_DO_CAPTIVE_AUTH_COMPLETE_NOTIFICATION";
inline constexpr const char* kVLMCaptiveAuthenticationBackgroundTaskName =
    "com.tarvelion.backgroundtask.captiveauthentication";
// The name the application shows in the platform's Wi-Fi settings as its hotspot helper.
inline constexpr const char* kVLMHotspotHelperDisplayName = "Velmora";

// Observers of the monitor's cycles; every method is optional.
class VLMAppMonitorDelegate {
public:
    virtual ~VLMAppMonitorDelegate() = default;
    // A captive network needs a login and no account is stored.
    virtual void requireAccountInput() {}
    // At the start of every cycle request, also one that goes no further.
    virtual void updateReachabilityStatus(plat::NetworkReachability /*status*/) {}
    virtual void willCheckCaptiveStatus() {}
    virtual void updateCaptiveStatus(VLMWifiState /*state*/) {}
    virtual void willDoCaptiveAuthentication() {}
    // Success, or the authenticator's error.
    virtual void doCaptiveAuthenticationCompleted(const plat::Expected<void>& /*result*/) {}
};

// The supervisor of the public Wi-Fi while the application runs: on becoming active, a reachability
// change, a screen's request or a hotspot-helper command it checks the network and, on a captive
// portal in the foreground, logs the stored account in. In the background it only probes, inside a
// background task, and tells the user by local notifications. It also answers the platform's
// hotspot-helper commands. Main loop only.
class VLMAppMonitor : public std::enable_shared_from_this<VLMAppMonitor> {
public:
    using ObserverList = plat::ObserverList<VLMAppMonitorDelegate>;

    static VLMAppMonitor& sharedInstance();
    // "Velmora", "portal-test", "Corvane": the public networks the application logs in to.
    static const std::vector<std::string>& supportedSSIDs();

    // Observers in order of addObserver, each at most once; nothing before the first addObserver and
    // after stopMonitoring. An observer that is gone is skipped.
    std::optional<ObserverList> observerList;
    // 0 idle, 1 a cycle runs.
    long status = 0;
    // Only the hotspot-helper handler reads it.
    bool monitoring = false;
    plat::BackgroundTaskIdentifier backgroundTaskId = plat::kInvalidBackgroundTask;

    // `listening`, when given, runs once the notifications are observed (0.1 s later).
    void startMonitoring(std::function<void()> listening = {});
    void stopMonitoring();
    // The observer hears the monitor until the subscription is dropped (or monitoring stops); adding
    // one already there gives an empty subscription.
    [[nodiscard]] plat::Subscription addObserver(const std::shared_ptr<VLMAppMonitorDelegate>& observer);
    void removeObserver(const std::shared_ptr<VLMAppMonitorDelegate>& observer);
    bool isAuthenticating() const { return status == 1; }
    void manualWork();
    void applicationDidBecomeActive();
    void networkChanged(const plat::Notification& notification);
    bool checkUIValid() const;
    bool checkOnCaptiveNetwork() const;
    // One check-and-login cycle.
    void beginWork();
    void endBackgroundTaskSafely();

    // Hotspot helper.
    void startHotspotHelper();
    void startNetworkHelper();
    void processEvaluateCmd(const plat::HotspotHelperCommandPtr& command);
    void checkAndAuthenticate(const plat::HotspotHelperCommandPtr& command);
    void processAuthenticateCmd(const plat::HotspotHelperCommandPtr& command);
    void processMaintainCmd(const plat::HotspotHelperCommandPtr& command);
    void processFilterScanListCmd(const plat::HotspotHelperCommandPtr& command);
    // True when `version` is "9.0" or later, compared number by number.
    static bool systemVersionSupportsHotspotHelper(const std::string& version);

    VLMAppMonitor();  // use sharedInstance()
    ~VLMAppMonitor();
    VLMAppMonitor(const VLMAppMonitor&) = delete;
    VLMAppMonitor& operator=(const VLMAppMonitor&) = delete;

private:
    // One cycle's own facts, so that a late answer of an older cycle cannot touch a newer one.
    struct Cycle {
        std::uint64_t id = 0;
        std::string ssid;
        plat::BackgroundTaskIdentifier task = plat::kInvalidBackgroundTask;
    };

    void probeAnswered(const Cycle& cycle, const std::optional<std::string>& redirectionURL,
                       VLMWifiState state);
    void needAuthenticationWithRedirectionURL(const Cycle& cycle, const std::string& redirectionURL);
    void startAuthenticationWithRedirectionURL(const Cycle& cycle, const std::string& redirectionURL);
    void noAccountOnSSID(const Cycle& cycle);
    void loginCompleted(const Cycle& cycle, const plat::Expected<VLMAuthResultInfo>& result);
    void loginEnded(const Cycle& cycle, const plat::Expected<void>& result);
    bool isCurrent(const Cycle& cycle) const { return cycle.id == currentCycle_; }
    // Ends the cycle when it is still the current one: idle again, its own task ended.
    void endCycle(const Cycle& cycle);
    void expireBackgroundTask(std::uint64_t cycleId);
    void handleCommand(const plat::HotspotHelperCommandPtr& command);

    template <class Message>
    void notifyObservers(Message&& message) {
        if (observerList) observerList->notify(message);
    }

    std::uint64_t currentCycle_ = 0;
    plat::TimerHandle observationStart_;
    plat::Subscription becameActive_;
    plat::Subscription networkChanged_;
};
