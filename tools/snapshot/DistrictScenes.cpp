/*
 * Draws the home pager on its districts page, the activities list and the life page. Each scene
 * builds the main stack with mainStack(), shows its screen, waits for the data the screen needs
 * and ends in render(), which lets animations finish and writes the window. Missing data fails a
 * scene, but missing pictures do not: the list scenes wait for them and then draw what is there.
 */
#include "tools/snapshot/DistrictScenes.h"

#include <memory>

#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "tools/snapshot/LiveWorld.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMViewController.h"
#include "ui/main/VLMBottomBar.h"
#include "ui/main/VLMMainContentViewController.h"
#include "ui/portal/VLMDVKCreativityListViewController.h"
#include "ui/portal/VLMDistrictsViewController.h"
#include "ui/portal/VLMDrovankViewController.h"
#include "ui/portal/VLMHotMovieViews.h"
#include "ui/portal/VLMShenghuoViewController.h"

namespace scenes {

namespace {

using namespace std::chrono_literals;

// The main screen's stack in the window, its root screen returned.
std::shared_ptr<VLMViewController> mainStack(LiveWorld& live,
                                             std::shared_ptr<VLMNavigationViewController>& stack) {
    // The stack is handed back through the parameter, replacing what it held, and the caller's
    // copy keeps it alive while the root screen is used.
    auto container = std::make_shared<VLMViewController>();
    container->isRoot = true;
    stack = VLMNavigationViewController::initWithRootViewController(container);
    live.window->setRootViewController(stack);
    live.window->layoutIfNeeded();
    return container;
}

// Every image view under `view` that should show a picture has one.
bool picturesShown(const plat::View& view) {
    // An image view passes when it has an image or is itself hidden. The hidden state of the views
    // above it is not looked at.
    if (auto* image = dynamic_cast<const plat::ImageView*>(&view);
        image && !view.isHidden() && !image->image())
        return false;
    // Image views are searched too, as they can have subviews. A tree without image views counts
    // as complete, so a table with no rows yet passes.
    for (const auto& child : view.subviews())
        if (!picturesShown(*child)) return false;
    return true;
}

bool render(LiveWorld& live, const std::string& path) {
    live.run(1.5s);
    live.window->layoutIfNeeded();
    return plat::writeSnapshotPNG(*live.window, path);
}

bool home(LiveWorld& live, const std::string& path) {
    std::shared_ptr<VLMNavigationViewController> stack;
    auto main = mainStack(live, stack);
    auto pager = std::make_shared<VLMMainContentViewController>();
    pager->setMainViewController(main);
    auto bar = VLMBottomBar::make();
    const plat::Rect bounds = main->view()->bounds();
    pager->view()->setFrame(bounds);
    // The pager becomes a child before its view is added and is told of the move afterwards, the
    // usual order for a contained controller.
    main->addChildViewController(pager);
    main->view()->addSubview(pager->view());
    pager->didMoveToParentViewController(main.get());
    // The bar keeps its own height and sits on the bottom edge: 49 high in bounds 667 high, it
    // starts at 618. Added after the pager's view, it lies over it.
    bar->setFrame({0, bounds.height() - bar->frame().height(), bounds.width(), bar->frame().height()});
    main->view()->addSubview(bar);
    live.window->layoutIfNeeded();
    // The bar's selection and the pager's page are set separately, so both get the same index.
    pager->topBar->setSelectedIndex(2);
    pager->onTopButtonSelected(2);
    live.run(1s);
    live.window->layoutIfNeeded();
    // The pager's first view controller is the page now shown; any other type than the districts
    // page means the switch did not happen.
    auto districts = std::dynamic_pointer_cast<VLMDistrictsViewController>(pager->viewControllers().front());
    if (!districts) return false;
    auto drovank = districts->drovankViewController;
    // Exactly three items are expected, so a feed that gives two or four makes this scene fail.
    if (!live.waitFor([&] { return drovank->items.size() == 3; })) return false;
    // Scrolled up so that the active activities show above the bottom bar.
    live.window->layoutIfNeeded();
    drovank->collectionView->setContentOffset({0, 150});
    return render(live, path);
}

bool activities(LiveWorld& live, const std::string& path) {
    std::shared_ptr<VLMNavigationViewController> stack;
    mainStack(live, stack);
    auto list = std::make_shared<VLMDVKCreativityListViewController>();
    stack->pushViewController(list, false);
    live.window->layoutIfNeeded();
    if (!live.waitFor([&] { return list->dataGetter->creativities.has_value(); })) return false;
    live.window->layoutIfNeeded();
    // Each check lays the window out first, so that rows added since the last one bring in their
    // image views. The result is ignored on purpose: a picture that does not come leaves a gap,
    // not a failed scene.
    live.waitFor([&] {
        live.window->layoutIfNeeded();
        return picturesShown(*list->tableView);
    });
    return render(live, path);
}

bool life(LiveWorld& live, const std::string& path) {
    std::shared_ptr<VLMNavigationViewController> stack;
    auto main = mainStack(live, stack);
    auto page = VLMShenghuoViewController::initWithContainerViewController(main);
    page->setTitle("生活");
    stack->pushViewController(page, false);
    live.window->layoutIfNeeded();
    // The refresh the page starts when it appears, to its end.
    live.run(1s);
    // The date is shared by the process, so it tells that some refresh has ended, not which one.
    if (!live.waitFor([] { return VLMLifeRefreshDate::sharedInstance().lastRefreshDate.has_value(); }))
        return false;
    live.run(1.5s);
    live.window->layoutIfNeeded();
    live.waitFor([&] {
        live.window->layoutIfNeeded();
        return picturesShown(*page->tableview);
    });
    return render(live, path);
}

}  // namespace

bool isDistrictScene(const std::string& name) {
    return name == "district-home" || name == "district-activities" || name == "district-life";
}

bool writeDistrictScene(const std::string& name, const std::string& path) {
    // The world is built before the name is looked at, and an unknown name then gives false
    // without a file.
    LiveWorld live;
    if (name == "district-home") return home(live, path);
    if (name == "district-activities") return activities(live, path);
    if (name == "district-life") return life(live, path);
    return false;
}

}  // namespace scenes
