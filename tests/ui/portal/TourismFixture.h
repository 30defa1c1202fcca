#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "module/portal/VLMTourDataGetter.h"
#include "tests/ui/MainStackFixture.h"
#include "tools/sim/TourismEndpoints.h"
#include "ui/portal/VLMDrovankTourViewController.h"

namespace vtest {

using namespace std::chrono_literals;

// The tourism guide pushed on the main screen's stack in a window, the simulator's tourism feeds behind it.
class TourismFixture : public MainStackFixture {
protected:
    void TearDown() override {
        guide.reset();
        MainStackFixture::TearDown();
    }

    std::size_t categoryRequests() {
        return sim().journal().matching("GET", "/api/drovank/tourism/*").size();
    }

    // Pushes a new guide; with `loaded`, waits until its automatic refresh has fetched every category.
    void openGuide(bool loaded = true) {
        guide = std::make_shared<VLMDrovankTourViewController>();
        stack->pushViewController(guide, false);
        window->layoutIfNeeded();
        if (!loaded) return;
        const std::size_t before = categoryRequests();
        loop().runFor(600ms);
        ASSERT_TRUE(loop().runUntil(
            [&] { return categoryRequests() >= before + 8 && !guide->refreshControl->isRefreshing(); }, 10s));
        settle();
    }
    // Runs until everything started has finished, then the clock on past the animations.
    void settle() {
        PlatformFixture::settle();
        loop().runFor(1s);
        window->layoutIfNeeded();
    }
    // Taps the item as the grid reports a selection, then lets the card animation finish.
    void tapItem(int item, int section) {
        guide->didSelectItemAtIndexPath(*guide->collectionView, plat::IndexPath::forItem(item, section));
        loop().runFor(1s);
        window->layoutIfNeeded();
    }
    long typeAt(int item, int section) {
        auto entry = guide->collectionItemAtIndexPath(plat::IndexPath::forItem(item, section));
        return entry ? entry->type : -1;
    }
    template <class Cell>
    std::shared_ptr<Cell> cellAt(int item, int section) {
        if (auto attributes = guide->collectionView->layoutAttributesForItemAtIndexPath(
                plat::IndexPath::forItem(item, section)))
            guide->collectionView->scrollRectToVisible(attributes->frame, false);
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<Cell>(
            guide->collectionView->cellForItemAtIndexPath(plat::IndexPath::forItem(item, section)));
    }
    // The screen on top of the stack, once its push has settled.
    std::shared_ptr<VLMViewController> top() {
        loop().runFor(600ms);
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<VLMViewController>(stack->topViewController());
    }

    std::shared_ptr<VLMDrovankTourViewController> guide;
};

}  // namespace vtest
