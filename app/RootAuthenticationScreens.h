#pragma once

#include <functional>
#include <memory>
#include <string>

#include "captive/VLMAuthenticationCoordinator.h"

namespace plat {
class Window;
}
class VLMRootViewController;

// The screens the authentication coordinator puts up, over the root controller of the main window
// (found afresh on every call): the login screen sliding up from below, and the login-failure alert.
class RootAuthenticationScreens : public VLMAuthenticationScreens {
public:
    static constexpr double kSlideDuration = 0.4;

    bool hasMainWindow() const override;
    bool isShowingConnectionViewController() const override;
    bool isShowingLoginAlertView() const override;
    void presentConnectionViewController(bool passwordChange, bool forAuthen,
                                         std::shared_ptr<VLMConnectionVCDelegate> delegate) override;
    void dismissConnectionViewController() override;
    void showLoginAlertView(const std::string& title, const std::string& message,
                            std::function<void()> otherAction) override;
    std::shared_ptr<plat::ViewController> makeSpotEvaluationViewController() override;

    // The visible window whose root view controller is the application's root controller.
    static std::shared_ptr<plat::Window> findMainWindow();
    static std::shared_ptr<VLMRootViewController> findRootViewController();
};
