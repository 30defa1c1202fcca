/*
 * Puts the river monitoring points on a map as coloured badges and opens a bubble over the
 * selected one. viewDidLoad makes the map with this page as its delegate, then
 * showAllLocationOnMap turns the shared feed into annotations, for which mapViewViewForAnnotation
 * supplies badges. Selecting a badge, by hand or through showLocationOnMap, ends in
 * VLMRiversAnnotationView::setSelected, which fills and attaches the bubble. annotationsArr keeps
 * the feed's order, so that a list row can serve as an index into it.
 */
#include "ui/city/VLMRiversMapViewController.h"

#include <cmath>
#include <functional>

#include "platform/core/WeakSelf.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "ui/city/VLMCityColors.h"
#include "ui/city/VLMRiversCalloutView.h"
#include "ui/city/VLMRiversLocationViewController.h"
#include "ui/common/VLMMapListPages.h"

namespace {

// A coordinate to five decimals, as a value; -0 and 0 are one value.
double rounded(double degrees) {
    // The result is in units of 0.00001 degree, not in degrees: 31.234567 and 31.23457 both give
    // 3123457.
    const double value = std::round(degrees * 1e5);
    return value == 0 ? 0.0 : value;
}

}  // namespace

// ---- annotation -----------------------------------------------------------------------------------

std::shared_ptr<VLMRiversAnnotation> VLMRiversAnnotation::initWithCoordinate(
    plat::LocationCoordinate coordinate, std::optional<std::string> title,
    std::optional<std::string> subtitle, std::optional<std::string> quality) {
    auto annotation = std::make_shared<VLMRiversAnnotation>();
    annotation->setCoordinate(coordinate);
    annotation->setTitle(std::move(title));
    annotation->setSubtitle(std::move(subtitle));
    annotation->setQuality(std::move(quality));
    return annotation;
}

std::size_t VLMRiversAnnotation::hash() const {
    const std::size_t latitude = std::hash<double>{}(rounded(coordinate_.latitude));
    const std::size_t longitude = std::hash<double>{}(rounded(coordinate_.longitude));
    // Built from the same rounded values that isEqual compares, so equal annotations hash alike;
    // change the two together. The mixing is not symmetric, so latitude and longitude do not
    // simply cancel out when they are equal.
    return latitude ^ (longitude + 0x9e3779b97f4a7c15ULL + (latitude << 6) + (latitude >> 2));
}

bool VLMRiversAnnotation::isEqual(const VLMRiversAnnotation& other) const {
    // Only the place counts: two annotations with different titles at the same rounded coordinate
    // are equal. Closeness alone is not enough, as 0.000004 rounds to 0 and 0.000006 to 1.
    return rounded(coordinate_.latitude) == rounded(other.coordinate_.latitude) &&
           rounded(coordinate_.longitude) == rounded(other.coordinate_.longitude);
}

// ---- badge ----------------------------------------------------------------------------------------

VLMRiversAnnotationView::VLMRiversAnnotationView(std::shared_ptr<plat::MapAnnotation> annotation,
                                                 std::string reuseIdentifier)
    : plat::AnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    setBackgroundColor(plat::Color::clearColor());
}

std::shared_ptr<VLMRiversAnnotationView> VLMRiversAnnotationView::initWithAnnotation(
    std::shared_ptr<plat::MapAnnotation> annotation, std::string reuseIdentifier) {
    auto view = std::make_shared<VLMRiversAnnotationView>(std::move(annotation), std::move(reuseIdentifier));
    // The label comes before the first setQuality, which sizes and fills it only when it exists.
    view->setupLabel();
    // A Latin capital I: the map gives the real class at once.
    view->setQuality("I类");
    return view;
}

void VLMRiversAnnotationView::setupLabel() {
    qualityLabel = std::make_shared<plat::Label>(frame());
    qualityLabel->setBackgroundColor(plat::Color::clearColor());
    qualityLabel->setTextColor(plat::Color::whiteColor());
    qualityLabel->setTextAlignment(plat::TextAlignment::Center);
    qualityLabel->setNumberOfLines(1);
    qualityLabel->setFont(plat::Font::boldSystemFont(12));
    qualityLabel->adjustsFontSizeToFitWidth = true;
    addSubview(qualityLabel);
}

void VLMRiversAnnotationView::setQuality(const std::string& quality) {
    quality_ = quality;
    // The badge grows with its text: a text of 30 by 14 gives a badge of 50 by 22 and a centred
    // label of about 38.5 by 16.9. From a text width of about 67 on, the label is narrower than
    // the text, and the font shrinks to fit.
    const plat::Size text = plat::measureText(quality, plat::Font::boldSystemFont(12), {kMaxTextWidth, 0});
    const double width = text.width + 20, height = text.height + 8;
    // Read before the frame changes, so the badge resizes around its centre and stays on its
    // point.
    const plat::Point centre = center();
    setFrame({centre.x - width / 2, centre.y - height / 2, width, height});
    if (qualityLabel) {
        const double w = width / 1.3, h = height / 1.3;
        qualityLabel->setFrame({(width - w) / 2, (height - h) / 2, w, h});
        qualityLabel->setText(quality);
    }
    // The background colour depends on the class as well, so a redraw is needed even when the size
    // stays the same.
    setNeedsDisplay();
}

void VLMRiversAnnotationView::draw(plat::GraphicsContext& context, const plat::Rect&) {
    const plat::Rect b = bounds();
    context.setFillColor(qualityTextColor(quality_));
    // A radius of half the height gives the badge fully round ends.
    context.fillPath(plat::BezierPath::roundedRect(b, b.height() / 2));
}

void VLMRiversAnnotationView::setSelected(bool selected, bool animated) {
    // Compares with the old state, so the base call that passes on the new one has to stay at the
    // end.
    if (selected == isSelected()) return;
    if (selected) {
        if (!calloutView) {
            calloutView = VLMRiversCalloutView::initWithFrame({0, 0, 120, 80});
            const double h = calloutView->frame().height();
            // Coordinates are the badge's own. With a zero calloutOffset the 80-point bubble is
            // centred at y = -40 and spans -80 to 0, so its pointer touches the badge's top edge.
            calloutView->setCenter({bounds().width() / 2 + calloutOffset.x, calloutOffset.y - h / 2});
        }
        const auto& marker = annotation();
        // The bubble is made once and then kept, so its texts are written again at each selection.
        calloutView->setTitle(marker ? marker->title() : std::nullopt);
        if (auto river = std::dynamic_pointer_cast<VLMRiversAnnotation>(marker)) {
            calloutView->setRiverName(river->subtitle());
            calloutView->setQuality(river->quality());
        }
        addSubview(calloutView);
        // The bubble is a subview of the badge and reaches over its neighbours; a badge further up
        // in the stack would cover it.
        raiseAboveOtherBadges();
    } else if (calloutView) {
        calloutView->removeFromSuperview();
    }
    plat::AnnotationView::setSelected(selected, animated);
}

void VLMRiversAnnotationView::raiseAboveOtherBadges() {
    auto parent = superview();
    if (!parent) return;
    std::shared_ptr<plat::View> top;
    for (const auto& sibling : parent->subviews())
        if (dynamic_cast<VLMRiversAnnotationView*>(sibling.get())) top = sibling;
    // The loop leaves the last badge among the siblings, the one in front. Nothing moves when that
    // is this badge already.
    if (top && top.get() != this) parent->insertSubviewAbove(shared_from_this(), top);
}

// ---- map page -------------------------------------------------------------------------------------

VLMRiversMapViewController::VLMRiversMapViewController() {
    // A page inside the river screen, whose bar serves both pages.
    isRoot = true;
    setPageName(kPageName);
}

void VLMRiversMapViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    auto self = plat::sharedSelf(this);
    mapView = vlm_makeUserMap(*view(), vlm_cityMapCenter(), std::nullopt,
                              std::weak_ptr<plat::MapViewDelegate>(self));

    tapRecognizer_ = vlm_addMapTapRecognizer(
        *mapView, plat::bindWeak(this, &VLMRiversMapViewController::onTapGesture), self);
    locationButton = vlm_addLocateButton(
        *mapView, plat::bindWeak(this, &VLMRiversMapViewController::onLocateButtonPressed), self);

    // Last, because it needs mapView, and the delegate must be in place to supply badges for the
    // new annotations.
    showAllLocationOnMap();
}

void VLMRiversMapViewController::onTapGesture(plat::GestureRecognizer&) {}

// Ignores the points it is given: showAllLocationOnMap reads them from the feed itself.
void VLMRiversMapViewController::setEntities(const std::vector<VLMRiversQualityInfo>&) {}

void VLMRiversMapViewController::onLocateButtonPressed(plat::Control&) {
    // Pressing again while following changes nothing. The button's look is updated in
    // mapViewDidChangeUserTrackingMode, not here.
    if (mapView && mapView->userTrackingMode() != plat::UserTrackingMode::Follow)
        mapView->setUserTrackingMode(plat::UserTrackingMode::Follow, true);
}

void VLMRiversMapViewController::showAllLocationOnMap() {
    const auto& points = VLMRiversDataGetter::sharedInstance().riversInfos;
    // An empty feed leaves the map without badges. Annotations are added without removing earlier
    // ones, so a second call would double them.
    if (points.empty() || !mapView) return;
    std::vector<std::shared_ptr<VLMRiversAnnotation>> annotations;
    annotations.reserve(points.size());
    for (const VLMRiversQualityInfo& point : points) {
        auto annotation = std::make_shared<VLMRiversAnnotation>();
        annotation->setCoordinate({point.latitude, point.longitude});
        annotation->setTitle(point.name);
        annotation->setQuality(point.quality);
        annotation->setSubtitle(point.riverName);
        annotations.push_back(std::move(annotation));
    }
    // The map gets its own vector of base-class pointers, copied before the original is moved into
    // annotationsArr.
    mapView->addAnnotations({annotations.begin(), annotations.end()});
    annotationsArr = std::move(annotations);
}

void VLMRiversMapViewController::showLocationOnMap(const VLMRiversQualityInfo& point,
                                                   std::optional<std::size_t> row) {
    if (!mapView) return;
    const plat::LocationCoordinate place{point.latitude, point.longitude};
    std::shared_ptr<VLMRiversAnnotation> target;
    // Two points may share a name: the row, when it still is this point, tells them apart.
    if (row && *row < annotationsArr.size()) {
        const auto& candidate = annotationsArr[*row];
        const plat::LocationCoordinate at = candidate->coordinate();
        // Exact comparison of coordinates works here because the annotation and the point carry
        // values copied from the feed, with no arithmetic in between.
        if (candidate->title() == point.name && at.latitude == place.latitude &&
            at.longitude == place.longitude)
            target = candidate;
    }
    // Runs when the row was absent or did not match, and takes the first annotation of that name.
    // With the same name at rows 2 and 7, a valid row 7 picks the seventh index, while this search
    // would stop at 2.
    for (std::size_t i = 0; !target && i < annotationsArr.size(); ++i)
        if (annotationsArr[i]->title() == point.name) target = annotationsArr[i];
    // Without a match the map neither moves nor selects.
    if (!target) return;
    mapView->setCenterCoordinate(place, true);
    mapView->selectAnnotation(target, true);
}

void VLMRiversMapViewController::addBounceAnnimationToView(plat::View& view) {
    vlm_addBounceAnimation(view);
}

void VLMRiversMapViewController::mapViewRegionDidChange(plat::MapView&, bool) {}

std::shared_ptr<plat::AnnotationView> VLMRiversMapViewController::mapViewViewForAnnotation(
    plat::MapView& map, const std::shared_ptr<plat::MapAnnotation>& annotation) {
    auto river = std::dynamic_pointer_cast<VLMRiversAnnotation>(annotation);
    // Annotations of another kind get no badge from here.
    if (!river) return nullptr;
    auto view = std::dynamic_pointer_cast<VLMRiversAnnotationView>(
        map.dequeueReusableAnnotationView(kReuseIdentifier));
    if (!view) view = VLMRiversAnnotationView::initWithAnnotation(annotation, kReuseIdentifier);
    // The badge opens its own bubble in setSelected, so the map's built-in callout stays off.
    view->canShowCallout = false;
    // Needed for reused badges too, which still carry the class of their previous point; this also
    // resizes and recolours them.
    view->setQuality(river->quality().value_or(""));
    return view;
}

void VLMRiversMapViewController::mapViewDidAddAnnotationViews(
    plat::MapView&, const std::vector<std::shared_ptr<plat::AnnotationView>>& views) {
    for (const auto& view : views) addBounceAnnimationToView(*view);
}

void VLMRiversMapViewController::mapViewDidUpdateUserLocation(plat::MapView& map, plat::UserLocation&,
                                                              bool updatingLocation) {
    // Passes on real location updates only, and drops them once the containing screen is gone.
    if (!updatingLocation) return;
    if (auto container = riversViewController.lock()) container->setUserLocation(map.userLocation());
}

void VLMRiversMapViewController::mapViewDidChangeUserTrackingMode(plat::MapView&, plat::UserTrackingMode mode,
                                                                  bool) {
    // The map has its delegate before the button is made, so a change of mode in between finds no
    // button.
    if (locationButton) vlm_showTrackingMode(*locationButton, mode);
}
