#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/city/VLMRiversDataGetter.h"
#include "platform/ui/MapView.h"
#include "ui/common/VLMViewController.h"

namespace plat {
class Button;
class Control;
class GestureRecognizer;
class TapGestureRecognizer;
}  // namespace plat

class VLMRiversCalloutView;
class VLMRiversLocationViewController;

// A river monitoring point on the map. Two annotations are the same when their coordinates agree to
// five decimals.
class VLMRiversAnnotation : public plat::MapAnnotation {
public:
    VLMRiversAnnotation() = default;
    static std::shared_ptr<VLMRiversAnnotation> initWithCoordinate(plat::LocationCoordinate coordinate,
                                                                   std::optional<std::string> title,
                                                                   std::optional<std::string> subtitle,
                                                                   std::optional<std::string> quality);

    plat::LocationCoordinate coordinate() const override { return coordinate_; }
    void setCoordinate(plat::LocationCoordinate coordinate) { coordinate_ = coordinate; }
    std::optional<std::string> title() const override { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    std::optional<std::string> subtitle() const override { return subtitle_; }
    void setSubtitle(std::optional<std::string> subtitle) { subtitle_ = std::move(subtitle); }
    const std::optional<std::string>& quality() const { return quality_; }
    void setQuality(std::optional<std::string> quality) { quality_ = std::move(quality); }

    // Agrees with isEqual: equal annotations hash alike.
    std::size_t hash() const;
    bool isEqual(const VLMRiversAnnotation& other) const;
    bool operator==(const VLMRiversAnnotation& other) const { return isEqual(other); }

private:
    plat::LocationCoordinate coordinate_;
    std::optional<std::string> title_, subtitle_, quality_;
};

// A point's badge: a pill in the colour of its class with the class text in white; selected, it shows
// the river bubble above itself.
class VLMRiversAnnotationView : public plat::AnnotationView {
public:
    static constexpr double kMaxTextWidth = 120;

    VLMRiversAnnotationView(std::shared_ptr<plat::MapAnnotation> annotation, std::string reuseIdentifier);
    // The label needs the view in its shared_ptr: make views through here.
    static std::shared_ptr<VLMRiversAnnotationView> initWithAnnotation(
        std::shared_ptr<plat::MapAnnotation> annotation, std::string reuseIdentifier);

    void setupLabel();
    // Sizes the badge to the text around its centre.
    void setQuality(const std::string& quality);
    const std::string& quality() const { return quality_; }
    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;
    void setSelected(bool selected, bool animated) override;

    // Where the bubble stands relative to the badge's top centre.
    plat::Point calloutOffset;
    std::shared_ptr<plat::Label> qualityLabel;
    std::shared_ptr<VLMRiversCalloutView> calloutView;

private:
    // A bubble under a neighbouring badge could not be read.
    void raiseAboveOtherBadges();

    std::string quality_;
};

// The river screen's map page: a badge per monitoring point of the rivers feed, the user's position
// with following, and a button that follows the user again.
class VLMRiversMapViewController : public VLMViewController, public plat::MapViewDelegate {
public:
    static constexpr const char* kReuseIdentifier = "VLMRiversAnnotationView";
    static constexpr const char* kPageName = "RiverQualityMapView";

    VLMRiversMapViewController();

    void viewDidLoad() override;
    void onTapGesture(plat::GestureRecognizer& recognizer);
    // The page reads its points from the feed when its view loads; what is given here is not used.
    void setEntities(const std::vector<VLMRiversQualityInfo>& entities);
    void onLocateButtonPressed(plat::Control& sender);
    void showAllLocationOnMap();
    // Centres on the point and selects its badge: the one of list row `row` when that row is this
    // point, else the first badge with the point's name.
    void showLocationOnMap(const VLMRiversQualityInfo& point, std::optional<std::size_t> row = std::nullopt);
    static void addBounceAnnimationToView(plat::View& view);

    void mapViewRegionDidChange(plat::MapView& mapView, bool animated) override;
    std::shared_ptr<plat::AnnotationView> mapViewViewForAnnotation(
        plat::MapView& mapView, const std::shared_ptr<plat::MapAnnotation>& annotation) override;
    void mapViewDidAddAnnotationViews(
        plat::MapView& mapView, const std::vector<std::shared_ptr<plat::AnnotationView>>& views) override;
    void mapViewDidUpdateUserLocation(plat::MapView& mapView, plat::UserLocation& userLocation,
                                      bool updatingLocation) override;
    void mapViewDidChangeUserTrackingMode(plat::MapView& mapView, plat::UserTrackingMode mode,
                                          bool animated) override;

    std::shared_ptr<plat::MapView> mapView;
    std::shared_ptr<plat::Button> locationButton;
    std::vector<std::shared_ptr<VLMRiversAnnotation>> annotationsArr;
    std::weak_ptr<VLMRiversLocationViewController> riversViewController;

private:
    std::shared_ptr<plat::TapGestureRecognizer> tapRecognizer_;
};
