#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/RunLoop.h"
#include "platform/system/Location.h"
#include "platform/ui/MapAnnotation.h"
#include "platform/ui/MapGeometry.h"
#include "platform/ui/MapTiles.h"
#include "platform/ui/View.h"

namespace plat {

class Label;
class MapView;

enum class UserTrackingMode { None = 0, Follow = 1 };
enum class PinAnnotationColor { Red = 0, Green = 1, Purple = 2 };

// The view of one marker, centred on its coordinate (plus centerOffset). Reused by identifier.
class AnnotationView : public View {
public:
    AnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier);
    const std::shared_ptr<MapAnnotation>& annotation() const { return annotation_; }
    virtual void setAnnotation(std::shared_ptr<MapAnnotation> annotation);
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    virtual void prepareForReuse() {}
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);

    bool canShowCallout = false;
    Point centerOffset;

private:
    std::shared_ptr<MapAnnotation> annotation_;
    std::string reuseIdentifier_;
    bool selected_ = false;
};

// A map pin whose tip marks the coordinate.
class PinAnnotationView : public AnnotationView {
public:
    PinAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier);
    PinAnnotationColor pinColor = PinAnnotationColor::Red;
    void draw(GraphicsContext& context, const Rect& rect) override;
};

// The user's position as the map shows it; its title and subtitle are free for the application.
class UserLocation : public MapAnnotation {
public:
    LocationCoordinate coordinate() const override {
        return location ? location->coordinate : LocationCoordinate{};
    }
    std::optional<std::string> title() const override { return title_; }
    std::optional<std::string> subtitle() const override { return subtitle_; }
    void setTitle(std::optional<std::string> t) { title_ = std::move(t); }
    void setSubtitle(std::optional<std::string> s) { subtitle_ = std::move(s); }

    std::optional<Location> location;
    bool updating = false;

private:
    std::optional<std::string> title_ = std::string("当前位置"), subtitle_;
};

// Something drawn on the map's plane below the markers.
class Overlay {
public:
    virtual ~Overlay() = default;
    virtual MapRect boundingMapRect() const = 0;
};

class Polyline : public Overlay {
public:
    explicit Polyline(const std::vector<LocationCoordinate>& coordinates);
    const std::vector<MapPoint>& points() const { return points_; }
    std::vector<LocationCoordinate> coordinates() const;
    MapRect boundingMapRect() const override { return bounds_; }

private:
    std::vector<MapPoint> points_;
    MapRect bounds_;
};

// Draws one overlay for a map view.
class OverlayRenderer {
public:
    explicit OverlayRenderer(std::shared_ptr<Overlay> overlay) : overlay_(std::move(overlay)) {}
    virtual ~OverlayRenderer() = default;
    const std::shared_ptr<Overlay>& overlay() const { return overlay_; }
    virtual void draw(GraphicsContext& context, const MapView& mapView) const = 0;

private:
    std::shared_ptr<Overlay> overlay_;
};

class PolylineRenderer : public OverlayRenderer {
public:
    explicit PolylineRenderer(std::shared_ptr<Polyline> polyline) : OverlayRenderer(std::move(polyline)) {}
    double lineWidth = 1;
    Color strokeColor = Color::blackColor();
    void draw(GraphicsContext& context, const MapView& mapView) const override;
};

// Told on the main loop, in this order for one change: regionDidChange after the centre or zoom has
// changed (at the end of a drag, after an animated change's duration); viewForAnnotation for each
// added marker, then didAddAnnotationViews with their views; didSelect/didDeselect when a marker is
// tapped or selected in code; didUpdateUserLocation for each fix while the user's location is shown;
// didChangeUserTrackingMode when the mode changes (a drag ends following); rendererForOverlay once
// per added overlay.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    virtual void mapViewRegionDidChange(MapView&, bool /*animated*/) {}
    // Null: the map's own view (a red pin; a blue dot for the user's location).
    virtual std::shared_ptr<AnnotationView> mapViewViewForAnnotation(MapView&,
                                                                     const std::shared_ptr<MapAnnotation>&) {
        return nullptr;
    }
    virtual void mapViewDidAddAnnotationViews(MapView&, const std::vector<std::shared_ptr<AnnotationView>>&) {
    }
    virtual void mapViewDidSelectAnnotationView(MapView&, AnnotationView&) {}
    virtual void mapViewDidDeselectAnnotationView(MapView&, AnnotationView&) {}
    virtual void mapViewDidUpdateUserLocation(MapView&, UserLocation&, bool /*updatingLocation*/) {}
    virtual void mapViewDidFailToLocateUser(MapView&, const Error&) {}
    virtual void mapViewDidChangeUserTrackingMode(MapView&, UserTrackingMode, bool /*animated*/) {}
    virtual std::shared_ptr<OverlayRenderer> mapViewRendererForOverlay(MapView&,
                                                                       const std::shared_ptr<Overlay>&) {
        return nullptr;
    }
};

// A 2D map: the raster tiles of the settings' tile source (MapTiles.h) at the zoom level nearest the
// map's, a loaded tile of a level above or the four of the level below scaled in while a tile loads,
// and a plain ground with a light coordinate grid only where no tile is there; overlays, markers with
// callouts, the user's position, a scale bar, a compass and the tile source's attribution. A drag pans (and
// ends following the user), the wheel zooms around the pointer. Main thread only; the geometry of
// MapGeometry.h is free for any thread.
class MapView : public View, public LocationManagerDelegate {
public:
    explicit MapView(const Rect& frame = {});
    ~MapView() override;

    static constexpr double kMinZoomLevel = 3, kMaxZoomLevel = 20;
    static constexpr double kAnimationDuration = 0.3;

    std::weak_ptr<MapViewDelegate> delegate;

    // ---- region
    LocationCoordinate centerCoordinate() const { return center_; }
    void setCenterCoordinate(LocationCoordinate center, bool animated = false);
    double zoomLevel() const { return zoom_; }
    void setZoomLevel(double zoomLevel, bool animated = false);
    // Screen points per map point.
    double zoomScale() const;
    CoordinateRegion region() const;
    void setRegion(const CoordinateRegion& region, bool animated = false);
    MapRect visibleMapRect() const;
    // Centres the rectangle and zooms (to whole levels) so that it fits inside the bounds less the padding.
    void setVisibleMapRect(const MapRect& rect, const EdgeInsets& padding, bool animated = false);

    Point convertCoordinateToPoint(LocationCoordinate coordinate, const View* toView) const;
    LocationCoordinate convertPointToCoordinate(Point point, const View* fromView) const;
    Point pointForMapPoint(MapPoint point) const;  // in the map's own coordinates
    MapPoint mapPointForPoint(Point point) const;

    // ---- markers
    // The markers in the order they were added; the user's location among them while it is shown and known.
    std::vector<std::shared_ptr<MapAnnotation>> annotations() const;
    void addAnnotation(const std::shared_ptr<MapAnnotation>& annotation);
    void addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations);
    void removeAnnotation(const std::shared_ptr<MapAnnotation>& annotation);
    void removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations);
    // Frames every marker given (with some room around them).
    void showAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations, bool animated);
    std::shared_ptr<AnnotationView> viewForAnnotation(const std::shared_ptr<MapAnnotation>& annotation) const;
    std::shared_ptr<AnnotationView> dequeueReusableAnnotationView(const std::string& reuseIdentifier);
    void selectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool animated);
    void deselectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool animated);
    std::vector<std::shared_ptr<MapAnnotation>> selectedAnnotations() const;
    // The callout of the selected marker, when it shows one.
    std::shared_ptr<View> calloutView() const { return callout_; }

    // ---- the user
    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool shows);
    const std::shared_ptr<UserLocation>& userLocation() const { return userLocation_; }
    bool isUserLocationVisible() const;
    UserTrackingMode userTrackingMode() const { return trackingMode_; }
    void setUserTrackingMode(UserTrackingMode mode, bool animated = false);

    // ---- furniture
    bool showsScale = true;
    bool showsCompass = true;
    // Distance the scale bar stands for, and its text ("200 m", "1 km").
    double scaleBarMeters() const;
    std::string scaleBarText() const;
    // Draws the scale bar and the compass over the markers, the user's dot and the callout (and under
    // whatever the application puts on the map); touches pass through it.
    const std::shared_ptr<View>& furnitureView() const { return furniture_; }

    // ---- tiles
    // What the last frame drew under the markers: each tile place and the zoom level of the tile
    // drawn there (its own, one above scaled up, or the one below), and the places drawn as grid.
    struct DrawnTile {
        MapTileKey key;
        int drawnLevel = 0;
    };
    const std::vector<DrawnTile>& drawnTiles() const { return drawnTiles_; }
    const std::vector<MapTileKey>& missingTiles() const { return missingTiles_; }
    // The zoom level whose tiles the map shows now.
    int tileZoomLevel() const;
    // The tile source's attribution the map shows, when the settings give one.
    std::string attributionText() const { return MapTiles::attribution(); }

    // ---- overlays
    const std::vector<std::shared_ptr<Overlay>>& overlays() const { return overlays_; }
    void addOverlay(const std::shared_ptr<Overlay>& overlay);
    void addOverlays(const std::vector<std::shared_ptr<Overlay>>& overlays);
    void removeOverlay(const std::shared_ptr<Overlay>& overlay);
    void removeOverlays(const std::vector<std::shared_ptr<Overlay>>& overlays);
    std::shared_ptr<OverlayRenderer> rendererForOverlay(const std::shared_ptr<Overlay>& overlay) const;

    // ---- input from the window
    // Wheel notches at a point of the map (positive: towards the person, zooming out).
    void scrollWheel(Point point, double notches);

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    void setFrame(const Rect& frame) override;
    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;

    void locationManagerDidUpdateLocations(LocationManager& manager,
                                           const std::vector<Location>& locations) override;
    void locationManagerDidFailWithError(LocationManager& manager, const Error& error) override;

private:
    struct Entry {
        std::shared_ptr<MapAnnotation> annotation;
        std::shared_ptr<AnnotationView> view;
    };
    void moveTo(LocationCoordinate center, double zoom, bool animated);
    void reportRegionChange(bool animated);
    std::shared_ptr<AnnotationView> makeView(const std::shared_ptr<MapAnnotation>& annotation);
    void placeView(AnnotationView& view) const;
    void showCallout(AnnotationView& view);
    void hideCallout();
    void updateUserLocationView();
    static void prepareFonts();
    void drawGrid(GraphicsContext& context) const;
    void drawTiles(GraphicsContext& context);
    bool drawTileFromOtherLevels(GraphicsContext& context, const MapTileKey& key, const Rect& rect,
                                 unsigned frame);
    void drawAttribution(GraphicsContext& context) const;
    void drawScaleBar(GraphicsContext& context) const;
    void drawCompass(GraphicsContext& context) const;
    void placeFurniture();
    std::shared_ptr<AnnotationView> annotationViewAt(Point point) const;
    std::shared_ptr<MapViewDelegate> lockedDelegate() const { return delegate.lock(); }

    LocationCoordinate center_{27.2304, 131.4737};
    double zoom_ = 12;
    std::vector<Entry> entries_;
    std::map<std::string, std::vector<std::shared_ptr<AnnotationView>>> reusePool_;
    std::shared_ptr<MapAnnotation> selected_;
    std::shared_ptr<View> callout_;
    std::shared_ptr<View> furniture_;
    std::vector<std::shared_ptr<Overlay>> overlays_;
    std::map<const Overlay*, std::shared_ptr<OverlayRenderer>> renderers_;
    bool showsUserLocation_ = false;
    std::shared_ptr<UserLocation> userLocation_ = std::make_shared<UserLocation>();
    std::shared_ptr<AnnotationView> userLocationView_;
    std::shared_ptr<LocationManager> locationManager_;
    UserTrackingMode trackingMode_ = UserTrackingMode::None;
    unsigned regionGeneration_ = 0;
    TimerHandle regionReport_;
    // The one finger being followed: where it went down, and whether it has become a drag.
    std::optional<int> touchId_;
    Point touchStart_, touchLast_;
    bool dragging_ = false;
    std::vector<DrawnTile> drawnTiles_;
    std::vector<MapTileKey> missingTiles_;
    bool tilesComplete_ = false;
};

}  // namespace plat
