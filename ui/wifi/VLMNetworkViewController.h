#pragma once

#include <functional>
#include <memory>
#include <string>

#include "captive/VLMWifiDetector.h"
#include "platform/net/NetworkStatus.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class VLMViewController;

// The network tab: which network the phone uses and whether it is online, a round connect button
// that starts the check-and-login cycle (or asks for an account), a picture that opens the hotspot
// finder, and a sign-out button that logs the phone off the captive portal. The main screen makes a
// new one each time the tab is chosen and forwards the Wi-Fi monitor's steps to it.
class VLMNetworkViewController : public plat::ViewController, public plat::AlertViewDelegate {
public:
    // The button's three looks.
    enum class Display { Disconnected, Checking, Connected };

    static constexpr double kSpinDuration = 0.5;
    static constexpr double kSpinRotations = 3.14159265358979323846 / 4;
    // A probe answering sooner than this shows its result this long after its answer.
    static constexpr double kMinimumCheckTime = 1.0;
    static constexpr double kBottomBarHeight = 49;
    static constexpr const char* kPageName = "NetworkView";
    static constexpr const char* kSpinKey = "rotationAnimation";

    // The hotspot finder the pictures push; set by the application. Nothing opens without it.
    static std::function<std::shared_ptr<VLMViewController>()>& hotspotFinderFactory();

    VLMNetworkViewController() { setPageName(kPageName); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void setMainViewController(const std::shared_ptr<VLMViewController>& main) { mainViewController = main; }

    void onSignOutButtonPressed();
    void clickedButtonAtIndex(plat::AlertView& alertView, int buttonIndex) override;
    void onLoginButtonPressed();
    void onTapGestureRecognized();
    void updateWithChecking();
    // A reachability code: 3 Wi-Fi, 2 cellular, anything else no network.
    void updateWithReachability(plat::NetworkReachability status);
    // A probe verdict: 0 online, 1 captive, anything else no access.
    void updateWithWifiState(VLMWifiState state);
    void showChecking();
    void showDisconnected();
    void showConnected();
    static void runSpinAnimationOnView(plat::View& view, double duration, double rotations, float repeat);

    const std::string statusText() const { return statusLabel ? statusLabel->text() : std::string(); }
    Display display() const { return display_; }

    std::string networkStatus;
    std::weak_ptr<VLMViewController> mainViewController;
    std::shared_ptr<plat::ScrollView> scrollView;
    std::shared_ptr<plat::ImageView> hotspotView;
    std::shared_ptr<plat::View> topView;
    std::shared_ptr<plat::Button> outButton;
    std::shared_ptr<plat::Label> statusLabel;
    std::shared_ptr<plat::Button> connectButton;
    std::shared_ptr<plat::Label> connectLabel;
    std::shared_ptr<plat::Label> titleLabel;
    std::shared_ptr<plat::ImageView> touchView;

private:
    void buildViews();
    // Reachability first; on Wi-Fi a probe whose verdict shows no sooner than kMinimumCheckTime.
    void checkNetwork();
    void signOut();
    std::string currentNetworkText() const;

    Display display_ = Display::Disconnected;
};
