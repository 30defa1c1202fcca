/*
 * Brings the hotspot finder to a chosen state and hands back its window with the objects that must
 * stay alive. A temporary home, a fixed user location, the simulator's settings and a generated
 * hotspot file are put in place before the finder is created, so that it starts from them. The
 * scene's name then selects a zoom level, a route or the list, and the main loop runs until that
 * state is reached. Map states pass through settle, which compares the pins on the map with a
 * clustering computed afresh.
 */
#include "tools/snapshot/HotspotScenes.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "module/resources/VLMResourceManager.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/net/MapSearch.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Window.h"
#include "tools/sim/ResourceEndpoints.h"
#include "tools/sim/RouteService.h"
#include "tools/sim/Simulator.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/wifi/VLMWifiListViewController.h"
#include "ui/wifi/VLMWifiLocationViewController.h"
#include "ui/wifi/VLMWifiMapViewController.h"

namespace {

using namespace std::chrono_literals;
constexpr double kUserLat = 27.2235, kUserLon = 131.4710;

// The wait is bounded at 20 seconds, so a condition that does not come true cannot hang the tool.
bool waitFor(const std::function<bool()>& done) {
    return plat::RunLoop::main().runUntil(done, 20s);
}

// The newest clustering pass has landed.
void settle(VLMWifiMapViewController& map) {
    plat::RunLoop::main().runFor(0.4s);
    // Read after the first 0.4 s, so that passes finished in that time are already counted.
    const auto generation = map.clusterGeneration();
    waitFor([&] {
        // The last argument is the scale in view points per map unit: a view 400 points wide
        // showing 4000 map units gives 0.1.
        auto expected = VLMCoordinateQuadTree::clusteredAnnotations(
            map.quadTree->tree().get(), map.mapView->visibleMapRect(),
            map.mapView->bounds().width() / map.mapView->visibleMapRect().size.width);
        std::size_t shown = 0;
        // Other kinds of annotation may be on the map too, so just the cluster pins are counted
        // against the expected number.
        for (const auto& a : map.mapView->annotations())
            if (std::dynamic_pointer_cast<TBClusterAnnotation>(a)) ++shown;
        return generation == map.clusterGeneration() && shown == expected.size();
    });
    plat::RunLoop::main().runFor(1s);  // the bounces end
}

}  // namespace

scenes::Scene makeHotspotScene(const std::string& name) {
    // Unknown names leave here, before a directory is made or the environment and settings are
    // touched.
    if (name != "hotspot-map-far" && name != "hotspot-map-near" && name != "hotspot-route" &&
        name != "hotspot-list")
        return {};
    // A home of its own with the simulator's hotspot file (no stamp: the finder offers an update in
    // an alert of its own window, which the picture leaves out).
    char home[] = "/tmp/velmora-snapshot-XXXXXX";
    // mkdtemp writes the final name over the X's, so the template has to be a writable array.
    if (!mkdtemp(home)) return {};
    setenv("VELMORA_HOME", home, 1);
    plat::BuildSettings::shared().set("location",
                                      {{"latitude", kUserLat}, {"longitude", kUserLon}, {"accuracy", 15}});
    // The simulator serves the map's tiles.
    auto simulator = std::make_shared<sim::Simulator>();
    const plat::Json settings = simulator->settings();
    for (const auto& [key, value] : settings.items()) plat::BuildSettings::shared().set(key, value);
    // The file's path is asked for after VELMORA_HOME has been set. An empty scene is returned if
    // the write fails.
    if (!plat::writeFileAtomically(VLMResourceManager::wifiInfoFile(),
                                   sim::hotspotGeoJSON(sim::generateHotspots(5000, 3))))
        return {};

    auto window = std::make_shared<plat::Window>();
    window->makeKeyAndVisible();
    auto root = std::make_shared<VLMViewController>();
    auto stack = VLMNavigationViewController::initWithRootViewController(root);
    window->setRootViewController(stack);
    auto finder = std::make_shared<VLMWifiLocationViewController>();
    stack->pushViewController(finder, false);
    // Both are needed below: the route scene walks the entities, and the map and list are arranged
    // around the user.
    waitFor([&] { return finder->listViewController->entities != nullptr && finder->userLocation; });
    for (const auto& alert : plat::AlertView::visibleAlertViews())
        alert->dismissWithClickedButtonIndex(0, false);
    auto& map = *finder->mapViewController;

    if (name == "hotspot-map-far") {
        map.mapView->setZoomLevel(11);
        settle(map);
    } else if (name == "hotspot-map-near") {
        map.mapView->setZoomLevel(13);
        settle(map);
    } else if (name == "hotspot-route") {
        map.mapView->setZoomLevel(15);
        settle(map);
        VLMWiFiInfo target;
        double best = 1e18;
        // Picks the nearest hotspot more than 500 m away, so that the route has some length: of
        // 120, 640 and 900 m, the one at 640 is taken.
        for (const auto& entry : *finder->listViewController->entities) {
            const double d =
                plat::metersBetweenCoordinates({kUserLat, kUserLon}, {entry.latitude, entry.longitude});
            if (d > 500 && d < best) best = d, target = entry;
        }
        map.mapSearch.reset();  // the route comes from the simulated city directly
        map.showLocationOnMap(target);
        const auto answer = sim::walkingRoute({kUserLat, kUserLon}, {target.latitude, target.longitude});
        plat::RouteSearchResponse response;
        plat::Error error;
        // The simulated answer goes through the same text parser as a served one, and the result
        // is handed straight to the map's completion handler with the same two end points.
        plat::MapSearch::parseRouteAnswer(answer.dump(), response, error);
        map.onRouteSearchDone({{kUserLat, kUserLon}, {target.latitude, target.longitude}}, response);
        plat::RunLoop::main().runFor(0.5s);
        settle(map);
        map.mapView->selectAnnotation(map.keptAnnotation, false);
    } else {
        finder->segmentControl->setSelectedSegmentIndex(1);
        finder->segmentControl->sendActionsForControlEvents(plat::ControlEventValueChanged);
        waitFor([&] { return !finder->listViewController->nearest.empty(); });
    }
    window->layoutIfNeeded();
    std::error_code ignored;
    // The error_code overload does not throw, so a failed clean-up does not cost the finished
    // scene.
    std::filesystem::remove_all(home, ignored);
    return {window, {stack, finder, simulator}};
}
