/*
 * Exercises the map view in the fixture's window, with a delegate that writes its calls down as
 * text and an event loop the tests run by hand. Each fixture test starts from one centre and zoom
 * with an empty record, then changes the map by calls, touches or the wheel. Many compare the
 * whole record with the calls expected, so an extra or misplaced call fails as surely as a missing
 * one. Region and location reports arrive on the loop, so a test must run the loop before it looks
 * for them. The projection functions are checked apart, without a map.
 */
#include "platform/ui/MapView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/BuildSettings.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/Label.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using namespace std::chrono_literals;
using plat::LocationCoordinate;
using plat::MapView;

// Every delegate call, in order, as text.
class Recorder : public plat::MapViewDelegate {
public:
    std::vector<std::string> calls;
    // While false, the delegate supplies no view and the map must make its own; tests that need
    // callouts or reuse turn it on before adding markers.
    bool customViews = false;
    void mapViewRegionDidChange(MapView&, bool animated) override {
        calls.push_back(animated ? "region animated" : "region");
    }
    // The request is recorded before any decision, so the user location appears in the record too,
    // although it never gets a custom view.
    std::shared_ptr<plat::AnnotationView> mapViewViewForAnnotation(
        MapView& map, const std::shared_ptr<plat::MapAnnotation>& annotation) override {
        calls.push_back("view " + annotation->title().value_or("?"));
        // A null return leaves the view to the map. The user location must keep that path even
        // with customViews on, or it would be shown as an ordinary pin.
        if (!customViews || annotation == map.userLocation()) return nullptr;
        // The identifier must match the one given to the new view below, or no view would ever be
        // found for reuse. A reused view is returned without touching its annotation, as the map
        // is expected to set it.
        auto view = map.dequeueReusableAnnotationView("marker");
        if (!view) view = std::make_shared<plat::PinAnnotationView>(annotation, "marker");
        view->canShowCallout = true;
        return view;
    }
    // Only the size of the batch is noted: two markers added together must give one "added 2", not
    // two entries of "added 1".
    void mapViewDidAddAnnotationViews(
        MapView&, const std::vector<std::shared_ptr<plat::AnnotationView>>& views) override {
        calls.push_back("added " + std::to_string(views.size()));
    }
    void mapViewDidSelectAnnotationView(MapView&, plat::AnnotationView& view) override {
        calls.push_back("select " + view.annotation()->title().value_or("?"));
    }
    void mapViewDidDeselectAnnotationView(MapView&, plat::AnnotationView& view) override {
        calls.push_back("deselect " + view.annotation()->title().value_or("?"));
    }
    void mapViewDidUpdateUserLocation(MapView&, plat::UserLocation&, bool updating) override {
        calls.push_back(updating ? "user updating" : "user");
    }
    // Any mode other than Follow is written as "no follow", and the animated flag is dropped.
    void mapViewDidChangeUserTrackingMode(MapView&, plat::UserTrackingMode mode, bool) override {
        calls.push_back(mode == plat::UserTrackingMode::Follow ? "follow" : "no follow");
    }
    std::shared_ptr<plat::OverlayRenderer> mapViewRendererForOverlay(
        MapView&, const std::shared_ptr<plat::Overlay>& overlay) override {
        calls.push_back("renderer");
        // The cast relies on the overlay being a polyline, the only kind these tests add.
        return std::make_shared<plat::PolylineRenderer>(std::dynamic_pointer_cast<plat::Polyline>(overlay));
    }
};

class MapViewTest : public vtest::UiFixture {
protected:
    // Puts a 375 by 667 map in the window at zoom 14, the state from which the numbers in the
    // tests below are worked out.
    void SetUp() override {
        UiFixture::SetUp();
        map = std::make_shared<MapView>(plat::Rect{0, 0, 375, 667});
        window->addSubview(map);
        map->delegate = recorder;
        map->setCenterCoordinate({27.2, 131.5});
        map->setZoomLevel(14);
        window->layoutIfNeeded();
        // Setting the centre and zoom leaves a region report waiting on the loop. It has to be
        // delivered before the record is cleared, or it would turn up as a stray first entry in
        // the test.
        loop().runPending();
        recorder->calls.clear();
    }
    void TearDown() override {
        // The test's own hold on the map is dropped before the fixture takes down what it set up.
        map.reset();
        UiFixture::TearDown();
    }
    // The subtitle is derived from the title, so "图书馆" gets "图书馆路"; the callout test looks for
    // both texts.
    std::shared_ptr<plat::PointAnnotation> pin(const std::string& title, double lat, double lon) {
        auto a = std::make_shared<plat::PointAnnotation>(LocationCoordinate{lat, lon}, title);
        a->setSubtitle(title + "路");
        return a;
    }

    std::shared_ptr<MapView> map;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST(MapGeometry, WebMercatorPointsAndDistances) {
    struct Row {
        double lat, lon, x, y;
    };
    const double w = plat::kMapWorldSize;
    // The corners of the square world: x runs from 0 at longitude -180 to w at 180, and y from 0
    // at the northern limit to w at the southern one, so y grows southwards.
    const std::vector<Row> rows = {{0, 0, w / 2, w / 2},
                                   {0, -180, 0, w / 2},
                                   {plat::kMapMaxLatitude, 0, w / 2, 0},
                                   {-plat::kMapMaxLatitude, 180, w, w}};
    for (const Row& r : rows) {
        const plat::MapPoint p = plat::mapPointForCoordinate({r.lat, r.lon});
        EXPECT_NEAR(p.x, r.x, 1e-3);
        EXPECT_NEAR(p.y, r.y, 1e-3);
    }
    // There and back for one northern and one southern latitude, so that a wrong sign on either
    // side of the equator would show.
    for (LocationCoordinate c : {LocationCoordinate{27.2304, 131.4737}, LocationCoordinate{-35.4, 12.7}}) {
        const LocationCoordinate back = plat::coordinateForMapPoint(plat::mapPointForCoordinate(c));
        EXPECT_NEAR(back.latitude, c.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, c.longitude, 1e-9);
    }
    // One degree of a meridian.
    const double meridianDegree = plat::metersBetweenMapPoints(plat::mapPointForCoordinate({31, 121}),
                                                               plat::mapPointForCoordinate({32, 121}));
    // On a sphere of radius 6378137 m, the one Web Mercator uses, a degree of arc is 6378137 * pi
    // / 180 = 111319.49 m.
    EXPECT_NEAR(meridianDegree, 111319.49, 0.01);
    EXPECT_EQ(plat::metersBetweenCoordinates({27.2, 131.5}, {27.2, 131.5}), 0);
}

TEST_F(MapViewTest, VisibleRectFollowsCentreAndZoom) {
    // The scale is screen points per map point. At zoom 14 it is 2^-6, so one screen point spans
    // 64 map points and the 375 points of width cover 24000.
    EXPECT_DOUBLE_EQ(map->zoomScale(), std::pow(2.0, -6));
    const plat::MapRect rect = map->visibleMapRect();
    EXPECT_DOUBLE_EQ(rect.size.width, 375 * 64);
    EXPECT_DOUBLE_EQ(rect.size.height, 667 * 64);
    const plat::MapPoint c = plat::mapPointForCoordinate({27.2, 131.5});
    EXPECT_NEAR(rect.midX(), c.x, 1e-6);
    EXPECT_NEAR(rect.midY(), c.y, 1e-6);
    // The centre coordinate must land in the middle of the view: 375 / 2 = 187.5 and 667 / 2 =
    // 333.5.
    const plat::Point middle = map->convertCoordinateToPoint({27.2, 131.5}, map.get());
    EXPECT_NEAR(middle.x, 187.5, 1e-9);
    EXPECT_NEAR(middle.y, 333.5, 1e-9);
    // A zoom beyond the limit is clamped to the limit, not refused.
    map->setZoomLevel(40);
    EXPECT_EQ(map->zoomLevel(), MapView::kMaxZoomLevel);
    // A latitude that is not a number must not become the centre, since the conversions made from
    // it would yield no usable point.
    map->setCenterCoordinate({std::nan(""), 121});
    EXPECT_TRUE(plat::isValidCoordinate(map->centerCoordinate()));
}

TEST_F(MapViewTest, RegionChangesAreReportedOnceOnTheLoopAndAnimatedOnesAfterTheirDuration) {
    map->setCenterCoordinate({27.21, 131.5});
    map->setZoomLevel(15);
    // Two changes have been made but nothing is reported yet; the single entry after the loop runs
    // shows that they were merged.
    EXPECT_TRUE(recorder->calls.empty());
    loop().runPending();
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"region"});

    recorder->calls.clear();
    map->setZoomLevel(16, true);
    // The new zoom reads back at once, though the report waits for the animation: nothing after
    // 0.2 s, one entry by 0.4 s.
    EXPECT_EQ(map->zoomLevel(), 16);
    loop().runFor(0.2s);
    EXPECT_TRUE(recorder->calls.empty());
    loop().runFor(0.2s);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"region animated"});
}

TEST_F(MapViewTest, MarkersGetViewsThenOneAddedCallAndViewsAreReused) {
    recorder->customViews = true;
    auto a = pin("甲", 27.2, 131.5), b = pin("乙", 27.201, 131.501);
    // The repeated a is ignored: two view requests, one batch of two and two annotations held.
    map->addAnnotations({a, b, a});
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"view 甲", "view 乙", "added 2"}));
    EXPECT_EQ(map->annotations().size(), 2u);
    auto viewA = map->viewForAnnotation(a);
    ASSERT_NE(viewA, nullptr);
    // The pin's tip stands on the coordinate.
    const plat::Point p = map->convertCoordinateToPoint({27.2, 131.5}, map.get());
    EXPECT_NEAR(viewA->frame().midX(), p.x, 1e-9);
    EXPECT_NEAR(viewA->frame().maxY(), p.y, 1e-9);

    // Removing the marker takes its view off the map and frees it for reuse, so the next marker
    // must get the very same object, now pointing at c.
    map->removeAnnotation(a);
    EXPECT_EQ(viewA->superview(), nullptr);
    auto c = pin("丙", 27.199, 131.499);
    map->addAnnotation(c);
    EXPECT_EQ(map->viewForAnnotation(c), viewA);
    EXPECT_EQ(viewA->annotation(), c);
}

TEST_F(MapViewTest, TappingAMarkerSelectsItWithItsCalloutAndTappingTheGroundDeselects) {
    recorder->customViews = true;
    auto a = pin("图书馆", 27.2, 131.5);
    map->addAnnotation(a);
    window->layoutIfNeeded();
    recorder->calls.clear();
    const plat::Rect f = map->viewForAnnotation(a)->frame();
    // The tap goes to the middle of the pin's frame; its coordinate lies at the bottom edge, where
    // the tip stands.
    touches->tap({f.midX(), f.midY()});
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"select 图书馆"});
    ASSERT_NE(map->calloutView(), nullptr);
    std::vector<std::string> texts;
    // The callout's labels are read in subview order, so the title has to come before the
    // subtitle.
    for (const auto& v : map->calloutView()->subviews())
        if (auto label = std::dynamic_pointer_cast<plat::Label>(v)) texts.push_back(label->text());
    EXPECT_EQ(texts, (std::vector<std::string>{"图书馆", "图书馆路"}));

    // A spot far from the marker near (187, 333) and from its callout, so the tap reaches bare
    // ground.
    touches->tap({20, 600});
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"select 图书馆", "deselect 图书馆"}));
    EXPECT_EQ(map->calloutView(), nullptr);
    EXPECT_TRUE(map->selectedAnnotations().empty());
}

TEST_F(MapViewTest, DraggingPansEndsFollowingAndReportsTheRegionOnceAtTheEnd) {
    plat::BuildSettings::shared().set("location",
                                      {{"latitude", 27.2}, {"longitude", 131.5}, {"accuracy", 10}});
    map->setShowsUserLocation(true);
    map->setUserTrackingMode(plat::UserTrackingMode::Follow);
    // Lets the location arrive and the following settle, so that the reports cleared next cannot
    // mix with those of the drag.
    loop().runFor(1s);
    recorder->calls.clear();
    const LocationCoordinate before = map->centerCoordinate();
    touches->drag({100, 300}, {200, 300}, 0.5s);
    loop().runPending();
    // Following ends as the finger takes over, and the region is reported once, not for each step
    // of the drag.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"no follow", "region"}));
    // The ground moved right under the finger: the centre is now further west, by 100 points.
    const double degreesPerPoint = 360.0 / plat::kMapWorldSize / map->zoomScale();
    EXPECT_NEAR(map->centerCoordinate().longitude, before.longitude - 100 * degreesPerPoint, 1e-9);
    EXPECT_NEAR(map->centerCoordinate().latitude, before.latitude, 1e-12);
}

TEST_F(MapViewTest, TheUserLocationIsReportedShownAndFollowed) {
    plat::BuildSettings::shared().set("location",
                                      {{"latitude", 27.25}, {"longitude", 131.45}, {"accuracy", 10}});
    map->setShowsUserLocation(true);
    // The location is delivered by the loop, so nothing is visible straight after the switch is
    // turned on.
    EXPECT_FALSE(map->isUserLocationVisible());
    loop().runFor(0.1s);
    // The user location goes through the same steps as a marker, view request and batch call,
    // before its own update is reported.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"view 当前位置", "added 1", "user updating"}));
    ASSERT_TRUE(map->isUserLocationVisible());
    EXPECT_EQ(map->annotations().back(), map->userLocation());
    EXPECT_NE(map->viewForAnnotation(map->userLocation()), nullptr);
    EXPECT_NEAR(map->centerCoordinate().latitude, 27.2, 1e-12);  // not followed yet

    recorder->calls.clear();
    map->setUserTrackingMode(plat::UserTrackingMode::Follow, true);
    // Following centres on the location at once as far as the getters tell; the animated region
    // report comes only after the duration.
    EXPECT_NEAR(map->centerCoordinate().latitude, 27.25, 1e-9);
    EXPECT_NEAR(map->centerCoordinate().longitude, 131.45, 1e-9);
    loop().runFor(0.5s);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"follow", "region animated"}));

    map->setShowsUserLocation(false);
    // The user location was the only annotation, so hiding it must leave the list empty.
    EXPECT_TRUE(map->annotations().empty());
}

// The bar takes the largest round distance that fits into 80 points at the latitude of the map's
// centre.
TEST_F(MapViewTest, ScaleBarTellsARoundDistanceNoLongerThanItsRoom) {
    struct Row {
        double zoom;
        const char* text;
    };
    for (const Row& r :
         std::vector<Row>{{3, "1000 km"}, {10, "10 km"}, {14, "500 m"}, {17, "50 m"}, {20, "10 m"}}) {
        SCOPED_TRACE(r.zoom);
        map->setZoomLevel(r.zoom);
        EXPECT_EQ(map->scaleBarText(), r.text);
        const double points =
            map->scaleBarMeters() * plat::mapPointsPerMeterAtLatitude(27.2) * map->zoomScale();
        EXPECT_LE(points, 80);
        // In a series of 1, 2, 5 and 10 the widest step is from 2 to 5, a factor of 2.5. The
        // largest distance that fits therefore fills more than 80 / 2.5 = 32 points; the 1e-9
        // allows for rounding.
        EXPECT_GT(points, 80 / 2.5 - 1e-9);
    }
}

// Views come and go in every order that could upset the stacking: an application view before the
// first layout, markers, a callout, then another application view and another marker.
TEST_F(MapViewTest, ScaleBarAndCompassStayOverMarkersAndCalloutButUnderTheApplicationsViews) {
    recorder->customViews = true;
    auto fresh = std::make_shared<MapView>(plat::Rect{0, 0, 375, 667});
    fresh->delegate = recorder;
    auto appButton = std::make_shared<plat::View>(plat::Rect{10, 600, 40, 40});
    fresh->addSubview(appButton);  // before the map's first layout
    window->addSubview(fresh);
    // A marker standing under the compass (top right).
    auto under = pin("甲", 0, 0);
    // The coordinate is worked back from a screen point, so the pin's tip stands at (329, 110)
    // whatever region the new map starts with.
    under->setCoordinate(fresh->convertPointToCoordinate({329, 110}, fresh.get()));
    fresh->addAnnotations({under, pin("乙", 27.2, 131.5)});
    window->layoutIfNeeded();
    auto furniture = fresh->furnitureView();
    ASSERT_NE(furniture, nullptr);
    EXPECT_EQ(furniture->frame(), fresh->bounds());

    const plat::Rect f = fresh->viewForAnnotation(under)->frame();
    touches->tap({f.midX(), f.midY()});  // the compass lets touches through
    ASSERT_NE(fresh->calloutView(), nullptr);
    auto laterButton = std::make_shared<plat::View>(plat::Rect{300, 600, 40, 40});
    fresh->addSubview(laterButton);
    fresh->addAnnotation(pin("丙", 27.201, 131.501));

    const auto& subs = fresh->subviews();
    // Positions in the subview list stand for stacking, later ones being drawn above earlier ones.
    // The list is searched only after the last view has been added.
    auto at = [&](const std::shared_ptr<plat::View>& v) { return std::find(subs.begin(), subs.end(), v); };
    const auto furnitureAt = at(furniture);
    ASSERT_NE(furnitureAt, subs.end());
    for (const auto& a : fresh->annotations()) EXPECT_LT(at(fresh->viewForAnnotation(a)), furnitureAt);
    EXPECT_LT(at(fresh->calloutView()), furnitureAt);
    EXPECT_GT(at(appButton), furnitureAt);
    EXPECT_GT(at(laterButton), furnitureAt);
    // Adding a marker and a view after the tap must not drop the selection.
    EXPECT_EQ(fresh->selectedAnnotations(), std::vector<std::shared_ptr<plat::MapAnnotation>>{under});
    // This map is not the one TearDown releases, so the test takes it out of the window itself.
    fresh->removeFromSuperview();
}

TEST_F(MapViewTest, OverlaysAskForARendererOnceAndLeave) {
    auto line =
        std::make_shared<plat::Polyline>(std::vector<LocationCoordinate>{{27.2, 131.5}, {27.21, 131.51}});
    map->addOverlay(line);
    // Adding the same overlay again must not ask the delegate for a second renderer.
    map->addOverlay(line);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"renderer"});
    ASSERT_NE(map->rendererForOverlay(line), nullptr);
    map->removeOverlay(line);
    EXPECT_TRUE(map->overlays().empty());
    EXPECT_EQ(map->rendererForOverlay(line), nullptr);
}

TEST_F(MapViewTest, ShowingMarkersFramesThemAll) {
    auto a = pin("甲", 27.10, 131.30), b = pin("乙", 27.30, 131.60);
    map->addAnnotations({a, b});
    map->showAnnotations({a, b}, false);
    for (const auto& annotation : {a, b}) {
        const plat::Point p = map->convertCoordinateToPoint(annotation->coordinate(), map.get());
        // Only the coordinates have to lie inside the bounds; the pins standing on them are not
        // measured.
        EXPECT_TRUE(map->bounds().contains(p)) << p.x << "," << p.y;
    }
}

TEST_F(MapViewTest, TheWheelZoomsAroundThePointer) {
    plat::DesktopInput input{1};
    const plat::Point pointer{100, 200};
    // The coordinate under the pointer is kept from before the zoom; it must still be under the
    // pointer afterwards, which zooming about the centre would not give.
    const LocationCoordinate under = map->convertPointToCoordinate(pointer, map.get());
    // Two units of wheel are one zoom level, 14 to 15; the four units back below are two levels,
    // 15 to 13.
    input.wheel(pointer, 0, 2);
    EXPECT_EQ(map->zoomLevel(), 15);
    const plat::Point after = map->convertCoordinateToPoint(under, map.get());
    EXPECT_NEAR(after.x, pointer.x, 1e-6);
    EXPECT_NEAR(after.y, pointer.y, 1e-6);
    input.wheel(pointer, 0, -4);
    EXPECT_EQ(map->zoomLevel(), 13);
}

}  // namespace
