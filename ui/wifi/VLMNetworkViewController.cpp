#include "ui/wifi/VLMNetworkViewController.h"

#include "captive/VLMAppMonitor.h"
#include "module/common/NetworkProbes.h"
#include "platform/text/Localization.h"
#include "ui/shell/Palette.h"
#include "ui/shell/VLMStandIn.h"

void VLMNetworkViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    showStandInTitle(*this, plat::localized("net"));
    const double width = view()->bounds().width();
    statusLabel_ = std::make_shared<plat::Label>(plat::Rect{20, 90, width - 40, 24});
    statusLabel_->setTextAlignment(plat::TextAlignment::Center);
    statusLabel_->setTextColor(paletteDarkTextColor());
    view()->addSubview(statusLabel_);
    displayLabel_ = std::make_shared<plat::Label>(plat::Rect{20, 120, width - 40, 24});
    displayLabel_->setTextAlignment(plat::TextAlignment::Center);
    displayLabel_->setTextColor(paletteGrayTextColor());
    view()->addSubview(displayLabel_);
    updateWithReachability(currentNetworkReachability());
    setDisplay(display_);
}

std::string VLMNetworkViewController::currentNetworkText() {
    return plat::localized("current_network") + ":" + currentWifiSSID().value_or("");
}

void VLMNetworkViewController::updateWithReachability(long status) {
    if (status == 3)
        setStatus(currentNetworkText());
    else if (status == 2)
        setStatus(plat::localized("3G/4G_connected"));
    else
        setStatus(plat::localized("net_break"));
}

void VLMNetworkViewController::updateWithWifiState(long state) {
    setStatus(currentNetworkText());
    if (state == 0) {
        setDisplay(Display::Connected);
    } else if (state == 1) {
        setDisplay(VLMAppMonitor::sharedInstance().isAuthenticating() ? Display::Checking
                                                                      : Display::Disconnected);
    } else {
        setStatus(plat::localized("net_break"));
        setDisplay(Display::Disconnected);
    }
}

void VLMNetworkViewController::updateWithChecking() {
    setStatus(plat::localized("checking_web"));
    setDisplay(Display::Checking);
}

void VLMNetworkViewController::setStatus(std::string status) {
    status_ = std::move(status);
    if (statusLabel_) statusLabel_->setText(status_);
}

void VLMNetworkViewController::setDisplay(Display display) {
    display_ = display;
    if (!displayLabel_) return;
    switch (display) {
        case Display::Disconnected:
            displayLabel_->setText("未连接");
            break;
        case Display::Checking:
            displayLabel_->setText("检测中");
            break;
        case Display::Connected:
            displayLabel_->setText("已连接");
            break;
    }
}
