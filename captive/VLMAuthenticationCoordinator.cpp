#include "captive/VLMAuthenticationCoordinator.h"

#include "platform/core/SharedInstance.h"

VLMAuthenticationCoordinator& VLMAuthenticationCoordinator::sharedInstance() {
    return plat::sharedInstance<VLMAuthenticationCoordinator>();
}

bool VLMAuthenticationCoordinator::isShowingConnectionViewController() const {
    return screens_ && screens_->isShowingConnectionViewController();
}

bool VLMAuthenticationCoordinator::showConnectionViewControllerForPasswordChange(
    bool passwordChange, bool forAuthen, std::shared_ptr<VLMConnectionVCDelegate> delegate) {
    if (isShowingConnectionViewController()) return false;
    if (screens_) screens_->presentConnectionViewController(passwordChange, forAuthen, std::move(delegate));
    return true;
}

void VLMAuthenticationCoordinator::dismissConnectionViewController() {
    if (screens_) screens_->dismissConnectionViewController();
}

void VLMAuthenticationCoordinator::showLoginFailedAlertView(const std::string& title, const std::string& message,
                                                            bool forAuth,
                                                            std::shared_ptr<VLMConnectionVCDelegate> delegate) {
    if (!screens_ || !screens_->hasMainWindow()) return;
    screens_->showLoginAlertView(title, message, [forAuth, delegate] {
        VLMAuthenticationCoordinator::sharedInstance().showConnectionViewControllerForPasswordChange(false, forAuth,
                                                                                                     delegate);
    });
}

bool VLMAuthenticationCoordinator::isShowingLoginAlertView() const {
    return screens_ && screens_->isShowingLoginAlertView();
}

std::shared_ptr<plat::ViewController> VLMAuthenticationCoordinator::makeSpotEvaluationViewController() const {
    return screens_ ? screens_->makeSpotEvaluationViewController() : nullptr;
}
