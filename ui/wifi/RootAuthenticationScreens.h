#pragma once

#include <functional>
#include <memory>
#include <string>

#include "captive/VLMAuthenticationCoordinator.h"

namespace plat {
class Window;
class ViewController;
}  // namespace plat

// The screens the authentication coordinator puts up, over the root controller of the main window
// (found afresh on every call): the login screen sliding up from below, and the login-failure alert.
class RootAuthenticationScreens : public VLMAuthenticationScreens {
public:
    static constexpr double kSlideDuration = 0.4;
    // Tells the application's root controller from the root controllers of other windows.
    using RootTest = std::function<bool(const plat::ViewController&)>;

    // Without a test, the root controller of the first visible window of normal level that has one.
    explicit RootAuthenticationScreens(RootTest isRootController = {});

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
    std::shared_ptr<plat::Window> findMainWindow() const;
    std::shared_ptr<plat::ViewController> findRootViewController() const;

private:
    RootTest isRootController_;
};
