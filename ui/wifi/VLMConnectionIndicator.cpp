/*
 * Lays out a small pill of text and picture whose width follows the text. The factory makes it and
 * adds its parts; the two show methods then swap text and picture and report that the natural size
 * has changed. Measuring and layout use the same constants in opposite directions, so a change to
 * one calculation has to be matched in the other.
 */
#include "ui/wifi/VLMConnectionIndicator.h"

#include <string>

#include "platform/graphics/Text.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"

std::shared_ptr<VLMConnectionIndicator> VLMConnectionIndicator::make() {
    auto pill = std::make_shared<VLMConnectionIndicator>();
    pill->configureUI();
    return pill;
}

VLMConnectionIndicator::VLMConnectionIndicator(const plat::Rect& frame) : plat::View(frame) {
    infoLabel = std::make_shared<plat::Label>();
    indicatorView = std::make_shared<plat::ImageView>();
}

void VLMConnectionIndicator::configureUI() {
    setBackgroundColor(paletteBlackColor());
    layer()->cornerRadius = 4;
    setClipsToBounds(true);
    infoLabel->setTextColor(paletteWhiteColor());
    infoLabel->setFont(plat::Font::systemFont(18));
    indicatorView->contentMode = plat::ContentMode::Center;
    addSubview(infoLabel);
    addSubview(indicatorView);
    setNeedsLayout();
}

void VLMConnectionIndicator::showAsConnecting() {
    infoLabel->setText("登录中");
    indicatorView->setImage(plat::Image::named("icon_process_1"));
    // Emptied first, so that a repeated call does not pile up six frames.
    indicatorView->animationImages.clear();
    for (int frame = 1; frame <= 3; ++frame)
        indicatorView->animationImages.push_back(plat::Image::named("icon_process_" + std::to_string(frame)));
    indicatorView->animationDuration = 1.0;
    indicatorView->animationRepeatCount = 0;
    indicatorView->startAnimating();
    // The width is derived from the text, so the old size no longer holds once the text changes.
    invalidateIntrinsicContentSize();
}

void VLMConnectionIndicator::showAsConnected() {
    infoLabel->setText("登录成功");
    indicatorView->stopAnimating();
    indicatorView->setImage(plat::Image::named("icon_success"));
    invalidateIntrinsicContentSize();
}

plat::Size VLMConnectionIndicator::labelSize() const {
    return plat::measureText(infoLabel->text(), infoLabel->font());
}

// The offered size is ignored: the pill asks for the same size whatever room there is.
plat::Size VLMConnectionIndicator::sizeThatFits(plat::Size) const {
    // Centre offset and image place fix the label's width at the pill's less 40 points.
    return {labelSize().width + 2 * (kImageTrailing + kImageSize + kLabelGap - kLabelCentreOffset), kHeight};
}

void VLMConnectionIndicator::layoutSubviews() {
    plat::View::layoutSubviews();
    const plat::Rect b = bounds();
    const plat::Size text = labelSize();
    const double imageX = b.width() - kImageTrailing - kImageSize;
    indicatorView->setFrame({imageX, (b.height() - kImageSize) / 2, kImageSize, kImageSize});
    // The label's centre stays kLabelCentreOffset left of the pill's, its end kLabelGap before the image.
    const double end = imageX - kLabelGap;
    // Undoes the sum in sizeThatFits. A text 54 wide gives a pill of 94: imageX is 68, end 66 and
    // the label's centre 39, so the width is 2 * (66 - 39) = 54 and the label runs from 12 to 66.
    const double width = 2 * (end - (b.width() / 2 - kLabelCentreOffset));
    infoLabel->setFrame({end - width, (b.height() - text.height) / 2, width, text.height});
}
