/*
 * Puts a portal container under a bare root controller and gives tests the means to drive it by
 * touch and read back what it shows. The usual order is fetchList, openTab, then settle on the
 * page shown; without fetchList the container has to get the list itself. The accessors for the
 * pager, the menu and the page shown go through the container unchecked, so they need openTab
 * first. Waiting means running the loop until a condition holds or a limit passes.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/portal/VLMPortalListFetcher.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/PortalEndpoints.h"
#include "tools/sim/WebService.h"
#include "ui/common/VLMViewController.h"
#include "ui/main/VLMBottomBar.h"
#include "ui/portal/VLMDistrictsViewController.h"
#include "ui/portal/VLMPortalContainerViewController.h"
#include "ui/portal/VLMPortalContentViewController.h"
#include "ui/portal/VLMPortalDetailViewController.h"
#include "ui/portal/VLMPortalListViewController.h"
#include "ui/portal/VLMPortalSubmenuViewController.h"

namespace vtest {

// The portal tab as the main screen shows it, in a window, against the simulator's navigation list
// and pages; the bottom-bar events it posts are recorded.
class PortalFixture : public WithWindow<SimFixture> {
protected:
    void SetUp() override {
        WithWindow::SetUp();
        main = std::make_shared<VLMViewController>();
        main->isRoot = true;
        window->setRootViewController(main);
        barEvents = plat::NotificationCenter::defaultCenter().addObserver(
            VLM_BOTTOM_BAR_CHANGED_NOTIFICATION, [this](const plat::Notification& note) {
                // An event without a string under "key" is recorded as "", so it still counts in
                // the list's size.
                const auto key = note.userInfo.find("key");
                bottomBarKeys.push_back(
                    key != note.userInfo.end() && key->is_string() ? key->get<std::string>() : "");
            });
    }
    void TearDown() override {
        // The observer captures this, so it goes first: nothing posted while the controllers are
        // released is recorded.
        barEvents.reset();
        portal.reset();
        main.reset();
        WithWindow::TearDown();
    }

    sim::WebService& service() { return sim().webService(); }

    // The launch's fetch of the list, as the root flow does it.
    void fetchList() {
        // Empty means no answer yet, which keeps a pending fetch apart from one that answered
        // false.
        std::optional<bool> done;
        VLMPortalListFetcher::sharedInstance().checkAndUpdate([&](bool updated) { done = updated; });
        ASSERT_TRUE(loop().runUntil([&] { return done.has_value(); }, 10s));
        ASSERT_TRUE(*done);
    }
    // A new container, shown as the tab's content.
    void openTab() {
        portal = std::make_shared<VLMPortalContainerViewController>();
        portal->setMainViewController(main);
        portal->view()->setFrame(main->view()->bounds());
        main->view()->addSubview(portal->view());
        main->addChildViewController(portal);
        portal->didMoveToParentViewController(main.get());
        window->layoutIfNeeded();
    }
    VLMPortalContentViewController& pager() { return *portal->portalContentViewController; }
    VLMPortalListViewController& menu() { return *portal->portalListViewController; }
    std::shared_ptr<plat::ViewController> shown() {
        // No pages is a normal state, for instance while the menu still waits for its list.
        const auto& pages = pager().viewControllers();
        return pages.empty() ? nullptr : pages.front();
    }
    // Null as well when the page shown is a native one, such as the districts page.
    std::shared_ptr<VLMPortalSubmenuViewController> shownWebPage() {
        return std::dynamic_pointer_cast<VLMPortalSubmenuViewController>(shown());
    }
    // The page has finished what it loads.
    void settle(const std::shared_ptr<VLMPortalSubmenuViewController>& page) {
        ASSERT_TRUE(page);
        // The header runs its block after its short animation.
        loop().runFor(0.5s);
        // Checked only after the run above: before the header's block starts the load, isLoading
        // could be false and the wait would end at once.
        ASSERT_TRUE(loop().runUntil([&] { return !page->webView->isLoading(); }, 10s));
        loop().runPending();
        window->layoutIfNeeded();
    }
    // The window point of a link of the page whose address ends so, scrolled into view.
    std::optional<plat::Point> pointOfLink(plat::WebView& web, const std::string& suffix) {
        // Probes a grid of 3 points, top to bottom and then left to right, and takes the first
        // hit. Nothing is scrolled here, so a link outside the probed band gives nullopt. The
        // suffix must match to the end: "/news" does not find "/news/".
        for (double y = 66; y < 610; y += 3)
            for (double x = 2; x < 375; x += 3)
                if (auto link = web.linkAtPoint({x, y}); link && link->ends_with(suffix))
                    return web.convertPointToView({x, y}, nullptr);
        return std::nullopt;
    }
    void tapLink(plat::WebView& web, const std::string& suffix) {
        auto at = pointOfLink(web, suffix);
        ASSERT_TRUE(at) << suffix;
        touches->tap(*at);
        // Runs only what is already due; callers wait for a load or a slide themselves.
        loop().runPending();
    }
    // The detail page's navigation controller over the tab, if one is shown.
    std::shared_ptr<plat::NavigationController> detailNavigation() {
        if (!portal) return nullptr;
        // The detail page's navigation controller is looked for among the reveal controller's
        // children, not the pager's pages.
        for (const auto& child : portal->revealController->childViewControllers())
            if (auto navigation = std::dynamic_pointer_cast<plat::NavigationController>(child))
                return navigation;
        return nullptr;
    }
    std::shared_ptr<VLMPortalDetailViewController> detail() {
        auto navigation = detailNavigation();
        return navigation
                   ? std::dynamic_pointer_cast<VLMPortalDetailViewController>(navigation->topViewController())
                   : nullptr;
    }
    static std::vector<std::string> toastTexts() {
        std::vector<std::string> texts;
        for (const auto& toast : plat::Toast::visibleToasts()) texts.push_back(toast->message());
        return texts;
    }
    std::vector<std::string> titles() { return pager().topBar->items(); }

    std::shared_ptr<VLMViewController> main;
    std::shared_ptr<VLMPortalContainerViewController> portal;
    // In order of arrival and not cleared between steps, so opening and closing a detail page
    // reads "NO", "YES".
    std::vector<std::string> bottomBarKeys;
    plat::Subscription barEvents;
};

}  // namespace vtest
