/*
 * Draws the weather page and the two trend screens, with a fresh LiveWorld for each scene. The
 * name picks the path; each path puts its screen in the window, waits for the data, lets another
 * second run and writes the PNG. The weather page is drawn alone at its full content height, the
 * trend screens as the window shows them. A wait that fails ends the scene before anything is
 * written.
 */
#include "tools/snapshot/CityChartScenes.h"

#include <cstdlib>
#include <functional>
#include <memory>

#include "module/city/VLMGasDataGetter.h"
#include "module/city/VLMPlateDataGetter.h"
#include "platform/ui/Renderer.h"
#include "tools/snapshot/LiveWorld.h"
#include "ui/city/VLMCityViews.h"
#include "ui/city/VLMWeatherDetailViewController.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMViewController.h"

namespace scenes {

namespace {

// The whole page, as tall as its content, once both of its loads have answered.
bool weatherDetail(LiveWorld& live, const std::string& path) {
    // POSIX counts offsets west of Greenwich, so -8 here means eight hours ahead of UTC. The
    // setting belongs to the whole process and stays after the scene.
    setenv("TZ", "<+08>-8", 1);  // the hours as the city reads them
    auto page = std::dynamic_pointer_cast<VLMWeatherDetailViewController>(
        vlm_makeCityScreen(VLMCityScreen::WeatherDetail));
    if (!page) return false;
    live.window->setRootViewController(page);
    live.window->layoutIfNeeded();
    // Both views are held weakly, so each check locks them anew, and a view that does not exist
    // yet counts as not loaded.
    const bool loaded = live.waitFor([&page] {
        auto hours = page->nexthoursView.lock();
        auto stations = page->stationsView.lock();
        return hours && hours->nexthours() && stations && !stations->stationViews.empty();
    });
    if (!loaded) return false;
    live.run(plat::Seconds(1));
    live.window->layoutIfNeeded();
    auto content = page->scrollViewContentView.lock();
    if (!content) return false;
    const plat::Rect full{0, 0, live.window->bounds().width(), content->frame().height()};
    // The view leaves the window before it gets the taller frame. With content 1400 high in a
    // window 375 wide, the picture is 375 by 1400 instead of the window's size.
    page->view()->removeFromSuperview();
    page->view()->setFrame(full);
    page->view()->layoutIfNeeded();
    return plat::writeSnapshotPNG(*page->view(), path);
}

// The screen pushed on the main screen's stack, drawn once its history has come.
bool trend(LiveWorld& live, const std::string& path, VLMCityScreen which,
           const std::function<bool()>& loaded) {
    auto container = std::make_shared<VLMViewController>();
    container->isRoot = true;
    auto stack = VLMNavigationViewController::initWithRootViewController(container);
    live.window->setRootViewController(stack);
    live.window->layoutIfNeeded();
    vlm_pushCityScreen(container, which);
    if (!live.waitFor(loaded)) return false;
    live.run(plat::Seconds(1));
    live.settle();
    live.window->layoutIfNeeded();
    plat::renderView(*live.window);  // the charts' first pass places the labels under them
    return plat::writeSnapshotPNG(*live.window, path);
}

}  // namespace

bool isCityChartScene(const std::string& name) {
    return name == "city-weather-detail" || name == "city-fuel-trend" || name == "city-plate-trend";
}

bool writeCityChartScene(const std::string& name, const std::string& path) {
    LiveWorld live;
    if (name == "city-weather-detail") return weatherDetail(live, path);
    // The trend scenes wait on the shared getters, so history already held there satisfies the
    // check too.
    if (name == "city-fuel-trend")
        return trend(live, path, VLMCityScreen::GasTrend,
                     [] { return VLMGasDataGetter::sharedInstance().gasHistory.has_value(); });
    if (name == "city-plate-trend")
        return trend(live, path, VLMCityScreen::PlateTrend,
                     [] { return VLMPlateDataGetter::sharedInstance().history.has_value(); });
    return false;
}

}  // namespace scenes
