#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "module/account/VLMAccountManager.h"
#include "module/finance/VLMFinanceDataGetter.h"
#include "module/statistics/TLStatistics.h"
#include "platform/core/BuildSettings.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/FinanceEndpoints.h"
#include "ui/shell/VLMNavigationViewController.h"
#include "ui/shell/VLMViewController.h"
#include "ui/shell/VLMWebContentViewController.h"

namespace vtest {

// The main screen's stack in a window, with the simulator's finance service behind it.
class FinanceScreenFixture : public WithWindow<SimFixture> {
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

    VLMFinanceDataGetter& getter() { return VLMFinanceDataGetter::sharedInstance(); }
    std::string financeAddress() {
        return "http://" + plat::BuildSettings::shared().string("financeServiceHost");
    }
    void logIn() {
        ASSERT_TRUE(VLMAccountManager::sharedInstance().saveAccount(
            VLMAccount(sim::kFinanceDemoUser, "secret", std::nullopt, 1)));
    }
    // The screen on top of the stack, once its push has settled.
    template <class Screen>
    std::shared_ptr<Screen> top() {
        loop().runFor(std::chrono::milliseconds(600));
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<Screen>(stack->topViewController());
    }
    void backToRoot() {
        while (stack->topViewController() != container) stack->popViewControllerAnimated(false);
        loop().runFor(std::chrono::milliseconds(100));
    }
    std::string topAddress() {
        auto web = top<VLMWebContentViewController>();
        return web && web->url ? web->url->absoluteString() : "";
    }
    std::size_t requestsTo(const std::string& path) { return sim().journal().matching("GET", path).size(); }
    // Whether a page view of this name is open now.
    bool pageOpen(const std::string& name) {
        auto kit = TLStatistics::existingInstance();
        return kit && kit->viewAccessTimeDic.contains(name);
    }
    // Lets every request already sent arrive.
    void settle() {
        loop().runUntil([] { return false; }, std::chrono::milliseconds(300));
    }

    std::shared_ptr<VLMViewController> container;
    std::shared_ptr<VLMNavigationViewController> stack;
};

}  // namespace vtest
