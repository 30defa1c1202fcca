/*
 * Builds the page's single button in code and turns its press into a notification, so the page
 * needs no reference to whoever reacts.
 */
#include "app/VLMWelSecondViewController.h"

#include "platform/core/WeakSelf.h"

#include "module/common/NotificationHelpers.h"
#include "ui/common/Palette.h"

void VLMWelSecondViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    const plat::Rect bounds = view()->bounds();
    view()->setBackgroundColor(paletteWhiteColor());
    button = plat::Button::make();
    // In bounds of 320 by 480 the button is 240 wide and starts at 370, leaving 66 below it.
    button->setFrame({40, bounds.height() - 110, bounds.width() - 80, 44});
    button->setTitle("进入", plat::ControlStateNormal);
    styleButtonWithKind(*button, VLMButtonKindRed);
    button->addTarget(plat::bindWeak(this, &VLMWelSecondViewController::onEnterButtonPressed),
                      plat::ControlEventTouchUpInside, plat::weakSelf(this));
    view()->addSubview(button);
}

void VLMWelSecondViewController::onEnterButtonPressed(plat::Control&) {
    postNotificationNamed(VLM_ENTER_APP_NOTIFICATION);
}
