#pragma once

#include <functional>
#include <memory>
#include <string>

namespace plat {
class ViewController;
}

// The owner of the login screen, told how the user's login by hand ended.
class VLMConnectionVCDelegate {
public:
    virtual ~VLMConnectionVCDelegate() = default;
    virtual void onLoginSucceeded() = 0;
    virtual void onLoginFailed() = 0;
    virtual void onLoginGiveup() = 0;
};

// The screens the coordinator puts up, implemented by the screen layer over the root view
// controller and the main window (found afresh on every call). The engine never includes screens.
class VLMAuthenticationScreens {
public:
    virtual ~VLMAuthenticationScreens() = default;
    // A window whose root view controller is the application's root controller.
    virtual bool hasMainWindow() const = 0;
    // A login screen is a child of the root controller.
    virtual bool isShowingConnectionViewController() const = 0;
    // A login alert is a direct subview of the main window.
    virtual bool isShowingLoginAlertView() const = 0;
    // Makes a login screen with these settings, adds it to the root controller (when there is one) and
    // slides it up from below the root view over 0.4 s.
    virtual void presentConnectionViewController(bool passwordChange, bool forAuthen,
                                                 std::shared_ptr<VLMConnectionVCDelegate> delegate) = 0;
    // Slides the first login screen down by its height over 0.4 s, then removes it; nothing without one.
    virtual void dismissConnectionViewController() = 0;
    // Shows the login alert in the main window; `otherAction` runs after it closed by its other button.
    virtual void showLoginAlertView(const std::string& title, const std::string& message,
                                    std::function<void()> otherAction) = 0;
    // A new hotspot evaluation survey for the evaluation detector to lay over the screen in front;
    // none from a screen layer without the survey.
    virtual std::shared_ptr<plat::ViewController> makeSpotEvaluationViewController() { return nullptr; }
};

// Puts the login screen or the login-failure alert over the root view controller. Keeps no state of
// its own besides the screens it works through. Main loop only.
class VLMAuthenticationCoordinator {
public:
    static VLMAuthenticationCoordinator& sharedInstance();

    // The screen layer installs itself at start-up; without it nothing is shown.
    void setScreens(std::shared_ptr<VLMAuthenticationScreens> screens);

    bool isShowingConnectionViewController() const;
    // False, and nothing else, while a login screen shows.
    bool showConnectionViewControllerForPasswordChange(bool passwordChange, bool forAuthen,
                                                       std::shared_ptr<VLMConnectionVCDelegate> delegate);
    void dismissConnectionViewController();
    // The alert's other button opens the login screen (no password change, `forAuth` as given), the
    // delegate held until the alert is gone. Nothing without a main window.
    void showLoginFailedAlertView(const std::string& title, const std::string& message, bool forAuth,
                                  std::shared_ptr<VLMConnectionVCDelegate> delegate);
    bool isShowingLoginAlertView() const;
    // A new survey from the screen layer; none without one.
    std::shared_ptr<plat::ViewController> makeSpotEvaluationViewController() const;

    VLMAuthenticationCoordinator() = default;  // use sharedInstance()

private:
    std::shared_ptr<VLMAuthenticationScreens> screens_;
};
