/*
 * Draws the lottery, road-closure, car-park and traffic screens. ListWorld sets up the navigation
 * stack, push() shows a screen on it and write() lets the screen settle and draws the window. The
 * lottery and road scenes fill their shared getter first and push the screen afterwards, while the
 * car-park scenes push first and then work the screen's own controls.
 */
#include "tools/snapshot/CityListScenes.h"

#include <memory>

#include "module/city/VLMLotteryDataGetter.h"
#include "module/city/VLMRoadDataGetter.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "tools/snapshot/LiveWorld.h"
#include "ui/city/VLMCarParkViewControllers.h"
#include "ui/city/VLMCarparkOrderViewController.h"
#include "ui/city/VLMCityViews.h"
#include "ui/city/VLMTrafficViewController.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMViewController.h"

namespace scenes {

namespace {

using namespace std::chrono_literals;

// The main screen's stack in the window, with the simulator behind it.
struct ListWorld : LiveWorld {
    ListWorld() {
        container = std::make_shared<VLMViewController>();
        container->isRoot = true;
        stack = VLMNavigationViewController::initWithRootViewController(container);
        window->setRootViewController(stack);
        window->layoutIfNeeded();
    }
    // The screen must be a VLMViewController, as the cast gives null for any other type. The push
    // is not animated, and the second that follows is for what the screen does on appearing.
    void push(const std::shared_ptr<plat::ViewController>& screen) {
        stack->pushViewController(std::dynamic_pointer_cast<VLMViewController>(screen), false);
        run(1s);
        window->layoutIfNeeded();
    }
    bool write(const std::string& path) {
        run(1s);
        window->layoutIfNeeded();
        return plat::writeSnapshotPNG(*window, path);
    }

    std::shared_ptr<VLMViewController> container;
    std::shared_ptr<VLMNavigationViewController> stack;
};

// Works for a getter whose updateFromCache takes a flag and a callback without arguments. True
// means that the callback ran, not that it brought data.
template <class Getter>
bool load(ListWorld& world, Getter& getter) {
    bool done = false;
    getter.updateFromCache(false, [&done] { done = true; });
    return world.waitFor([&done] { return done; });
}

bool carParks(ListWorld& world, const std::string& name, const std::string& path) {
    auto screen = std::make_shared<VLMCarParkContainerViewController>();
    world.push(screen);
    // The screen opens on its list tab, so this scene is written before the tab is switched.
    if (name == "city-car-park-list") return world.write(path);
    screen->onRightViewPressed();
    world.run(1s);
    // After the switch the booking screen is expected as the first child; the cast turns anything
    // else into false.
    auto booking =
        std::dynamic_pointer_cast<VLMCarparkOrderViewController>(screen->childViewControllers().front());
    if (!booking) return false;
    // Of the three names that get here, the list scene has already returned, so the else branch is
    // "city-car-parks" with a plate number typed in.
    if (name == "city-car-park-prefix") {
        booking->onPrefixSelected("苏");
        booking->showPrefixSelectionView();
    } else {
        booking->plateTextField->setText("A·D3021");
    }
    return world.write(path);
}

}  // namespace

bool isCityListScene(const std::string& name) {
    return name == "city-lottery" || name == "city-road-closures" || name == "city-car-parks" ||
           name == "city-car-park-list" || name == "city-car-park-prefix" || name == "city-traffic";
}

bool writeCityListScene(const std::string& name, const std::string& path) {
    ListWorld world;
    if (name == "city-lottery") {
        if (!load(world, VLMLotteryDataGetter::sharedInstance())) return false;
        world.push(vlm_makeCityScreen(VLMCityScreen::LotteryDetail));
        return world.write(path);
    }
    if (name == "city-road-closures") {
        if (!load(world, VLMRoadDataGetter::sharedInstance())) return false;
        world.push(vlm_makeCityScreen(VLMCityScreen::RoadClosureList));
        return world.write(path);
    }
    if (name == "city-traffic") {
        // This page replaces the stack as the window's root, and no data is waited for.
        auto page = std::make_shared<VLMTrafficViewController>();
        world.window->setRootViewController(page);
        return world.write(path);
    }
    // The other names have returned by now, so a listed name here is one of the three car-park
    // scenes. An unknown name gives false, though the world has been built.
    if (isCityListScene(name)) return carParks(world, name, path);
    return false;
}

}  // namespace scenes
