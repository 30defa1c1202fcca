#include "ui/wifi/VLMConnectionViewController.h"

#include "platform/text/Localization.h"
#include "ui/shell/Palette.h"
#include "ui/shell/VLMStandIn.h"

void VLMConnectionViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    showStandInTitle(*this, "登录");
    const double width = view()->bounds().width();
    auto label = [&](double y, const std::string& key, double size) {
        auto l = std::make_shared<plat::Label>(plat::Rect{20, y, width - 40, 44});
        l->setText(plat::localized(key));
        l->setFont(plat::Font::systemFont(size));
        l->setTextColor(paletteDarkTextColor());
        l->setTextAlignment(plat::TextAlignment::Center);
        l->setNumberOfLines(0);
        view()->addSubview(l);
        return l;
    };
    infoLabel = label(100, forAuthen ? "login_info_for_wifi_authen" : "login_info_for_general_use", 18);
    descLabel = label(150, forAuthen ? "login_desc_for_wifi_authen" : "login_desc_for_general_use", 14);

    giveupButton = plat::Button::make();
    giveupButton->setFrame({20, view()->bounds().height() - 100, width - 40, 44});
    giveupButton->setTitle("取消", plat::ControlStateNormal);
    styleButtonWithKind(*giveupButton, VLMButtonKindRed);
    std::weak_ptr<plat::ViewController> weak = weak_from_this();
    giveupButton->addTarget(
        [weak](plat::Control&) {
            if (auto self = std::static_pointer_cast<VLMConnectionViewController>(weak.lock()))
                self->giveup();
        },
        plat::ControlEventTouchUpInside, weak);
    view()->addSubview(giveupButton);
}

void VLMConnectionViewController::viewDidAppear(bool animated) {
    plat::ViewController::viewDidAppear(animated);
    passwordChange = false;
}

void VLMConnectionViewController::giveup() {
    if (auto owner = delegate.lock()) owner->onLoginGiveup();
    VLMAuthenticationCoordinator::sharedInstance().dismissConnectionViewController();
}
