#pragma once

#include <memory>
#include <optional>
#include <string>

#include "captive/VLMAppMonitor.h"
#include "captive/VLMAuthenticationCoordinator.h"
#include "platform/core/Error.h"
#include "platform/core/Observation.h"
#include "platform/ui/AlertView.h"
#include "ui/common/VLMViewController.h"
#include "ui/main/VLMBottomBar.h"

class VLMConnectionIndicator;

namespace plat {
struct Notification;
}

// The screen the user lives in after launch, the root of the application's navigation stack: the page
// of the selected tab above the bottom bar. It follows the Wi-Fi monitor (network tab, network button,
// login pill, failure alert), logs the stored account into the web service at start (with its three
// alerts), shows the personal button's dot when no safety message is set, registers for push 15 s
// after loading, and routes device-management requests to the personal tab.
class VLMMainViewControllerV2 : public VLMViewController,
                                public VLMBottomBarDelegate,
                                public VLMAppMonitorDelegate,
                                public plat::AlertViewDelegate,
                                public VLMConnectionVCDelegate {
public:
    // No tab shown yet.
    static constexpr long kNoTab = 5;
    static constexpr double kPushRegistrationDelay = 15.0;
    static constexpr double kAdDelayAfterLogin = 2.0;
    static constexpr double kPillBottomMargin = 10;
    // Also the tag of the older alert form.
    enum class AlertKind : long { ServerMessage = 0, OptionalUpdate = 1, RequiredUpdate = 2 };

    VLMMainViewControllerV2() = default;
    ~VLMMainViewControllerV2() override;

    void cleanUp();
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void receiveLogoutNotification(const plat::Notification& notification);
    void showViewController(const std::shared_ptr<plat::ViewController>& page);
    void onBottomButtonSelected(long index) override;

    // The Wi-Fi monitor's observer calls.
    void requireAccountInput() override;
    void updateReachabilityStatus(plat::NetworkReachability status) override;
    void willCheckCaptiveStatus() override;
    void updateCaptiveStatus(VLMWifiState state) override;
    void willDoCaptiveAuthentication() override;
    void doCaptiveAuthenticationCompleted(const plat::Expected<void>& result) override;

    void beginShowLogginIn();
    void doWSLogin();
    void onLoginSucceeded() override;
    void onLoginFailed() override {}
    void onLoginGiveup() override {}
    void showAlertView(AlertKind kind, const std::optional<std::string>& message);
    void didDismissWithButtonIndex(plat::AlertView& alertView, int buttonIndex) override;
    void showLoginSuccessMessage(double delay);
    void updateUIWithReachability(plat::NetworkReachability status);
    void updateUIWithWifiState(VLMWifiState state);
    void updateUIWithProcess();
    void updateWithIndicator();
    void updateSafeMessageUI();
    void showDeviceManagementView();
    void receiveSafeMessageChangedNotification(const plat::Notification& notification);
    void bottomBarChangedNotification(const plat::Notification& notification);
    void configureNotification();

    // Made on first use and handed to the navigation stack.
    std::shared_ptr<VLMBottomBar> bottomBar();
    // Made on first use with the screen's bounds; the pages' views go here.
    std::shared_ptr<plat::View> containerView();

    long currentIndex = kNoTab;
    // The page of the tab shown (inside its navigation controller for tabs 2 to 4).
    std::weak_ptr<plat::ViewController> currentContentViewController;
    std::shared_ptr<VLMConnectionIndicator> connectionIndicator;
    bool toShowDeviceManagementView = false;

private:
    std::shared_ptr<VLMMainViewControllerV2> self();
    void openAppDownloadPage();
    void stopObserving();

    std::shared_ptr<VLMBottomBar> bottomBar_;
    std::shared_ptr<plat::View> containerView_;
    plat::Subscription monitorObservation_;
    plat::Subscription safeMessageChanged_;
    plat::Subscription bottomBarChanged_;
};
