#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "module/statistics/TLStatistics.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/SimFixture.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/common/VLMViewController.h"

namespace vtest {

// The main screen's navigation stack in a window, the simulator behind it and the usage statistics
// started, as the pages of the home pager find them.
class MainStackFixture : public WithWindow<SimFixture> {
protected:
    void SetUp() override {
        WithWindow<SimFixture>::SetUp();
        container = std::make_shared<VLMViewController>();
        container->isRoot = true;
        stack = VLMNavigationViewController::initWithRootViewController(container);
        window->setRootViewController(stack);
        window->layoutIfNeeded();
        TLStatistics::startWithAppkey(std::string("Velmora"));
    }
    void TearDown() override {
        stack.reset();
        container.reset();
        WithWindow<SimFixture>::TearDown();
    }

    std::size_t requestsTo(const std::string& path) { return sim().journal().matching("GET", path).size(); }

    std::shared_ptr<VLMViewController> container;
    std::shared_ptr<VLMNavigationViewController> stack;
};

}  // namespace vtest
