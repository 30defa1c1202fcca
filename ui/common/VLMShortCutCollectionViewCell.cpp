/*
 * Shows a shortcut as a centred icon; buildInterface() creates the image view that layout and
 * updates rely on.
 */
#include "ui/common/VLMShortCutCollectionViewCell.h"

#include "platform/graphics/Image.h"

namespace {
constexpr double kIconSize = 60;
}

void VLMShortCutCollectionViewCell::buildInterface() {
    imageView = std::make_shared<plat::ImageView>(plat::Rect{0, 0, kIconSize, kIconSize});
    imageView->contentMode = plat::ContentMode::ScaleAspectFit;
    contentView()->addSubview(imageView);
}

void VLMShortCutCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    // The icon keeps its 60-point size, so only its centre moves: in a 100 by 80 cell it starts at
    // (20, 10).
    if (imageView) imageView->setCenter(contentView()->bounds().center());
}

void VLMShortCutCollectionViewCell::updateWithItem(const VLMCollectionItemShortCut& item) {
    if (!imageView) return;
    // A missing or empty name clears the image, so a reused cell does not keep its old icon.
    imageView->setImage(item.imageName && !item.imageName->empty() ? plat::Image::named(*item.imageName)
                                                                   : nullptr);
}
