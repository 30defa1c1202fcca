#pragma once

#include <memory>
#include <optional>
#include <string>

#include "captive/VLMAuthenticationCoordinator.h"
#include "captive/VLMCaptiveAuthenticator.h"
#include "platform/core/Time.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"
#include "ui/wifi/VLMAuthenticatingView.h"

class VLMMainViewControllerV2;

// The root of the one window. At launch it takes one of three paths to the main screen: at once after
// a launch in the background; on a supported network over Wi-Fi through the automatic-login overlay
// (probe, then the captive login or the login screen); otherwise through the launch screen and a
// splash advertisement. Then it holds the navigation stack with the main screen, hands it
// device-management requests, and keeps every new quick-login token a captive login brings.
class VLMRootViewController : public plat::ViewController,
                              public VLMConnectionVCDelegate,
                              public CaptiveNetworkAuthenticationObserver,
                              public VLMAuthenticatingViewOwner,
                              public plat::AlertViewDelegate {
public:
    // The splash advertisement waits at least this long on the launch paths.
    static constexpr double kAdDelay = 2.0;

    VLMRootViewController() = default;
    ~VLMRootViewController() override;

    void viewDidLoad() override;
    void launchNormalViewController();
    void onFirstLoad();
    void checkCaptiveNetwork();
    void networkNeedsAuthenticationWithRedirectionURL(const std::string& redirectionURL);
    void showAuthenticatingViewAsDetecting();
    void showAuthenticatingViewAsAuthenticating();
    void showAuthenticatingViewAsSuccess();
    void showAuthenticatingViewAsFailedWithMessage(const std::string& message);
    void showAuthenticatingViewAsEnterAccount();
    // Made on first use over the whole view; null again after dismissAuthenticatingView.
    std::shared_ptr<VLMAuthenticatingView> authenticatingView();
    void dismissAuthenticatingView();
    void enterMainView();
    void showLoginViewController();
    void showAccountView() override;
    void giveupAuthenticating() override;
    void onSuccessTimeup() override;
    void doRetry() override;
    void onLoginSucceeded() override;
    void onLoginFailed() override {}
    void onLoginGiveup() override;
    void showMainViewController();
    // The first child, or null.
    std::shared_ptr<plat::ViewController> currentViewController() const;
    void showDeviceManagementViewWithAlert(const std::optional<std::string>& message);
    void onAuthenticationCompletedUsingCredential(const VLMAuthCredential& credential,
                                                  const plat::Expected<VLMAuthResultInfo>& result) override;

    // The main screen once it exists.
    std::weak_ptr<VLMMainViewControllerV2> currentContentViewController;
    // A device-management request came before the main screen existed.
    bool toShowDeviceManagementView = false;
    // The launch screen while the splash advertisement is awaited.
    std::shared_ptr<plat::View> lauchScreenView;

private:
    std::shared_ptr<VLMRootViewController> self();
    void refreshPortalList();

    std::shared_ptr<VLMAuthenticatingView> authenticatingView_;
};
