/*
 * Runs one location fix at a time on behalf of a weakly held delegate and tells that delegate when
 * the fix ends.
 */
#include "module/resources/VLMHotspotLocationManager.h"

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"
#include "platform/core/WeakSelf.h"

VLMHotspotLocationManager& VLMHotspotLocationManager::sharedManager() {
    return plat::sharedInstance<VLMHotspotLocationManager>();
}

void VLMHotspotLocationManager::startUpdateLocationWithDelegate(
    const std::weak_ptr<VLMHotspotLocationManagerDelegate>& newDelegate) {
    ASSERT_MAIN_THREAD();
    // A refused start returns here, so a running fix still reports to the delegate it began with.
    if (!fix_->start(plat::bindWeak(this, &VLMHotspotLocationManager::fixDidEnd))) return;
    delegate = newDelegate;
}

void VLMHotspotLocationManager::fixDidEnd() {
    auto told = delegate.lock();
    delegate.reset();
    if (told) told->hotspotLocationManager(*this, true);
}
