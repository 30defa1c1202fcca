/*
 * Builds and drives the overlay that shows how far an automatic login has come; the login itself
 * runs in the owner. The factory makes the view, its subviews and their finish in that order, and
 * the setAs methods then each switch the recorded state, the picture, the text and the choice of
 * visible buttons together. Presses travel the other way: a button calls its handler on the view,
 * which passes the request to the owner held weakly in rootVC. The view never changes its own
 * state in answer to a press, so the owner has to set the next one.
 */
#include "ui/wifi/VLMAuthenticatingView.h"

#include "platform/core/RunLoop.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"

namespace {
constexpr double kImageSize = 120, kButtonWidth = 100, kButtonHeight = 40, kButtonGap = 12;
constexpr const char* kDetectingText = "当前正在使用Velmora\n为您检查网络是否可用";
constexpr const char* kAuthenticatingText = "Velmora需要认证\n正在为您登录";
constexpr const char* kSuccessText = "Velmora登录成功~";
}  // namespace

// Building is kept out of the constructor because build() asks for the view's own shared_ptr,
// which exists only after make_shared has returned. The setAs methods and layoutSubviews use the
// subviews made here, so a view has to come from this factory before they run.
std::shared_ptr<VLMAuthenticatingView> VLMAuthenticatingView::fromNib() {
    auto view = std::make_shared<VLMAuthenticatingView>();
    view->build();
    view->awakeFromNib();
    return view;
}

VLMAuthenticatingView::VLMAuthenticatingView() : plat::View(plat::Screen::bounds()) {}

void VLMAuthenticatingView::build() {
    setBackgroundColor(paletteWhiteColor());
    imageView = std::make_shared<plat::ImageView>();
    imageView->contentMode = plat::ContentMode::Center;
    addSubview(imageView);
    infoLabel = std::make_shared<plat::Label>();
    infoLabel->setTextColor(paletteDarkTextColor());
    infoLabel->setFont(plat::Font::systemFont(17));
    infoLabel->setTextAlignment(plat::TextAlignment::Center);
    infoLabel->setNumberOfLines(2);
    addSubview(infoLabel);

    // The view holds its buttons and they hold these handlers, so a strong pointer in a handler
    // would close a cycle and the view would never be freed.
    std::weak_ptr<VLMAuthenticatingView> weak = plat::sharedSelf(this);
    // A filled button is red with a white title and no border; the other kind is white with a red
    // title and a border of 1.
    auto makeButton = [&](const std::string& title, void (VLMAuthenticatingView::*action)(), bool filled) {
        auto button = plat::Button::make();
        setButton(*button, title);
        button->setTitleColor(filled ? paletteWhiteColor() : paletteThemeRedColor(),
                              plat::ControlStateNormal);
        button->setBackgroundColor(filled ? paletteThemeRedColor() : paletteWhiteColor());
        button->layer()->borderColor = paletteThemeRedColor();
        button->layer()->borderWidth = filled ? 0 : 1;
        button->addTarget(
            [weak, action](plat::Control&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            plat::ControlEventTouchUpInside, weak);
        addSubview(button);
        return button;
    };
    accountButton = makeButton(kAccountTitle, &VLMAuthenticatingView::onAccountButtonPressed, true);
    giveupButton = makeButton("放弃", &VLMAuthenticatingView::onGiveupButtonPressed, false);
    retryButton = makeButton("重试", &VLMAuthenticatingView::onRetryButtonPressed, true);
    showButtons(false, true, false);
}

void VLMAuthenticatingView::awakeFromNib() {
    for (const auto& button : {accountButton, retryButton}) {
        button->setClipsToBounds(true);
        button->layer()->cornerRadius = 4;
    }
    imageView->animationImages.clear();
    // A frame whose picture is absent is skipped, so the animation may have fewer than three
    // pictures.
    for (int frame = 1; frame <= 3; ++frame)
        if (auto image = plat::Image::namedIfPresent("img_checking_" + std::to_string(frame)))
            imageView->animationImages.push_back(image);
    imageView->animationDuration = kAnimationDuration;
    imageView->animationRepeatCount = 0;
}

void VLMAuthenticatingView::layoutSubviews() {
    plat::View::layoutSubviews();
    const plat::Rect b = bounds();
    // The block is placed from the middle of the view. With a height of 600, top is 150: the
    // picture takes 150 to 270, the text 290 to 340 and the buttons 370 to 410.
    const double top = b.height() / 2 - 150;
    imageView->setFrame({(b.width() - kImageSize) / 2, top, kImageSize, kImageSize});
    infoLabel->setFrame({20, top + kImageSize + 20, b.width() - 40, 50});
    std::vector<std::shared_ptr<plat::Button>> shown;
    for (const auto& button : {accountButton, giveupButton, retryButton})
        if (!button->isHidden()) shown.push_back(button);
    // The account button is wider: its title is longer.
    auto widthOf = [&](const std::shared_ptr<plat::Button>& button) {
        return button == accountButton ? kButtonWidth + 20 : kButtonWidth;
    };
    // Only visible buttons count, so the row stays centred in each state. With all three, total is
    // 24 + 120 + 100 + 100 = 344, and a width of 375 starts the row at 15.5. The empty case is
    // apart because size() - 1 is unsigned and would wrap round to a huge number.
    double total = shown.empty() ? 0 : kButtonGap * static_cast<double>(shown.size() - 1);
    for (const auto& button : shown) total += widthOf(button);
    double x = (b.width() - total) / 2;
    for (const auto& button : shown) {
        button->setFrame({x, top + kImageSize + 100, widthOf(button), kButtonHeight});
        x += widthOf(button) + kButtonGap;
    }
}

// Sets all three flags on each call, so no button is left over from the state before. The new
// layout is needed because the place of each button depends on which others are shown.
void VLMAuthenticatingView::showButtons(bool account, bool giveup, bool retry) {
    accountButton->setHidden(!account);
    giveupButton->setHidden(!giveup);
    retryButton->setHidden(!retry);
    setNeedsLayout();
}

// Going from detecting to authenticating leaves a running animation alone instead of starting it a
// second time.
void VLMAuthenticatingView::startAnimatingUnlessRunning() {
    if (!imageView->isAnimating()) imageView->startAnimating();
}

void VLMAuthenticatingView::setAsDetecting() {
    state_ = State::Detecting;
    startAnimatingUnlessRunning();
    infoLabel->setText(kDetectingText);
    showButtons(false, true, false);
}

void VLMAuthenticatingView::setAsAuthenticating() {
    state_ = State::Authenticating;
    startAnimatingUnlessRunning();
    infoLabel->setText(kAuthenticatingText);
    showButtons(false, true, false);
}

// Hides even the give-up button: from here the overlay only waits for its display time to end.
void VLMAuthenticatingView::setAsSuccess() {
    state_ = State::Success;
    imageView->stopAnimating();
    imageView->setImage(plat::Image::named("img_login_success"));
    infoLabel->setText(kSuccessText);
    showButtons(false, false, false);
    // The block keeps the overlay; each success asks its owner once (the owner enters its main view once).
    plat::dispatchAfter(plat::Seconds(kSuccessDisplay), [self = plat::sharedSelf(this)] {
        if (auto owner = self->rootVC.lock()) owner->onSuccessTimeup();
    });
}

// The message comes ready to show from the caller; the label gives it at most two lines.
void VLMAuthenticatingView::setAsFailedWithMessage(const std::string& message) {
    state_ = State::Failed;
    imageView->stopAnimating();
    imageView->setImage(plat::Image::named("img_login_failed"));
    infoLabel->setText(message);
    // The red stays when a later state sets its own text.
    infoLabel->setTextColor(paletteThemeRedColor());
    setButton(*accountButton, kAccountTitle);
    showButtons(true, true, true);
}

// Like the two handlers below, does nothing once the owner has gone, since rootVC does not keep it
// alive.
void VLMAuthenticatingView::onAccountButtonPressed() {
    if (auto owner = rootVC.lock()) owner->showAccountView();
}

void VLMAuthenticatingView::onGiveupButtonPressed() {
    if (auto owner = rootVC.lock()) owner->giveupAuthenticating();
}

void VLMAuthenticatingView::onRetryButtonPressed() {
    if (auto owner = rootVC.lock()) owner->doRetry();
}

void VLMAuthenticatingView::setButton(plat::Button& button, const std::string& title) {
    button.setTitle(title, plat::ControlStateNormal);
}
