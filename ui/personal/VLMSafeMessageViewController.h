#pragma once

#include <memory>

#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/personal/VLMWaitingIndicator.h"

class VLMTextFieldAlertView;

// Tells whether a personal safety message is set and sets a new one, typed into an alert. A modal
// form; the message never reaches the log and the screen keeps none. Main loop only.
class VLMSafeMessageViewController : public plat::ViewController, public plat::AlertViewDelegate {
public:
    static constexpr std::size_t kMinimumLength = 4, kMaximumLength = 50;
    static constexpr double kShortMessage = 1.0;

    void viewDidLoad() override;
    // The titles of the state at load; they do not follow later changes.
    void updateValue();
    void onUpdateButtonPressed();
    void cancelButtonPressed();
    void didDismissWithButtonIndex(plat::AlertView& alertView, int buttonIndex) override;
    void showActivityView();
    void stopActivityView();

    std::shared_ptr<plat::Button> button;
    VLMWaitingIndicator activityView;
    // The alert on screen, while it is.
    std::shared_ptr<VLMTextFieldAlertView> alert;
};
