#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/core/Time.h"
#include "platform/system/Location.h"

// A location fix that runs at most 15 s and keeps the most accurate recent position. The statistics
// kit and the login's connection events each run one. Main thread only.
class VLMOneShotLocationFix : public plat::LocationManagerDelegate,
                              public std::enable_shared_from_this<VLMOneShotLocationFix> {
public:
    static constexpr plat::Seconds kMaximumDuration{15.0};
    static constexpr double kMaximumAge = 5.0;  // seconds

    static std::shared_ptr<VLMOneShotLocationFix> create();
    ~VLMOneShotLocationFix() override;

    // Starts a fix that calls `onEnd` once when it ends. False, and nothing changes, while a fix runs
    // or when location services are off.
    bool start(std::function<void()> onEnd);
    // Ends the running fix now; the best position stays until the next start.
    void stop();

    bool isLocating() const { return locationManager_ != nullptr; }
    const std::shared_ptr<plat::LocationManager>& locationManager() const { return locationManager_; }
    const std::optional<plat::Location>& bestLocation() const { return bestLocation_; }

    void locationManagerDidUpdateLocations(plat::LocationManager& manager,
                                           const std::vector<plat::Location>& locations) override;
    void locationManagerDidFailWithError(plat::LocationManager& manager, const plat::Error& error) override;
    void locationManagerDidChangeAuthorizationStatus(plat::LocationManager& manager,
                                                     plat::AuthorizationStatus status) override;

private:
    VLMOneShotLocationFix() = default;
    void startUpdates();

    std::shared_ptr<plat::LocationManager> locationManager_;
    std::optional<plat::Location> bestLocation_;
    std::function<void()> onEnd_;
    plat::TimerHandle stopTimer_;
};
