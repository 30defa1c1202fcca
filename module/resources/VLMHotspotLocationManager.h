#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/system/Location.h"
#include "platform/core/RunLoop.h"

class VLMHotspotLocationManager;

class VLMHotspotLocationManagerDelegate {
public:
    virtual ~VLMHotspotLocationManagerDelegate() = default;
    // Once per run, when it ends; always true.
    virtual void hotspotLocationManager(VLMHotspotLocationManager& manager, bool didFinishedLocating) = 0;
};

// One-shot location fix: runs at most 15 s and keeps the most accurate recent position. Main thread only.
class VLMHotspotLocationManager : public plat::LocationManagerDelegate,
                                  public std::enable_shared_from_this<VLMHotspotLocationManager> {
public:
    static VLMHotspotLocationManager& sharedManager();

    void locationManagerDidFailWithError(plat::LocationManager& manager, const plat::Error& error) override;
    void locationManagerDidUpdateLocations(plat::LocationManager& manager,
                                           const std::vector<plat::Location>& locations) override;
    // Nothing while a fix runs (it keeps its delegate) or when location services are off.
    void startUpdateLocationWithDelegate(const std::weak_ptr<VLMHotspotLocationManagerDelegate>& delegate);
    void stopUpdateLocation();
    void locationManagerDidChangeAuthorizationStatus(plat::LocationManager& manager,
                                                     plat::AuthorizationStatus status) override;

    bool isLocating() const { return locationManager != nullptr; }

    std::shared_ptr<plat::LocationManager> locationManager;
    std::weak_ptr<VLMHotspotLocationManagerDelegate> delegate;
    std::optional<plat::Location> bestLocation;

    VLMHotspotLocationManager() = default;  // use sharedManager()

private:
    void startUpdatesWithScheduledStop();
    void stopNow();

    plat::TimerHandle stopTimer_;
};
