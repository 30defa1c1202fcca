/*
 * Renders the splash advertisement and the promotions tab to PNG files. Each call of
 * writeLiveScene builds its own live world, drives one screen in it by waiting for content and
 * advancing the manual clock, and writes the picture while that world is still alive.
 */
#include "tools/snapshot/LiveScenes.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "tools/sim/AdvertisingEndpoints.h"
#include "tools/sim/WebService.h"
#include "tools/snapshot/LiveWorld.h"
#include "ui/common/VLMActivityTempViewController.h"
#include "ui/common/VLMAdvertisePresenter.h"
#include "ui/common/VLMPromotionTableViewCellNew.h"
#include "ui/common/VLMViewController.h"
#include "ui/main/VLMBottomBar.h"

namespace scenes {

namespace {

using namespace std::chrono_literals;

using Live = LiveWorld;

bool splashAd(Live& live, const std::string& path) {
    // The list has to be served before the presenter is asked for an advertisement, or there would
    // be nothing to fetch.
    sim::serveAdvertisementList(live.simulator->webService(),
                                plat::Json::array({sim::ownAdvertisement("spring")}));
    auto& presenter = VLMAdvertisePresenter::sharedInstance();
    presenter.presentAdWithDelay(0, nullptr);
    if (!live.waitFor([&] { return presenter.adView() != nullptr; })) return false;
    // Slid in, and the ring half full.
    live.run(plat::Seconds(2.0 + 1.5));
    live.window->layoutIfNeeded();
    return plat::writeSnapshotPNG(*live.window, path);
}

bool promotionsTab(Live& live, const std::string& path) {
    auto main = std::make_shared<VLMViewController>();
    main->isRoot = true;
    live.window->setRootViewController(main);
    auto page = std::make_shared<VLMActivityTempViewController>();
    page->setContainerViewController(main);
    auto navigation = std::make_shared<plat::NavigationController>(page);
    main->addChildViewController(navigation);
    auto bar = VLMBottomBar::make();
    const plat::Rect bounds = main->view()->bounds();
    // The bar's height is taken off the page: with a 667-point screen and a 49-point bar, the page
    // gets 618 and the bar starts at 618.
    navigation->view()->setFrame({0, 0, bounds.width(), bounds.height() - bar->frame().height()});
    main->view()->addSubview(navigation->view());
    bar->setFrame({0, bounds.height() - bar->frame().height(), bounds.width(), bar->frame().height()});
    main->view()->addSubview(bar);
    // A simulated tap on the third button runs the bar's own handling of a tab change.
    bar->buttons[2]->sendActionsForControlEvents(plat::ControlEventTouchUpInside);
    live.window->layoutIfNeeded();
    // The page drops its indicator when loading ends, and a null pointer here is the sign of it.
    if (!live.waitFor([&] { return !page->indicatorView; })) return false;
    // Every card's picture.
    live.window->layoutIfNeeded();
    // Cells of other types are passed over. The result is not checked, so a picture that stays
    // away delays the scene by the time limit but does not fail it.
    live.waitFor([&] {
        for (const auto& cell : page->tableView->visibleCells()) {
            auto card = std::dynamic_pointer_cast<VLMPromotionTableViewCellNew>(cell);
            if (card && !card->pImageView->image()) return false;
        }
        return true;
    });
    live.run(1s);
    live.window->layoutIfNeeded();
    return plat::writeSnapshotPNG(*live.window, path);
}

}  // namespace

// Names listed here must match the branches of writeLiveScene.
bool isLiveScene(const std::string& name) {
    return name == "splash-ad" || name == "promotions-tab";
}

bool writeLiveScene(const std::string& name, const std::string& path) {
    Live live;
    if (name == "splash-ad") return splashAd(live, path);
    if (name == "promotions-tab") return promotionsTab(live, path);
    return false;
}

}  // namespace scenes
