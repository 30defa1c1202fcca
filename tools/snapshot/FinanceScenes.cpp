/*
 * Draws the finance page and the three screens reached from it. FinanceWorld builds the stack and
 * the pager and selects the finance page as it is constructed, and refreshed() must succeed before
 * a scene goes on. The scenes then call the page's own handlers as a tap would, wait where data is
 * needed and share the final write().
 */
#include "tools/snapshot/FinanceScenes.h"

#include <functional>

#include "module/finance/VLMFinanceDataGetter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"
#include "tools/snapshot/LiveWorld.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMViewController.h"
#include "ui/finance/VLMFinanceListViewControllers.h"
#include "ui/finance/VLMFinanceViewController.h"
#include "ui/main/VLMMainContentViewController.h"

namespace scenes {

namespace {

using namespace std::chrono_literals;

// The home pager on the main screen's stack, on the finance page, with the simulator behind it.
struct FinanceWorld : LiveWorld {
    FinanceWorld() {
        main = std::make_shared<VLMViewController>();
        main->isRoot = true;
        stack = VLMNavigationViewController::initWithRootViewController(main);
        // The stack goes into the window before the pager is sized, because the pager takes its
        // frame from the main view's bounds.
        window->setRootViewController(stack);
        pager = std::make_shared<VLMMainContentViewController>();
        pager->setMainViewController(main);
        main->addChildViewController(pager);
        pager->view()->setFrame(main->view()->bounds());
        main->view()->addSubview(pager->view());
        window->layoutIfNeeded();
        // Index 1 is the finance page, the same index page() reads.
        pager->onTopButtonSelected(1);
        run(1s);
    }
    // Null when the controller in that place is of another type.
    std::shared_ptr<VLMFinanceViewController> page() {
        return std::dynamic_pointer_cast<VLMFinanceViewController>(pager->contentViewControllers[1]);
    }
    // Lets the first refresh finish and the header settle.
    bool refreshed() {
        auto finance = page();
        if (!finance) return false;
        // The second lets the refresh begin. Without it, a header that has not started yet would
        // look like one that has finished. A header that does not exist keeps the wait going.
        run(1s);
        if (!waitFor([&] { return finance->refreshHeader && !finance->refreshHeader->isRefreshing(); }))
            return false;
        run(1s);
        return true;
    }
    bool write(const std::string& path) {
        run(1s);
        window->layoutIfNeeded();
        return plat::writeSnapshotPNG(*window, path);
    }

    std::shared_ptr<VLMViewController> main;
    std::shared_ptr<VLMNavigationViewController> stack;
    std::shared_ptr<VLMMainContentViewController> pager;
};

}  // namespace

bool isFinanceScene(const std::string& name) {
    return name == "finance-home" || name == "finance-list" || name == "finance-search" ||
           name == "finance-news";
}

bool writeFinanceScene(const std::string& name, const std::string& path) {
    FinanceWorld world;
    // Success also means that page() gave a finance page, so the pointer below is used without a
    // check.
    if (!world.refreshed()) return false;
    auto finance = world.page();
    if (name == "finance-home") return world.write(path);
    if (name == "finance-list") {
        finance->didSelectItemAtIndexPath(*finance->collectionView, plat::IndexPath::forItem(0, 1));
    } else if (name == "finance-search") {
        finance->showSearchStockViewController();
        world.run(1s);
        // The search screen should now be on top of the stack; the cast gives null if something
        // else is.
        auto search =
            std::dynamic_pointer_cast<VLMStockSearchViewController>(world.stack->topViewController());
        if (!search) return false;
        search->searchBar->setText("712");
        // The handler is called directly with the same text that was set, so the search starts as
        // if it had been typed. A null or empty result keeps the wait going.
        search->textDidChange(*search->searchBar, "712");
        if (!world.waitFor([&] { return search->stocks && !search->stocks->empty(); })) return false;
    } else if (name == "finance-news") {
        finance->showNewsListViewController();
        world.run(1s);
        // More than three entries are needed: a list of three still waits, one of four ends it.
        if (!world.waitFor([] {
                const auto& list = VLMFinanceDataGetter::sharedInstance().newslist;
                return list && list->size() > 3;
            }))
            return false;
    } else {
        return false;
    }
    return world.write(path);
}

}  // namespace scenes
