#include "app/VLMWelSecondViewController.h"

#include "module/common/NotificationHelpers.h"
#include "ui/common/Palette.h"

void VLMWelSecondViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    const plat::Rect bounds = view()->bounds();
    view()->setBackgroundColor(paletteWhiteColor());
    button = plat::Button::make();
    button->setFrame({40, bounds.height() - 110, bounds.width() - 80, 44});
    button->setTitle("进入", plat::ControlStateNormal);
    styleButtonWithKind(*button, VLMButtonKindRed);
    std::weak_ptr<plat::ViewController> weak = weak_from_this();
    button->addTarget(
        [weak](plat::Control& sender) {
            if (auto self = std::static_pointer_cast<VLMWelSecondViewController>(weak.lock()))
                self->onEnterButtonPressed(sender);
        },
        plat::ControlEventTouchUpInside, weak);
    view()->addSubview(button);
}

void VLMWelSecondViewController::onEnterButtonPressed(plat::Control&) {
    postNotificationNamed(VLM_ENTER_APP_NOTIFICATION);
}
