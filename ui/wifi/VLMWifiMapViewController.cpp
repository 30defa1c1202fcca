/*
 * Runs a map of clustered hotspots with one picked destination and a walking route to it. Entries
 * go to the index, and a finished tree or a moved region starts a clustering pass, whose markers
 * come back through showClusters and are merged into the map by difference. Picking an entry sets
 * the pin, then requests a route, whose answer is parsed in full before the drawn line is
 * replaced. Data may arrive before the view has loaded, so the methods that use the map test it
 * first.
 */
#include "ui/wifi/VLMWifiMapViewController.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/core/BuildSettings.h"
#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMMapListPages.h"
#include "ui/wifi/TBClusterAnnotationView.h"
#include "ui/wifi/VLMWifiLocationViewController.h"

namespace {

constexpr double kOpeningZoomLevel = 13;

// A part of the route text read as a number from its start, as a double value of a text is read;
// nothing when it does not begin with a finite number (read as 0 it would draw a line to 0, 0).
std::optional<double> numberOf(const std::string& part) {
    // strtod stops at the first character that does not fit, so "12.5abc" gives 12.5. An end still
    // at the start means that nothing was read. The finite test also turns away "nan", "inf" and
    // values too large for a double, such as "1e999".
    char* end = nullptr;
    const double value = std::strtod(part.c_str(), &end);
    if (end == part.c_str() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

VLMWifiMapViewController::VLMWifiMapViewController() : quadTree(VLMHotspotIndex::create()) {
    setPageName(kPageName);
}

VLMWifiMapViewController::~VLMWifiMapViewController() {
    // The map is shared and may outlive this object, so it is detached first. It is null when the
    // view was never loaded.
    if (mapView) mapView->delegate.reset();
    // Passes still running keep the tree they took until they end.
    quadTree->freeTree();
}

plat::LocationCoordinate VLMWifiMapViewController::cityMapCenter() {
    return vlm_cityMapCenter();
}

void VLMWifiMapViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    auto self = plat::sharedSelf(this);
    mapView = vlm_makeUserMap(*view(), cityMapCenter(), kOpeningZoomLevel,
                              std::weak_ptr<plat::MapViewDelegate>(self));
    tapRecognizer_ = vlm_addMapTapRecognizer(
        *mapView, plat::bindWeak(this, &VLMWifiMapViewController::onTapGesture), self);
    locationButton = vlm_addLocateButton(
        *mapView, plat::bindWeak(this, &VLMWifiMapViewController::onLocateButtonPressed), self);

    initSearch();
}

void VLMWifiMapViewController::onTapGesture(plat::GestureRecognizer&) {}

void VLMWifiMapViewController::setEntities(std::shared_ptr<const VLMWiFiInfoList> list) {
    // The member takes its copy before the list is moved into the index; after the move the
    // parameter is empty.
    entities = list;
    // Re-clustered once the tree is in place.
    quadTree->setEntries(std::move(list), plat::bindWeak(this, &VLMWifiMapViewController::recluster));
}

void VLMWifiMapViewController::recluster() {
    // A new tree does not move the map, so the region handler is called directly to start a pass.
    // With no map yet, nothing is clustered here.
    if (mapView) mapViewRegionDidChange(*mapView, false);
}

void VLMWifiMapViewController::initSearch() {
    mapSearch = plat::MapSearch::create();
    mapSearch->delegate = std::weak_ptr<plat::MapSearchDelegate>(plat::sharedSelf(this));
    annotations.clear();
}

std::optional<std::vector<plat::LocationCoordinate>> VLMWifiMapViewController::coordinatesForString(
    const std::optional<std::string>& text, const std::optional<std::string>& parseToken) {
    std::vector<plat::LocationCoordinate> coordinates;
    if (!text || text->empty()) return coordinates;
    std::string normalized = *text;
    const std::string token = parseToken && !parseToken->empty() ? *parseToken : ",";
    if (token != ",") {
        // Each token becomes one comma, so "1,2;3,4" with ";" reads as "1,2,3,4". The step of one
        // moves past the comma just written, and the search goes on behind it.
        for (std::size_t at = 0; (at = normalized.find(token, at)) != std::string::npos; ++at)
            normalized.replace(at, token.size(), ",");
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = normalized.find(',', start);
        // For the last part comma is npos, and the oversized length is cut by substr at the end of
        // the text. The part is stored before the loop ends, so a trailing comma yields an empty
        // last part.
        parts.push_back(normalized.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Integer division drops an unpaired last part: five parts make two pairs, and the fifth is
    // never parsed.
    const std::size_t count = parts.size() / 2;
    coordinates.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto longitude = numberOf(parts[2 * i]), latitude = numberOf(parts[2 * i + 1]);
        if (!longitude || !latitude) return std::nullopt;
        // The text gives longitude first, while the coordinate takes latitude first: "30.5,59.9"
        // becomes {59.9, 30.5}.
        coordinates.push_back({*latitude, *longitude});
    }
    return coordinates;
}

bool VLMWifiMapViewController::polylinesForPath(const plat::RoutePath* path,
                                                std::vector<std::shared_ptr<plat::Polyline>>& polylines) {
    polylines.clear();
    // Having no path or no steps counts as success with an empty list, not as an unusable answer.
    if (!path || path->steps.empty()) return true;
    for (const plat::RouteStep& step : path->steps) {
        if (step.polyline.empty()) continue;
        const auto coordinates = coordinatesForString(step.polyline, std::string(";"));
        // One bad step fails the whole path. The output may already hold the lines of earlier
        // steps, so a caller must not use it after false.
        if (!coordinates) return false;
        polylines.push_back(std::make_shared<plat::Polyline>(*coordinates));
    }
    return true;
}

void VLMWifiMapViewController::searchRequestDidFailWithError(const plat::WalkingRouteSearchRequest&,
                                                             const plat::Error& error) {
    // The map stays as it was.
    LOG_INFO("searchRequest:didFailWithError: {}", error.localizedFailureReason);
}

void VLMWifiMapViewController::onReGeocodeSearchDone(const plat::ReGeocodeSearchResponse& response) {
    if (!mapView) return;
    const auto& user = mapView->userLocation();
    // The province stands in as the title when the answer names no city.
    user->setTitle(response.city.empty() ? response.province : response.city);
    user->setSubtitle(response.formattedAddress);
}

void VLMWifiMapViewController::onPOISearchDone(const plat::POISearchResponse& response) {
    if (response.pois.empty() || !mapView) return;
    // Takes off just the annotations kept in this list; cluster markers and the destination pin
    // are tracked elsewhere. An empty answer has already returned above and changes nothing.
    mapView->removeAnnotations(annotations);
    annotations.clear();
}

void VLMWifiMapViewController::onRouteSearchDone(const plat::WalkingRouteSearchRequest& request,
                                                 const plat::RouteSearchResponse& response) {
    if (response.count <= 0 || response.route.paths.empty() || !mapView) return;
    std::vector<std::shared_ptr<plat::Polyline>> polylines;
    // Parsed into a local list first, so that an unusable answer leaves the previous route both
    // drawn and recorded.
    if (!polylinesForPath(&response.route.paths[0], polylines)) {
        searchRequestDidFailWithError(request, {plat::kMapSearchErrorDomain, plat::kMapSearchErrorBadAnswer,
                                                "the route's line is not a list of coordinates"});
        return;
    }
    // The old lines must come off while pathPolylines still names them; once it is overwritten,
    // they could no longer be found for removal.
    mapView->removeOverlays({pathPolylines.begin(), pathPolylines.end()});
    pathPolylines = std::move(polylines);
    mapView->addOverlays({pathPolylines.begin(), pathPolylines.end()});
    mapView->showAnnotations({destinationPoint, mapView->userLocation()}, true);
}

void VLMWifiMapViewController::addBounceAnnimationToView(plat::View& view) {
    vlm_addBounceAnimation(view);
}

void VLMWifiMapViewController::updateMapViewAnnotationsWithAnnotations(const TBClusterAnnotationList& markers,
                                                                       std::uint64_t generation) {
    if (!mapView) return;
    // Passes can finish after a newer one has begun. If pass 5 starts while pass 4 is running, the
    // markers of 4 are dropped even when 5 has not finished yet.
    if (!quadTree->isCurrentPass(generation)) {
        LOG_DEBUG("clustering pass {} dropped: pass {} began since", generation, clusterGeneration());
        return;
    }
    // Just the cluster markers enter the comparison, so the pin and the user's position cannot end
    // up among the removed ones.
    TBClusterAnnotationList before;
    for (const auto& annotation : mapView->annotations())
        if (auto marker = std::dynamic_pointer_cast<TBClusterAnnotation>(annotation))
            before.push_back(marker);
    const TBClusterDiff diff = diffClusterAnnotations(before, markers);
    mapView->addAnnotations({diff.added.begin(), diff.added.end()});
    mapView->removeAnnotations({diff.removed.begin(), diff.removed.end()});
}

void VLMWifiMapViewController::showLocationOnMap(const VLMWiFiInfo& entry) {
    if (!mapView) return;
    // The previous pin goes first, which keeps a single picked hotspot on the map.
    if (keptAnnotation) mapView->removeAnnotation(keptAnnotation);
    keptAnnotation = std::make_shared<plat::PointAnnotation>(
        plat::LocationCoordinate{entry.latitude, entry.longitude}, entry.name);
    mapView->addAnnotation(keptAnnotation);
    // Must be set before pathAction, which reads the route's end from it.
    destinationPoint = keptAnnotation;
    pathAction();
}

void VLMWifiMapViewController::pathAction() {
    // Without a known user position there is no start for the route, so no request is made; a pin
    // just placed stays on the map.
    if (!destinationPoint || !mapView || !mapView->userLocation()->location || !mapSearch) return;
    const plat::LocationCoordinate from = mapView->userLocation()->coordinate();
    const plat::LocationCoordinate to = destinationPoint->coordinate();
    mapSearch->walkingRouteSearch({{from.latitude, from.longitude}, {to.latitude, to.longitude}});
}

void VLMWifiMapViewController::onLocateButtonPressed(plat::Control&) {
    // Does nothing when the map already follows the user. The button's look is changed in
    // mapViewDidChangeUserTrackingMode, not here.
    if (mapView && mapView->userTrackingMode() != plat::UserTrackingMode::Follow)
        mapView->setUserTrackingMode(plat::UserTrackingMode::Follow, true);
}

std::shared_ptr<plat::OverlayRenderer> VLMWifiMapViewController::mapViewRendererForOverlay(
    plat::MapView&, const std::shared_ptr<plat::Overlay>& overlay) {
    auto polyline = std::dynamic_pointer_cast<plat::Polyline>(overlay);
    if (!polyline) return nullptr;
    auto renderer = std::make_shared<plat::PolylineRenderer>(polyline);
    renderer->lineWidth = 8.0;
    renderer->strokeColor = paletteBlueColor();
    return renderer;
}

void VLMWifiMapViewController::mapViewRegionDidChange(plat::MapView& map, bool) {
    if (!mapView || !quadTree->hasTree()) return;
    const plat::MapRect rect = map.visibleMapRect();
    // Guards the division below; written as a negated comparison, it also stops a width that is
    // not a number.
    if (!(rect.size.width > 0)) return;
    // View width per map unit: a view 320 wide showing 3200 units gives 0.1. Zooming in shrinks
    // the visible rectangle and so raises the scale.
    const double zoomScale = map.bounds().width() / rect.size.width;
    quadTree->clusterWithinMapRect(rect, zoomScale,
                                   plat::bindWeak(this, &VLMWifiMapViewController::showClusters));
}

// A failed pass carries no value, and the markers already shown stay.
void VLMWifiMapViewController::showClusters(plat::Expected<VLMHotspotClusters> clusters) {
    // A stale pass never reaches the map.
    if (clusters) updateMapViewAnnotationsWithAnnotations(clusters->markers, clusters->generation);
}

std::shared_ptr<plat::AnnotationView> VLMWifiMapViewController::mapViewViewForAnnotation(
    plat::MapView& map, const std::shared_ptr<plat::MapAnnotation>& annotation) {
    if (auto marker = std::dynamic_pointer_cast<TBClusterAnnotation>(annotation)) {
        auto view = std::dynamic_pointer_cast<TBClusterAnnotationView>(
            map.dequeueReusableAnnotationView(kClusterReuseIdentifier));
        // The cast gives null both when no view is waiting for reuse and when it has another type;
        // a new one is made in either case.
        if (!view) view = TBClusterAnnotationView::make(annotation, kClusterReuseIdentifier);
        view->canShowCallout = true;
        // Set on reused views too, which may still show another marker's number. The count is
        // signed, so it is raised to 0 before the cast: -1 would otherwise become a huge unsigned
        // number.
        view->setCount(static_cast<std::uint64_t>(std::max<std::int64_t>(0, marker->count())));
        return view;
    }
    if (std::dynamic_pointer_cast<plat::PointAnnotation>(annotation)) {
        auto view = std::dynamic_pointer_cast<plat::PinAnnotationView>(
            map.dequeueReusableAnnotationView(kPinReuseIdentifier));
        if (!view) view = std::make_shared<plat::PinAnnotationView>(annotation, kPinReuseIdentifier);
        view->canShowCallout = true;
        view->pinColor = plat::PinAnnotationColor::Purple;
        return view;
    }
    return nullptr;
}

void VLMWifiMapViewController::mapViewDidAddAnnotationViews(
    plat::MapView&, const std::vector<std::shared_ptr<plat::AnnotationView>>& views) {
    for (const auto& view : views) addBounceAnnimationToView(*view);
}

void VLMWifiMapViewController::mapViewDidUpdateUserLocation(plat::MapView& map, plat::UserLocation&,
                                                            bool updatingLocation) {
    if (!updatingLocation) return;
    // The other controller is held weakly, so the position is passed on only while it still
    // exists.
    if (auto container = wifiViewController.lock()) container->userLocation = map.userLocation();
}

void VLMWifiMapViewController::mapViewDidChangeUserTrackingMode(plat::MapView&, plat::UserTrackingMode mode,
                                                                bool) {
    if (locationButton) vlm_showTrackingMode(*locationButton, mode);
}

void VLMWifiMapViewController::mapViewDidSelectAnnotationView(plat::MapView& map,
                                                              plat::AnnotationView& view) {
    auto marker = std::dynamic_pointer_cast<TBClusterAnnotation>(view.annotation());
    // Other annotations cast to null and are ignored. Clusters of 2 to 4 zoom in by one level and
    // are centred, so a marker of 3 tapped at zoom 13 leads to 14; single hotspots and clusters of
    // 5 or more leave the map as it is.
    if (!marker || marker->count() < 2 || marker->count() > 4) return;
    map.setZoomLevel(map.zoomLevel() + 1, true);
    map.setCenterCoordinate(marker->coordinate(), true);
}
