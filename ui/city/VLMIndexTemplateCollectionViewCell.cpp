/*
 * Builds, lays out and fills one dashboard tile. buildInterface makes the views, awakeFromNib then
 * hides the selection bar, layoutSubviews places everything from the current bounds, and updateUI
 * copies the data source in. The owner sets datasource first and then calls updateUI, since
 * assigning it alone changes nothing on screen.
 */
#include "ui/city/VLMIndexTemplateCollectionViewCell.h"

#include "platform/ui/Layer.h"
#include "ui/city/VLMCityViews.h"
#include "ui/common/Palette.h"

void VLMIndexTemplateCollectionViewCell::buildInterface() {
    setBackgroundColor(paletteWhiteColor());
    auto content = contentView();
    titleImageView = std::make_shared<plat::ImageView>();
    titleImageView->contentMode = plat::ContentMode::Center;
    titleImageView->layer()->cornerRadius = 4;
    // The radius alone would not cut an image that reaches the corners; clipping does.
    titleImageView->setClipsToBounds(true);
    titleLabel = vlm_label(14, paletteDarkTextColor());
    valueLabel = vlm_label(22, paletteDarkTextColor(), true, plat::TextAlignment::Center);
    valueLabel->adjustsFontSizeToFitWidth = true;
    // A long value shrinks to 0.6 of its 22 points, 13.2, before it is cut off.
    valueLabel->minimumScaleFactor = 0.6;
    leftDetailLabel = vlm_label(12, paletteLightTextColor());
    rightDetailLabel = vlm_label(12, paletteLightTextColor(), false, plat::TextAlignment::Right);
    rightImageView = std::make_shared<plat::ImageView>();
    rightImageView->contentMode = plat::ContentMode::Center;
    selectedIndicator = std::make_shared<plat::View>();
    for (const std::shared_ptr<plat::View>& view : std::initializer_list<std::shared_ptr<plat::View>>{
             titleImageView, titleLabel, valueLabel, leftDetailLabel, rightDetailLabel, rightImageView,
             selectedIndicator})
        content->addSubview(view);
}

void VLMIndexTemplateCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    // Uses the view made in buildInterface, so that has to run first.
    selectedIndicator->setHidden(true);
}

void VLMIndexTemplateCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    const double inset = 10, w = b.width() - 2 * inset;
    titleImageView->setFrame({inset, 12, 24, 24});
    titleLabel->setFrame({inset + 30, 12, w - 30, 24});
    valueLabel->setFrame({inset, b.height() / 2 - 18, w, 36});
    const double detailTop = b.height() - 32;
    // Both details reach 10 points past the middle. In a tile 120 wide, w is 100: the left one
    // spans 10 to 70 and the right one 50 to 110, so two long texts can overlap by 20 points.
    leftDetailLabel->setFrame({inset, detailTop, w / 2 + 10, 20});
    rightDetailLabel->setFrame({inset + w / 2 - 10, detailTop, w / 2 + 10, 20});
    rightImageView->setFrame({b.width() - inset - 20, detailTop, 20, 20});
    selectedIndicator->setFrame({0, b.height() - 3, b.width(), 3});
}

void VLMIndexTemplateCollectionViewCell::updateUI() {
    if (!datasource) return;
    const plat::Color valueColor = datasource->valueColor();
    selectedIndicator->setBackgroundColor(valueColor);
    titleLabel->setText(datasource->title());
    titleImageView->setImage(datasource->titleImage());
    titleImageView->setBackgroundColor(datasource->imageBackgroundColor().value_or(paletteClearColor()));
    valueLabel->setTextColor(valueColor);
    valueLabel->setText(datasource->value());
    leftDetailLabel->setText(datasource->leftDetail().value_or(""));
    rightDetailLabel->setText(datasource->rightDetail().value_or(""));
    // Read once, so that the two hidden flags and the image shown agree.
    auto image = datasource->rightImage();
    rightDetailLabel->setHidden(image != nullptr);
    rightImageView->setHidden(image == nullptr);
    rightImageView->setImage(image);
}

void VLMIndexTemplateCollectionViewCell::setIndicatorVisible(bool) {}
