#include "ui/wifi/VLMConnectionIndicator.h"

#include <string>

#include "platform/graphics/Text.h"
#include "platform/ui/Layer.h"
#include "ui/shell/Palette.h"

namespace {
constexpr double kHeight = 32, kImageSize = 20, kPadding = 10, kSpacing = 6;
}

std::shared_ptr<VLMConnectionIndicator> VLMConnectionIndicator::make() {
    auto pill = std::make_shared<VLMConnectionIndicator>();
    pill->addSubview(pill->imageView);
    pill->addSubview(pill->label);
    return pill;
}

VLMConnectionIndicator::VLMConnectionIndicator() : plat::View(plat::Rect{0, 0, 0, kHeight}) {
    setBackgroundColor(paletteBlackColor().withAlpha(0.7));
    layer()->cornerRadius = kHeight / 2;
    setClipsToBounds(true);
    imageView = std::make_shared<plat::ImageView>(plat::Rect{0, 0, kImageSize, kImageSize});
    imageView->contentMode = plat::ContentMode::ScaleAspectFit;
    label = std::make_shared<plat::Label>();
    label->setFont(plat::Font::systemFont(14));
    label->setTextColor(paletteWhiteColor());
}

void VLMConnectionIndicator::showAsConnecting() {
    label->setText("登录中");
    imageView->setImage(plat::Image::named("icon_process_1"));
    imageView->animationImages.clear();
    for (int frame = 1; frame <= 3; ++frame)
        imageView->animationImages.push_back(plat::Image::named("icon_process_" + std::to_string(frame)));
    imageView->animationDuration = 1.0;
    imageView->animationRepeatCount = 0;
    imageView->startAnimating();
    setNeedsLayout();
}

void VLMConnectionIndicator::showAsConnected() {
    label->setText("登录成功");
    imageView->stopAnimating();
    imageView->setImage(plat::Image::named("icon_success"));
    setNeedsLayout();
}

plat::Size VLMConnectionIndicator::sizeThatFits(plat::Size) const {
    const plat::Size text = plat::measureText(label->text(), label->font());
    return {kPadding + kImageSize + kSpacing + text.width + kPadding, kHeight};
}

void VLMConnectionIndicator::layoutSubviews() {
    plat::View::layoutSubviews();
    const plat::Rect b = bounds();
    imageView->setFrame({kPadding, (b.height() - kImageSize) / 2, kImageSize, kImageSize});
    label->setFrame(
        {kPadding + kImageSize + kSpacing, 0, b.width() - kPadding * 2 - kImageSize - kSpacing, b.height()});
}
