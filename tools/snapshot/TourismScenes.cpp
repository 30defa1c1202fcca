/*
 * Takes pictures of the tourism guide by running its real screens in a LiveWorld. Both scenes
 * start with openGuide, which pushes the guide and waits for its data, then act on the guide by
 * calling its own handlers and write the window to a PNG. Time passes only where the code runs the
 * world, so steps that start loading or animation are followed by a run and a new layout.
 */
#include "tools/snapshot/TourismScenes.h"

#include "module/portal/VLMTourDataGetter.h"
#include "platform/ui/Renderer.h"
#include "tools/snapshot/LiveWorld.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMViewController.h"
#include "ui/portal/VLMDrovankTourShowDetailViewController.h"
#include "ui/portal/VLMDrovankTourViewController.h"

namespace scenes {

namespace {

constexpr const char* kGuide = "district-tourism-guide";
constexpr const char* kItem = "district-tourism-item";

// The guide pushed on a stack, every category loaded by its automatic refresh.
std::shared_ptr<VLMDrovankTourViewController> openGuide(LiveWorld& live,
                                                        std::shared_ptr<VLMNavigationViewController>& stack) {
    auto root = std::make_shared<VLMViewController>();
    root->isRoot = true;
    stack = VLMNavigationViewController::initWithRootViewController(root);
    live.window->setRootViewController(stack);
    live.window->layoutIfNeeded();
    auto guide = std::make_shared<VLMDrovankTourViewController>();
    stack->pushViewController(guide, false);
    live.window->layoutIfNeeded();
    live.run(plat::Seconds(1));
    // All eight lists must have at least one entry; a category that comes back empty counts as not
    // loaded. If the wait runs out, the caller gets null and writes no picture.
    const bool loaded = live.waitFor([] {
        const auto& getter = VLMTourDataGetter::sharedInstance();
        return !getter.hotelArray.empty() && !getter.spotArray.empty() && !getter.wenboArray.empty() &&
               !getter.shoppingArray.empty() && !getter.travelmapArray.empty() &&
               !getter.travelagencyArray.empty() && !getter.wenchuangArray.empty() &&
               !getter.historyArray.empty();
    });
    if (!loaded) return nullptr;
    live.settle();
    live.run(plat::Seconds(2));
    live.window->layoutIfNeeded();
    return guide;
}

bool guideWithCard(LiveWorld& live, const std::string& path) {
    // Held here, not in openGuide, so that the navigation stack lives until the picture is
    // written.
    std::shared_ptr<VLMNavigationViewController> stack;
    auto guide = openGuide(live, stack);
    if (!guide) return false;
    // The hotels' tile, the middle one of the second section.
    guide->didSelectItemAtIndexPath(*guide->collectionView, plat::IndexPath::forItem(1, 2));
    live.run(plat::Seconds(2));
    live.window->layoutIfNeeded();
    live.run(plat::Seconds(1));
    live.window->layoutIfNeeded();
    return plat::writeSnapshotPNG(*live.window, path);
}

bool hotelItem(LiveWorld& live, const std::string& path) {
    std::shared_ptr<VLMNavigationViewController> stack;
    auto guide = openGuide(live, stack);
    if (!guide) return false;
    guide->touchViewTag(1, VLMTourTypeHotel);
    live.run(plat::Seconds(1));
    live.window->layoutIfNeeded();
    // The description and its picture.
    live.settle();
    live.run(plat::Seconds(1));
    live.window->layoutIfNeeded();
    // Content that arrives late can change sizes, so the world settles once more and the last
    // layout comes right before the picture.
    live.settle();
    live.window->layoutIfNeeded();
    return plat::writeSnapshotPNG(*live.window, path);
}

}  // namespace

bool isTourismScene(const std::string& name) {
    return name == kGuide || name == kItem;
}

// The world is set up before the name is compared, so ask isTourismScene first to spare that work
// for other names.
bool writeTourismScene(const std::string& name, const std::string& path) {
    LiveWorld live;
    if (name == kGuide) return guideWithCard(live, path);
    if (name == kItem) return hotelItem(live, path);
    return false;
}

}  // namespace scenes
