#include "ui/wifi/VLMAuthenticatingView.h"

#include "platform/core/WeakSelf.h"
#include "platform/graphics/Screen.h"
#include "ui/shell/Palette.h"

namespace {
constexpr double kButtonWidth = 90, kButtonHeight = 36, kButtonGap = 12;
}

std::shared_ptr<VLMAuthenticatingView> VLMAuthenticatingView::fromNib() {
    auto view = std::make_shared<VLMAuthenticatingView>();
    view->build();
    return view;
}

VLMAuthenticatingView::VLMAuthenticatingView() : plat::View(plat::Screen::bounds()) {}

void VLMAuthenticatingView::build() {
    setBackgroundColor(paletteThemeRedColor());
    textLabel = std::make_shared<plat::Label>();
    textLabel->setTextColor(paletteWhiteColor());
    textLabel->setFont(plat::Font::systemFont(18));
    textLabel->setTextAlignment(plat::TextAlignment::Center);
    textLabel->setNumberOfLines(0);
    addSubview(textLabel);

    std::weak_ptr<VLMAuthenticatingView> weak = plat::sharedSelf(this);
    auto makeButton = [&](const std::string& title, void (VLMAuthenticatingViewOwner::*action)()) {
        auto button = plat::Button::make();
        button->setTitle(title, plat::ControlStateNormal);
        button->setTitleColor(paletteThemeRedColor(), plat::ControlStateNormal);
        button->setBackgroundColor(paletteWhiteColor());
        button->addTarget(
            [weak, action](plat::Control&) {
                auto self = weak.lock();
                auto owner = self ? self->rootVC.lock() : nullptr;
                if (owner) ((*owner).*action)();
            },
            plat::ControlEventTouchUpInside, weak);
        addSubview(button);
        return button;
    };
    accountButton = makeButton("账号", &VLMAuthenticatingViewOwner::showAccountView);
    giveupButton = makeButton("放弃", &VLMAuthenticatingViewOwner::giveupAuthenticating);
    retryButton = makeButton("重试", &VLMAuthenticatingViewOwner::doRetry);
    setAsDetecting();
}

void VLMAuthenticatingView::layoutSubviews() {
    plat::View::layoutSubviews();
    const plat::Rect b = bounds();
    textLabel->setFrame({20, b.height() / 2 - 60, b.width() - 40, 60});
    std::vector<std::shared_ptr<plat::Button>> shown;
    for (const auto& button : {accountButton, giveupButton, retryButton})
        if (!button->isHidden()) shown.push_back(button);
    const double total = static_cast<double>(shown.size()) * kButtonWidth +
                         static_cast<double>(shown.empty() ? 0 : shown.size() - 1) * kButtonGap;
    double x = (b.width() - total) / 2;
    for (auto& button : shown) {
        button->setFrame({x, b.height() / 2 + 30, kButtonWidth, kButtonHeight});
        x += kButtonWidth + kButtonGap;
    }
}

void VLMAuthenticatingView::showButtons(bool account, bool giveup, bool retry) {
    accountButton->setHidden(!account);
    giveupButton->setHidden(!giveup);
    retryButton->setHidden(!retry);
    setNeedsLayout();
}

void VLMAuthenticatingView::setAsDetecting() {
    successTimer_.cancel();
    state_ = State::Detecting;
    textLabel->setText("正在检测网络…");
    showButtons(false, true, false);
}

void VLMAuthenticatingView::setAsAuthenticating() {
    successTimer_.cancel();
    state_ = State::Authenticating;
    textLabel->setText("正在登录…");
    showButtons(false, true, false);
}

void VLMAuthenticatingView::setAsSuccess() {
    state_ = State::Success;
    textLabel->setText("登录成功");
    showButtons(false, false, false);
    std::weak_ptr<VLMAuthenticatingView> weak = plat::sharedSelf(this);
    successTimer_.cancel();
    successTimer_ = plat::dispatchAfter(plat::Seconds(kSuccessDisplay), [weak] {
        auto self = weak.lock();
        auto owner = self ? self->rootVC.lock() : nullptr;
        if (owner) owner->onSuccessTimeup();
    });
}

void VLMAuthenticatingView::setAsFailedWithMessage(const std::string& message) {
    successTimer_.cancel();
    state_ = State::Failed;
    textLabel->setText(message);
    showButtons(true, true, true);
}
