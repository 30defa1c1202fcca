/*
 * Declares a shared object that wraps a one-shot location fix and reports its end to a single
 * delegate.
 */
#pragma once

#include <memory>
#include <optional>

#include "module/common/VLMOneShotLocationFix.h"
#include "platform/core/RunLoop.h"
#include "platform/system/Location.h"

class TLDeviceLocationManager;

class TLDeviceLocationManagerDelegate {
public:
    virtual ~TLDeviceLocationManagerDelegate() = default;
    // Called when a run ends; the flag is true in that call and does not tell whether a location
    // was found.
    virtual void deviceLocationManager(TLDeviceLocationManager& manager, bool didFinishedLocating) = 0;
};

// The statistics kit's one-shot location fix. Main thread.
class TLDeviceLocationManager : public std::enable_shared_from_this<TLDeviceLocationManager> {
public:
    static TLDeviceLocationManager& sharedInstance();

    // If the fix refuses to start, the given delegate is not stored and hears nothing.
    void startUpdatingDeviceLocationWithDelegate(std::weak_ptr<TLDeviceLocationManagerDelegate> delegate);
    void stopUpdateLocation() { fix_->stop(); }
    bool isLocating() const { return fix_->isLocating(); }

    // While a fix runs.
    const std::shared_ptr<plat::LocationManager>& deviceLocationManager() const {
        return fix_->locationManager();
    }
    // The best of the current or last fix.
    const std::optional<plat::Location>& deviceLocation() const { return fix_->bestLocation(); }

    // Does not keep its target alive; if the target is gone when the fix ends, nobody is told.
    std::weak_ptr<TLDeviceLocationManagerDelegate> delegate;

    TLDeviceLocationManager() = default;  // use sharedInstance()

private:
    void fixDidEnd();

    std::shared_ptr<VLMOneShotLocationFix> fix_ = VLMOneShotLocationFix::create();
};
