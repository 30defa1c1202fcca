/*
 * Draws the river screen, as map or list, and the drinking-water list. Both paths first have the
 * shared getter load and check what came, and only then push the screen on a new stack, so the
 * data is there when the screen appears. The river screen is then switched to its list or moved to
 * one point before the window is drawn.
 */
#include "tools/snapshot/CityWaterScenes.h"

#include <memory>

#include "module/city/VLMRiversDataGetter.h"
#include "module/city/VLMWaterQualityDataGetter.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SegmentedControl.h"
#include "tools/snapshot/LiveWorld.h"
#include "tools/snapshot/MapTilesLoaded.h"
#include "ui/city/VLMRiversListViewController.h"
#include "ui/city/VLMRiversLocationViewController.h"
#include "ui/city/VLMRiversMapViewController.h"
#include "ui/city/VLMWaterListViewController.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMViewController.h"

namespace scenes {

namespace {

// The river point whose bubble the map shows, in the feed's order.
constexpr std::size_t kShownPoint = 7;

// `screen` pushed on a stack of its own in the window.
void push(LiveWorld& live, const std::shared_ptr<VLMViewController>& screen) {
    auto root = std::make_shared<VLMViewController>();
    root->isRoot = true;
    auto stack = VLMNavigationViewController::initWithRootViewController(root);
    live.window->setRootViewController(stack);
    stack->pushViewController(screen, false);
    // Half a second for the screen to appear, then a layout, so that callers find its views in
    // place.
    live.run(plat::Seconds(0.5));
    live.window->layoutIfNeeded();
}

bool riverScreen(LiveWorld& live, const std::string& path, bool list) {
    bool done = false;
    VLMRiversDataGetter::sharedInstance().updateFromCache(false, [&done](auto) { done = true; });
    // A reference to the getter's own list, not a copy, so the size read after the wait is that of
    // the loaded list. Point 7 is the eighth, so the scene needs at least eight points.
    const auto& points = VLMRiversDataGetter::sharedInstance().riversInfos;
    if (!live.waitFor([&done] { return done; }) || points.size() <= kShownPoint) return false;

    auto screen = std::make_shared<VLMRiversLocationViewController>();
    push(live, screen);
    if (list) {
        screen->onSegValueChanged(*screen->segmentControl);
        screen->segmentControl->setSelectedSegmentIndex(1);
    } else {
        // Near enough for the city's rivers around the point to show.
        screen->mapViewController->mapView->setZoomLevel(11);
        screen->showLocationOnMap(points[kShownPoint], kShownPoint);
    }
    live.run(plat::Seconds(2));  // the move, the selection and the bounces
    live.window->layoutIfNeeded();
    // The tiles come last, once the map has stopped moving, because its final position decides
    // which ones are in view. The list page needs none.
    if (!list && !loadMapTiles(*live.window)) return false;
    return plat::writeSnapshotPNG(*live.window, path);
}

bool waterList(LiveWorld& live, const std::string& path) {
    bool done = false;
    VLMWaterQualityDataGetter::sharedInstance().updateFromCache(false, [&done](auto) { done = true; });
    // The callback only tells that the load has ended; the optional tells whether it brought a
    // list.
    if (!live.waitFor([&done] { return done; }) || !VLMWaterQualityDataGetter::sharedInstance().waterInfos)
        return false;
    push(live, std::make_shared<VLMWaterListViewController>());
    return plat::writeSnapshotPNG(*live.window, path);
}

}  // namespace

bool isCityWaterScene(const std::string& name) {
    return name == "city-river-map" || name == "city-river-list" || name == "city-water-list";
}

bool writeCityWaterScene(const std::string& name, const std::string& path) {
    LiveWorld live;
    if (name == "city-water-list") return waterList(live, path);
    // The name is checked before any feed is asked, so an unknown name never falls through to the
    // map.
    return isCityWaterScene(name) && riverScreen(live, path, name == "city-river-list");
}

}  // namespace scenes
