/*
 * Builds the card in code: a white rounded panel with a title, a field for the number and two
 * buttons side by side. loadFromNib makes the view first and fills it afterwards, so a view made
 * through the constructor alone still has null labels and buttons. The number field starts without
 * text and the buttons without handlers; the owner supplies both.
 */
#include "ui/wifi/VLMTextMessageInfoView.h"

#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"

std::shared_ptr<VLMTextMessageInfoView> VLMTextMessageInfoView::loadFromNib() {
    auto view = std::make_shared<VLMTextMessageInfoView>();
    view->awakeFromNib();
    return view;
}

VLMTextMessageInfoView::VLMTextMessageInfoView() = default;

void VLMTextMessageInfoView::awakeFromNib() {
    // The panel sits at the view's origin. The view itself gets no frame here, so its owner has to
    // place it.
    containerView = std::make_shared<plat::View>(plat::Rect{0, 0, kCardWidth, kCardHeight});
    containerView->setBackgroundColor(paletteWhiteColor());
    containerView->layer()->cornerRadius = 6;
    containerView->setClipsToBounds(true);
    addSubview(containerView);

    auto title = std::make_shared<plat::Label>(plat::Rect{16, 16, kCardWidth - 32, 22});
    title->setText("我们将发送密码短信到这个号码：");
    title->setFont(plat::Font::systemFont(15));
    title->setTextColor(paletteDarkTextColor());
    title->setTextAlignment(plat::TextAlignment::Center);
    containerView->addSubview(title);

    phoneLabel = std::make_shared<plat::Label>(plat::Rect{40, 52, kCardWidth - 80, 40});
    phoneLabel->setFont(plat::Font::boldSystemFont(22));
    phoneLabel->setTextColor(paletteDarkTextColor());
    phoneLabel->setBackgroundColor(paletteBackgroundGrayColor());
    phoneLabel->setTextAlignment(plat::TextAlignment::Center);
    phoneLabel->layer()->cornerRadius = 3;
    phoneLabel->setClipsToBounds(true);
    containerView->addSubview(phoneLabel);

    auto makeButton = [&](const std::string& title, double x, bool red) {
        auto button = plat::Button::make();
        // Each button is (280 - 48) / 2 = 116 wide. At x 16 and 148 they end at 132 and 264, which
        // leaves 16 at both sides and between them.
        button->setFrame({x, kCardHeight - 64, (kCardWidth - 48) / 2, 44});
        button->setTitle(title, plat::ControlStateNormal);
        button->setTitleColor(red ? paletteWhiteColor() : paletteDarkTextColor(), plat::ControlStateNormal);
        button->setBackgroundColor(red ? paletteThemeRedColor() : paletteBackgroundGrayColor());
        button->layer()->cornerRadius = 3;
        button->setClipsToBounds(true);
        containerView->addSubview(button);
        return button;
    };
    returnButton = makeButton("返回", 16, false);
    confirmButton = makeButton("确定", kCardWidth / 2 + 8, true);
}
