#pragma once

#include <memory>
#include <string>

#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The operator's company name and customer-service hotline along the bottom edge; a tap on the
// number offers to call it.
class VLMCompanyInfoView : public plat::View, public plat::AlertViewDelegate {
public:
    static constexpr double kSideInset = 20, kBottomInset = 2, kFontSize = 12;

    // initWithFrame: the view with its labels.
    static std::shared_ptr<VLMCompanyInfoView> make(const plat::Rect& frame = {});
    explicit VLMCompanyInfoView(const plat::Rect& frame = {}) : plat::View(frame) {}
    // The build's "hotlineNumber".
    static std::string hotlineNumber();
    // The prompt before calling the hotline ("cancel", "call"), shown; `dialIfChosen` on its dismissal
    // dials when "call" was chosen.
    static std::shared_ptr<plat::AlertView> showCallPrompt(std::weak_ptr<plat::AlertViewDelegate> delegate);
    static void dialIfChosen(const plat::AlertView& alert, int buttonIndex);

    void layoutSubviews() override;
    void onPhoneNumberTapped();
    void didDismissWithButtonIndex(plat::AlertView& alert, int buttonIndex) override;

    std::shared_ptr<plat::Label> companyLabel;
    std::shared_ptr<plat::Label> phoneLabel;
    std::shared_ptr<plat::Label> numberLabel;

private:
    void initComponent();
};
