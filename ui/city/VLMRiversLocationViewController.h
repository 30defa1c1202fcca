#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "module/city/VLMRiversDataGetter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/MapView.h"
#include "ui/common/VLMViewController.h"

namespace plat {
class ActivityIndicatorView;
class Control;
class SegmentedControl;
}  // namespace plat

class VLMRiversMapViewController;
class VLMRiversListViewController;

// The river water-quality screen the dashboard's river card pushes: its bar switches between the map
// and the list of the monitoring points that the rivers feed held when the screen opened. It fetches
// nothing itself.
class VLMRiversLocationViewController : public VLMViewController, public plat::AlertViewDelegate {
public:
    static constexpr double kShowOnMapDelay = 0.5;

    void viewDidLoad() override;
    void onSegValueChanged(plat::Control& sender);
    void showMapView();
    // The screen shows no alert.
    void clickedButtonAtIndex(plat::AlertView& alertView, int buttonIndex) override;
    void startIndicator();
    void stopIndicator();
    // The map at once, the point selected on it half a second later while the screen is still there.
    // `row` is the point's row in the list.
    void showLocationOnMap(const VLMRiversQualityInfo& point, std::optional<std::size_t> row = std::nullopt);
    void setUserLocation(std::shared_ptr<plat::UserLocation> location) { userLocation = std::move(location); }

    std::shared_ptr<plat::SegmentedControl> segmentControl;
    std::shared_ptr<VLMRiversMapViewController> mapViewController;
    std::shared_ptr<VLMRiversListViewController> listViewController;
    std::shared_ptr<plat::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<plat::UserLocation> userLocation;
};
