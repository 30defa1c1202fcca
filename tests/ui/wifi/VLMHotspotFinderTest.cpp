/*
 * Runs the hotspot finder, a screen that switches between a map and a list of the same hotspots,
 * against simulated web and route services. A test may store a hotspot file and place the user,
 * then calls open(), which pushes the screen and waits until a stored file has been read. Marker
 * checks go through settle(), because clustering runs in passes that finish later than the map's
 * movement. The remaining tests cover parsing of route text, the cluster bubbles and the measuring
 * of their labels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "module/resources/VLMResourceManager.h"
#include "platform/core/Files.h"
#include "platform/graphics/Image.h"
#include "platform/text/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/ShownAlert.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/ResourceEndpoints.h"
#include "tools/sim/RouteService.h"
#include "tools/sim/WebService.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/wifi/TBClusterAnnotationView.h"
#include "ui/wifi/VLMWifiListViewController.h"
#include "ui/wifi/VLMWifiLocationViewController.h"
#include "ui/wifi/VLMWifiMapViewController.h"
#include "ui/wifi/VLMWifiTableViewCell.h"

using vtest::pressAlertButton;
using vtest::shownAlert;

namespace {

using namespace std::chrono_literals;

// Serves both as the server's date for its file and as the date stored beside the local copy.
// Equal stamps mean no update; the other one is a day later.
constexpr const char* kStamp = "Tue, 01 Mar 2016 08:00:00 GMT";
constexpr const char* kNewerStamp = "Wed, 02 Mar 2016 08:00:00 GMT";
// Sits inside the city area given in SetUp. The city's centre there is a different point, so a
// test can tell a map centred on the user from one that had no fix.
constexpr double kUserLat = 27.2, kUserLon = 131.5;
// Metres per degree of a meridian on the map's sphere.
constexpr double kMetersPerDegree = 6378137.0 * M_PI / 180;

// Places a hotspot due north of the user, so its distance depends on latitude alone. One degree is
// about 111319.5 m, so 100 m adds roughly 0.0009 degrees.
sim::Hotspot north(std::int64_t id, const std::string& name, double meters) {
    sim::Hotspot h;
    h.id = id;
    h.name = name;
    h.address = name + "路" + std::to_string(id) + "号";
    h.latitude = kUserLat + meters / kMetersPerDegree;
    h.longitude = kUserLon;
    return h;
}

// Keeps the finder with its navigation stack and the route service on top of the window and
// service fixture. The helpers read the finder's own map and list, so open() has to come before
// them.
class FinderTest : public vtest::WithWindow<vtest::SimFixture> {
protected:
    void SetUp() override {
        WithWindow::SetUp();
        routes = std::make_unique<sim::RouteService>(sim());
        plat::BuildSettings::shared().set("cityHotspotArea", plat::Json::array({27.0, 131.2, 27.5, 131.8}));
        plat::BuildSettings::shared().set("cityMapCenter", plat::Json::array({27.23, 131.47}));
        // The server has 30 hotspots by default. Tests that store a file of their own use far
        // fewer, so the number on the map tells which source was read.
        resources().publishHotspots(30, kStamp);
    }
    void TearDown() override {
        // The screens are released before the base takes the window down; the route service goes
        // after that.
        finder.reset();
        stack.reset();
        WithWindow::TearDown();
        routes.reset();
    }
    sim::ResourceState& resources() { return sim::resourceState(sim().webService()); }

    // Gives the simulated device a position. The tests that leave this out run without a fix.
    void placeUser() {
        plat::BuildSettings::shared().set(
            "location", {{"latitude", kUserLat}, {"longitude", kUserLon}, {"accuracy", 10}});
    }
    // Writes the hotspots and their date as two files. The ASSERTs leave just this helper when
    // they fail; the calling test goes on.
    void storeHotspots(const std::vector<sim::Hotspot>& hotspots, const std::string& stamp = kStamp) {
        ASSERT_TRUE(
            plat::writeFileAtomically(VLMResourceManager::wifiInfoFile(), sim::hotspotGeoJSON(hotspots)));
        ASSERT_TRUE(plat::writeFileAtomically(VLMResourceManager::wifiLastModifiedFile(), stamp));
    }
    void open() {
        auto root = std::make_shared<VLMViewController>();
        stack = VLMNavigationViewController::initWithRootViewController(root);
        window->setRootViewController(stack);
        finder = std::make_shared<VLMWifiLocationViewController>();
        stack->pushViewController(finder, false);
        loop().runFor(0.1s);
        // A stored file is read off the main thread.
        if (std::filesystem::exists(VLMResourceManager::wifiInfoFile())) {
            // The list's entities pointer is null until the file has been read and handed over.
            // With no file it would stay null, hence the check for the file first.
            ASSERT_TRUE(
                loop().runUntil([&] { return finder->listViewController->entities != nullptr; }, 10s));
        }
        // Brings frames and rows up to date before a test computes touch points from them.
        window->layoutIfNeeded();
    }
    VLMWifiMapViewController& map() { return *finder->mapViewController; }
    // Picks the cluster markers out of all annotations; a chosen hotspot's pin is a different type
    // and is collected by pins().
    std::vector<std::shared_ptr<TBClusterAnnotation>> markers() {
        std::vector<std::shared_ptr<TBClusterAnnotation>> found;
        for (const auto& a : map().mapView->annotations())
            if (auto m = std::dynamic_pointer_cast<TBClusterAnnotation>(a)) found.push_back(m);
        return found;
    }
    // Adds up the counts, so the total does not depend on how the hotspots were grouped: one
    // marker of 2 and two markers of 1 both give 2. Hotspots outside the part of the map that is
    // covered by markers are not in it.
    std::int64_t markedHotspots() {
        std::int64_t total = 0;
        for (const auto& m : markers()) total += m->count();
        return total;
    }
    // Waits for the newest clustering pass to land on the map.
    void settle() {
        // Leaves time for a pass set off by the last change to begin, so that the generation read
        // next is the newest one.
        loop().runFor(0.5s);
        const auto generation = map().clusterGeneration();
        ASSERT_TRUE(loop().runUntil(
            [&] {
                const auto shown = markers();
                // Works out the clusters directly from the tree for the visible rectangle. The
                // last argument is view points per map point: a map 375 points wide that shows
                // 1000 map points gives 0.375.
                const auto expected = VLMCoordinateQuadTree::clusteredAnnotations(
                    map().quadTree->tree().get(), map().mapView->visibleMapRect(),
                    map().mapView->bounds().width() / map().mapView->visibleMapRect().size.width);
                // If another pass starts during the wait, the generations differ for good and the
                // wait runs into its limit. The number of markers is compared, not their places.
                return generation == map().clusterGeneration() && shown.size() == expected.size();
            },
            10s));
    }
    std::vector<std::shared_ptr<plat::PointAnnotation>> pins() {
        std::vector<std::shared_ptr<plat::PointAnnotation>> found;
        for (const auto& a : map().mapView->annotations())
            if (auto p = std::dynamic_pointer_cast<plat::PointAnnotation>(a)) found.push_back(p);
        return found;
    }
    void tapSegment(int index) {
        auto& control = *finder->segmentControl;
        const plat::Rect f = control.convertRectToView(control.bounds(), nullptr);
        // Aims at the middle of one of two equal halves: a quarter of the width for index 0, three
        // quarters for index 1.
        touches->tap({f.x() + f.width() * (index + 0.5) / 2, f.midY()});
        loop().runFor(0.1s);
    }

    std::unique_ptr<sim::RouteService> routes;
    std::shared_ptr<VLMNavigationViewController> stack;
    std::shared_ptr<VLMWifiLocationViewController> finder;
};

TEST_F(FinderTest, WithoutAHotspotFileTheMapOpensEmptyAndOffersTheDownload) {
    open();
    // No file was stored, so the question comes up by itself when the screen opens.
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, plat::localized("no_hot_data"));
    EXPECT_EQ(alert->message, plat::localized("download_hot_data_message"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), plat::localized("cancel"));
    EXPECT_EQ(alert->buttonTitleAtIndex(1), plat::localized("download"));
    EXPECT_TRUE(markers().empty());
    // No fix: the map stays on the city's centre.
    EXPECT_NEAR(map().mapView->centerCoordinate().latitude, 27.23, 1e-9);
    EXPECT_EQ(finder->segmentControl->titleForSegment(0), plat::localized("hot_map"));
    EXPECT_EQ(finder->customNavigationBar()->titleView(), finder->segmentControl);

    // Keeps the download open, so that the spinner can be seen before the file arrives.
    sim().setResponseDelay(30s);
    // Button 1 is the download, as checked above; 0 would cancel.
    pressAlertButton(1);
    ASSERT_TRUE(finder->activityIndicator);
    EXPECT_TRUE(finder->activityIndicator->isAnimating());
    ASSERT_TRUE(
        loop().runUntil([&] { return !sim().journal().matching("GET", "/app/wifi.json").empty(); }, 10s));
    sim().releaseWaits();
    // The spinner is dropped altogether at the end, not just stopped, so the test waits for its
    // pointer to become null.
    ASSERT_TRUE(loop().runUntil([&] { return !finder->activityIndicator; }, 10s));
    ASSERT_TRUE(loop().runUntil([&] { return finder->listViewController->entities != nullptr; }, 10s));
    // Markers are made for the visible part of the map, so all 30 can be counted only after
    // zooming out. The list's entities do not depend on the zoom.
    map().mapView->setZoomLevel(9);  // the whole city
    settle();
    EXPECT_EQ(markedHotspots(), 30);
    EXPECT_EQ(finder->listViewController->entities->size(), 30u);
}

TEST_F(FinderTest, AStoredFileIsShownAndANewerOneOnTheServerIsOffered) {
    struct Case {
        const char* name;
        const char* serverStamp;
        bool offered;
    };
    // Both cases run in one fixture. Each has to clear the journal and the check date before
    // opening, and take its screen down at the end, or the second would see traces of the first.
    for (const Case& c : {Case{"unchanged", kStamp, false}, Case{"newer", kNewerStamp, true}}) {
        SCOPED_TRACE(c.name);
        resources().publishHotspots(30, c.serverStamp);
        storeHotspots({north(1, "甲", 100), north(2, "乙", 300)});
        sim().journal().clear();
        // The manager is shared and remembers its last check. With the date cleared, the wait
        // below ends on a check made by this case.
        VLMResourceManager::sharedManager().checkDate.reset();
        open();
        ASSERT_TRUE(
            loop().runUntil([&] { return VLMResourceManager::sharedManager().checkDate.has_value(); }, 10s));
        // The date sent is the one stored with the local file, the same in both cases; only the
        // server's stamp differs. It is a HEAD request, so asking does not fetch the file.
        EXPECT_EQ(sim().journal().matching("HEAD", "/app/wifi.json").at(0).header("If-Modified-Since"),
                  kStamp);
        settle();
        // Two, from the stored file, although the server offers 30: an offered update changes
        // nothing until it is accepted.
        EXPECT_EQ(markedHotspots(), 2);
        auto alert = shownAlert();
        EXPECT_EQ(alert != nullptr, c.offered);
        if (alert) {
            EXPECT_EQ(alert->title, plat::localized("hot_data_can_update"));
            EXPECT_EQ(alert->message, plat::localized("update_hot_data_message"));
            pressAlertButton(0);  // cancel: nothing is fetched
            EXPECT_TRUE(sim().journal().matching("GET", "/app/wifi.json").empty());
        }
        stack->popViewControllerAnimated(false);
        finder.reset();
        loop().runFor(0.5s);
    }
}

TEST_F(FinderTest, TheSegmentSwitchesBetweenMapAndList) {
    storeHotspots({north(1, "甲", 100)});
    open();
    auto mapView = map().view();
    auto listView = finder->listViewController->view();
    EXPECT_TRUE(mapView->window());
    // The finder has one child at a time, so the front one is the one shown.
    EXPECT_EQ(finder->childViewControllers().front(), finder->mapViewController);
    tapSegment(1);
    EXPECT_EQ(finder->segmentControl->selectedSegmentIndex(), 1);
    EXPECT_EQ(finder->childViewControllers().size(), 1u);
    EXPECT_EQ(finder->childViewControllers().front(), finder->listViewController);
    EXPECT_FALSE(mapView->window());
    EXPECT_TRUE(listView->window());
    // The list fills the whole view, including the part under the bar, which is why the order of
    // the subviews matters.
    EXPECT_EQ(listView->frame(), finder->view()->bounds());
    // The screen's bar stays above the child.
    EXPECT_EQ(finder->view()->subviews().back(), finder->customNavigationBar());
    finder->showMapView();
    // Switching from code has to move the segment too, or the control would go on pointing at the
    // list.
    EXPECT_EQ(finder->segmentControl->selectedSegmentIndex(), 0);
    EXPECT_TRUE(mapView->window());
    EXPECT_FALSE(listView->window());
}

TEST_F(FinderTest, TheListHoldsHotspotsWithin1500MetresNearestFirst) {
    placeUser();
    // Just inside 1500 m, as the map's distance counts it.
    double lat = kUserLat + 1500 / kMetersPerDegree;
    // Rounding may put the computed latitude a hair over 1500 m. Each step takes the next lower
    // double, until the map's own distance function gives 1500 or less.
    while (plat::metersBetweenCoordinates({kUserLat, kUserLon}, {lat, kUserLon}) > 1500)
        lat = std::nextafter(lat, 0.0);
    // The distance of 0 is a filler; the latitude found above replaces it on the next line.
    sim::Hotspot edge = north(5, "边界", 0);
    edge.latitude = lat;
    // Stored out of order on purpose, so that the sorting shows. 1500.1 m is just too far and must
    // be missing, while 1499.9 m and the edge are in.
    storeHotspots(
        {north(1, "远", 1500.1), north(2, "中", 800), edge, north(3, "近", 100), north(4, "次远", 1499.9)});
    open();
    ASSERT_TRUE(finder->userLocation);
    tapSegment(1);
    auto& list = *finder->listViewController;
    // The list fills some time after the switch, so wait for the first entry instead of reading at
    // once.
    ASSERT_TRUE(loop().runUntil([&] { return !list.nearest.empty(); }, 10s));
    std::vector<std::string> names;
    for (const auto& e : list.nearest) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"近", "中", "次远", "边界"}));
    EXPECT_NEAR(list.nearest[0].distance, 100, 1e-6);

    ASSERT_EQ(list.tableview->numberOfRowsInSection(0), 4);
    const auto cells = list.tableview->visibleCells();
    ASSERT_EQ(cells.size(), 4u);
    // Three texts for four rows: the edge hotspot lies so close to 1500 m that its text depends on
    // rounding. Metres are cut and not rounded, so 1499.9 reads "1499m".
    const std::vector<std::string> distances = {"100m", "800m", "1499m"};
    for (int row = 0; row < 3; ++row) {
        auto cell = std::dynamic_pointer_cast<VLMWifiTableViewCell>(cells[row]);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->nameLabel.lock()->text(), names[row]);
        EXPECT_EQ(cell->distanceLabel.lock()->text(), distances[row]);
        // Rows alternate, starting with grey for row 0.
        EXPECT_EQ(cell->backgroundColor(), row % 2 == 0 ? paletteBackgroundGrayColor() : paletteWhiteColor());
        EXPECT_EQ(cell->frame().height(), 44);
        // The list runs under the bar, so its first row must start at least 64 down the window to
        // stay visible.
        EXPECT_GE(cell->convertRectToView(cell->bounds(), nullptr).y(), 64);
    }
    EXPECT_EQ(VLMWifiListViewController::distanceText(1499.9), "1499m");
}

TEST_F(FinderTest, AListWithoutAFixKeepsWhatItShows) {
    storeHotspots({north(1, "近", 100)});
    open();
    tapSegment(1);
    // Nothing will happen that could be waited for, so the test gives the list a second in which
    // it might wrongly fill.
    loop().runFor(1s);
    EXPECT_FALSE(finder->userLocation);
    auto& list = *finder->listViewController;
    EXPECT_TRUE(list.nearest.empty());
    // Nothing but the table: no text says why it is empty.
    EXPECT_EQ(list.view()->subviews(), std::vector<std::shared_ptr<plat::View>>{list.tableview});
    EXPECT_EQ(list.tableview->numberOfRowsInSection(0), 0);
    // No fix: no route is asked for either.
    finder->showLocationOnMap(finder->listViewController->entities->at(0));
    // Covers the half second before the pin is set. The pin needs no fix, but a route has no
    // starting point without one, so none is requested.
    loop().runFor(1s);
    EXPECT_EQ(pins().size(), 1u);
    EXPECT_EQ(routes->requests(), 0);
}

TEST_F(FinderTest, ChoosingARowPinsTheHotspotAndDrawsTheWalkingRoute) {
    placeUser();
    storeHotspots({north(1, "图书馆", 600), north(2, "公园", 900)});
    open();
    tapSegment(1);
    auto& list = *finder->listViewController;
    ASSERT_TRUE(loop().runUntil([&] { return list.nearest.size() == 2; }, 10s));
    const auto cells = list.tableview->visibleCells();
    ASSERT_EQ(cells.size(), 2u);
    // Rows are sorted by distance, so the first cell is the library at 600 m.
    touches->tapView(*cells[0]);
    // The map at once, the pin half a second later.
    EXPECT_EQ(finder->childViewControllers().front(), finder->mapViewController);
    EXPECT_EQ(finder->segmentControl->selectedSegmentIndex(), 0);
    // Checked right after the tap, before the loop has run for the half second that brings the
    // pin.
    EXPECT_TRUE(pins().empty());
    loop().runFor(0.5s);
    ASSERT_EQ(pins().size(), 1u);
    EXPECT_EQ(pins()[0]->title(), "图书馆");
    // The route's destination and the annotation the map keeps are one and the same object.
    EXPECT_EQ(map().destinationPoint, map().keptAnnotation);
    auto pinView =
        std::dynamic_pointer_cast<plat::PinAnnotationView>(map().mapView->viewForAnnotation(pins()[0]));
    ASSERT_TRUE(pinView);
    EXPECT_EQ(pinView->pinColor, plat::PinAnnotationColor::Purple);
    EXPECT_EQ(pinView->reuseIdentifier(), VLMWifiMapViewController::kPinReuseIdentifier);

    // The route comes back from the service later than the pin, so it has a wait of its own.
    ASSERT_TRUE(loop().runUntil([&] { return !map().pathPolylines.empty(); }, 10s));
    const auto request = sim().journal().last("GET", "route.velmora-maps.test");
    // Longitude comes first, with six decimals, which is the reverse of the order used for
    // coordinates in this code.
    EXPECT_EQ(request.formValue("origin"), "131.500000,27.200000");
    // One overlay per piece of the route, and no others on the map.
    EXPECT_EQ(map().mapView->overlays().size(), map().pathPolylines.size());
    auto renderer = std::dynamic_pointer_cast<plat::PolylineRenderer>(
        map().mapView->rendererForOverlay(map().pathPolylines[0]));
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->lineWidth, 8.0);
    EXPECT_EQ(renderer->strokeColor, paletteBlueColor());
    // The route's first point is the user, its last the hotspot.
    const auto first = map().pathPolylines.front()->coordinates().front();
    const auto last = map().pathPolylines.back()->coordinates().back();
    // 1e-6 degrees of latitude is about 0.11 m, room enough for the six decimals in the request.
    EXPECT_NEAR(first.latitude, kUserLat, 1e-6);
    EXPECT_NEAR(last.latitude, pins()[0]->coordinate().latitude, 1e-6);

    // The pin stays through re-clustering; a second pick replaces it.
    map().mapView->setZoomLevel(map().mapView->zoomLevel() - 1);
    // Zooming out starts a new clustering pass that exchanges markers. The pin is no cluster
    // marker and must not be swept away with them.
    settle();
    EXPECT_EQ(pins().size(), 1u);
    finder->showLocationOnMap(list.nearest[1]);
    loop().runFor(0.5s);
    ASSERT_EQ(pins().size(), 1u);
    EXPECT_EQ(pins()[0]->title(), "公园");
}

// A found route frames the pin and the user's location, as showing those two markers does, even where
// the walk turns along the streets out of the rectangle of its two ends.
TEST_F(FinderTest, AFoundRouteFramesThePinAndTheUser) {
    // One walk well under the other, so the framing is checked both close up and from further out.
    // The index into this table is also the index of the stored hotspot.
    const std::pair<const char*, double> walks[] = {{"short walk", 150}, {"long walk", 900}};
    placeUser();
    storeHotspots({north(1, "书亭", walks[0].second), north(2, "公园", walks[1].second)});
    open();
    loop().runFor(0.5s);
    for (std::size_t i = 0; i < std::size(walks); ++i) {
        SCOPED_TRACE(walks[i].first);
        // Without this the second round would find the first walk's route still there, and the
        // wait below would end before the new one arrives.
        map().pathPolylines.clear();
        map().showLocationOnMap(finder->listViewController->entities->at(i));
        ASSERT_TRUE(loop().runUntil([&] { return !map().pathPolylines.empty(); }, 10s));
        loop().runFor(1s);
        // Must be read before showAnnotations() below, which moves the map. That call frames the
        // same two markers without animation and so gives the rectangle to compare with.
        const plat::MapRect framed = map().mapView->visibleMapRect();
        map().mapView->showAnnotations({map().destinationPoint, map().mapView->userLocation()}, false);
        const plat::MapRect expected = map().mapView->visibleMapRect();
        EXPECT_NEAR(framed.origin.x, expected.origin.x, 1e-3);
        EXPECT_NEAR(framed.origin.y, expected.origin.y, 1e-3);
        EXPECT_NEAR(framed.size.width, expected.size.width, 1e-3);
        EXPECT_NEAR(framed.size.height, expected.size.height, 1e-3);
    }
}

TEST_F(FinderTest, AFailedOrUnusableRouteLeavesTheEarlierRoute) {
    placeUser();
    storeHotspots({north(1, "图书馆", 600)});
    open();
    loop().runFor(0.5s);
    const VLMWiFiInfo target = finder->listViewController->entities->at(0);
    map().showLocationOnMap(target);
    ASSERT_TRUE(loop().runUntil([&] { return !map().pathPolylines.empty(); }, 10s));
    // A copy of the list, kept for comparison: the loop expects these same lines after each bad
    // answer.
    const auto drawn = map().pathPolylines;

    struct Case {
        const char* name;
        std::string answer;
    };
    // Four answers that give no usable route: a refusal, an empty list of paths, text in place of
    // a number, and 1e999, which is too large for a double.
    const std::vector<Case> cases = {
        {"refused", R"({"status":"0","info":"OVER_LIMIT"})"},
        {"no route", R"({"status":"1","count":"0","route":{"paths":[]}})"},
        {"a pair that is no number", R"({"status":"1","count":"1","route":{"paths":[{"steps":[)"
                                     R"({"polyline":"131.5,27.2;131.5,abc"}]}]}})"},
        {"not finite",
         R"({"status":"1","count":"1","route":{"paths":[{"steps":[{"polyline":"131.5,1e999"}]}]}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routes->setAnswer(c.answer);
        // The earlier requests are counted already, so the wait looks for one more than before.
        const int before = routes->requests();
        map().pathAction();
        ASSERT_TRUE(loop().runUntil([&] { return routes->requests() > before; }, 10s));
        // Leaves the answer time to be handled. Nothing is expected to change, so there is no
        // event to wait for.
        loop().runFor(1s);
        EXPECT_EQ(map().pathPolylines, drawn);
        EXPECT_EQ(map().mapView->overlays().size(), drawn.size());
    }
}

TEST_F(FinderTest, RouteTextIsReadAsPairsAndRefusedWhenItIsNotCoordinates) {
    using C = std::vector<plat::LocationCoordinate>;
    // The two kinds of empty result differ: no value in the last field means the text is refused,
    // an empty list means it is accepted but holds no pair.
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::optional<std::string> token;
        std::optional<C> coordinates;
    };
    // The text gives longitude first, the coordinates latitude first. Parts are cut at the token
    // and at commas, then taken in twos, so "131.5,27.2;131.6" yields one pair and a leftover. A
    // part that does not start with a finite number refuses the whole text, but the range of a
    // latitude is not checked.
    const std::vector<Case> cases = {
        {"pairs", "131.5,27.2;131.6,27.3", ";", C{{27.2, 131.5}, {27.3, 131.6}}},
        {"no token counts as a comma", "131.5,27.2,131.6,27.3", std::nullopt,
         C{{27.2, 131.5}, {27.3, 131.6}}},
        {"an odd last part is ignored", "131.5,27.2;131.6", ";", C{{27.2, 131.5}}},
        {"no text", std::nullopt, ";", C{}},
        {"empty text", "", ";", C{}},
        {"letters", "131.5,x", ";", std::nullopt},
        {"a number with trailing text is read from its start", "131.5,27.2abc", ";", C{{27.2, 131.5}}},
        {"blanks before a number", " 131.5, 27.2", ";", C{{27.2, 131.5}}},
        {"an empty part", "131.5,27.2;;131.6,27.3", ";", std::nullopt},
        {"nan", "nan,27.2", ";", std::nullopt},
        {"infinite", "131.5,inf", ";", std::nullopt},
        {"overflowing", "1e400,27.2", ";", std::nullopt},
        {"latitude beyond the poles is read as written", "131.5,91", ";", C{{91, 131.5}}},
        {"a single part gives no pair", "131.5", ";", C{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = VLMWifiMapViewController::coordinatesForString(c.text, c.token);
        ASSERT_EQ(got.has_value(), c.coordinates.has_value());
        // For a refused text the match of has_value() was the whole check; there is no list to go
        // through.
        if (!got) continue;
        ASSERT_EQ(got->size(), c.coordinates->size());
        for (std::size_t i = 0; i < got->size(); ++i) {
            // Exact comparison is fine here: the same decimal text gives the same double in the
            // table and in the parser.
            EXPECT_EQ((*got)[i].latitude, (*c.coordinates)[i].latitude);
            EXPECT_EQ((*got)[i].longitude, (*c.coordinates)[i].longitude);
        }
    }
}

TEST_F(FinderTest, AStalePassNeverReplacesFreshMarkers) {
    storeHotspots({north(1, "甲", 100), north(2, "乙", 3000), north(3, "丙", 6000)});
    open();
    settle();
    const auto fresh = markers();
    ASSERT_FALSE(fresh.empty());
    // Read after settle(), so it belongs to the pass whose markers are on the map now.
    const auto generation = map().clusterGeneration();
    // A pass begun before the newest one ends late with other markers: they are dropped.
    auto stale = std::make_shared<TBClusterAnnotation>(plat::LocationCoordinate{27.3, 131.6}, 9);
    map().updateMapViewAnnotationsWithAnnotations({stale}, generation - 1);
    // The markers compare as pointers, so this also shows that none was exchanged for an equal
    // one.
    EXPECT_EQ(markers(), fresh);
    // The newest pass's markers are applied: kept ones stay the same objects, others come and go.
    auto again = VLMCoordinateQuadTree::clusteredAnnotations(
        map().quadTree->tree().get(), map().mapView->visibleMapRect(),
        map().mapView->bounds().width() / map().mapView->visibleMapRect().size.width);
    // The marker that was just refused goes into the newest pass's list. This time it must be
    // accepted, so the generation decides and not the marker.
    again.push_back(stale);
    map().updateMapViewAnnotationsWithAnnotations(again, generation);
    auto shown = markers();
    ASSERT_EQ(shown.size(), fresh.size() + 1);
    // The clustering above built new annotation objects, yet the ones on the map are still the
    // old: an equal marker is left in place and its new twin is not used.
    for (std::size_t i = 0; i < fresh.size(); ++i) EXPECT_EQ(shown[i], fresh[i]);
    EXPECT_EQ(shown.back(), stale);
}

TEST_F(FinderTest, SmallClustersZoomInAndOthersOnlyOpenTheirCallout) {
    storeHotspots({north(1, "甲", 100)});
    open();
    struct Case {
        std::int64_t count;
        bool zooms;
    };
    // The cases sit on both sides of each limit: 2 and 4 zoom in, 1 and 5 do not.
    for (const Case& c : {Case{1, false}, Case{2, true}, Case{4, true}, Case{5, false}}) {
        SCOPED_TRACE(c.count);
        auto marker = std::make_shared<TBClusterAnnotation>(plat::LocationCoordinate{27.21, 131.49}, c.count);
        auto& mapView = *map().mapView;
        // Set again for each case, since a case that zooms leaves the map at level 13 and centred
        // on its marker.
        mapView.setZoomLevel(12);
        mapView.setCenterCoordinate({27.2, 131.5});
        mapView.addAnnotation(marker);
        auto view = std::dynamic_pointer_cast<TBClusterAnnotationView>(mapView.viewForAnnotation(marker));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->count(), static_cast<std::uint64_t>(c.count));
        mapView.selectAnnotation(marker, true);
        // A zooming marker takes the map from 12 to 13 and to its own latitude of 27.21; otherwise
        // both stay as set above.
        EXPECT_EQ(mapView.zoomLevel(), c.zooms ? 13 : 12);
        EXPECT_NEAR(mapView.centerCoordinate().latitude, c.zooms ? 27.21 : 27.2, 1e-9);
        ASSERT_TRUE(mapView.calloutView());
        // All the cases use the same coordinate, so the marker is removed before the next one is
        // placed there.
        mapView.removeAnnotation(marker);
    }
}

TEST_F(FinderTest, MovingTheMapEndsFollowingAndTheButtonRestoresIt) {
    placeUser();
    storeHotspots({north(1, "甲", 100)});
    open();
    loop().runFor(0.5s);
    auto& mapView = *map().mapView;
    // With a fix the map follows the user without being asked, and the button's image shows the
    // mode.
    EXPECT_EQ(mapView.userTrackingMode(), plat::UserTrackingMode::Follow);
    EXPECT_NEAR(mapView.centerCoordinate().latitude, kUserLat, 1e-9);
    EXPECT_EQ(map().locationButton->imageForState(plat::ControlStateNormal)->name(), "location_yes");
    EXPECT_EQ(finder->userLocation, mapView.userLocation());

    // Moves the finger 80 to the left and 80 down. The map must shift by more than 1e-4 degrees of
    // latitude, about 11 m, so a tiny jitter would not pass.
    touches->drag({200, 300}, {120, 380}, 0.4s);
    EXPECT_EQ(mapView.userTrackingMode(), plat::UserTrackingMode::None);
    EXPECT_EQ(map().locationButton->imageForState(plat::ControlStateNormal)->name(), "location_no");
    EXPECT_GT(std::fabs(mapView.centerCoordinate().latitude - kUserLat), 1e-4);

    touches->tapView(*map().locationButton);
    EXPECT_EQ(mapView.userTrackingMode(), plat::UserTrackingMode::Follow);
    EXPECT_EQ(map().locationButton->imageForState(plat::ControlStateNormal)->name(), "location_yes");
    EXPECT_NEAR(mapView.centerCoordinate().latitude, kUserLat, 1e-9);
}

TEST_F(FinderTest, NewMarkersBounceAndBubblesGrowWithTheirCount) {
    storeHotspots({north(1, "甲", 100), north(2, "乙", 110)});
    open();
    settle();
    ASSERT_FALSE(markers().empty());
    auto view = map().mapView->viewForAnnotation(markers()[0]);
    auto bounce =
        std::dynamic_pointer_cast<plat::KeyframeAnimation>(view->layer()->animationForKey("bounce"));
    ASSERT_TRUE(bounce);
    EXPECT_EQ(bounce->keyPath, "transform.scale");
    // The bubble starts at a twentieth of its size, overshoots to 1.1, dips to 0.9 and rests at
    // 1.0, so it ends at its true size.
    EXPECT_EQ(bounce->values, (std::vector<plat::AnimValue>{0.05, 1.1, 0.9, 1.0}));
    EXPECT_EQ(bounce->duration, 0.6);
    // The animation stays on the layer after it has run, so the lookup above does not depend on
    // how long settle() took.
    EXPECT_FALSE(bounce->removedOnCompletion);

    struct Row {
        std::uint64_t count;
        int diameter;
        const char* text;
    };
    // From 1 to 99 the width grows from 25 to 38 and the text is the number itself. At 100 it
    // jumps to 44 with the text "99+", and 12345 looks the same.
    const std::vector<Row> rows = {{1, 25, "1"},   {2, 26, "2"},   {3, 27, "3"},     {5, 28, "5"},
                                   {8, 29, "8"},   {12, 30, "12"}, {16, 31, "16"},   {22, 32, "22"},
                                   {29, 33, "29"}, {38, 34, "38"}, {49, 35, "49"},   {63, 36, "63"},
                                   {82, 37, "82"}, {99, 38, "99"}, {100, 44, "99+"}, {12345, 44, "99+"}};
    auto bubble = TBClusterAnnotationView::make(nullptr, VLMWifiMapViewController::kClusterReuseIdentifier);
    // Growth must happen around the centre. If only the size changed, the bubble would slide off
    // its place on the map, so the centre is checked after each count.
    bubble->setCenter({100, 100});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.count);
        bubble->setCount(r.count);
        EXPECT_EQ(bubble->frame().width(), r.diameter);
        EXPECT_EQ(bubble->center(), (plat::Point{100, 100}));
        EXPECT_EQ(bubble->countLabel()->text(), r.text);
        // The label is the bubble's width divided by 1.3: a bubble of 26 has a label 20 wide.
        EXPECT_NEAR(bubble->countLabel()->frame().width(), r.diameter / 1.3, 1e-9);
    }
}

// Every bubble keeps the fit of its count's label per text and size: what the label measures
// follows each new count and font, bubble after bubble, as a plain label's would.
TEST(ClusterBubbleTest, TheCountMeasuresAsAPlainLabelCountAfterCount) {
    auto first = TBClusterAnnotationView::make(nullptr, VLMWifiMapViewController::kClusterReuseIdentifier);
    auto second = TBClusterAnnotationView::make(nullptr, VLMWifiMapViewController::kClusterReuseIdentifier);
    // Builds an ordinary label with the same frame, font, text and settings and asks both for the
    // same measurements. What the bubble's label has kept must not show in any answer.
    auto check = [](const plat::Label& label) {
        plat::Label plain(label.frame());
        plain.setFont(label.font());
        plain.adjustsFontSizeToFitWidth = label.adjustsFontSizeToFitWidth;
        plain.setNumberOfLines(label.numberOfLines());
        plain.setTextAlignment(label.textAlignment());
        plain.setAttributedText(label.attributedText());
        EXPECT_EQ(label.textRectForBounds(label.bounds(), 1), plain.textRectForBounds(plain.bounds(), 1));
        // A rectangle other than the label's own, with an offset, so that a fit kept for one size
        // is not handed out for another.
        EXPECT_EQ(label.textRectForBounds({3, 4, 20, 9}, 1), plain.textRectForBounds({3, 4, 20, 9}, 1));
        EXPECT_EQ(label.sizeThatFits({0, 0}), plain.sizeThatFits({0, 0}));
        EXPECT_EQ(label.fittedFont(), plain.fittedFont());
    };
    // 1 comes back after other counts, and 100 and 12345 both read "99+", so kept fits are used
    // again as well as newly made.
    for (std::uint64_t count : {1, 99, 5, 100, 1, 12345, 38}) {
        // Two bubbles take turns on each count, so that a fit made for one is tried on the other.
        for (const auto& bubble : {first, second}) {
            SCOPED_TRACE(count);
            bubble->setCount(count);
            check(*bubble->countLabel());
        }
    }
    // A larger font no longer fits the bubble: measured anew, shrunk to fit.
    first->countLabel()->setFont(plat::Font::boldSystemFont(30));
    check(*first->countLabel());
    // At 30 points the count is too wide, so the fitted font has to come out smaller than the one
    // set.
    EXPECT_LT(first->countLabel()->fittedFont().pointSize, 30);
    // The second bubble kept its font, and the change to the first must not reach it.
    check(*second->countLabel());
    // Text with a font of its own is measured with it, not with the fit kept for the plain text.
    plat::TextAttributes large;
    large.font = plat::Font::boldSystemFont(40);
    // "38" is the last count set above, so the text is one already measured and only the font in
    // its attributes is new.
    second->countLabel()->setAttributedText(plat::AttributedString("38", large));
    check(*second->countLabel());
}

}  // namespace
