/*
 * Titles a controller and puts a centred label with the same text into its view, returning the
 * label so that the caller can adjust it.
 */
#include "ui/shell/VLMStandIn.h"

#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/shell/Palette.h"

std::shared_ptr<plat::Label> showStandInTitle(plat::ViewController& controller, const std::string& title) {
    controller.setTitle(title);
    auto view = controller.view();
    view->setBackgroundColor(paletteBackgroundGrayColor());
    const plat::Rect bounds = view->bounds();
    // A strip 40 points high around the middle, 20 points in from either side: bounds of 375 by
    // 667 give {20, 313.5, 335, 40}.
    auto label =
        std::make_shared<plat::Label>(plat::Rect{20, bounds.height() / 2 - 20, bounds.width() - 40, 40});
    // The two flexible margins share a later change of height, which keeps the label in the
    // middle.
    label->autoresizingMask = plat::FlexibleWidth | plat::FlexibleTopMargin | plat::FlexibleBottomMargin;
    label->setText(title);
    label->setFont(plat::Font::systemFont(20));
    label->setTextColor(paletteLightTextColor());
    label->setTextAlignment(plat::TextAlignment::Center);
    view->addSubview(label);
    return label;
}
