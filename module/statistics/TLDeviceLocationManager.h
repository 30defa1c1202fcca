#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/system/Location.h"
#include "platform/core/RunLoop.h"

class TLDeviceLocationManager;

class TLDeviceLocationManagerDelegate {
public:
    virtual ~TLDeviceLocationManagerDelegate() = default;
    virtual void deviceLocationManager(TLDeviceLocationManager& manager, bool didFinishedLocating) = 0;
};

// A one-shot location fix of at most 15 s that keeps the most accurate recent location. Main thread.
class TLDeviceLocationManager : public plat::LocationManagerDelegate,
                                public std::enable_shared_from_this<TLDeviceLocationManager> {
public:
    static TLDeviceLocationManager& sharedInstance();

    static constexpr double kMaximumDuration = 15.0;  // seconds
    static constexpr double kMaximumAge = 5.0;        // seconds

    void startUpdatingDeviceLocationWithDelegate(std::weak_ptr<TLDeviceLocationManagerDelegate> delegate);
    void stopUpdateLocation();
    bool isLocating() const { return deviceLocationManager != nullptr; }

    void locationManagerDidUpdateLocations(plat::LocationManager& manager,
                                           const std::vector<plat::Location>& locations) override;
    void locationManagerDidFailWithError(plat::LocationManager& manager, const plat::Error& error) override;
    void locationManagerDidChangeAuthorizationStatus(plat::LocationManager& manager,
                                                     plat::AuthorizationStatus status) override;

    std::shared_ptr<plat::LocationManager> deviceLocationManager;  // while a fix runs
    std::weak_ptr<TLDeviceLocationManagerDelegate> delegate;
    std::optional<plat::Location> deviceLocation;  // the best of the current or last fix

    TLDeviceLocationManager();  // use sharedInstance()
    ~TLDeviceLocationManager() override;

private:
    void startUpdating();

    plat::TimerHandle stopTimer_;
};
