#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/hotspots/VLMHotspotIndex.h"
#include "platform/net/MapSearch.h"
#include "platform/ui/MapView.h"
#include "platform/ui/ViewController.h"

namespace plat {
class Button;
class Control;
class GestureRecognizer;
class TapGestureRecognizer;
}  // namespace plat

class VLMWifiLocationViewController;

// The finder's map: the hotspots clustered by a grid per zoom, the user's position with following,
// the pin of a hotspot picked in the list and the walking route to it.
class VLMWifiMapViewController : public plat::ViewController,
                                 public plat::MapViewDelegate,
                                 public plat::MapSearchDelegate {
public:
    static constexpr const char* kClusterReuseIdentifier = "TBAnnotatioViewReuseID";
    static constexpr const char* kPinReuseIdentifier = "annotationReuseIndetifier";
    static constexpr const char* kPageName = "HotspotMapView";

    VLMWifiMapViewController();
    ~VLMWifiMapViewController() override;

    void viewDidLoad() override;
    void onTapGesture(plat::GestureRecognizer& recognizer);
    void setEntities(std::shared_ptr<const VLMWiFiInfoList> entities);
    void initSearch();
    // "lon,lat<token>lon,lat..." as coordinates: none for no text; nothing at all when a part of a
    // pair does not begin with a finite number. Another token than "," is read as ","; a missing one
    // counts as ",". An odd last part is ignored.
    static std::optional<std::vector<plat::LocationCoordinate>> coordinatesForString(
        const std::optional<std::string>& text, const std::optional<std::string>& parseToken);
    // One polyline per step with text, in step order; false when some step's text is unusable.
    static bool polylinesForPath(const plat::RoutePath* path,
                                 std::vector<std::shared_ptr<plat::Polyline>>& polylines);
    void searchRequestDidFailWithError(const plat::WalkingRouteSearchRequest& request,
                                       const plat::Error& error) override;
    void onReGeocodeSearchDone(const plat::ReGeocodeSearchResponse& response) override;
    void onPOISearchDone(const plat::POISearchResponse& response) override;
    void onRouteSearchDone(const plat::WalkingRouteSearchRequest& request,
                           const plat::RouteSearchResponse& response) override;
    static void addBounceAnnimationToView(plat::View& view);
    // The markers of the clustering pass `generation`; dropped when a newer pass has begun since.
    void updateMapViewAnnotationsWithAnnotations(const TBClusterAnnotationList& annotations,
                                                 std::uint64_t generation);
    void showLocationOnMap(const VLMWiFiInfo& entry);
    void pathAction();
    void onLocateButtonPressed(plat::Control& sender);

    std::shared_ptr<plat::OverlayRenderer> mapViewRendererForOverlay(
        plat::MapView& mapView, const std::shared_ptr<plat::Overlay>& overlay) override;
    void mapViewRegionDidChange(plat::MapView& mapView, bool animated) override;
    std::shared_ptr<plat::AnnotationView> mapViewViewForAnnotation(
        plat::MapView& mapView, const std::shared_ptr<plat::MapAnnotation>& annotation) override;
    void mapViewDidAddAnnotationViews(
        plat::MapView& mapView, const std::vector<std::shared_ptr<plat::AnnotationView>>& views) override;
    void mapViewDidUpdateUserLocation(plat::MapView& mapView, plat::UserLocation& userLocation,
                                      bool updatingLocation) override;
    void mapViewDidChangeUserTrackingMode(plat::MapView& mapView, plat::UserTrackingMode mode,
                                          bool animated) override;
    void mapViewDidSelectAnnotationView(plat::MapView& mapView, plat::AnnotationView& view) override;

    // The city's map centre from the build settings ("cityMapCenter": [lat, lon]).
    static plat::LocationCoordinate cityMapCenter();
    // The number of the newest clustering pass begun.
    std::uint64_t clusterGeneration() const { return quadTree->clusterGeneration(); }

    std::shared_ptr<plat::MapView> mapView;
    // The hotspots' index: their tree and the clustering passes over it.
    std::shared_ptr<VLMHotspotIndex> quadTree;
    std::shared_ptr<const VLMWiFiInfoList> entities;
    std::shared_ptr<plat::Button> locationButton;
    std::shared_ptr<plat::MapSearch> mapSearch;
    std::shared_ptr<plat::PointAnnotation> keptAnnotation;
    std::shared_ptr<plat::PointAnnotation> destinationPoint;
    std::vector<std::shared_ptr<plat::Polyline>> pathPolylines;
    std::vector<std::shared_ptr<plat::MapAnnotation>> annotations;
    std::weak_ptr<VLMWifiLocationViewController> wifiViewController;

private:
    void recluster();
    void showClusters(plat::Expected<VLMHotspotClusters> clusters);

    std::shared_ptr<plat::TapGestureRecognizer> tapRecognizer_;
};
