#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "captive/VLMAuthenticationCoordinator.h"
#include "captive/VLMLoginFlow.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "ui/common/VLMKeyboardLift.h"
#include "ui/wifi/VLMTextMessageInfoView.h"

class VLMAccount;

// The screen on which the user types the phone number and the SMS password, asks for such a password
// and logs in: on a city network through the captive portal first, then into the web service. Shown
// and taken away by the authentication coordinator only. Main loop only.
class VLMConnectionViewController : public plat::ViewController, public plat::TextFieldDelegate {
public:
    static constexpr double kSuccessDelay = 1.5;
    static constexpr double kOverlayDuration = 0.5;
    static constexpr double kMessageDuration = 1.5;
    static constexpr std::int64_t kCountdownStart = 15;

    VLMConnectionViewController() = default;
    ~VLMConnectionViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    bool textFieldShouldReturn(plat::TextField& textField) override;
    void dismissKeyboard();

    void keyboardWillShow(const plat::Notification& notification);
    void keyboardWillHide(const plat::Notification& notification);
    void moveViewUp(double distance);
    void restoreView();

    void getPasswordButtonPressed();
    // The whole text is exactly 11 digits.
    static bool regexNumber(const std::string& text);
    void presentWarningViewForGetPassword(bool flag);
    void dismissWarningView();
    void cancelButtonPressed();
    void confirmGetPasswordButtonPressed();
    void countdown();

    void setInfoLabelWithError(const std::string& text);
    void setInfoLabelWithInfo(const std::string& text);

    void connectButtonPressed();
    void doGeneralAuthenticationWithAccount(const VLMAccount& account);
    void doActualWSAuthenticationWithAccount(const VLMAccount& account);

    void cancelButtonAction();
    void showPasswordChange();
    void showAcitivityView();
    void dismissActivityView();

    // Set before the screen shows.
    bool passwordChange = false;
    bool forAuthen = false;
    std::weak_ptr<VLMConnectionVCDelegate> delegate;

    std::shared_ptr<plat::View> navigationbarView;
    std::shared_ptr<plat::Label> titleLabel;
    std::shared_ptr<plat::TextField> phoneNumberTextField;
    std::shared_ptr<plat::TextField> passwordTextField;
    std::shared_ptr<plat::Button> getPasswordButton;
    std::shared_ptr<plat::Button> connectButton;
    std::shared_ptr<VLMTextMessageInfoView> textMessageInfoView;
    std::shared_ptr<plat::View> passwordBackgroundView;
    std::shared_ptr<plat::Button> cancelButton;
    std::shared_ptr<plat::Label> infoLabel;
    std::shared_ptr<plat::Label> descriptionLabel;
    std::shared_ptr<plat::ActivityIndicatorView> activityView;
    plat::TimerHandle countdownTimer;
    std::int64_t currentCount = 0;

private:
    void buildViews();
    void configureUI();
    void configureData();
    void setNormalGetPasswordTitle();
    // Runs `action` on a tap while the screen lives.
    void wire(plat::Button& button, void (VLMConnectionViewController::*action)());
    void stopCountdown();
    // Made on first use; the logins it runs end with the screen.
    std::shared_ptr<VLMLoginFlow> loginFlow();
    void loginEnded(const VLMLoginResult& result);
    void loginEndedWithError(const std::string& text, bool tellDelegate);

    std::shared_ptr<VLMLoginFlow> loginFlow_;
    VLMKeyboardLift lift_;
    plat::Subscription keyboard_;
};
