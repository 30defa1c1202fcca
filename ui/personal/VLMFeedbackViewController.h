#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "ui/personal/VLMWaitingIndicator.h"

// Trims white space and line breaks (the ideographic space and no-break space included) from both
// ends.
std::string trimmedFeedbackText(const std::string& text);

// A written suggestion to the operator, and the way to the problem report. The thanks come once the
// service has taken the suggestion; a refusal or failure says so and keeps the text. The text never
// reaches the log. Main loop only.
class VLMFeedbackViewController : public plat::ViewController {
public:
    static constexpr std::size_t kMinimumLength = 2;  // UTF-16 code units, after trimming
    static constexpr double kShortMessage = 1.0;
    static constexpr const char* kPageName = "UserFeedBackView";
    static constexpr const char* kFeedbackPath = "api/feedback/user";

    VLMFeedbackViewController();
    void viewDidLoad() override;

    void onSubmitButtonPressed();
    // Sends {"content": text}; `success` or `failure` (the server's message, when it gave one) runs on
    // the answer, each only when given.
    static void submitUserFeedback(const std::string& text, std::function<void()> success,
                                   std::function<void(const std::string& message)> failure);
    void onSendPRTButtonPressed();

    std::shared_ptr<plat::ScrollView> scrollView;
    std::shared_ptr<plat::TextView> inputTextView;
    std::shared_ptr<plat::Button> submitButton;
    std::shared_ptr<plat::Label> infoLabel;
    std::shared_ptr<plat::Button> sendPRTButton;
    VLMWaitingIndicator activityView;
};

// The problem report: a description sent with the archive of the log files. A report whose archive
// cannot be made is not sent and the person is told. Presented in a navigation controller of its own.
class VLMSendPRTViewController : public plat::ViewController {
public:
    static constexpr const char* kReportPath = "api/feedback/crashReport";

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Sends "userDescription" (as typed), "deviceOs" and the log archive as "file" (empty when the
    // archive cannot be made).
    static void sendPRT(const std::string& description);
    void onSendPRTButtonPressed();
    void onCloseButtonPressed();

    std::shared_ptr<plat::Button> sendPRTButton;
    std::shared_ptr<plat::TextView> inputTextView;
    std::shared_ptr<plat::ScrollView> scrollView;
};

// The grey rounded border of the feedback text views.
void styleFeedbackTextView(plat::TextView& textView);
