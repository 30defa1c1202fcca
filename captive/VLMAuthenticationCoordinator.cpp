/*
 * Forwards requests for the login screen and the login alert to the installed screen layer,
 * asserting the main thread each time. Without a screen layer the queries answer false or null and
 * the requests show nothing. The alert's other button comes back through the shared instance to
 * the login screen request, so it passes the same already-showing check as a direct call.
 */
#include "captive/VLMAuthenticationCoordinator.h"

#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"

VLMAuthenticationCoordinator& VLMAuthenticationCoordinator::sharedInstance() {
    return plat::sharedInstance<VLMAuthenticationCoordinator>();
}

void VLMAuthenticationCoordinator::setScreens(std::shared_ptr<VLMAuthenticationScreens> screens) {
    ASSERT_MAIN_THREAD();
    screens_ = std::move(screens);
}

bool VLMAuthenticationCoordinator::isShowingConnectionViewController() const {
    ASSERT_MAIN_THREAD();
    return screens_ && screens_->isShowingConnectionViewController();
}

bool VLMAuthenticationCoordinator::showConnectionViewControllerForPasswordChange(
    bool passwordChange, bool forAuthen, std::shared_ptr<VLMConnectionVCDelegate> delegate) {
    ASSERT_MAIN_THREAD();
    if (isShowingConnectionViewController()) return false;
    // Returning true only means that no login screen was in the way: without a screen layer
    // nothing is presented and the delegate is dropped.
    if (screens_) screens_->presentConnectionViewController(passwordChange, forAuthen, std::move(delegate));
    return true;
}

void VLMAuthenticationCoordinator::dismissConnectionViewController() {
    ASSERT_MAIN_THREAD();
    if (screens_) screens_->dismissConnectionViewController();
}

void VLMAuthenticationCoordinator::showLoginFailedAlertView(
    const std::string& title, const std::string& message, bool forAuth,
    std::shared_ptr<VLMConnectionVCDelegate> delegate) {
    ASSERT_MAIN_THREAD();
    if (!screens_ || !screens_->hasMainWindow()) return;
    // The button's call ignores the returned bool, so if a login screen is showing by then, the
    // press opens nothing.
    screens_->showLoginAlertView(title, message, [forAuth, delegate] {
        VLMAuthenticationCoordinator::sharedInstance().showConnectionViewControllerForPasswordChange(
            false, forAuth, delegate);
    });
}

bool VLMAuthenticationCoordinator::isShowingLoginAlertView() const {
    ASSERT_MAIN_THREAD();
    return screens_ && screens_->isShowingLoginAlertView();
}

std::shared_ptr<plat::ViewController> VLMAuthenticationCoordinator::makeSpotEvaluationViewController() const {
    ASSERT_MAIN_THREAD();
    return screens_ ? screens_->makeSpotEvaluationViewController() : nullptr;
}
