/*
 * Holds two screens that send text to the service. The first trims a suggestion, checks its
 * length, shows a waiting indicator while the request runs, and leaves only on success. It also
 * presents the second, which posts a typed description together with a zip archive as a multipart
 * form and closes without waiting for the answer. The trimming works on UTF-8 bytes, while the
 * length check counts UTF-16 units.
 */
#include "ui/personal/VLMFeedbackViewController.h"

#include "module/resources/VLMResourceManager.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Log.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"
#include "ui/common/Palette.h"
#include "ui/personal/VLMProfileFields.h"

namespace {

constexpr double kMargin = 15, kTextHeight = 150, kGap = 15, kButtonHeight = 44, kInfoHeight = 40;

// The length in bytes of the white space or line break at `at`, 0 when there is none.
std::size_t spaceAt(const std::string& text, std::size_t at) {
    // The entries are one to three bytes long, so a caller has to step by the returned size and
    // not by 1. None is the start of another, so their order does not matter.
    static const char* const kSpaces[] = {
        " ",        "\t",       "\n",           "\r",           "\v",          "\f",
        "\xC2\x85", "\xC2\xA0", "\xE3\x80\x80", "\xE2\x80\xA8", "\xE2\x80\xA9"};
    for (const char* space : kSpaces) {
        const std::string_view s(space);
        // Near the end of the text compare() sees fewer bytes and reports a mismatch, so nothing
        // is read past the end. The offset must not exceed text.size(), or compare() throws.
        if (text.compare(at, s.size(), s) == 0) return s.size();
    }
    // U+2000 to U+200A, the typographic spaces.
    if (text.compare(at, 2, "\xE2\x80") == 0 && at + 2 < text.size()) {
        // The cast is needed where char is signed: the byte 0x80 would otherwise read as -128 and
        // fail the range test.
        const auto last = static_cast<unsigned char>(text[at + 2]);
        if (last >= 0x80 && last <= 0x8A) return 3;
    }
    return 0;
}

// The button comes back already added to the parent but without a frame, which the caller has to
// set.
std::shared_ptr<plat::Button> makeRedButton(plat::View& parent, const std::string& title) {
    auto button = plat::Button::make();
    button->setTitle(title, plat::ControlStateNormal);
    styleButtonWithKind(*button, VLMButtonKindRed);
    parent.addSubview(button);
    return button;
}

std::shared_ptr<plat::TextView> makeTextView(plat::View& parent, const std::string& placeholder) {
    auto textView = std::make_shared<plat::TextView>();
    textView->placeholder = placeholder;
    textView->font = plat::Font::systemFont(15);
    styleFeedbackTextView(*textView);
    parent.addSubview(textView);
    return textView;
}

}  // namespace

// Moves forward from the front by the lengths spaceAt() reports, then back from the end one
// character at a time, and cuts once. For a text of white space alone the first loop reaches the
// end, the second does not run and the result is empty. White space between words stays.
std::string trimmedFeedbackText(const std::string& text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t n = spaceAt(text, begin);
        if (n == 0) break;
        begin += n;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back over one UTF-8 sequence.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        // The white space must fill the whole last sequence. For "a" followed by a three-byte
        // ideographic space, end is 4 and start steps back to 1; spaceAt() gives 3, which equals 4
        // - 1, so end becomes 1.
        if (spaceAt(text, start) != end - start) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

void styleFeedbackTextView(plat::TextView& textView) {
    textView.setBackgroundColor(paletteWhiteColor());
    textView.layer()->borderColor = paletteBorderGrayColor();
    textView.layer()->borderWidth = 0.5;
    textView.layer()->cornerRadius = 5;
}

VLMFeedbackViewController::VLMFeedbackViewController() {
    setPageName(kPageName);
    setTitle(plat::localized("user_feedback"));
}

void VLMFeedbackViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(paletteBackgroundGrayColor());
    scrollView = std::make_shared<plat::ScrollView>(root->bounds());
    scrollView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    scrollView->setContentInset({0, 0, 0, 0});
    root->addSubview(scrollView);

    const double width = root->bounds().width() - 2 * kMargin;
    // From here y is the top edge of the next view. With a bar of height H the text starts at H +
    // 15, the submit button at H + 180, the note at H + 254 and the report button at H + 301.5,
    // which makes the content H + 360.5 high.
    double y = plat::NavigationBar::kHeight + kGap;
    inputTextView = makeTextView(*scrollView, plat::localized("please_send_suggestion_message"));
    inputTextView->setFrame({kMargin, y, width, kTextHeight});
    y += kTextHeight + kGap;
    submitButton = makeRedButton(*scrollView, plat::localized("提交"));
    submitButton->setFrame({kMargin, y, width, kButtonHeight});
    y += kButtonHeight + 2 * kGap;
    infoLabel = std::make_shared<plat::Label>(plat::Rect{kMargin, y, width, kInfoHeight});
    infoLabel->setFont(plat::Font::systemFont(13));
    infoLabel->setTextColor(paletteGrayTextColor());
    infoLabel->setNumberOfLines(0);
    infoLabel->setText(plat::localized("please_send_report_message"));
    scrollView->addSubview(infoLabel);
    y += kInfoHeight + kGap / 2;
    sendPRTButton = makeRedButton(*scrollView, plat::localized("send_problem_report"));
    sendPRTButton->setFrame({kMargin, y, width, kButtonHeight});
    scrollView->setContentSize({root->bounds().width(), y + kButtonHeight + kGap});

    auto weak = plat::weakSelf(this);
    // The targets are bound weakly because this screen owns the buttons, and a strong reference
    // back would keep it alive.
    submitButton->addTarget(plat::bindWeak(weak, &VLMFeedbackViewController::onSubmitButtonPressed),
                            plat::ControlEventTouchUpInside, weak);
    sendPRTButton->addTarget(plat::bindWeak(weak, &VLMFeedbackViewController::onSendPRTButtonPressed),
                             plat::ControlEventTouchUpInside, weak);
}

void VLMFeedbackViewController::onSubmitButtonPressed() {
    LOG_DEBUG("{}", __func__);
    const std::string text = trimmedFeedbackText(inputTextView->text());
    // Counted after trimming, so blanks do not help a text over the limit. A single Chinese
    // character in the basic plane counts 1 and is refused, while one emoji stored as a surrogate
    // pair counts 2 and passes.
    if (utf16Length(text) < kMinimumLength) {
        plat::Toast::show(plat::localized("print_error_too_short"), view(), plat::Seconds(kShortMessage));
        return;
    }
    // The thanks wait for the answer, so one suggestion is on its way at a time.
    if (activityView.isAnimating()) return;
    // The indicator doubles as the busy flag tested above, so each handler has to stop it;
    // otherwise further suggestions from this screen would be turned away.
    activityView.show(view(), plat::ActivityIndicatorView::Style::Gray, plat::sharedSelf(this));
    auto weak = plat::weakSelf(this);
    submitUserFeedback(
        text,
        [weak] {
            // The person may have left before the answer came; then there is no screen to show a
            // toast on or to pop.
            auto screen = weak.lock();
            if (!screen) return;
            screen->activityView.stop();
            // The thanks stay on the screen underneath once this one has gone.
            auto parent = screen->parentViewController();
            // Comes before the pop, while this screen still has the parent whose view carries the
            // toast.
            plat::Toast::show(plat::localized("thx_for_your_suggestion"),
                              parent ? parent->view() : screen->view(), plat::Seconds(kShortMessage),
                              plat::Image::named("icon_general_tick"));
            if (auto navigation = screen->navigationController()) navigation->popViewControllerAnimated(true);
        },
        [weak](const std::string& message) {
            auto screen = weak.lock();
            if (!screen) return;
            screen->activityView.stop();
            // An empty message means the server gave no text of its own, so the local one is used.
            // The screen and its text stay, ready for another try.
            plat::Toast::show(message.empty() ? plat::localized("feedback_send_failure") : message,
                              screen->view(), plat::Seconds(kShortMessage));
        });
}

// Touches no screen itself; whatever the caller wants to show belongs in the callbacks. These are
// copied into the handlers because the answer can come after this call has returned.
void VLMFeedbackViewController::submitUserFeedback(const std::string& text, std::function<void()> success,
                                                   std::function<void(const std::string& message)> failure) {
    LOG_INFO("{} - feedback : {}", __func__, text);
    VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
        {.method = VLMRequestMethod::POST,
         .URLString = kFeedbackPath,
         .parameters = plat::Json{{"content", text}},
         .requestType = VLMRequestType::JSON,
         .httpType = VLMHttpType::TLS},
        [success](const auto&, const auto&) {
            if (success) success();
        },
        [failure](const auto&, const plat::ResponseObject& errorBody) {
            // A missing server message is passed on as an empty string, which
            // onSubmitButtonPressed() takes as the sign to use its own wording.
            if (failure) failure(VLMWebserviceManagerV2::serverMessage(errorBody).value_or(""));
        });
}

void VLMFeedbackViewController::onSendPRTButtonPressed() {
    // The new navigation controller gives the report screen a bar for its title and close button.
    presentViewController(
        std::make_shared<plat::NavigationController>(std::make_shared<VLMSendPRTViewController>()), true);
}

void VLMSendPRTViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    setTitle(plat::localized("send_problem_report"));
    auto root = view();
    root->setBackgroundColor(paletteBackgroundGrayColor());
    scrollView = std::make_shared<plat::ScrollView>(root->bounds());
    scrollView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    root->addSubview(scrollView);
    const double width = root->bounds().width() - 2 * kMargin;
    inputTextView = makeTextView(*scrollView, plat::localized("send_program_performance_data_to_server"));
    inputTextView->setFrame({kMargin, plat::NavigationBar::kHeight + kGap, width, kTextHeight});
    sendPRTButton = makeRedButton(*scrollView, plat::localized("send_problem_report"));
    // Placed from the text view's frame, so that frame has to be set first.
    sendPRTButton->setFrame({kMargin, inputTextView->frame().maxY() + kGap, width, kButtonHeight});

    auto weak = plat::weakSelf(this);
    sendPRTButton->addTarget(plat::bindWeak(weak, &VLMSendPRTViewController::onSendPRTButtonPressed),
                             plat::ControlEventTouchUpInside, weak);
    // As the first screen of its own navigation controller it has no back button, so this is the
    // way out without sending.
    navigationItem()->setRightBarButtonItem(plat::BarButtonItem::withTitle(
        plat::localized("close"), plat::BarButtonItemStyle::Plain,
        plat::bindWeak(weak, &VLMSendPRTViewController::onCloseButtonPressed)));
}

void VLMSendPRTViewController::viewDidLayoutSubviews() {
    plat::ViewController::viewDidLayoutSubviews();
    // Set again on each layout pass so that the scrollable width follows the view's bounds when
    // they change. The content ends at the button's lower edge.
    scrollView->setContentSize({view()->bounds().width(), sendPRTButton->frame().maxY()});
}

void VLMSendPRTViewController::sendPRT(const std::string& description) {
    // Without an archive (its making logged the error) the report goes with an empty file.
    auto archive = VLMResourceManager::sharedManager().createZipFile().value_or(plat::Data());
    // The JSON argument is empty because the fields travel as form parts. The builder owns its
    // copy of the description and the archive, and neither handler refers to a screen, so the
    // request does not depend on the one that started it.
    VLMWebserviceManagerV2::sharedInstance().POST(
        kReportPath, plat::Json(),
        [description, zip = std::move(archive)](plat::MultipartFormData& form) {
            form.appendPart(description, "userDescription");
            form.appendPart(plat::Data("iOS"), "deviceOs");
            form.appendPart(zip, "file", "prt.zip", "application/zip");
        },
        VLMRequestType::Form, VLMResponseType::JSON, VLMHttpType::TLS,
        [](const auto&, const auto&) { LOG_DEBUG("{} - success", "sendPRT"); },
        [](const auto&, const auto&) { LOG_DEBUG("{} - failure", "sendPRT"); });
}

void VLMSendPRTViewController::onSendPRTButtonPressed() {
    // The description goes as typed, with no trimming or minimum length, so an empty one is
    // accepted too.
    sendPRT(inputTextView->text());
    dismissViewController(true);
}

void VLMSendPRTViewController::onCloseButtonPressed() {
    dismissViewController(true);
}
