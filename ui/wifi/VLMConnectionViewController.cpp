/*
 * Runs the login screen: it checks what the user typed, hands it to a login flow and turns the
 * outcome into a line of text, a call to the delegate and, on success, the closing of the screen.
 * The network decides between a login through the portal and one straight to the web service; both
 * end in the same result handler. A second path gets a password by text message, going from the
 * link through a confirmation overlay to the request and a countdown on the link. Loading builds,
 * styles and fills the views in that order, each step needing the one before.
 */
#include "ui/wifi/VLMConnectionViewController.h"

#include "captive/VLMCaptiveAuthenticationResolver.h"
#include "captive/VLMWSAuthenticationResolver.h"
#include "module/account/VLMAccount.h"
#include "module/account/VLMAccountManager.h"
#include "module/common/VLMNetworkEnvironment.h"
#include "module/statistics/VLMStatisticsManager.h"
#include "platform/core/MainThread.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Date.h"
#include "platform/text/Localization.h"
#include "platform/text/Regex.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMAdvertisePresenter.h"

namespace {

constexpr double kMargin = 20, kRowHeight = 44, kBarHeight = 64, kGetPasswordWidth = 112;
// Shown for both outcomes in which a login could not even be started.
constexpr const char* kBusyText = "系统状态错误，请稍后重试";

void styleFrame(plat::View& view) {
    view.layer()->cornerRadius = 3;
    view.setClipsToBounds(true);
    view.layer()->borderWidth = 1;
    view.layer()->borderColor = paletteLightGrayColor();
}

}  // namespace

// A repeating timer runs until it is cancelled. Its callback holds the screen weakly and would do
// nothing after this, but the timer itself would go on.
VLMConnectionViewController::~VLMConnectionViewController() {
    countdownTimer.cancel();
}

void VLMConnectionViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    buildViews();
    configureUI();
    configureData();
    auto weak = plat::weakSelf(this);
    // Dragging closes the keyboard; the phone field's number pad has no return key for it.
    view()->addGestureRecognizer(plat::PanGestureRecognizer::make(
        plat::bindWeak(weak, &VLMConnectionViewController::dismissKeyboard), weak));
}

// What the interface file of the screen holds: the bar, the two lines of text, the phone row, the
// password row with its get-password link, and the login button.
void VLMConnectionViewController::buildViews() {
    // Frames are fixed here from the root's width at load time.
    auto root = view();
    root->setBackgroundColor(paletteWhiteColor());
    const double width = root->bounds().width();

    navigationbarView = std::make_shared<plat::View>(plat::Rect{0, 0, width, kBarHeight});
    navigationbarView->setBackgroundColor(paletteThemeRedColor());
    root->addSubview(navigationbarView);
    titleLabel = std::make_shared<plat::Label>(plat::Rect{80, 20, width - 160, 44});
    titleLabel->setText("登录");
    titleLabel->setFont(plat::Font::boldSystemFont(18));
    titleLabel->setTextColor(paletteWhiteColor());
    titleLabel->setTextAlignment(plat::TextAlignment::Center);
    navigationbarView->addSubview(titleLabel);
    cancelButton = plat::Button::make();
    cancelButton->setFrame({8, 20, 64, 44});
    cancelButton->setTitle("取消", plat::ControlStateNormal);
    cancelButton->setTitleColor(paletteWhiteColor(), plat::ControlStateNormal);
    navigationbarView->addSubview(cancelButton);

    // Both lines of text share their margins, centring and free number of lines, and differ only
    // in place, size and colour.
    auto line = [&](double y, double height, double size, plat::Color color) {
        auto label = std::make_shared<plat::Label>(plat::Rect{kMargin, y, width - 2 * kMargin, height});
        label->setFont(plat::Font::systemFont(size));
        label->setTextColor(color);
        label->setTextAlignment(plat::TextAlignment::Center);
        label->setNumberOfLines(0);
        root->addSubview(label);
        return label;
    };
    infoLabel = line(kBarHeight + 28, 28, 18, paletteDarkTextColor());
    descriptionLabel = line(kBarHeight + 60, 22, 14, paletteGrayTextColor());

    const double fieldWidth = width - 2 * kMargin;
    phoneNumberTextField =
        std::make_shared<plat::TextField>(plat::Rect{kMargin, 180, fieldWidth, kRowHeight});
    phoneNumberTextField->keyboardType = plat::KeyboardType::NumberPad;
    phoneNumberTextField->leftView = std::make_shared<plat::View>(plat::Rect{0, 0, 10, kRowHeight});
    phoneNumberTextField->leftViewMode = plat::ViewMode::Always;
    root->addSubview(phoneNumberTextField);

    // Three views make up the password row. This one is added first so that it lies beneath the
    // field and the link. With a width of 320 it runs from 20 to 300, the field from 30 to 188 and
    // the link from 188 to 300.
    passwordBackgroundView = std::make_shared<plat::View>(plat::Rect{kMargin, 236, fieldWidth, kRowHeight});
    root->addSubview(passwordBackgroundView);
    passwordTextField = std::make_shared<plat::TextField>(
        plat::Rect{kMargin + 10, 236, fieldWidth - kGetPasswordWidth - 10, kRowHeight});
    passwordTextField->returnKeyType = plat::ReturnKeyType::Done;
    root->addSubview(passwordTextField);
    getPasswordButton = plat::Button::make();
    getPasswordButton->setFrame(
        {kMargin + fieldWidth - kGetPasswordWidth, 236, kGetPasswordWidth, kRowHeight});
    getPasswordButton->setTitleColor(plat::Color::grayColor(), plat::ControlStateDisabled);
    getPasswordButton->titleLabel()->setFont(plat::Font::systemFont(15));
    root->addSubview(getPasswordButton);

    connectButton = plat::Button::make();
    connectButton->setFrame({kMargin, 304, fieldWidth, kRowHeight});
    root->addSubview(connectButton);
}

void VLMConnectionViewController::configureUI() {
    styleFrame(*phoneNumberTextField);
    phoneNumberTextField->setPlaceholder(plat::localized("phonenumber"));
    std::shared_ptr<plat::TextFieldDelegate> self = plat::sharedSelf(this);
    phoneNumberTextField->delegate = self;

    passwordTextField->layer()->cornerRadius = 3;
    passwordTextField->delegate = self;
    passwordTextField->secureTextEntry = true;
    passwordTextField->setPlaceholder(plat::localized("password"));

    // The border goes on the background rather than on the password field, so that it encloses the
    // get-password link as well.
    styleFrame(*passwordBackgroundView);

    connectButton->setTitleColor(paletteWhiteColor(), plat::ControlStateNormal);
    connectButton->setTitleColor(paletteBlackColor(), plat::ControlStateHighlighted);
    connectButton->layer()->cornerRadius = 3;
    connectButton->setClipsToBounds(true);
    connectButton->setBackgroundImage(imageWithColor(paletteThemeRedColor()), plat::ControlStateNormal);
    connectButton->setTitle(plat::localized("signin_with_6space"), plat::ControlStateNormal);

    setNormalGetPasswordTitle();
}

// Ties a tap to a method of this screen without keeping the screen alive; a tap after it has been
// freed does nothing. The overlay's buttons are tied in the same way when it has come in.
void VLMConnectionViewController::wire(plat::Button& button, void (VLMConnectionViewController::*action)()) {
    auto weak = plat::weakSelf(this);
    button.addTarget(
        [weak, action](plat::Control&) {
            if (auto self = weak.lock()) ((*self).*action)();
        },
        plat::ControlEventTouchUpInside, weak);
}

// Underlines the whole title to make the button look like a link. It is needed again after each
// countdown, which removes this attributed title.
void VLMConnectionViewController::setNormalGetPasswordTitle() {
    plat::AttributedString title(plat::localized("get_password"));
    plat::TextAttributes underline;
    underline.underline = plat::UnderlineStyle::Single;
    underline.foregroundColor = plat::Color::darkGrayColor();
    title.addAttributes(underline, 0, title.length());
    getPasswordButton->setAttributedTitle(title, plat::ControlStateNormal);
}

// The wording is picked once, at load, so forAuthen has to be set before the view loads. The phone
// field is filled in only when a username has been stored.
void VLMConnectionViewController::configureData() {
    infoLabel->setText(
        plat::localized(forAuthen ? "login_info_for_wifi_authen" : "login_info_for_general_use"));
    descriptionLabel->setText(
        plat::localized(forAuthen ? "login_desc_for_wifi_authen" : "login_desc_for_general_use"));
    wire(*getPasswordButton, &VLMConnectionViewController::getPasswordButtonPressed);
    wire(*connectButton, &VLMConnectionViewController::connectButtonPressed);
    wire(*cancelButton, &VLMConnectionViewController::cancelButtonAction);
    if (auto username = VLMLoginFlow::storedUsername()) phoneNumberTextField->setText(*username);
}

void VLMConnectionViewController::viewWillAppear(bool animated) {
    plat::ViewController::viewWillAppear(animated);
    // keyboard_ keeps the observation going from here until viewWillDisappear drops it, so a
    // keyboard raised for another screen does not move this one. The handlers are bound weakly and
    // do not hold the screen.
    keyboard_ = vlm_observeKeyboard(plat::bindWeak(this, &VLMConnectionViewController::keyboardWillShow),
                                    plat::bindWeak(this, &VLMConnectionViewController::keyboardWillHide));
}

void VLMConnectionViewController::viewDidAppear(bool animated) {
    plat::ViewController::viewDidAppear(animated);
    // A request made before the screen was visible is met now, and the flag is cleared so that the
    // next appearance does not open the keyboard again.
    if (passwordChange) passwordTextField->becomeFirstResponder();
    passwordChange = false;
}

void VLMConnectionViewController::viewWillDisappear(bool animated) {
    plat::ViewController::viewWillDisappear(animated);
    keyboard_.reset();
    stopCountdown();
}

// Serves both text fields: the return key closes the keyboard of the one it was pressed in and
// does not start a login.
bool VLMConnectionViewController::textFieldShouldReturn(plat::TextField& textField) {
    textField.resignFirstResponder();
    return true;
}

void VLMConnectionViewController::dismissKeyboard() {
    view()->endEditing(true);
}

// ---- keyboard avoidance

void VLMConnectionViewController::keyboardWillShow(const plat::Notification& notification) {
    // Only the keyboard's final frame is of use here. If it is absent or cannot be read, or the
    // view is in no window, the view stays where it is.
    const plat::Json& userInfo = notification.userInfo;
    auto window = view()->window();
    const auto end = userInfo.is_object() && userInfo.contains(plat::kKeyboardFrameEndUserInfoKey)
                         ? plat::rectFromJson(userInfo[plat::kKeyboardFrameEndUserInfoKey])
                         : std::nullopt;
    if (!window || !end) return;
    const double keyboard = end->height();
    // The button's frame is relative to its superview, while the keyboard's height is measured
    // from the bottom of the window, so both are brought to window coordinates.
    const plat::Rect button =
        connectButton->superview()->convertRectToView(connectButton->frame(), window.get());
    // Keeps 10 points between button and keyboard. In a window 568 high with a keyboard of 216, a
    // button ending at 348 gives a bottom of 358 against a free height of 352, so the view goes up
    // by 6. In a window 667 high the free height is 451 and nothing moves.
    const double bottom = button.y() + button.height() + 10;
    const double height = window->bounds().height();
    if (bottom > height - keyboard) moveViewUp(keyboard + bottom - height);
}

void VLMConnectionViewController::keyboardWillHide(const plat::Notification&) {
    restoreView();
}

// Takes a distance upwards as a positive number; y grows downwards, hence the minus sign.
void VLMConnectionViewController::moveViewUp(double distance) {
    lift_.move(*view(), -distance);
}

void VLMConnectionViewController::restoreView() {
    lift_.restore(*view());
}

// ---- get password

bool VLMConnectionViewController::regexNumber(const std::string& text) {
    static const auto pattern = plat::Regex::make("^[0-9]{11}$");
    return pattern && pattern->matchesWholeText(text);
}

// Sends nothing yet: a good number only opens the overlay, and the request waits for its confirm
// button. The text is checked as typed, without the trimming that the login does, so a blank in it
// is refused.
void VLMConnectionViewController::getPasswordButtonPressed() {
    ASSERT_MAIN_THREAD();
    view()->endEditing(true);
    if (!regexNumber(phoneNumberTextField->text())) {
        setInfoLabelWithError("请输入正确的手机号");
        return;
    }
    presentWarningViewForGetPassword(true);
}

// The argument is not read. Dropping the old reference first means that a failed load leaves no
// overlay recorded, and dismissWarningView() then has nothing to do.
void VLMConnectionViewController::presentWarningViewForGetPassword(bool) {
    textMessageInfoView.reset();
    auto overlay = VLMTextMessageInfoView::loadFromNib();
    if (!overlay) return;
    textMessageInfoView = overlay;
    auto root = view();
    overlay->phoneLabel->setText(phoneNumberTextField->text());
    overlay->setFrame(root->bounds());
    overlay->setBackgroundColor(plat::Color::clearColor());
    root->addSubview(overlay);
    auto card = overlay->containerView;
    const plat::Rect b = overlay->bounds();
    const double cardWidth = card->frame().width(), cardHeight = card->frame().height();
    // The card starts just below the visible area and the animation brings it to the middle. For a
    // height of 568 and a card of 200, y goes from 568 to 184 while the background darkens.
    card->setFrame({(b.width() - cardWidth) / 2, b.height(), cardWidth, cardHeight});
    auto weak = plat::weakSelf(this);
    plat::View::animateWithSpring(
        plat::Seconds(kOverlayDuration), plat::Seconds(0), 1.0, 0, plat::AnimationOptionNone,
        [overlay, card, b, cardWidth, cardHeight] {
            card->setFrame(
                {(b.width() - cardWidth) / 2, (b.height() - cardHeight) / 2, cardWidth, cardHeight});
            overlay->setBackgroundColor(plat::Color::blackColor().withAlpha(0.8));
        },
        [weak, overlay](bool) {
            auto self = weak.lock();
            if (!self) return;
            // Wired only after the animation has ended, so a tap on a card still moving in cannot
            // start the opposite animation.
            self->wire(*overlay->returnButton, &VLMConnectionViewController::cancelButtonPressed);
            self->wire(*overlay->confirmButton,
                       &VLMConnectionViewController::confirmGetPasswordButtonPressed);
        });
}

// Plays the entry backwards. The closures hold the overlay, so it lives until it has slid out even
// if the screen lets go of it earlier.
void VLMConnectionViewController::dismissWarningView() {
    auto overlay = textMessageInfoView;
    if (!overlay) return;
    auto card = overlay->containerView;
    const plat::Rect c = card->frame();
    const double bottom = overlay->bounds().height();
    auto weak = plat::weakSelf(this);
    plat::View::animateWithSpring(
        plat::Seconds(kOverlayDuration), plat::Seconds(0), 1.0, 0, plat::AnimationOptionNone,
        [overlay, card, c, bottom] {
            card->setFrame({c.x(), bottom, c.width(), c.height()});
            overlay->setBackgroundColor(plat::Color::clearColor());
        },
        [weak, overlay](bool) {
            overlay->removeFromSuperview();
            // Another overlay may have been opened during the animation; only the one that has
            // just left is forgotten.
            if (auto self = weak.lock(); self && self->textMessageInfoView == overlay)
                self->textMessageInfoView.reset();
        });
}

void VLMConnectionViewController::cancelButtonPressed() {
    dismissWarningView();
}

// Closes the overlay, sends the request and, on a captive network, locks the link for the length
// of the countdown. The event takes its time here, at the tap, and its outcome when the answer
// arrives.
void VLMConnectionViewController::confirmGetPasswordButtonPressed() {
    ASSERT_MAIN_THREAD();
    auto event = VLMStatisticsManager::sharedManager().createEventWithType("getPassword");
    event->time = plat::Date::now();
    dismissWarningView();
    const std::string number = phoneNumberTextField->text();

    // The answers keep the screen: the event is recorded even when the screen has gone.
    auto self = plat::sharedSelf(this);
    const bool captive = VLMLoginFlow::isOnCaptiveNetwork();
    VLMLoginFlow::requestPassword(number, [self, event](const VLMPasswordRequestResult& result) {
        event->successful = result.sent;
        // The window is preferred so that the message stays visible above the screen; the view is
        // the fallback when the screen is in no window any more. Success and failure both show the
        // text of the result.
        std::shared_ptr<plat::View> window = self->view()->window();
        plat::Toast::show(result.text, window ? window : self->view(), plat::Seconds(kMessageDuration));
        VLMStatisticsManager::sharedManager().addEvent(event);
    });
    // Off the city networks the request is answered without a countdown.
    if (!captive) return;
    // Ends a timer that may still run; two of them would count down at double speed.
    stopCountdown();
    currentCount = kCountdownStart;
    getPasswordButton->setEnabled(false);
    // The underlined title has to go, or it would be shown instead of the plain text that
    // countdown() sets.
    getPasswordButton->setAttributedTitle(std::nullopt, plat::ControlStateNormal);
    countdownTimer = plat::RunLoop::main().scheduleRepeating(
        plat::Seconds(1.0), plat::bindWeak(this, &VLMConnectionViewController::countdown));
    // The timer fires for the first time after a second, so this call puts the first number up at
    // once.
    countdown();
}

// Shows the count and then lowers it. From a start of 3 the calls show 3 and 2; the third, two
// seconds after the first, brings the count to 0, stops the timer and puts the link back at once.
void VLMConnectionViewController::countdown() {
    getPasswordButton->setTitle(std::to_string(currentCount) + "秒后重试", plat::ControlStateNormal);
    --currentCount;
    if (currentCount < 1) {
        stopCountdown();
        getPasswordButton->setEnabled(true);
        setNormalGetPasswordTitle();
    }
}

// Ends the timer alone. The count, the title and the enabled state are left to the caller, as
// countdown() does when it reaches the end.
void VLMConnectionViewController::stopCountdown() {
    countdownTimer.cancel();
    countdownTimer = {};
}

// ---- information line

void VLMConnectionViewController::setInfoLabelWithError(const std::string& text) {
    // Text and colour are set together here and in setInfoLabelWithInfo(), so the red of an error
    // does not stay on a later notice.
    infoLabel->setText(text);
    infoLabel->setTextColor(paletteThemeRedColor());
}

void VLMConnectionViewController::setInfoLabelWithInfo(const std::string& text) {
    infoLabel->setText(text);
    infoLabel->setTextColor(paletteDarkTextColor());
}

// ---- login

void VLMConnectionViewController::connectButtonPressed() {
    ASSERT_MAIN_THREAD();
    const std::string phone = VLMAccountManager::trimmedText(phoneNumberTextField->text());
    const std::string password = VLMAccountManager::trimmedText(passwordTextField->text());
    if (!VLMAccountManager::isValidPhoneNumber(phone)) {
        setInfoLabelWithError(plat::localized("phonenumber_error"));
        return;
    }
    if (!VLMAccountManager::isValidPassword(password)) {
        setInfoLabelWithError(plat::localized("password_error"));
        return;
    }
    view()->endEditing(true);
    const VLMAccount account(phone, password, std::nullopt, VLMNetworkEnvironment::current());
    if (VLMLoginFlow::isOnCaptiveNetwork())
        doGeneralAuthenticationWithAccount(account);
    else
        doActualWSAuthenticationWithAccount(account);
}

// The flow is made at the first login and kept for further attempts, so its portalPassed hook is
// set only once. That hook asks for the advertisement without delay and ignores its answer.
std::shared_ptr<VLMLoginFlow> VLMConnectionViewController::loginFlow() {
    if (!loginFlow_) {
        loginFlow_ = VLMLoginFlow::create();
        loginFlow_->portalPassed = [] {
            VLMAdvertisePresenter::sharedInstance().presentAdWithDelay(0, [](bool) {});
        };
    }
    return loginFlow_;
}

// The common end of each failed login: the button comes back, the spinner goes and the error is
// shown, leaving the screen ready for another attempt. The delegate is told last, and only if the
// caller asks for it.
void VLMConnectionViewController::loginEndedWithError(const std::string& text, bool tellDelegate) {
    connectButton->setHidden(false);
    dismissActivityView();
    setInfoLabelWithError(text);
    if (!tellDelegate) return;
    if (auto owner = delegate.lock()) owner->onLoginFailed();
}

// The button is hidden for the length of the login, which also prevents a second start, and the
// spinner takes its place. loginEnded() undoes both. The answer is bound weakly, so it is dropped
// if the screen has been freed.
void VLMConnectionViewController::doGeneralAuthenticationWithAccount(const VLMAccount& account) {
    connectButton->setHidden(true);
    showAcitivityView();
    loginFlow()->loginThroughPortal(account, plat::bindWeak(this, &VLMConnectionViewController::loginEnded));
}

// Leaves the button in view and shows no spinner; the clean-up in loginEnded() then changes
// nothing.
void VLMConnectionViewController::doActualWSAuthenticationWithAccount(const VLMAccount& account) {
    loginFlow()->loginToWebService(account, plat::bindWeak(this, &VLMConnectionViewController::loginEnded));
}

// Each failure returns from inside the switch, so the lines below it run for a successful login
// only.
void VLMConnectionViewController::loginEnded(const VLMLoginResult& result) {
    switch (result.outcome) {
        case VLMLoginOutcome::LoggedIn:
            break;
        case VLMLoginOutcome::NoNetwork:
            return loginEndedWithError("无法连接网络", true);
        case VLMLoginOutcome::PortalNotStarted:
            return loginEndedWithError(kBusyText, true);
        case VLMLoginOutcome::PortalRefused:
            return loginEndedWithError(
                VLMCaptiveAuthenticationResolver().resolveAuthenticationError(result.error), true);
        case VLMLoginOutcome::WebServiceNotStarted:
            // The one failure kept from the delegate: the text appears, but onLoginFailed() is not
            // called.
            return loginEndedWithError(kBusyText, false);
        case VLMLoginOutcome::WebServiceRefused: {
            VLMWSAuthenticationResolver resolver;
            // The resolver leaves its text in message; when it finds none, the general failure
            // text is used.
            resolver.resolveAuthenticationResult(false, result.error);
            return loginEndedWithError(resolver.message.value_or(plat::localized("signin_vLM_failure")),
                                       true);
        }
    }
    connectButton->setHidden(false);
    dismissActivityView();
    // The screen stays open for kSuccessDelay, and a disabled button keeps a second login from
    // starting in that time.
    connectButton->setEnabled(false);
    connectButton->setAlpha(0.8);
    setInfoLabelWithInfo("登录成功~");
    // The strong pointer keeps the screen until the delay is over, so the success is reported even
    // if nothing else holds it. The delegate hears of it before the dismissal begins.
    plat::RunLoop::main().dispatchAfter(plat::Seconds(kSuccessDelay), [self = plat::sharedSelf(this)] {
        if (auto owner = self->delegate.lock()) owner->onLoginSucceeded();
        VLMAuthenticationCoordinator::sharedInstance().dismissConnectionViewController();
    });
}

// ---- giving up

void VLMConnectionViewController::cancelButtonAction() {
    auto alert = plat::AlertController::make("提示",
                                             forAuthen ? "Velmora WiFi需要登录才能使用，确定不登录吗？"
                                                       : "需要登录才能使用相关功能，确定不登录吗？",
                                             plat::AlertControllerStyle::Alert);
    alert->addAction(plat::AlertAction::make("取消", plat::AlertActionStyle::Cancel));
    auto weak = plat::weakSelf(this);
    alert->addAction(
        plat::AlertAction::make("确定", plat::AlertActionStyle::Default, [weak](plat::AlertAction&) {
            auto self = weak.lock();
            if (!self) return;
            if (auto owner = self->delegate.lock()) owner->onLoginGiveup();
            VLMAuthenticationCoordinator::sharedInstance().dismissConnectionViewController();
        }));
    presentViewController(alert, true);
}

// For a screen already in view: empties the old password and opens the keyboard at once. The
// passwordChange flag serves a screen that has yet to appear, and leaves the text alone.
void VLMConnectionViewController::showPasswordChange() {
    passwordTextField->setText("");
    passwordTextField->becomeFirstResponder();
}

void VLMConnectionViewController::showAcitivityView() {
    if (activityView) return;
    activityView = std::make_shared<plat::ActivityIndicatorView>(plat::ActivityIndicatorView::Style::Gray);
    // Button and spinner are both children of the root view, so the button's centre can be used
    // without conversion, even while it is hidden.
    activityView->setCenter(connectButton->center());
    view()->addSubview(activityView);
    activityView->startAnimating();
}

// Both login paths end here, also the one that made no spinner, hence the return on null. Clearing
// the pointer lets the next login make a new one.
void VLMConnectionViewController::dismissActivityView() {
    if (!activityView) return;
    activityView->stopAnimating();
    activityView->removeFromSuperview();
    activityView.reset();
}
