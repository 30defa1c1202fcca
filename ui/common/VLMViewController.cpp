#include "ui/common/VLMViewController.h"

#include "platform/core/WeakSelf.h"
#include "ui/common/VLMNavigationViewController.h"

void VLMViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    if (isRoot) return;
    customNavigationBar_ = VLMNavigationBar::make();
    view()->addSubview(customNavigationBar_);
    std::weak_ptr<VLMViewController> weak = plat::sharedSelf(this);
    customNavigationBar_->leftButton->addTarget(
        [weak](plat::Control& sender) {
            if (auto self = weak.lock()) self->onBackButtonPressed(sender);
        },
        plat::ControlEventTouchUpInside, weak);
    customNavigationBar_->setTitle(title());
}

void VLMViewController::viewDidLayoutSubviews() {
    if (customNavigationBar_) {
        const plat::Rect bar = customNavigationBar_->frame();
        customNavigationBar_->setFrame({bar.x(), bar.y(), view()->bounds().width(), bar.height()});
        view()->bringSubviewToFront(customNavigationBar_);
    }
    plat::ViewController::viewDidLayoutSubviews();
}

void VLMViewController::onBackButtonPressed(plat::Control&) {
    if (auto stack = customNavigationController.lock()) stack->popViewControllerAnimated(true);
}

void VLMViewController::setTitle(const std::string& title) {
    plat::ViewController::setTitle(title);
    if (customNavigationBar_) customNavigationBar_->setTitle(title);
}
