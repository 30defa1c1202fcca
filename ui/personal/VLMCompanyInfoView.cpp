/*
 * Lays three small gray labels along the bottom edge of a view and turns a tap on the underlined
 * number into a phone call. A view has to come from make, because the constructor alone leaves the
 * labels null and layoutSubviews dereferences them. A tap shows a prompt with this view as its
 * delegate; the dismissal comes back through didDismissWithButtonIndex, and dialIfChosen opens the
 * tel: URL.
 */
#include "ui/personal/VLMCompanyInfoView.h"

#include "platform/core/BuildSettings.h"
#include "platform/system/Application.h"
#include "platform/text/Localization.h"
#include "platform/ui/GestureRecognizer.h"
#include "ui/common/Palette.h"

namespace {

std::shared_ptr<plat::Label> makeLabel(plat::View& parent) {
    auto label = std::make_shared<plat::Label>();
    label->setFont(plat::Font::systemFont(VLMCompanyInfoView::kFontSize));
    label->setTextColor(paletteGrayTextColor());
    parent.addSubview(label);
    return label;
}

}  // namespace

std::shared_ptr<VLMCompanyInfoView> VLMCompanyInfoView::make(const plat::Rect& frame) {
    auto view = std::make_shared<VLMCompanyInfoView>(frame);
    view->initComponent();
    return view;
}

std::string VLMCompanyInfoView::hotlineNumber() {
    return plat::BuildSettings::shared().string("hotlineNumber");
}

void VLMCompanyInfoView::initComponent() {
    setBackgroundColor(paletteClearColor());
    companyLabel = makeLabel(*this);
    companyLabel->setText(plat::localized("tarvelion"));
    phoneLabel = makeLabel(*this);
    phoneLabel->setText(plat::localized("servicephone"));
    numberLabel = makeLabel(*this);
    plat::TextAttributes underlined;
    underlined.font = plat::Font::systemFont(kFontSize);
    underlined.foregroundColor = paletteGrayTextColor();
    underlined.underline = plat::UnderlineStyle::Single;
    numberLabel->setAttributedText(plat::AttributedString(hotlineNumber(), underlined));
    numberLabel->userInteractionEnabled = true;
    // The label lives in this view, so the recognizer never outlives it.
    numberLabel->addGestureRecognizer(
        plat::TapGestureRecognizer::make([this](plat::GestureRecognizer&) { onPhoneNumberTapped(); }));
    // The sizes are fixed here once; layoutSubviews only moves the labels, so text changed later
    // needs another sizeToFit.
    for (auto* label : {companyLabel.get(), phoneLabel.get(), numberLabel.get()}) label->sizeToFit();
}

void VLMCompanyInfoView::layoutSubviews() {
    plat::View::layoutSubviews();
    const plat::Rect bounds = this->bounds();
    // Keeps the label's size and sets its bottom 2 points above the view's: at height 40, a label
    // 15 high gets y = 23.
    auto bottomAligned = [&](plat::Label& label, double x) {
        const plat::Rect f = label.frame();
        label.setFrame({x, bounds.height() - kBottomInset - f.height(), f.width(), f.height()});
    };
    bottomAligned(*companyLabel, kSideInset);
    bottomAligned(*numberLabel, bounds.width() - kSideInset - numberLabel->frame().width());
    // Must come after numberLabel is placed, since it starts from that label's new left edge. At
    // width 320 a number 80 wide starts at 220, so a caption 60 wide starts at 160.
    bottomAligned(*phoneLabel, numberLabel->frame().minX() - phoneLabel->frame().width());
}

std::shared_ptr<plat::AlertView> VLMCompanyInfoView::showCallPrompt(
    std::weak_ptr<plat::AlertViewDelegate> delegate) {
    auto alert = std::make_shared<plat::AlertView>("", plat::localized("servicephone") + hotlineNumber(),
                                                   std::move(delegate), plat::localized("cancel"),
                                                   std::vector<std::string>{plat::localized("call")});
    alert->show();
    return alert;
}

void VLMCompanyInfoView::dialIfChosen(const plat::AlertView& alert, int buttonIndex) {
    // Cancelling, or any index but the first other button, ends here without a call.
    if (buttonIndex != alert.firstOtherButtonIndex()) return;
    plat::ApplicationCore::shared().openURL("tel://" + hotlineNumber());
}

void VLMCompanyInfoView::onPhoneNumberTapped() {
    // The view must be owned by a shared_ptr for shared_from_this; the prompt receives it as a
    // weak_ptr.
    showCallPrompt(std::dynamic_pointer_cast<VLMCompanyInfoView>(shared_from_this()));
}

void VLMCompanyInfoView::didDismissWithButtonIndex(plat::AlertView& alert, int buttonIndex) {
    dialIfChosen(alert, buttonIndex);
}
