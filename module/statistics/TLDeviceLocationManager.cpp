/*
 * Starts the shared location fix for one weakly held delegate and reports to it at the end.
 */
#include "module/statistics/TLDeviceLocationManager.h"

#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"
#include "platform/core/WeakSelf.h"

TLDeviceLocationManager& TLDeviceLocationManager::sharedInstance() {
    return plat::sharedInstance<TLDeviceLocationManager>();
}

void TLDeviceLocationManager::startUpdatingDeviceLocationWithDelegate(
    std::weak_ptr<TLDeviceLocationManagerDelegate> newDelegate) {
    ASSERT_MAIN_THREAD();
    if (!fix_->start(plat::bindWeak(this, &TLDeviceLocationManager::fixDidEnd))) return;
    delegate = std::move(newDelegate);
}

void TLDeviceLocationManager::fixDidEnd() {
    auto told = delegate.lock();
    // Cleared before the call, so a delegate registered from inside the callback is not wiped out
    // afterwards.
    delegate.reset();
    if (told) told->deviceLocationManager(*this, true);
}
