#pragma once

#include <memory>
#include <optional>

#include "module/common/VLMOneShotLocationFix.h"
#include "platform/core/RunLoop.h"
#include "platform/system/Location.h"

class VLMHotspotLocationManager;

class VLMHotspotLocationManagerDelegate {
public:
    virtual ~VLMHotspotLocationManagerDelegate() = default;
    // Once per run, when it ends; always true.
    virtual void hotspotLocationManager(VLMHotspotLocationManager& manager, bool didFinishedLocating) = 0;
};

// The one-shot location fix of the login's connection events. Main thread only.
class VLMHotspotLocationManager : public std::enable_shared_from_this<VLMHotspotLocationManager> {
public:
    static VLMHotspotLocationManager& sharedManager();

    // Nothing while a fix runs (it keeps its delegate) or when location services are off.
    void startUpdateLocationWithDelegate(const std::weak_ptr<VLMHotspotLocationManagerDelegate>& delegate);
    void stopUpdateLocation() { fix_->stop(); }
    bool isLocating() const { return fix_->isLocating(); }

    // While a fix runs.
    const std::shared_ptr<plat::LocationManager>& locationManager() const { return fix_->locationManager(); }
    const std::optional<plat::Location>& bestLocation() const { return fix_->bestLocation(); }

    std::weak_ptr<VLMHotspotLocationManagerDelegate> delegate;

    VLMHotspotLocationManager() = default;  // use sharedManager()

private:
    void fixDidEnd();

    std::shared_ptr<VLMOneShotLocationFix> fix_ = VLMOneShotLocationFix::create();
};
