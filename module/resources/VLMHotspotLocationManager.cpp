#include "module/resources/VLMHotspotLocationManager.h"

#include "platform/core/Log.h"
#include "platform/core/SharedInstance.h"

namespace {
constexpr plat::Seconds kFixDuration{15.0};
constexpr double kStaleAfterSeconds = 5.0;
}  // namespace

VLMHotspotLocationManager& VLMHotspotLocationManager::sharedManager() {
    return plat::sharedInstance<VLMHotspotLocationManager>();
}

void VLMHotspotLocationManager::startUpdateLocationWithDelegate(
    const std::weak_ptr<VLMHotspotLocationManagerDelegate>& newDelegate) {
    if (locationManager) return;
    if (!plat::LocationManager::locationServicesEnabled()) {
        LOG_INFO("{} - location services are off", __func__);
        return;
    }
    delegate = newDelegate;
    bestLocation.reset();
    locationManager = plat::LocationManager::create();
    locationManager->delegate = weak_from_this();
    locationManager->desiredAccuracy = plat::kLocationAccuracyNearestTenMeters;
    if (plat::LocationManager::canRequestWhenInUseAuthorization()) locationManager->requestWhenInUseAuthorization();
    else startUpdatesWithScheduledStop();
}

void VLMHotspotLocationManager::startUpdatesWithScheduledStop() {
    if (!locationManager) return;
    locationManager->startUpdatingLocation();
    stopTimer_.cancel();
    stopTimer_ = plat::dispatchAfter(kFixDuration, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->stopUpdateLocation();
    });
}

void VLMHotspotLocationManager::locationManagerDidChangeAuthorizationStatus(plat::LocationManager& manager,
                                                                            plat::AuthorizationStatus status) {
    if (&manager != locationManager.get()) return;
    if (status == plat::AuthorizationStatus::AuthorizedAlways ||
        status == plat::AuthorizationStatus::AuthorizedWhenInUse)
        startUpdatesWithScheduledStop();
}

void VLMHotspotLocationManager::locationManagerDidUpdateLocations(plat::LocationManager& manager,
                                                                  const std::vector<plat::Location>& locations) {
    if (&manager != locationManager.get()) return;
    const plat::Date now = plat::Date::now();
    for (const auto& location : locations) {
        if (now.timeIntervalSinceDate(location.timestamp) > kStaleAfterSeconds) continue;
        if (location.horizontalAccuracy < 0) continue;
        if (!bestLocation || bestLocation->horizontalAccuracy > location.horizontalAccuracy) bestLocation = location;
    }
    if (bestLocation && bestLocation->horizontalAccuracy <= manager.desiredAccuracy) stopNow();
}

void VLMHotspotLocationManager::locationManagerDidFailWithError(plat::LocationManager& manager,
                                                                const plat::Error& error) {
    if (&manager != locationManager.get()) return;
    if (error.domain == plat::kLocationErrorDomain && error.code == plat::kLocationErrorLocationUnknown) return;
    LOG_INFO("{} - code {}", __func__, error.code);
    stopNow();
}

void VLMHotspotLocationManager::stopNow() {
    stopTimer_.cancel();
    stopUpdateLocation();
}

void VLMHotspotLocationManager::stopUpdateLocation() {
    if (locationManager) {
        locationManager->stopUpdatingLocation();
        locationManager->delegate.reset();
        locationManager.reset();
    }
    auto told = delegate.lock();
    delegate.reset();
    if (told) told->hotspotLocationManager(*this, true);
}
