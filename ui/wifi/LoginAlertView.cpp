#include "ui/wifi/LoginAlertView.h"

#include "platform/core/WeakSelf.h"
#include "platform/ui/Layer.h"
#include "ui/shell/Palette.h"

namespace {
constexpr double kBoxWidth = 280, kBoxHeight = 170;
}

std::shared_ptr<LoginAlertView> LoginAlertView::fromXIB() {
    auto alert = std::make_shared<LoginAlertView>();
    alert->build();
    return alert;
}

LoginAlertView::LoginAlertView() = default;

void LoginAlertView::build() {
    setBackgroundColor(paletteBlackColor().withAlpha(0.4));
    box = std::make_shared<plat::View>(plat::Rect{0, 0, kBoxWidth, kBoxHeight});
    box->setBackgroundColor(paletteWhiteColor());
    box->layer()->cornerRadius = 8;
    box->setClipsToBounds(true);
    addSubview(box);
    titleLabel = std::make_shared<plat::Label>(plat::Rect{16, 16, kBoxWidth - 32, 24});
    titleLabel->setFont(plat::Font::boldSystemFont(17));
    titleLabel->setTextAlignment(plat::TextAlignment::Center);
    titleLabel->setTextColor(paletteDarkTextColor());
    box->addSubview(titleLabel);
    messageLabel = std::make_shared<plat::Label>(plat::Rect{16, 48, kBoxWidth - 32, 60});
    messageLabel->setFont(plat::Font::systemFont(14));
    messageLabel->setTextAlignment(plat::TextAlignment::Center);
    messageLabel->setTextColor(paletteGrayTextColor());
    messageLabel->setNumberOfLines(0);
    box->addSubview(messageLabel);

    auto weak = plat::weakSelf(this);
    auto makeButton = [&](const std::string& title, bool other, double x) {
        auto button = plat::Button::make();
        button->setFrame({x, kBoxHeight - 48, kBoxWidth / 2, 48});
        button->setTitle(title, plat::ControlStateNormal);
        button->setTitleColor(other ? paletteThemeRedColor() : paletteGrayTextColor(),
                              plat::ControlStateNormal);
        button->addTarget(
            [weak, other](plat::Control&) {
                if (auto self = weak.lock()) self->close(other);
            },
            plat::ControlEventTouchUpInside, weak);
        box->addSubview(button);
        return button;
    };
    cancelButton = makeButton("取消", false, 0);
    otherButton = makeButton("重新登录", true, kBoxWidth / 2);
}

void LoginAlertView::setTitle(const std::string& title) {
    titleLabel->setText(title);
}

void LoginAlertView::setMessage(const std::string& message) {
    messageLabel->setText(message);
}

void LoginAlertView::layoutSubviews() {
    plat::View::layoutSubviews();
    const plat::Rect b = bounds();
    box->setCenter({b.width() / 2, b.height() / 2});
}

void LoginAlertView::showInView(const std::shared_ptr<plat::View>& view) {
    if (!view) return;
    setFrame(view->bounds());
    view->addSubview(shared_from_this());
    plat::View::performWithoutAnimation([this] {
        box->setTransform(plat::AffineTransform::scale(1.2, 1.2));
        setAlpha(0);
    });
    plat::View::animateWithSpring(plat::Seconds(kPopDuration), plat::Seconds(0), 0.7, 0,
                                  plat::AnimationOptionNone, [this] {
                                      box->setTransform(plat::AffineTransform::identity());
                                      setAlpha(1);
                                  });
}

void LoginAlertView::close(bool other) {
    // One press closes it; a second during the fade does nothing.
    if (closing_) return;
    closing_ = true;
    auto self = plat::sharedSelf(this);
    plat::View::animate(
        plat::Seconds(kFadeDuration), [self] { self->setAlpha(0); },
        [self, other](bool) {
            self->removeFromSuperview();
            auto action = other ? self->otherAction : self->cancelAction;
            if (action) action();
        });
}
