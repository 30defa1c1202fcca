#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

// Takes the code the operator sent by SMS for this device to become the account's main device, and
// sends it; on success it goes away and then announces the change. Shown as the root of a navigation
// controller presented modally. Main loop only.
class VLMAuthenticationChallengeViewController : public plat::ViewController {
public:
    static constexpr std::int64_t kResendCountdown = 15;
    static constexpr double kSpinnerLimit = 40;
    static constexpr double kCodeErrorDuration = 1.0, kChangeFailedDuration = 1.5,
                            kResendFailedDuration = 3.0;

    VLMAuthenticationChallengeViewController() = default;
    ~VLMAuthenticationChallengeViewController() override;

    void configureUI();
    void viewDidLoad() override;

    void onConfirmButtonPressed();
    void onResendButtonPressed();
    void performCountDownOnResendButton();
    void updateResendButton();
    void showActivityView();
    void stopActivityView();
    void onGiveUpButtonPressed();
    void handleGesture();

    // Not used by the screen.
    std::weak_ptr<plat::ViewController> deviceManageViewController;
    std::shared_ptr<plat::TextField> challengeTextFiled;
    std::shared_ptr<plat::Button> confirmButton;
    std::shared_ptr<plat::Button> resendButton;
    std::shared_ptr<plat::Label> messageLabel;
    std::shared_ptr<plat::Label> infoLabel;
    std::int64_t countDown = 0;
    std::shared_ptr<plat::ActivityIndicatorView> activityView;

private:
    void buildViews();
    void showMessage(const std::string& text, double seconds);

    plat::TimerHandle countdownTick_;
};
