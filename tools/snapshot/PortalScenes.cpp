/*
 * Renders the portal tab's states to PNG files. writePortalScene fetches the portal list, builds
 * the container and bottom bar through PortalTab, and waits for the first page before it steers
 * the tab to the menu, a page, a detail page or the districts. The list has to be there before the
 * tab is built, since the menus and pages come from it. pageLoaded does the waiting for web pages,
 * and render takes the picture.
 */
#include "tools/snapshot/PortalScenes.h"

#include <memory>

#include "module/portal/VLMPortalListFetcher.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "tools/snapshot/LiveWorld.h"
#include "ui/common/VLMViewController.h"
#include "ui/main/VLMBottomBar.h"
#include "ui/portal/VLMDistrictsViewController.h"
#include "ui/portal/VLMPortalContainerViewController.h"
#include "ui/portal/VLMPortalContentViewController.h"
#include "ui/portal/VLMPortalDetailViewController.h"
#include "ui/portal/VLMPortalListViewController.h"
#include "ui/portal/VLMPortalSubmenuViewController.h"

namespace scenes {

namespace {

using namespace std::chrono_literals;

// The portal as the main screen shows it: the container over the whole screen, the bottom bar on top
// with the portal's button selected, hidden while a detail page covers the tab.
struct PortalTab {
    // The portal fills the whole main view and the bar is added after it, so the bar lies on top
    // and not below as in a split frame.
    explicit PortalTab(LiveWorld& live) {
        main = std::make_shared<VLMViewController>();
        main->isRoot = true;
        live.window->setRootViewController(main);
        portal = std::make_shared<VLMPortalContainerViewController>();
        portal->setMainViewController(main);
        const plat::Rect bounds = main->view()->bounds();
        portal->view()->setFrame(bounds);
        main->view()->addSubview(portal->view());
        main->addChildViewController(portal);
        portal->didMoveToParentViewController(main.get());
        bar = VLMBottomBar::make();
        bar->setFrame({0, bounds.height() - bar->frame().height(), bounds.width(), bar->frame().height()});
        main->view()->addSubview(bar);
        // The selection is set directly, without a tap, so that no tab change is set off while the
        // frame is being built.
        bar->buttons[1]->setSelected(true);
        bar->buttons[0]->setSelected(false);
        // The subscription is kept in barChanged for as long as the tab lives. The handler
        // captures this, so a PortalTab must not be copied or moved.
        barChanged = plat::NotificationCenter::defaultCenter().addObserver(
            VLM_BOTTOM_BAR_CHANGED_NOTIFICATION, [this](const plat::Notification& note) {
                const auto key = note.userInfo.find("key");
                // "YES" shows the bar and any other string hides it; a note without a string under
                // "key" leaves it as it is.
                if (key != note.userInfo.end() && key->is_string()) bar->showBottomBar(*key == "YES");
            });
    }
    VLMPortalContentViewController& pager() { return *portal->portalContentViewController; }
    VLMPortalListViewController& menu() { return *portal->portalListViewController; }

    std::shared_ptr<VLMViewController> main;
    std::shared_ptr<VLMPortalContainerViewController> portal;
    std::shared_ptr<VLMBottomBar> bar;
    plat::Subscription barChanged;
};

// The page shown has loaded, with its pictures.
bool pageLoaded(LiveWorld& live, PortalTab& tab) {
    // The pager's front controller is the page on show. A page of another type, such as the
    // districts, gives null and so false.
    auto page =
        std::dynamic_pointer_cast<VLMPortalSubmenuViewController>(tab.pager().viewControllers().front());
    if (!page) return false;
    // Gives the page time to begin its request, so that the check below does not look at a page
    // that has not started.
    live.run(0.5s);
    // Both halves are needed: a web view that has not begun loading is not loading either, but has
    // no document.
    if (!live.waitFor([&] { return page->webView->hasDocument() && !page->webView->isLoading(); }))
        return false;
    live.run(1s);
    return true;
}

bool render(LiveWorld& live, const std::string& path) {
    live.run(1s);
    live.window->layoutIfNeeded();
    return plat::writeSnapshotPNG(*live.window, path);
}

}  // namespace

bool isPortalScene(const std::string& name) {
    return name == "portal-menu" || name == "portal-page" || name == "portal-detail" ||
           name == "portal-districts";
}

bool writePortalScene(const std::string& name, const std::string& path) {
    LiveWorld live;
    // The list the launch fetched.
    bool fetched = false;
    VLMPortalListFetcher::sharedInstance().checkAndUpdate([&](bool updated) { fetched = updated; });
    // Waits for an update to be reported, not just for the callback: an answer of false leaves the
    // flag down and the scene ends at the time limit.
    if (!live.waitFor([&] { return fetched; })) return false;
    // Declared after the live world, so it is destroyed first and its subscription ends before the
    // platform shuts down.
    PortalTab tab(live);
    live.window->layoutIfNeeded();
    if (!pageLoaded(live, tab)) return false;
    auto list = VLMPortalListFetcher::sharedInstance().portalList;
    const auto& life = list->menus[0];

    if (name == "portal-menu") {
        tab.menu().menus[0]->subMenuButtons[0]->sendActionsForControlEvents(plat::ControlEventTouchUpInside);
        pageLoaded(live, tab);
        // The menu is opened after the page has had its time to load, so that the strip still
        // visible beside it has content.
        tab.portal->revealController->revealToggleAnimated(true);
        live.run(1s);
        return render(live, path);
    }
    if (name == "portal-page" || name == "portal-detail") {
        tab.menu().menus[0]->subMenuButtons[0]->sendActionsForControlEvents(plat::ControlEventTouchUpInside);
        if (!pageLoaded(live, tab)) return false;
        if (name == "portal-detail") {
            tab.pager().showDetailWithURL(std::string("https://portal.velmora.test/articles/news-1.html"));
            live.run(1s);
            // The detail page is found as the top of a navigation controller that is the last
            // child of the reveal controller. Both casts must succeed, or the scene fails.
            auto navigation = std::dynamic_pointer_cast<plat::NavigationController>(
                tab.portal->revealController->childViewControllers().back());
            auto detail = navigation ? std::dynamic_pointer_cast<VLMPortalDetailViewController>(
                                           navigation->topViewController())
                                     : nullptr;
            if (!detail || !live.waitFor([&] { return !detail->webView->isLoading(); })) return false;
            live.run(1s);
        }
        return render(live, path);
    }
    if (name == "portal-districts") {
        // The pager and the menu are told separately, so that the page shown and the entry marked
        // in the menu agree.
        tab.pager().selectSubmenu(life->subMenus[3], life);
        tab.menu().navigatedToSubmenu(life->subMenus[3]);
        live.run(1s);
        auto districts =
            std::dynamic_pointer_cast<VLMDistrictsViewController>(tab.pager().viewControllers().front());
        if (!districts) return false;
        // Calls the button's handler directly to unfold the selector, with no sender because no
        // button was tapped.
        districts->onToggleButtonPressed(nullptr);
        return render(live, path);
    }
    return false;
}

}  // namespace scenes
