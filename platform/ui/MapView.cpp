/*
 * Keeps a centre coordinate and a zoom level and turns them into a map on screen. Touches, the
 * scroll wheel, location updates and the region setters end in moveTo, which limits both values
 * and asks for a new layout and drawing. Layout then places markers, the user's dot, the callout
 * and the furniture from the plane, while drawing paints tiles, or a grid where none can be shown,
 * and the overlays over them. The subviews keep an order from back to front: markers, the user's
 * dot, the callout, the furniture, then the application's views. The delegate supplies views and
 * renderers, and hears of region changes from the main loop, after a drag only once.
 */
#include "platform/ui/MapView.h"
#include "platform/core/WeakSelf.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "platform/core/Log.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/NamedImages.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace plat {

namespace {

// A touch stays a tap until it is at least this many points away from where it began.
constexpr double kTapSlop = 6;
constexpr double kGridMinSpacing = 90;  // points between grid lines, at least
// In points; the bar is longer only where even 1 m does not fit.
constexpr double kScaleBarMaxLength = 80;
// For each reuse identifier; a view removed when its pool is full is not kept.
constexpr std::size_t kReusePoolLimit = 64;

const Color kGroundColor = Color::rgb(242, 239, 233);
const Color kGridColor = Color::rgb(222, 216, 204);
const Color kGridTextColor = Color::rgb(170, 162, 150);
const Font kGridFont = Font::systemFont(9);
const Font kScaleBarFont = Font::systemFont(11);
const Font kAttributionFont = Font::systemFont(10);

// The blue dot of the user's position.
class UserLocationView : public AnnotationView {
public:
    explicit UserLocationView(std::shared_ptr<MapAnnotation> annotation)
        : AnnotationView(std::move(annotation), "plat.userLocation") {
        setFrame({0, 0, 24, 24});
        setBackgroundColor(Color::clearColor());
    }
    void draw(GraphicsContext& context, const Rect& rect) override {
        (void)rect;
        // Painted from the outside in, each disc over the last: a translucent halo 24 points
        // across, a white disc of 14 and a blue one of 9.
        context.setFillColor(Color::rgb(30, 136, 229, 0.18));
        context.fillEllipse(bounds());
        context.setFillColor(Color::whiteColor());
        context.fillEllipse(bounds().insetBy(5, 5));
        context.setFillColor(Color::rgb(30, 136, 229));
        context.fillEllipse(bounds().insetBy(7.5, 7.5));
    }
};

// Paints through the function it is given, so the map can draw above its own markers. It is as
// large as the map, hence the clear background and the disabled interaction: the map below has to
// stay visible and get the touches.
class FurnitureView : public View {
public:
    explicit FurnitureView(std::function<void(GraphicsContext&)> paint) : paint_(std::move(paint)) {
        setBackgroundColor(Color::clearColor());
        userInteractionEnabled = false;
    }
    void draw(GraphicsContext& context, const Rect& rect) override {
        View::draw(context, rect);
        paint_(context);
    }

private:
    std::function<void(GraphicsContext&)> paint_;
};

// The bubble over a selected marker with its title and subtitle.
class CalloutView : public View {
public:
    // Subviews need the view in its shared_ptr first.
    void setTexts(const std::string& title, const std::optional<std::string>& subtitle) {
        setBackgroundColor(Color::clearColor());
        titleLabel = std::make_shared<Label>();
        titleLabel->setFont(Font::boldSystemFont(14));
        titleLabel->setTextColor(Color::rgb(34, 34, 34));
        titleLabel->setText(title);
        addSubview(titleLabel);
        double width = titleLabel->sizeThatFits({0, 0}).width;
        double height = 34;
        // An empty subtitle counts as none; subtitleLabel then stays null, which the last line of
        // this method tests.
        if (subtitle && !subtitle->empty()) {
            subtitleLabel = std::make_shared<Label>();
            subtitleLabel->setFont(Font::systemFont(12));
            subtitleLabel->setTextColor(Color::rgb(102, 102, 102));
            subtitleLabel->setText(*subtitle);
            addSubview(subtitleLabel);
            width = std::max(width, subtitleLabel->sizeThatFits({0, 0}).width);
            height = 52;
        }
        // The text with 12 points on either side, held between 80 and 260: a title 300 points wide
        // gives a bubble of 260 and a label of 236.
        width = std::clamp(width + 24, 80.0, 260.0);
        // The arrow's strip is part of the frame, so the bubble is 42 points high without a
        // subtitle and 60 with one.
        setFrame({0, 0, width, height + kArrow});
        titleLabel->setFrame({12, 8, width - 24, 18});
        if (subtitleLabel) subtitleLabel->setFrame({12, 28, width - 24, 16});
    }
    void draw(GraphicsContext& context, const Rect& rect) override {
        (void)rect;
        const Rect body{0, 0, bounds().width(), bounds().height() - kArrow};
        BezierPath path = BezierPath::roundedRect(body, 8);
        // A triangle 16 points wide whose tip is the middle of the frame's bottom edge. It joins
        // the body's path so that one shadow and one fill cover both.
        BezierPath arrow;
        arrow.moveTo({body.midX() - kArrow, body.maxY()});
        arrow.addLineTo({body.midX(), body.maxY() + kArrow});
        arrow.addLineTo({body.midX() + kArrow, body.maxY()});
        arrow.closePath();
        path.appendPath(arrow);
        context.drawShadow(path, Color::rgba(0, 0, 0, 0.25), {0, 1}, 4);
        context.setFillColor(Color::whiteColor());
        context.fillPath(path);
    }
    static constexpr double kArrow = 8;
    std::shared_ptr<Label> titleLabel, subtitleLabel;
};

// A NaN would pass through std::clamp unchanged, so it is caught first. Infinity too gives the
// smallest zoom, not the largest.
double clampZoom(double zoom) {
    if (!std::isfinite(zoom)) return MapView::kMinZoomLevel;
    return std::clamp(zoom, MapView::kMinZoomLevel, MapView::kMaxZoomLevel);
}

// Brings any coordinate into the range the plane can show; one with a part that is not finite
// becomes {0, 0} as a whole.
LocationCoordinate clampCoordinate(LocationCoordinate c) {
    if (!std::isfinite(c.latitude) || !std::isfinite(c.longitude)) return {0, 0};
    c.latitude = std::clamp(c.latitude, -kMapMaxLatitude, kMapMaxLatitude);
    // Longitudes wrap instead of stopping at the edge: 190 becomes -170, and 360 becomes 0.
    c.longitude = std::remainder(c.longitude, 360.0);
    // The remainder can be either end of the range, so the same meridian is always written as 180.
    if (c.longitude == -180) c.longitude = 180;
    return c;
}

// The sign becomes the hemisphere's letter, with zero counted as N or E. Four decimals are written
// and the idle zeros cut: 52.5 goes from "52.5000" to "52.5°N".
std::string degreesText(double value, bool latitude) {
    const char* hemisphere = latitude ? (value >= 0 ? "N" : "S") : (value >= 0 ? "E" : "W");
    std::string text = fmt::format("{:.4f}", std::fabs(value));
    while (text.back() == '0') text.pop_back();
    // The loop above stops at the point, so the zeros of a whole number survive: "10.0000" becomes
    // "10." and here "10".
    if (text.back() == '.') text.pop_back();
    return text + "°" + hemisphere;
}

}  // namespace

// ---- annotation views

AnnotationView::AnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier)
    : annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {}

void AnnotationView::setAnnotation(std::shared_ptr<MapAnnotation> annotation) {
    annotation_ = std::move(annotation);
}

// Only the flag changes here: this base version neither repaints nor animates.
void AnnotationView::setSelected(bool selected, bool /*animated*/) {
    selected_ = selected;
}

PinAnnotationView::PinAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier)
    : AnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    // centerOffset below is half of this height, so the two change together: with the view's
    // centre 20 points above the place, its bottom edge lies on the place.
    setFrame({0, 0, 28, 40});
    setBackgroundColor(Color::clearColor());
    // The tip, not the middle, marks the place.
    centerOffset = {0, -20};
}

void PinAnnotationView::draw(GraphicsContext& context, const Rect& rect) {
    (void)rect;
    // Red also stands for any colour value the two tests below do not name.
    Color color = Color::rgb(229, 57, 53);
    if (pinColor == PinAnnotationColor::Green) color = Color::rgb(67, 160, 71);
    if (pinColor == PinAnnotationColor::Purple) color = Color::rgb(142, 36, 170);
    const Rect head{3, 1, 22, 22};
    context.setStrokeColor(Color::rgb(90, 90, 90));
    context.setLineWidth(2.5);
    // The needle comes before the head, which reaches down to y = 23 and so covers the needle's
    // upper end at y = 20.
    context.strokeLine({14, 20}, {14, 39});
    context.drawShadow(BezierPath::ovalInRect(head), Color::rgba(0, 0, 0, 0.3), {0, 1}, 2);
    context.setFillColor(color);
    context.fillEllipse(head);
    context.setFillColor(Color::rgba(1, 1, 1, 0.55));
    context.fillEllipse({9, 6, 7, 7});
}

// ---- overlays

Polyline::Polyline(const std::vector<LocationCoordinate>& coordinates) {
    // The points are projected once, here; drawing later needs only the shift and scale of the map
    // view.
    points_.reserve(coordinates.size());
    for (const auto& c : coordinates) points_.push_back(mapPointForCoordinate(c));
    // The box below starts from the first point. Without points, bounds_ keeps its initial value.
    if (points_.empty()) return;
    double x0 = points_[0].x, y0 = points_[0].y, x1 = x0, y1 = y0;
    for (const auto& p : points_) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    // A single point gives a box of no size at that point.
    bounds_ = {{x0, y0}, {x1 - x0, y1 - y0}};
}

// Projects the stored plane points back, so the results can differ from the coordinates given by
// rounding.
std::vector<LocationCoordinate> Polyline::coordinates() const {
    std::vector<LocationCoordinate> out;
    out.reserve(points_.size());
    for (const auto& p : points_) out.push_back(coordinateForMapPoint(p));
    return out;
}

// The path is built anew for each drawing, because the view points change with the map's centre
// and zoom. An overlay that is not a Polyline, or has fewer than two points, draws nothing.
void PolylineRenderer::draw(GraphicsContext& context, const MapView& mapView) const {
    auto polyline = std::dynamic_pointer_cast<Polyline>(overlay());
    if (!polyline || polyline->points().size() < 2) return;
    BezierPath path;
    path.moveTo(mapView.pointForMapPoint(polyline->points()[0]));
    for (std::size_t i = 1; i < polyline->points().size(); ++i)
        path.addLineTo(mapView.pointForMapPoint(polyline->points()[i]));
    // The path is already in view points, so the line keeps its width at every zoom level.
    path.lineWidth = lineWidth;
    path.lineCapStyle = LineCap::Round;
    path.lineJoinStyle = LineJoin::Round;
    context.save();
    context.setStrokeColor(strokeColor);
    context.strokePath(path);
    context.restore();
}

// ---- the map

MapView::MapView(const Rect& frame) : View(frame) {
    // Markers and callouts are placed by coordinate and can lie partly or wholly outside the
    // bounds.
    setClipsToBounds(true);
    setBackgroundColor(kGroundColor);
    // The touch methods follow a single finger.
    multipleTouchEnabled = false;
    prepareFonts();
}

void MapView::prepareFonts() {
    // The grid's and the scale bar's fonts load with their first text: here, once per density, rather
    // than in the map's first frame.
    static std::set<double> prepared;
    const double scale = NamedImages::shared().scale();
    // insert reports whether the density is new, so later maps of the same density return here.
    if (!prepared.insert(scale).second) return;
    // One point is enough: the text is drawn for the sake of loading the fonts, and the context is
    // then dropped.
    GraphicsContext context({1, 1}, scale);
    context.drawText(degreesText(0, true), {0, 0}, kGridFont, kGridTextColor);
    context.drawText("1 km", {0, 0}, kScaleBarFont, kGridTextColor);
}

MapView::~MapView() {
    // For a map that goes away while it still shows the user.
    if (locationManager_) locationManager_->stopUpdatingLocation();
}

// View points for one map point: 1 at zoom level 20, 0.25 at 18, doubling with each level. The
// methods that find a zoom from a size use the inverse, 20 + log2(scale).
double MapView::zoomScale() const {
    return std::pow(2.0, zoom_ - 20);
}

// The centre coordinate lies in the middle of the bounds and the rest is a shift and a scale. At
// zoom level 19, on a view 320 points wide, a place 100 map points east of the centre is at x =
// 160 + 100 * 0.5 = 210.
Point MapView::pointForMapPoint(MapPoint point) const {
    const MapPoint c = mapPointForCoordinate(center_);
    const double scale = zoomScale();
    const Rect b = bounds();
    return {(point.x - c.x) * scale + b.width() / 2, (point.y - c.y) * scale + b.height() / 2};
}

// The exact inverse of pointForMapPoint; a change to one needs the same change in the other, or
// touches and drawing drift apart.
MapPoint MapView::mapPointForPoint(Point point) const {
    const MapPoint c = mapPointForCoordinate(center_);
    const double scale = zoomScale();
    const Rect b = bounds();
    return {c.x + (point.x - b.width() / 2) / scale, c.y + (point.y - b.height() / 2) / scale};
}

Point MapView::convertCoordinateToPoint(LocationCoordinate coordinate, const View* toView) const {
    return convertPointToView(pointForMapPoint(mapPointForCoordinate(coordinate)), toView);
}

LocationCoordinate MapView::convertPointToCoordinate(Point point, const View* fromView) const {
    return coordinateForMapPoint(mapPointForPoint(convertPointFromView(point, fromView)));
}

// The rectangle is not cut at the edges of the world: near them, or when zoomed far out, it
// reaches past the plane. drawTiles wraps the columns and limits the rows for this reason.
MapRect MapView::visibleMapRect() const {
    const double scale = zoomScale();
    const Rect b = bounds();
    const MapPoint c = mapPointForCoordinate(center_);
    const MapSize size{b.width() / scale, b.height() / scale};
    return {{c.x - size.width / 2, c.y - size.height / 2}, size};
}

CoordinateRegion MapView::region() const {
    return coordinateRegionForMapRect(visibleMapRect());
}

void MapView::setCenterCoordinate(LocationCoordinate center, bool animated) {
    moveTo(center, zoom_, animated);
}

void MapView::setZoomLevel(double zoomLevel, bool animated) {
    moveTo(center_, zoomLevel, animated);
}

// Shows the whole region as large as it fits. The zoom may be fractional here, whereas
// setVisibleMapRect rounds down to a whole level.
void MapView::setRegion(const CoordinateRegion& region, bool animated) {
    const MapRect rect = mapRectForCoordinateRegion(region);
    const Rect b = bounds();
    // A region or a view without size would give a scale of zero or infinity, whose logarithm is
    // no zoom; then only the centre moves.
    if (rect.size.width <= 0 || rect.size.height <= 0 || b.width() <= 0 || b.height() <= 0) {
        moveTo(region.center, zoom_, animated);
        return;
    }
    // The smaller ratio lets both sides fit: 640 by 640 map points in a view of 320 by 480 give
    // min(0.5, 0.75) = 0.5, which is zoom level 19.
    const double scale = std::min(b.width() / rect.size.width, b.height() / rect.size.height);
    moveTo(coordinateForMapPoint({rect.midX(), rect.midY()}), 20 + std::log2(scale), animated);
}

void MapView::setVisibleMapRect(const MapRect& rect, const EdgeInsets& padding, bool animated) {
    const Rect b = bounds();
    const double width = b.width() - padding.left - padding.right;
    const double height = b.height() - padding.top - padding.bottom;
    double zoom = zoom_;
    // When the padding leaves no room, the present zoom is kept.
    if (width > 0 && height > 0) {
        // A side of no length sets no limit. If both have none, as for a single marker, the fit
        // stays infinite and the zoom is kept.
        const double fit = std::min(rect.size.width > 0 ? width / rect.size.width : INFINITY,
                                    rect.size.height > 0 ? height / rect.size.height : INFINITY);
        // Rounding down keeps the rectangle inside: a fit of 0.3 is level 18.26, and level 18 has
        // the smaller scale 0.25.
        if (std::isfinite(fit)) zoom = std::floor(20 + std::log2(fit));
    }
    // moveTo limits the zoom too, but the padding is converted with this scale below, and an
    // unlimited zoom would shift the centre by the wrong amount.
    zoom = clampZoom(zoom);
    // The padded area's centre sits on the rectangle's centre.
    const double scale = std::pow(2.0, zoom - 20);
    // Half the difference of the paddings, turned into map points. With 100 at the top, 60 at the
    // bottom and a scale of 0.5, the centre goes 40 map points north, so the rectangle's centre
    // appears 20 points below the view's middle.
    const MapPoint centre{rect.midX() - (padding.left - padding.right) / 2 / scale,
                          rect.midY() - (padding.top - padding.bottom) / 2 / scale};
    moveTo(coordinateForMapPoint(centre), zoom, animated);
}

// The centre and zoom change at once, whatever `animated` says; it only goes on to the report. New
// code that moves the map should come through here, since the limits, the layout and the drawing
// all depend on it.
void MapView::moveTo(LocationCoordinate center, double zoom, bool animated) {
    center_ = clampCoordinate(center);
    zoom_ = clampZoom(zoom);
    setNeedsLayout();
    setNeedsDisplay();
    // During a drag nothing is reported for the single steps; touchesEnded or touchesCancelled
    // reports once at its end.
    if (!dragging_) reportRegionChange(animated);
}

// Joins a run of changes into one call to the delegate. Three moves before the main loop gets to
// the posted reports take the generations 1, 2 and 3, and only the report that still matches the
// counter, the third, calls the delegate.
void MapView::reportRegionChange(bool animated) {
    const unsigned generation = ++regionGeneration_;
    // This stops a delayed report; a posted one cannot be taken back here and is dropped by its
    // generation.
    regionReport_.cancel();
    // A report still pending must not keep the map alive.
    auto weak = weakSelf(this);
    auto report = [weak, generation, animated] {
        auto self = weak.lock();
        if (!self || generation != self->regionGeneration_) return;
        if (auto d = self->lockedDelegate()) d->mapViewRegionDidChange(*self, animated);
    };
    if (animated)
        regionReport_ = dispatchAfter(Seconds(kAnimationDuration), report);
    else
        RunLoop::main().post(report);
}

// ---- markers

std::vector<std::shared_ptr<MapAnnotation>> MapView::annotations() const {
    std::vector<std::shared_ptr<MapAnnotation>> list;
    list.reserve(entries_.size() + 1);
    for (const auto& e : entries_) list.push_back(e.annotation);
    // The user's annotation is not among the entries, so it is added by itself, at the end.
    if (isUserLocationVisible()) list.push_back(userLocation_);
    return list;
}

// The delegate is asked first and may return a new view or one from dequeueReusableAnnotationView;
// with no delegate or a null answer, the map makes its own dot or pin.
std::shared_ptr<AnnotationView> MapView::makeView(const std::shared_ptr<MapAnnotation>& annotation) {
    std::shared_ptr<AnnotationView> view;
    if (auto d = lockedDelegate()) view = d->mapViewViewForAnnotation(*this, annotation);
    if (!view) {
        if (annotation == userLocation_)
            view = std::make_shared<UserLocationView>(annotation);
        else
            view = std::make_shared<PinAnnotationView>(annotation, "plat.pin");
    }
    // A reused view can still hold the annotation it had before, and placeView would then put it
    // at that one's coordinate.
    view->setAnnotation(annotation);
    return view;
}

void MapView::addAnnotation(const std::shared_ptr<MapAnnotation>& annotation) {
    addAnnotations({annotation});
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    std::vector<std::shared_ptr<AnnotationView>> added;
    for (const auto& annotation : annotations) {
        // The user's own annotation is skipped, since its view is handled apart from the entries.
        if (!annotation || annotation == userLocation_) continue;
        // entries_ grows within the loop, so an annotation given twice in one list is also added
        // once.
        const bool present = std::any_of(entries_.begin(), entries_.end(),
                                         [&](const Entry& e) { return e.annotation == annotation; });
        if (present) continue;
        auto view = makeView(annotation);
        // Markers lie at the back, below the user's dot, the callout and whatever the application put on the
        // map.
        insertSubview(view, entries_.size());
        // Entry and subview go in at the same index, so the order of entries_ is the order of the
        // markers from back to front. annotationViewAt depends on this.
        entries_.push_back({annotation, view});
        // Placed now rather than at the next layout, so that the delegate finds the views in
        // position.
        placeView(*view);
        added.push_back(view);
    }
    if (added.empty()) return;
    // One call for the whole list, after the last view is in; there is none when nothing was
    // added.
    if (auto d = lockedDelegate()) d->mapViewDidAddAnnotationViews(*this, added);
}

void MapView::removeAnnotation(const std::shared_ptr<MapAnnotation>& annotation) {
    removeAnnotations({annotation});
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    for (const auto& annotation : annotations) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.annotation == annotation; });
        // Unknown annotations are passed over, and so is the user's own, which
        // setShowsUserLocation removes.
        if (it == entries_.end()) continue;
        // This comes before the entry is erased: deselectAnnotation finds the view through the
        // entries, and without it neither the view nor the delegate would hear of the deselection.
        if (selected_ == annotation) deselectAnnotation(annotation, false);
        // A copy of the pointer, as erasing the entry destroys the one it holds.
        auto view = it->view;
        entries_.erase(it);
        view->removeFromSuperview();
        // The view is stripped of its running animations and prepared before it enters the pool,
        // so that nothing of its last use goes on in the next.
        view->layer()->removeAllAnimations();
        view->prepareForReuse();
        auto& pool = reusePool_[view->reuseIdentifier()];
        if (pool.size() < kReusePoolLimit) pool.push_back(view);
    }
}

std::shared_ptr<AnnotationView> MapView::viewForAnnotation(
    const std::shared_ptr<MapAnnotation>& annotation) const {
    // Null until the first location has arrived, even while the user's location is switched on.
    if (annotation && annotation == userLocation_) return userLocationView_;
    for (const auto& e : entries_)
        if (e.annotation == annotation) return e.view;
    return nullptr;
}

// Takes the view out of the pool, the last one put in first, so that it is not handed out twice.
// With nullptr the caller has to make a new one.
std::shared_ptr<AnnotationView> MapView::dequeueReusableAnnotationView(const std::string& reuseIdentifier) {
    auto it = reusePool_.find(reuseIdentifier);
    if (it == reusePool_.end() || it->second.empty()) return nullptr;
    auto view = it->second.back();
    it->second.pop_back();
    return view;
}

void MapView::showAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations, bool animated) {
    std::optional<MapRect> rect;
    for (const auto& a : annotations) {
        if (!a) continue;
        const MapPoint p = mapPointForCoordinate(a->coordinate());
        const MapRect r{p, {0, 0}};
        // The union starts from the first annotation, not from an empty rectangle at the origin,
        // which would pull the origin into view.
        rect = rect ? mapRectUnion(*rect, r) : r;
    }
    if (!rect) return;
    // One annotation gives a rectangle without size, for which setVisibleMapRect keeps the zoom
    // and just moves.
    setVisibleMapRect(*rect, {100, 50, 60, 50}, animated);
}

void MapView::selectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool animated) {
    auto view = viewForAnnotation(annotation);
    // An annotation that has no view on the map cannot be selected, and selecting the selected one
    // again tells the delegate nothing.
    if (!view || selected_ == annotation) return;
    // At most one annotation is selected: the old one's callout and delegate call are finished
    // before the new one begins.
    if (selected_) deselectAnnotation(selected_, animated);
    selected_ = annotation;
    view->setSelected(true, animated);
    // showCallout reads the title without testing it, so this test is its precondition.
    if (view->canShowCallout && annotation->title() && !annotation->title()->empty()) showCallout(*view);
    if (auto d = lockedDelegate()) d->mapViewDidSelectAnnotationView(*this, *view);
}

void MapView::deselectAnnotation(const std::shared_ptr<MapAnnotation>& given, bool animated) {
    // `given` may be selected_ itself, which is about to be cleared.
    const std::shared_ptr<MapAnnotation> annotation = given;
    if (!annotation || selected_ != annotation) return;
    // Cleared before the delegate is called, which therefore finds nothing selected.
    selected_.reset();
    hideCallout();
    auto view = viewForAnnotation(annotation);
    if (!view) return;
    view->setSelected(false, animated);
    if (auto d = lockedDelegate()) d->mapViewDidDeselectAnnotationView(*this, *view);
}

std::vector<std::shared_ptr<MapAnnotation>> MapView::selectedAnnotations() const {
    if (!selected_) return {};
    return {selected_};
}

// The annotation must have a title.
void MapView::showCallout(AnnotationView& view) {
    hideCallout();
    const auto& annotation = view.annotation();
    auto callout = std::make_shared<CalloutView>();
    callout->setTexts(*annotation->title(), annotation->subtitle());
    callout_ = callout;
    // In front of all the markers and the user's dot but behind the furniture: with five markers
    // and the dot, the index is 6.
    insertSubview(callout_, entries_.size() + (userLocationView_ ? 1 : 0));
    // The frame has only a size so far; laying out now puts the bubble over its marker before the
    // delegate hears of the selection.
    setNeedsLayout();
    layoutIfNeeded();
}

void MapView::hideCallout() {
    if (callout_) callout_->removeFromSuperview();
    callout_.reset();
}

// The offset is in view points and is added after the projection, so a pin's tip stays on its
// place at every zoom.
void MapView::placeView(AnnotationView& view) const {
    if (!view.annotation()) return;
    const Point p = pointForMapPoint(mapPointForCoordinate(view.annotation()->coordinate()));
    view.setCenter({p.x + view.centerOffset.x, p.y + view.centerOffset.y});
}

void MapView::placeFurniture() {
    if (!furniture_) {
        // Views cannot be added from the constructor; the first layout comes before the first frame.
        furniture_ = std::make_shared<FurnitureView>([weak = weakSelf(this)](GraphicsContext& context) {
            auto self = weak.lock();
            if (!self) return;
            self->drawAttribution(context);
            if (self->showsScale) self->drawScaleBar(context);
            if (self->showsCompass) self->drawCompass(context);
        });
        // The number of views the map itself has put in. They lie at the back, so this index sets
        // the furniture right in front of them and behind what the application has already added.
        const auto own = std::count_if(subviews().begin(), subviews().end(), [&](const auto& v) {
            return v == userLocationView_ || v == callout_ ||
                   std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.view == v; });
        });
        insertSubview(furniture_, static_cast<size_t>(own));
    }
    if (!(furniture_->frame() == bounds())) furniture_->setFrame(bounds());
    // The scale bar depends on the centre and the zoom. Each moveTo asks for a layout, and through
    // this line the bar is painted again.
    furniture_->setNeedsDisplay();
}

void MapView::layoutSubviews() {
    View::layoutSubviews();
    placeFurniture();
    for (const auto& e : entries_) placeView(*e.view);
    if (userLocationView_) placeView(*userLocationView_);
    // This follows the placing of the markers, since the bubble is set from its marker's new
    // frame.
    if (callout_ && selected_) {
        if (auto view = viewForAnnotation(selected_)) {
            const Rect f = view->frame();
            const Rect c = callout_->frame();
            // Centred, with a gap of 2 points: for a marker from x = 100 to 128 with its top at y
            // = 200, a bubble of 120 by 42 goes to x = 54, y = 156.
            callout_->setFrame({f.midX() - c.width() / 2, f.minY() - c.height() - 2, c.width(), c.height()});
        }
    }
}

void MapView::setFrame(const Rect& frame) {
    View::setFrame(frame);
    // Places are measured from the middle of the bounds, so a new size moves every view and tile.
    setNeedsLayout();
    setNeedsDisplay();
}

// ---- the user

bool MapView::isUserLocationVisible() const {
    // Says that a location is known and shown, not that it lies within the part of the map on
    // screen.
    return showsUserLocation_ && userLocation_->location.has_value();
}

void MapView::setShowsUserLocation(bool shows) {
    if (shows == showsUserLocation_) return;
    showsUserLocation_ = shows;
    if (shows) {
        locationManager_ = LocationManager::create();
        // The map holds the manager, so the manager gets only a weak pointer back. This needs the
        // map to be in a shared_ptr already.
        locationManager_->delegate = std::weak_ptr<LocationManagerDelegate>(plat::sharedSelf(this));
        locationManager_->requestWhenInUseAuthorization();
        locationManager_->startUpdatingLocation();
    } else {
        if (locationManager_) locationManager_->stopUpdatingLocation();
        locationManager_.reset();
        // Done while userLocationView_ still exists, as the deselection looks the view up.
        if (selected_ == userLocation_) deselectAnnotation(userLocation_, false);
        if (userLocationView_) userLocationView_->removeFromSuperview();
        userLocationView_.reset();
        // Forgotten, so that switching on again waits for a fresh location instead of showing the
        // last one.
        userLocation_->location.reset();
        userLocation_->updating = false;
    }
}

void MapView::setUserTrackingMode(UserTrackingMode mode, bool animated) {
    if (mode == trackingMode_) return;
    trackingMode_ = mode;
    if (mode == UserTrackingMode::Follow) {
        // Following needs locations, so it switches them on; if none is known yet, the first
        // update does the move.
        if (!showsUserLocation_) setShowsUserLocation(true);
        if (userLocation_->location) moveTo(userLocation_->coordinate(), zoom_, animated);
    }
    if (auto d = lockedDelegate()) d->mapViewDidChangeUserTrackingMode(*this, mode, animated);
}

void MapView::locationManagerDidUpdateLocations(LocationManager&, const std::vector<Location>& locations) {
    // Updates that arrive after the switching off are ignored.
    if (!showsUserLocation_ || locations.empty()) return;
    // Only the last location of a batch counts.
    userLocation_->location = locations.back();
    userLocation_->updating = true;
    // The dot is made with the first location, because it has no place before that.
    if (!userLocationView_) {
        userLocationView_ = makeView(userLocation_);
        // In front of the markers and behind a callout that is already open.
        insertSubview(userLocationView_, entries_.size());
        placeView(*userLocationView_);
        if (auto d = lockedDelegate()) d->mapViewDidAddAnnotationViews(*this, {userLocationView_});
    }
    setNeedsLayout();
    if (auto d = lockedDelegate()) d->mapViewDidUpdateUserLocation(*this, *userLocation_, true);
    // The mode is read after the delegate's call, so a delegate that ends the following there
    // stops this move as well.
    if (trackingMode_ == UserTrackingMode::Follow) moveTo(userLocation_->coordinate(), zoom_, true);
}

void MapView::locationManagerDidFailWithError(LocationManager&, const Error& error) {
    if (auto d = lockedDelegate()) d->mapViewDidFailToLocateUser(*this, error);
}

// ---- overlays

void MapView::addOverlay(const std::shared_ptr<Overlay>& overlay) {
    addOverlays({overlay});
}

void MapView::addOverlays(const std::vector<std::shared_ptr<Overlay>>& overlays) {
    for (const auto& overlay : overlays) {
        // An overlay is held once, however often it is added.
        if (!overlay || std::find(overlays_.begin(), overlays_.end(), overlay) != overlays_.end()) continue;
        overlays_.push_back(overlay);
        std::shared_ptr<OverlayRenderer> renderer;
        // The renderer is asked for once, at this point. An overlay without one stays in the list
        // and is not drawn.
        if (auto d = lockedDelegate()) renderer = d->mapViewRendererForOverlay(*this, overlay);
        // The key is a plain pointer; it stays valid because overlays_ holds the overlay until
        // removeOverlays takes out both.
        if (renderer) renderers_[overlay.get()] = renderer;
    }
    setNeedsDisplay();
}

void MapView::removeOverlay(const std::shared_ptr<Overlay>& overlay) {
    removeOverlays({overlay});
}

void MapView::removeOverlays(const std::vector<std::shared_ptr<Overlay>>& overlays) {
    for (const auto& overlay : overlays) {
        auto it = std::find(overlays_.begin(), overlays_.end(), overlay);
        if (it == overlays_.end()) continue;
        renderers_.erase(overlay.get());
        overlays_.erase(it);
    }
    setNeedsDisplay();
}

std::shared_ptr<OverlayRenderer> MapView::rendererForOverlay(const std::shared_ptr<Overlay>& overlay) const {
    auto it = renderers_.find(overlay.get());
    return it == renderers_.end() ? nullptr : it->second;
}

// ---- drawing

double MapView::scaleBarMeters() const {
    // Mercator stretches away from the equator, so the same zoom has more points to the metre
    // farther north or south.
    const double pointsPerMeter = mapPointsPerMeterAtLatitude(center_.latitude) * zoomScale();
    const double most = kScaleBarMaxLength / pointsPerMeter;
    // The steps 1, 2, 5, 10, 20 and so on are tried upwards and the last that fits stays. At 0.1
    // points per metre 800 m would fit, which gives 500 m, a bar of 50 points.
    double meters = 1;
    for (double decade = 1; decade <= 1e7; decade *= 10)
        for (double step : {1.0, 2.0, 5.0})
            if (step * decade <= most) meters = step * decade;
    return meters;
}

std::string MapView::scaleBarText() const {
    const double meters = scaleBarMeters();
    if (meters >= 1000) return fmt::format("{:g} km", meters / 1000);
    return fmt::format("{:g} m", meters);
}

void MapView::drawGrid(GraphicsContext& context) const {
    const Rect b = bounds();
    // Measured in degrees of longitude, which are equally wide everywhere in the plane. Degrees of
    // latitude grow towards the poles, so those lines lie at least as far apart.
    const double pointsPerDegree = kMapWorldSize / 360.0 * zoomScale();
    // The candidates run from coarse to fine, and the last one with enough room wins: at 50 points
    // per degree, 2 degrees give 100 points and 1 degree only 50, so 2 is taken. When none has
    // room, 10 stays.
    double spacing = 10;
    for (double candidate : {10.0, 5.0, 2.0, 1.0, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001, 5e-4,
                             2e-4, 1e-4, 5e-5, 2e-5, 1e-5})
        if (candidate * pointsPerDegree >= kGridMinSpacing) spacing = candidate;
    const LocationCoordinate nw = coordinateForMapPoint(mapPointForPoint({0, 0}));
    const LocationCoordinate se = coordinateForMapPoint(mapPointForPoint({b.width(), b.height()}));
    context.save();
    context.setStrokeColor(kGridColor);
    context.setLineWidth(1);
    const Font& font = kGridFont;
    // Starts at the first multiple of the spacing inside the view, so lines keep to round degrees
    // as the map moves: a left edge at 13.3 with a spacing of 5 starts at 15.
    for (double lon = std::ceil(nw.longitude / spacing) * spacing; lon <= se.longitude; lon += spacing) {
        // The half point puts the middle of a 1-point line between two whole points, so it fills
        // one point's width instead of half of two.
        const double x = std::round(pointForMapPoint(mapPointForCoordinate({center_.latitude, lon})).x) + 0.5;
        context.strokeLine({x, 0}, {x, b.height()});
        context.drawText(degreesText(lon, false), {x + 3, b.height() - 14}, font, kGridTextColor);
    }
    for (double lat = std::ceil(se.latitude / spacing) * spacing; lat <= nw.latitude; lat += spacing) {
        const double y =
            std::round(pointForMapPoint(mapPointForCoordinate({lat, center_.longitude})).y) + 0.5;
        context.strokeLine({0, y}, {b.width(), y});
        context.drawText(degreesText(lat, true), {4, y - 13}, font, kGridTextColor);
    }
    context.restore();
}

void MapView::drawScaleBar(GraphicsContext& context) const {
    const double pointsPerMeter = mapPointsPerMeterAtLatitude(center_.latitude) * zoomScale();
    const double length = scaleBarMeters() * pointsPerMeter;
    const Rect b = bounds();
    // Bottom right, clear of whatever the application puts in the bottom-left corner.
    const Point origin{b.width() - 14 - length, b.height() - 22};
    context.save();
    context.setStrokeColor(Color::rgb(60, 60, 60));
    context.setLineWidth(2);
    // Square caps run half the line's width past its ends, which fills the corners where the ticks
    // meet the bar.
    context.setLineCap(LineCap::Square);
    context.strokeLine(origin, {origin.x + length, origin.y});
    context.strokeLine(origin, {origin.x, origin.y - 5});
    context.strokeLine({origin.x + length, origin.y}, {origin.x + length, origin.y - 5});
    context.drawText(scaleBarText(), {origin.x + 2, origin.y - 18}, kScaleBarFont, Color::rgb(60, 60, 60));
    context.restore();
}

// The needle is fixed with north at the top, because the map's projection shifts and scales but
// does not turn.
void MapView::drawCompass(GraphicsContext& context) const {
    const Rect b = bounds();
    const Rect disc{b.width() - 46, 74, 34, 34};
    context.save();
    context.drawShadow(BezierPath::ovalInRect(disc), Color::rgba(0, 0, 0, 0.2), {0, 1}, 3);
    context.setFillColor(Color::rgba(1, 1, 1, 0.92));
    context.fillEllipse(disc);
    BezierPath north, south;
    north.moveTo({disc.midX(), disc.minY() + 5});
    north.addLineTo({disc.midX() + 5, disc.midY()});
    north.addLineTo({disc.midX() - 5, disc.midY()});
    north.closePath();
    south.moveTo({disc.midX(), disc.maxY() - 5});
    south.addLineTo({disc.midX() + 5, disc.midY()});
    south.addLineTo({disc.midX() - 5, disc.midY()});
    south.closePath();
    context.setFillColor(Color::rgb(229, 57, 53));
    context.fillPath(north);
    context.setFillColor(Color::rgb(150, 150, 150));
    context.fillPath(south);
    context.restore();
}

// The nearest whole level: 14.4 uses the tiles of 14, and 14.5 those of 15. Beyond the last level,
// its tiles are drawn enlarged.
int MapView::tileZoomLevel() const {
    return std::clamp(static_cast<int>(std::lround(zoom_)), 0, MapTiles::kMaxZoom);
}

void MapView::drawTiles(GraphicsContext& context) {
    MapTiles& tiles = MapTiles::shared();
    // One number for the whole drawing: tiles used with it count as drawn in the newest frame and
    // are not dropped while it is being painted.
    const unsigned frame = tiles.nextFrame();
    const int z = tileZoomLevel();
    const long count = 1L << z;
    const double mapPerTile = kMapWorldSize / static_cast<double>(count);
    const MapRect visible = visibleMapRect();
    // Columns run from x0 up to, but not including, x1, and can be negative or past the last one:
    // a view from 2.3 to 4.6 tiles takes 2, 3 and 4.
    const long x0 = static_cast<long>(std::floor(visible.minX() / mapPerTile));
    const long x1 = static_cast<long>(std::ceil(visible.maxX() / mapPerTile));
    // Nothing lies above or below the plane, so the rows are cut instead of wrapped.
    const long y0 = std::max(0L, static_cast<long>(std::floor(visible.minY() / mapPerTile)));
    const long y1 = std::min(count, static_cast<long>(std::ceil(visible.maxY() / mapPerTile)));
    drawnTiles_.clear();
    missingTiles_.clear();
    std::vector<Rect> missing;
    const bool source = MapTiles::hasSource();
    const auto weak = std::weak_ptr<View>(weakSelf(this));
    // Whole points, so that neighbouring tiles meet without a seam.
    auto at = [&](long x, long y) {
        const Point p =
            pointForMapPoint({static_cast<double>(x) * mapPerTile, static_cast<double>(y) * mapPerTile});
        return Point{std::round(p.x), std::round(p.y)};
    };
    for (long y = y0; y < y1; ++y) {
        for (long x = x0; x < x1; ++x) {
            // The plane repeats east and west.
            const MapTileKey key{z, ((x % count) + count) % count, y};
            // The unwrapped x gives the place and the wrapped one in the key the picture: with
            // four columns, x = -1 shows column 3 to the left of column 0.
            const Point a = at(x, y), b = at(x + 1, y + 1);
            // The size comes from the next tile's rounded corner, not from a fixed length, so
            // neighbours share an edge and can differ by a point: corners at 100.4 and 356.9 make
            // a tile 257 wide.
            const Rect place{a.x, a.y, b.x - a.x, b.y - a.y};
            if (source) {
                if (auto image = tiles.tile(key, frame)) {
                    context.drawImage(*image, place);
                    drawnTiles_.push_back({key, z});
                    continue;
                }
                // Asked for even if another level fills the place below; the weak pointer lets the
                // map be drawn again when the tile arrives.
                tiles.want(key, weak);
                if (drawTileFromOtherLevels(context, key, place, frame)) continue;
            }
            missingTiles_.push_back(key);
            missing.push_back(place);
        }
    }
    if (!missing.empty()) {
        // All the missing places form one clip, so the grid is painted once and its lines run on
        // across neighbouring places.
        BezierPath area;
        for (const Rect& r : missing) area.addRect(r);
        context.save();
        context.clipToPath(area);
        drawGrid(context);
        context.restore();
    }
    // A place filled from another level does not count as complete. The log line is written only
    // when the map turns from incomplete to complete, not in each frame.
    const bool complete = source && missingTiles_.empty() &&
                          std::all_of(drawnTiles_.begin(), drawnTiles_.end(),
                                      [&](const DrawnTile& t) { return t.drawnLevel == z; });
    if (complete && !tilesComplete_)
        LOG_INFO("map view: {} tiles drawn at zoom level {}", drawnTiles_.size(), z);
    tilesComplete_ = complete;
}

bool MapView::drawTileFromOtherLevels(GraphicsContext& context, const MapTileKey& key, const Rect& place,
                                      unsigned frame) {
    MapTiles& tiles = MapTiles::shared();
    // A level above, scaled up: the part of it over this place.
    for (int up = 1; up <= 4 && key.z - up >= 0; ++up) {
        // Shifting right by `up` finds the tile above: for column 13 two levels up it is 3, and 13
        // - (3 << 2) = 1 is the column within it. These tiles are only looked up, never asked for,
        // so filling in starts no loads.
        const MapTileKey parent{key.z - up, key.x >> up, key.y >> up};
        auto image = tiles.tile(parent, frame);
        if (!image) continue;
        const double span = std::ldexp(1.0, up);
        const double size = place.width() * span;
        const double offsetX = static_cast<double>(key.x - (parent.x << up)) * place.width();
        const double offsetY = static_cast<double>(key.y - (parent.y << up)) * place.height();
        context.save();
        // The enlarged picture covers its neighbours' places too and would paint over tiles
        // already drawn.
        context.clipToRect(place);
        context.drawImage(*image,
                          {place.minX() - offsetX, place.minY() - offsetY, size, place.height() * span});
        context.restore();
        // The level really drawn is noted, by which drawTiles knows that the place is not final.
        drawnTiles_.push_back({key, parent.z});
        return true;
    }
    // The four of the level below, when all are there.
    if (key.z + 1 > MapTiles::kMaxZoom) return false;
    std::vector<ImagePtr> quarters;
    for (long dy = 0; dy < 2; ++dy)
        for (long dx = 0; dx < 2; ++dx)
            if (auto image = tiles.tile({key.z + 1, key.x * 2 + dx, key.y * 2 + dy}, frame))
                quarters.push_back(image);
    // With fewer than four, part of the place would stay bare and `quarters` would no longer match
    // the positions below.
    if (quarters.size() != 4) return false;
    const double w = place.width() / 2, h = place.height() / 2;
    // The order is that of the loops above, row by row: i = 2 is the left quarter of the lower
    // row.
    for (int i = 0; i < 4; ++i)
        context.drawImage(*quarters[static_cast<std::size_t>(i)],
                          {place.minX() + (i % 2) * w, place.minY() + (i / 2) * h, w, h});
    drawnTiles_.push_back({key, key.z + 1});
    return true;
}

void MapView::drawAttribution(GraphicsContext& context) const {
    const std::string text = attributionText();
    if (text.empty()) return;
    const Rect b = bounds();
    context.drawText(text, {6, b.height() - 15}, kAttributionFont, Color::rgb(60, 60, 60));
}

void MapView::draw(GraphicsContext& context, const Rect& rect) {
    View::draw(context, rect);
    drawTiles(context);
    // Overlays are painted in the order they were added, later ones over earlier ones, and all of
    // them beneath the markers, which are subviews.
    for (const auto& overlay : overlays_)
        if (auto renderer = rendererForOverlay(overlay)) renderer->draw(context, *this);
}

// ---- input

std::shared_ptr<AnnotationView> MapView::annotationViewAt(Point point) const {
    // The search goes from front to back: the user's dot lies before the markers, and the last
    // marker before the others. The whole frame counts, its clear corners included.
    if (userLocationView_ && userLocationView_->frame().contains(point)) return userLocationView_;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (!it->view->isHidden() && it->view->frame().contains(point)) return it->view;
    return nullptr;
}

void MapView::touchesBegan(const TouchList& touches) {
    // The first finger is followed until it ends or is cancelled; others that come down meanwhile
    // are ignored.
    if (touchId_ || touches.empty()) return;
    touchId_ = touches[0]->identifier;
    touchStart_ = touchLast_ = touches[0]->locationInView(this);
    dragging_ = false;
}

void MapView::touchesMoved(const TouchList& touches) {
    for (Touch* touch : touches) {
        if (!touchId_ || touch->identifier != *touchId_) continue;
        const Point p = touch->locationInView(this);
        // touchLast_ stays at the start during these small moves, so the map then catches up: a
        // finger first seen 7 points away moves it by all 7.
        if (!dragging_ && std::hypot(p.x - touchStart_.x, p.y - touchStart_.y) < kTapSlop) continue;
        if (!dragging_) {
            dragging_ = true;
            // Moving the map by hand stops following the user.
            setUserTrackingMode(UserTrackingMode::None, false);
        }
        // The centre goes against the finger: 10 points to the right at a scale of 0.5 move it 20
        // map points west, and the place under the finger stays there.
        const MapPoint c = mapPointForCoordinate(center_);
        const double scale = zoomScale();
        moveTo(
            coordinateForMapPoint({c.x - (p.x - touchLast_.x) / scale, c.y - (p.y - touchLast_.y) / scale}),
            zoom_, false);
        touchLast_ = p;
    }
}

void MapView::touchesEnded(const TouchList& touches) {
    for (Touch* touch : touches) {
        if (!touchId_ || touch->identifier != *touchId_) continue;
        touchId_.reset();
        if (dragging_) {
            // moveTo was silent while this was set; the report that follows is the single one for
            // the drag.
            dragging_ = false;
            reportRegionChange(false);
            continue;
        }
        const Point p = touch->locationInView(this);
        // A tap on the bubble leaves the selection as it is, instead of reaching a marker behind
        // it or clearing it.
        if (callout_ && callout_->frame().contains(p)) continue;
        if (auto view = annotationViewAt(p))
            selectAnnotation(view->annotation(), true);
        else if (selected_)
            deselectAnnotation(selected_, true);
    }
}

// A cancelled touch is no tap, so the selection stays. A drag has already moved the map, however,
// and is reported.
void MapView::touchesCancelled(const TouchList& touches) {
    for (Touch* touch : touches) {
        if (!touchId_ || touch->identifier != *touchId_) continue;
        touchId_.reset();
        if (dragging_) {
            dragging_ = false;
            reportRegionChange(false);
        }
    }
}

void MapView::scrollWheel(Point point, double notches) {
    // Without this test a NaN would reach clampZoom and throw the map out to its smallest zoom.
    if (notches == 0 || !std::isfinite(notches)) return;
    // Read before the zoom changes, as it depends on the present centre and scale.
    const MapPoint under = mapPointForPoint(point);
    // Half a level for each notch. It is limited before the centre is worked out, so that at
    // either limit the scale, and with it the centre, stays as it was.
    const double zoom = clampZoom(zoom_ + notches * 0.5);
    // For a pointer 100 points right of the middle, going from a scale of 0.25 to 0.5 brings its
    // place from 400 to 200 map points off the centre, so the centre moves 200 towards it.
    const double scale = std::pow(2.0, zoom - 20);
    const Rect b = bounds();
    // The place under the pointer stays under it.
    const MapPoint centre{under.x - (point.x - b.width() / 2) / scale,
                          under.y - (point.y - b.height() / 2) / scale};
    moveTo(coordinateForMapPoint(centre), zoom, false);
}

}  // namespace plat
