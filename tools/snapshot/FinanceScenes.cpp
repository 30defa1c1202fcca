#include "tools/snapshot/FinanceScenes.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "module/finance/VLMFinanceDataGetter.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Shutdown.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tools/sim/Simulator.h"
#include "ui/finance/VLMFinanceListViewControllers.h"
#include "ui/finance/VLMFinanceViewController.h"
#include "ui/shell/VLMMainContentViewController.h"
#include "ui/shell/VLMNavigationViewController.h"
#include "ui/shell/VLMViewController.h"

namespace scenes {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The home pager on the main screen's stack, on the finance page, with the simulator behind it.
struct FinanceWorld {
    FinanceWorld() {
        std::string pattern = (fs::temp_directory_path() / "velmora-finance-XXXXXX").string();
        if (mkdtemp(pattern.data())) home = pattern;
        setenv("VELMORA_HOME", home.c_str(), 1);
        plat::RunLoop::main().setClock(std::make_shared<plat::ManualClock>());
        plat::log::configure();
        simulator = std::make_unique<sim::Simulator>();
        const plat::Json settings = simulator->settings();
        for (const auto& [key, value] : settings.items()) plat::BuildSettings::shared().set(key, value);
        window = std::make_shared<plat::Window>();
        main = std::make_shared<VLMViewController>();
        main->isRoot = true;
        stack = VLMNavigationViewController::initWithRootViewController(main);
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        pager = std::make_shared<VLMMainContentViewController>();
        pager->setMainViewController(main);
        main->addChildViewController(pager);
        pager->view()->setFrame(main->view()->bounds());
        main->view()->addSubview(pager->view());
        window->layoutIfNeeded();
        pager->onTopButtonSelected(1);
        run(1s);
    }
    ~FinanceWorld() {
        window.reset();
        simulator->stop();
        plat::shutdown();
        plat::log::shutdown();
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    void run(plat::Seconds duration) { plat::RunLoop::main().runFor(duration); }
    bool waitFor(const std::function<bool()>& predicate) {
        return plat::RunLoop::main().runUntil(predicate, 10s);
    }
    std::shared_ptr<VLMFinanceViewController> page() {
        return std::dynamic_pointer_cast<VLMFinanceViewController>(pager->contentViewControllers[1]);
    }
    // Lets the first refresh finish and the header settle.
    bool refreshed() {
        auto finance = page();
        if (!finance) return false;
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

    std::string home;
    std::unique_ptr<sim::Simulator> simulator;
    std::shared_ptr<plat::Window> window;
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
    if (!world.refreshed()) return false;
    auto finance = world.page();
    if (name == "finance-home") return world.write(path);
    if (name == "finance-list") {
        finance->didSelectItemAtIndexPath(*finance->collectionView, plat::IndexPath::forItem(0, 1));
    } else if (name == "finance-search") {
        finance->showSearchStockViewController();
        world.run(1s);
        auto search =
            std::dynamic_pointer_cast<VLMStockSearchViewController>(world.stack->topViewController());
        if (!search) return false;
        search->searchBar->setText("60");
        search->textDidChange(*search->searchBar, "60");
        if (!world.waitFor([&] { return search->stocks && !search->stocks->empty(); })) return false;
    } else if (name == "finance-news") {
        finance->showNewsListViewController();
        world.run(1s);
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
