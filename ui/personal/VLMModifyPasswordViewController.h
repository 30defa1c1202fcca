#pragma once

#include <memory>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "ui/common/VLMKeyboardLift.h"
#include "ui/personal/VLMWaitingIndicator.h"

// Changes the account's password on the web service, then stores the new one with the account. A
// modal form; no password reaches the log. Main loop only.
class VLMModifyPasswordViewController : public plat::ViewController, public plat::TextFieldDelegate {
public:
    static constexpr std::size_t kMinimumLength = 6;
    static constexpr double kSuccessMessage = 1.5, kBarHeight = 64, kButtonMargin = 10;

    // UTF-16 code units, as typed.
    static bool isLongEnough(const std::string& password);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void configureUI();
    void confirmButtonPressed();
    void closeButtonPressed();
    bool textFieldShouldReturn(plat::TextField& field) override;
    void onTapGestureHandled();
    // `keyboardHeight`: the height of the keyboard's end frame.
    void keyboardWillShow(double keyboardHeight);
    void keyboardWillHide();
    void moveViewUp(double distance);
    void restoreView();
    void showActivityView();
    void stopActivityView();

    std::shared_ptr<plat::Label> currentPasswordLabel, xinPasswordLabel, confirmPasswordLabel;
    std::shared_ptr<plat::TextField> currentPasswordField, nextPasswordField, confirmPasswordField;
    std::shared_ptr<plat::Button> confirmButton;
    VLMWaitingIndicator activityView;

private:
    void buildViews();
    void setSubmitEnabled(bool enabled);
    void showError(const std::string& message);
    // Where the view rests under the bar; the keyboard moves it up from here and back.
    VLMKeyboardLift lift_;
    plat::Subscription keyboard_;
};
