/*
 * Runs one location fix on the main thread, from start to a single end callback. start creates a
 * location manager, whose presence marks the fix as running, and updates begin at once or after
 * the authorization callback. Position reports improve bestLocation_ until it is accurate enough;
 * that, a lasting error or the timer leads to stop, which takes the manager down and calls onEnd.
 */
#include "module/common/VLMOneShotLocationFix.h"

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/WeakSelf.h"

std::shared_ptr<VLMOneShotLocationFix> VLMOneShotLocationFix::create() {
    return std::shared_ptr<VLMOneShotLocationFix>(new VLMOneShotLocationFix());
}

VLMOneShotLocationFix::~VLMOneShotLocationFix() {
    // onEnd is not called from here: a fix whose last owner lets go ends silently.
    stopTimer_.cancel();
    if (locationManager_) locationManager_->stopUpdatingLocation();
}

bool VLMOneShotLocationFix::start(std::function<void()> onEnd) {
    ASSERT_MAIN_THREAD();
    if (locationManager_) return false;
    if (!plat::LocationManager::locationServicesEnabled()) {
        LOG_INFO("{} - location services are off", __func__);
        return false;
    }
    onEnd_ = std::move(onEnd);
    bestLocation_.reset();
    locationManager_ = plat::LocationManager::create();
    locationManager_->delegate = weak_from_this();
    locationManager_->desiredAccuracy = plat::kLocationAccuracyNearestTenMeters;
    // While permission can still be asked for, updates wait for the authorization callback. The 15
    // s count from startUpdates, so the time the user takes to answer is not part of them.
    if (plat::LocationManager::canRequestWhenInUseAuthorization())
        locationManager_->requestWhenInUseAuthorization();
    else
        startUpdates();
    return true;
}

void VLMOneShotLocationFix::startUpdates() {
    // A repeated authorization report must not restart running updates or push the timer back.
    if (!locationManager_ || locationManager_->isUpdating()) return;
    locationManager_->startUpdatingLocation();
    stopTimer_.cancel();
    stopTimer_ = plat::dispatchAfter(kMaximumDuration, plat::bindWeak(this, &VLMOneShotLocationFix::stop));
}

void VLMOneShotLocationFix::locationManagerDidChangeAuthorizationStatus(plat::LocationManager& manager,
                                                                        plat::AuthorizationStatus status) {
    ASSERT_MAIN_THREAD();
    if (&manager != locationManager_.get()) return;
    if (status == plat::AuthorizationStatus::AuthorizedAlways ||
        status == plat::AuthorizationStatus::AuthorizedWhenInUse)
        startUpdates();
}

void VLMOneShotLocationFix::locationManagerDidUpdateLocations(plat::LocationManager& manager,
                                                              const std::vector<plat::Location>& locations) {
    ASSERT_MAIN_THREAD();
    if (&manager != locationManager_.get()) return;
    const plat::Date now = plat::Date::now();
    for (const auto& location : locations) {
        // The system may first deliver a position it had cached, which can be too old to tell
        // where the device is now.
        if (now.timeIntervalSinceDate(location.timestamp) > kMaximumAge) continue;
        // A negative accuracy marks an invalid position, and as the smallest number it would
        // otherwise win the comparison below.
        if (location.horizontalAccuracy < 0) continue;
        if (!bestLocation_ || location.horizontalAccuracy < bestLocation_->horizontalAccuracy)
            bestLocation_ = location;
    }
    if (bestLocation_ && bestLocation_->horizontalAccuracy <= manager.desiredAccuracy) stop();
}

void VLMOneShotLocationFix::locationManagerDidFailWithError(plat::LocationManager& manager,
                                                            const plat::Error& error) {
    ASSERT_MAIN_THREAD();
    if (&manager != locationManager_.get()) return;
    // This error is passing: the manager keeps trying, so the fix goes on until a position or the
    // timer ends it.
    if (error.domain == plat::kLocationErrorDomain && error.code == plat::kLocationErrorLocationUnknown)
        return;
    LOG_INFO("{} - code {}", __func__, error.code);
    stop();
}

void VLMOneShotLocationFix::stop() {
    ASSERT_MAIN_THREAD();
    // A stop by hand must not leave the scheduled stop to end the next fix early.
    stopTimer_.cancel();
    // Manager and callback are both moved out before onEnd runs. So isLocating is already false
    // there, onEnd may start a new fix, and a second stop finds nothing left to call.
    auto manager = std::move(locationManager_);
    locationManager_.reset();
    if (manager) {
        manager->stopUpdatingLocation();
        manager->delegate.reset();
    }
    auto onEnd = std::move(onEnd_);
    onEnd_ = nullptr;
    if (onEnd) onEnd();
}
