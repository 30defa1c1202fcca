/*
 * Lays out and fills a shortcut tile: buildInterface makes the icon and title once, layoutSubviews
 * centres them as one block, and updateWithItem replaces their contents for each item.
 */
#include "ui/common/VLMAppShortCutCollectionViewCell.h"

#include "platform/graphics/Image.h"
#include "ui/common/Palette.h"

namespace {
constexpr double kIconSize = 60;
constexpr double kTitleHeight = 20;
constexpr double kGap = 6;
}  // namespace

void VLMAppShortCutCollectionViewCell::buildInterface() {
    imageView = std::make_shared<plat::ImageView>(plat::Rect{0, 0, kIconSize, kIconSize});
    imageView->contentMode = plat::ContentMode::ScaleAspectFit;
    titleLabel = std::make_shared<plat::Label>();
    titleLabel->setFont(plat::Font::systemFont(13));
    titleLabel->setTextColor(paletteDarkTextColor());
    titleLabel->setTextAlignment(plat::TextAlignment::Center);
    contentView()->addSubview(imageView);
    contentView()->addSubview(titleLabel);
}

void VLMAppShortCutCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    // Layout can be asked for before buildInterface has made the subviews.
    if (!imageView) return;
    const plat::Rect b = contentView()->bounds();
    // Icon, gap and title together take 86 points. A content view 100 high gives top 7, so the
    // icon spans 7 to 67 and the title starts at 73.
    const double top = (b.height() - kIconSize - kGap - kTitleHeight) / 2;
    imageView->setFrame({(b.width() - kIconSize) / 2, top, kIconSize, kIconSize});
    titleLabel->setFrame({4, top + kIconSize + kGap, b.width() - 8, kTitleHeight});
}

void VLMAppShortCutCollectionViewCell::updateWithItem(const VLMCollectionItemShortCut& item) {
    if (!imageView) return;
    const bool hasImage = item.imageName && !item.imageName->empty();
    // A null image is set on purpose: a reused tile would otherwise keep the icon of its last
    // item.
    imageView->setImage(hasImage ? plat::Image::named(*item.imageName) : nullptr);
    titleLabel->setText(item.appName.value_or(""));
}
