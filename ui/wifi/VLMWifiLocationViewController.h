#pragma once

#include <memory>

#include "module/resources/VLMWiFiInfo.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/MapView.h"
#include "ui/common/VLMViewController.h"

namespace plat {
class ActivityIndicatorView;
class Control;
class SegmentedControl;
}  // namespace plat

class VLMWifiMapViewController;
class VLMWifiListViewController;

// The hotspot finder: a pushed screen whose navigation bar switches between the map and the list of
// the nearest hotspots. Open it by pushing a new one on the application's navigation stack:
//     navigation->pushViewController(std::make_shared<VLMWifiLocationViewController>(), true);
// It reads the stored hotspot file, offers to download it when missing and to update it when the
// server has a newer one.
class VLMWifiLocationViewController : public VLMViewController, public plat::AlertViewDelegate {
public:
    void viewDidLoad() override;
    void onSegValueChanged(plat::Control& sender);
    void showMapView();
    void clickedButtonAtIndex(plat::AlertView& alertView, int buttonIndex) override;
    void updateData();
    void startIndicator();
    void stopIndicator();
    void showLocationOnMap(const VLMWiFiInfo& entry);

    static constexpr double kShowOnMapDelay = 0.5;

    std::shared_ptr<plat::SegmentedControl> segmentControl;
    std::shared_ptr<VLMWifiMapViewController> mapViewController;
    std::shared_ptr<VLMWifiListViewController> listViewController;
    std::shared_ptr<plat::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<plat::UserLocation> userLocation;

private:
    void giveEntities(std::shared_ptr<const VLMWiFiInfoList> list);
    void offerDownload(const char* title, const char* message);
    void offerUpdate(bool needsUpdate);
    void downloadDidEnd(bool success, bool updated, bool saved);
};
