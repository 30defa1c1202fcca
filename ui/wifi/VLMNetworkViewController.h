#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class VLMViewController;

// The network tab, standing in until the network tab is built: its status line and which of its
// three displays (disconnected, checking, connected) it shows, as the main screen reports the Wi-Fi
// monitor's steps.
class VLMNetworkViewController : public plat::ViewController {
public:
    enum class Display { Disconnected, Checking, Connected };

    void viewDidLoad() override;
    void setMainViewController(const std::shared_ptr<VLMViewController>& main) { mainViewController = main; }

    // A reachability code: 3 Wi-Fi, 2 cellular, anything else no network.
    void updateWithReachability(long status);
    // A probe verdict (VLMWifiState).
    void updateWithWifiState(long state);
    void updateWithChecking();

    const std::string& statusText() const { return status_; }
    Display display() const { return display_; }

    std::weak_ptr<VLMViewController> mainViewController;

private:
    void setStatus(std::string status);
    void setDisplay(Display display);
    static std::string currentNetworkText();

    std::string status_;
    Display display_ = Display::Disconnected;
    std::shared_ptr<plat::Label> statusLabel_;
    std::shared_ptr<plat::Label> displayLabel_;
};
