/*
 * Gives each non-root screen a navigation bar and keeps that bar on top, as wide as the view and
 * in step with the title. It also installs the hook that passes page views to the statistics.
 */
#include "ui/common/VLMViewController.h"

#include "module/statistics/TLStatistics.h"
#include "platform/core/WeakSelf.h"
#include "ui/common/VLMNavigationViewController.h"

namespace {
// Every screen with a page name reports its page views to the usage statistics, from here alone.
[[maybe_unused]] const bool pageViewsReported = [] {
    // The variable exists only so that its initializer installs the hook, with no call needed from
    // elsewhere. A page becoming visible begins a log entry and its disappearance ends it.
    plat::ViewController::setPageViewHook([](const std::string& pageName, bool visible) {
        if (visible)
            TLStatistics::beginLogPageView(pageName);
        else
            TLStatistics::endLogPageView(pageName);
    });
    return true;
}();
}  // namespace

void VLMViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    if (isRoot) return;
    customNavigationBar_ = VLMNavigationBar::make();
    view()->addSubview(customNavigationBar_);
    std::weak_ptr<VLMViewController> weak = plat::sharedSelf(this);
    customNavigationBar_->leftButton->addTarget(plat::bindWeak(weak, &VLMViewController::onBackButtonPressed),
                                                plat::ControlEventTouchUpInside, weak);
    // Copies a title set before the view loaded; later changes reach the bar through setTitle.
    customNavigationBar_->setTitle(title());
}

void VLMViewController::viewDidLayoutSubviews() {
    if (customNavigationBar_) {
        const plat::Rect bar = customNavigationBar_->frame();
        customNavigationBar_->setFrame({bar.x(), bar.y(), view()->bounds().width(), bar.height()});
        // Subclasses may add views after the bar was made, so each layout pass raises it again.
        view()->bringSubviewToFront(customNavigationBar_);
    }
    plat::ViewController::viewDidLayoutSubviews();
}

void VLMViewController::onBackButtonPressed(plat::Control&) {
    // The stack is held weakly; a screen that is on no stack ignores the button.
    if (auto stack = customNavigationController.lock()) stack->popViewControllerAnimated(true);
}

void VLMViewController::setTitle(const std::string& title) {
    plat::ViewController::setTitle(title);
    if (customNavigationBar_) customNavigationBar_->setTitle(title);
}
