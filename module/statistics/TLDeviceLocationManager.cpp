#include "module/statistics/TLDeviceLocationManager.h"

#include "platform/core/SharedInstance.h"

TLDeviceLocationManager& TLDeviceLocationManager::sharedInstance() {
    return plat::sharedInstance<TLDeviceLocationManager>();
}

TLDeviceLocationManager::TLDeviceLocationManager() = default;

TLDeviceLocationManager::~TLDeviceLocationManager() {
    stopTimer_.cancel();
    if (deviceLocationManager) deviceLocationManager->stopUpdatingLocation();
}

void TLDeviceLocationManager::startUpdatingDeviceLocationWithDelegate(
    std::weak_ptr<TLDeviceLocationManagerDelegate> newDelegate) {
    if (deviceLocationManager || !plat::LocationManager::locationServicesEnabled()) return;
    delegate = std::move(newDelegate);
    deviceLocation.reset();
    deviceLocationManager = plat::LocationManager::create();
    deviceLocationManager->delegate = weak_from_this();
    deviceLocationManager->desiredAccuracy = plat::kLocationAccuracyNearestTenMeters;
    if (plat::LocationManager::canRequestWhenInUseAuthorization())
        deviceLocationManager->requestWhenInUseAuthorization();
    else
        startUpdating();
}

void TLDeviceLocationManager::startUpdating() {
    if (!deviceLocationManager || deviceLocationManager->isUpdating()) return;
    deviceLocationManager->startUpdatingLocation();
    stopTimer_.cancel();
    std::weak_ptr<TLDeviceLocationManager> weak = weak_from_this();
    stopTimer_ = plat::dispatchAfter(plat::Seconds(kMaximumDuration), [weak] {
        if (auto self = weak.lock()) self->stopUpdateLocation();
    });
}

void TLDeviceLocationManager::locationManagerDidChangeAuthorizationStatus(plat::LocationManager& manager,
                                                                         plat::AuthorizationStatus status) {
    if (&manager != deviceLocationManager.get()) return;
    if (status == plat::AuthorizationStatus::AuthorizedAlways ||
        status == plat::AuthorizationStatus::AuthorizedWhenInUse)
        startUpdating();
}

void TLDeviceLocationManager::locationManagerDidUpdateLocations(plat::LocationManager& manager,
                                                               const std::vector<plat::Location>& locations) {
    if (&manager != deviceLocationManager.get()) return;
    const plat::Date now = plat::Date::now();
    for (const auto& location : locations) {
        if (now.timeIntervalSinceDate(location.timestamp) > kMaximumAge) continue;
        if (location.horizontalAccuracy < 0) continue;
        if (!deviceLocation || location.horizontalAccuracy < deviceLocation->horizontalAccuracy)
            deviceLocation = location;
    }
    if (deviceLocation && deviceLocation->horizontalAccuracy <= manager.desiredAccuracy) stopUpdateLocation();
}

void TLDeviceLocationManager::locationManagerDidFailWithError(plat::LocationManager& manager,
                                                             const plat::Error& error) {
    if (&manager != deviceLocationManager.get()) return;
    if (error.code == plat::kLocationErrorLocationUnknown) return;
    stopUpdateLocation();
}

void TLDeviceLocationManager::stopUpdateLocation() {
    stopTimer_.cancel();
    auto manager = std::move(deviceLocationManager);
    deviceLocationManager.reset();
    if (manager) {
        manager->stopUpdatingLocation();
        manager->delegate.reset();
    }
    auto told = delegate.lock();
    delegate.reset();
    if (told) told->deviceLocationManager(*this, true);
}
