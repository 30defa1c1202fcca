/*
 * Lays a dimmed view with a white box in its middle over a host view and reports which button was
 * pressed. fromXIB builds the box in code and then rounds its corners; the text setters need the
 * labels made there. showInView adds the alert and springs it in. A button press goes through
 * close to dismiss, which fades the alert out and detaches it before the chosen action runs.
 */
#include "ui/wifi/LoginAlertView.h"

#include "platform/core/WeakSelf.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"

namespace {
// The buttons start at 170 - 48 = 122, which leaves 8 points below the message label, whose lower
// edge is at 48 + 66 = 114.
constexpr double kBoxWidth = 280, kBoxHeight = 170, kButtonHeight = 48;
}

std::shared_ptr<LoginAlertView> LoginAlertView::fromXIB() {
    auto alert = std::make_shared<LoginAlertView>();
    alert->build();
    alert->awakeFromNib();
    return alert;
}

LoginAlertView::LoginAlertView() = default;

void LoginAlertView::build() {
    // The transparency is in the colour and not in the view's alpha, which would make the box and
    // its texts see-through as well.
    setBackgroundColor(paletteBlackColor().withAlpha(0.4));
    contentView = std::make_shared<plat::View>(plat::Rect{0, 0, kBoxWidth, kBoxHeight});
    contentView->setBackgroundColor(paletteWhiteColor());
    addSubview(contentView);
    titleLabel = std::make_shared<plat::Label>(plat::Rect{16, 18, kBoxWidth - 32, 24});
    titleLabel->setFont(plat::Font::boldSystemFont(17));
    titleLabel->setTextAlignment(plat::TextAlignment::Center);
    titleLabel->setTextColor(paletteDarkTextColor());
    contentView->addSubview(titleLabel);
    messageLabel = std::make_shared<plat::Label>(plat::Rect{16, 48, kBoxWidth - 32, 66});
    messageLabel->setFont(plat::Font::systemFont(14));
    messageLabel->setTextAlignment(plat::TextAlignment::Center);
    messageLabel->setTextColor(paletteGrayTextColor());
    messageLabel->setNumberOfLines(0);
    contentView->addSubview(messageLabel);
    auto rule = std::make_shared<plat::View>(plat::Rect{0, kBoxHeight - kButtonHeight, kBoxWidth, 0.5});
    rule->setBackgroundColor(paletteBorderGrayColor());
    contentView->addSubview(rule);

    // The alert owns its buttons and they own their handlers, so a strong capture would close a
    // cycle and keep the alert alive.
    auto weak = plat::weakSelf(this);
    // Each button takes half the bottom strip, cancel from 0 to 140 and the other from 140 to 280.
    // The handler copies `other`, because the parameter is gone by the time of a press.
    auto makeButton = [&](const std::string& title, bool other, double x) {
        auto button = plat::Button::make();
        button->setFrame({x, kBoxHeight - kButtonHeight, kBoxWidth / 2, kButtonHeight});
        button->setTitle(title, plat::ControlStateNormal);
        button->setTitleColor(other ? paletteThemeRedColor() : paletteGrayTextColor(),
                              plat::ControlStateNormal);
        button->addTarget(
            [weak, other](plat::Control&) {
                auto self = weak.lock();
                if (!self) return;
                if (other)
                    self->onOtherButtonPressed();
                else
                    self->onCancelButtonPressed();
            },
            plat::ControlEventTouchUpInside, weak);
        contentView->addSubview(button);
        return button;
    };
    cancelButton = makeButton("取消", false, 0);
    otherButton = makeButton("重新登录", true, kBoxWidth / 2);
}

void LoginAlertView::awakeFromNib() {
    // Clipping cuts the children, such as the buttons in the lower corners, to the rounded outline
    // set next.
    contentView->setClipsToBounds(true);
    contentView->layer()->cornerRadius = 13;
}

void LoginAlertView::setTitle(const std::string& title) {
    title_ = title;
    titleLabel->setText(title);
}

void LoginAlertView::setMessage(const std::string& message) {
    message_ = message;
    messageLabel->setText(message);
}

void LoginAlertView::layoutSubviews() {
    plat::View::layoutSubviews();
    const plat::Rect b = bounds();
    // Moves the box without resizing it, so it stays 280 by 170 when the bounds change; in 375 by
    // 667 its centre is 187.5, 333.5.
    contentView->setCenter({b.width() / 2, b.height() / 2});
}

void LoginAlertView::dismiss(std::function<void()> completion) {
    // Both closures hold the alert: leaving the superview may drop the last other reference, and
    // the completion still has to run after that.
    auto self = plat::sharedSelf(this);
    plat::View::animateWithSpring(
        plat::Seconds(kFadeDuration), plat::Seconds(0), kSpringDamping, 0, plat::AnimationOptionNone,
        [self] { self->setAlpha(0); },
        [self, completion = std::move(completion)](bool) {
            self->removeFromSuperview();
            if (completion) completion();
        });
}

void LoginAlertView::onCancelButtonPressed() {
    close(false);
}

void LoginAlertView::onOtherButtonPressed() {
    close(true);
}

void LoginAlertView::close(bool other) {
    dismiss([self = plat::sharedSelf(this), other] {
        // Looked up after the fade and not at the press, so an action replaced in between is the
        // one that runs. An empty one just leaves the alert closed.
        const auto& action = other ? self->otherAction : self->cancelAction;
        if (action) action();
    });
}

void LoginAlertView::showInView(const std::shared_ptr<plat::View>& view) {
    if (!view) return;
    // The host's bounds and not its frame, since a subview is placed in the host's own
    // coordinates.
    setFrame(view->bounds());
    view->addSubview(shared_from_this());
    // The starting state must take hold at once, even if the caller is inside an animation; the
    // spring below then runs from 1.2 times the size and invisible to normal size and opaque.
    plat::View::performWithoutAnimation([this] {
        setTransform(plat::AffineTransform::scale(kPopScale, kPopScale));
        setAlpha(0);
    });
    plat::View::animateWithSpring(plat::Seconds(kPopDuration), plat::Seconds(0), kSpringDamping, 0,
                                  plat::AnimationOptionNone, [this] {
                                      setTransform(plat::AffineTransform::identity());
                                      setAlpha(1);
                                  });
}
