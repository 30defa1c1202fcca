#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "module/statistics/TLStatistics.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/Window.h"
#include "tests/ui/MainStackFixture.h"
#include "tools/sim/CityFeedEndpoints.h"
#include "ui/city/VLMIndexTemplateCollectionViewCell.h"
#include "ui/city/VLMKessmontViewController.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMViewController.h"

namespace vtest {

using namespace std::chrono_literals;

// The dashboard on the main screen's stack in a window, with the simulator's city feeds behind it.
class CityDashboardFixture : public MainStackFixture {
protected:
    void TearDown() override {
        dashboard.reset();
        MainStackFixture::TearDown();
    }

    // The dashboard in the container, its view loaded (which starts the cached load and the probe).
    void open() {
        dashboard = VLMKessmontViewController::initWithContainerViewController(container);
        dashboard->view()->setFrame(container->view()->bounds());
        container->view()->addSubview(dashboard->view());
        window->layoutIfNeeded();
    }
    // Opens the dashboard and waits until the fresh load after the probe has reached every feed.
    void openLoaded() {
        open();
        ASSERT_TRUE(loop().runUntil([&] { return requestsTo("/api/info/closure_plan") >= 1; }, 10s));
        settle();
        window->layoutIfNeeded();
    }
    // Runs a refresh by hand and waits for its end.
    void refresh(bool fromCache = false) {
        bool done = false;
        dashboard->updateValueFromCache(fromCache, [&] { done = true; });
        ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
        window->layoutIfNeeded();
    }
    // Runs until everything started has finished, then lays the window out.
    void settle() {
        PlatformFixture::settle();
        window->layoutIfNeeded();
    }

    template <class Cell>
    std::shared_ptr<Cell> cellAt(int item, int section = 1) {
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<Cell>(
            dashboard->collectionView->cellForItemAtIndexPath(plat::IndexPath::forItem(item, section)));
    }
    std::shared_ptr<VLMIndexTemplateCollectionViewCell> tile(int item) {
        return cellAt<VLMIndexTemplateCollectionViewCell>(item);
    }
    // Taps the item as the grid reports a selection, then lets the card animation finish.
    void tapItem(int item, int section = 1) {
        dashboard->didSelectItemAtIndexPath(*dashboard->collectionView,
                                            plat::IndexPath::forItem(item, section));
        loop().runFor(1s);
        window->layoutIfNeeded();
    }
    // Scrolls the grid so that the item is on show.
    void scrollTo(int item, int section = 1) {
        if (auto attributes = dashboard->collectionView->layoutAttributesForItemAtIndexPath(
                plat::IndexPath::forItem(item, section)))
            dashboard->collectionView->scrollRectToVisible(attributes->frame, false);
        window->layoutIfNeeded();
    }
    // The screen on top of the stack, once its push has settled.
    std::shared_ptr<VLMViewController> top() {
        loop().runFor(600ms);
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<VLMViewController>(stack->topViewController());
    }

    std::shared_ptr<VLMKessmontViewController> dashboard;
};

}  // namespace vtest
