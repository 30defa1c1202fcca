/*
 * Dims an unselected button and places its image under a centred title.
 */
#include "ui/common/VLMTopButton.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void VLMTopButton::setSelected(bool selected) {
    plat::Button::setSelected(selected);
    setAlpha(selected ? 1.0 : 0.5);
}

void VLMTopButton::layoutSubviews() {
    plat::Button::layoutSubviews();
    auto label = titleLabel();
    // The label must be fitted first, as its size is used for centring. In bounds of 100 by 40, a
    // 60 by 20 title sits at (20, 10) and the image starts at y 32.
    label->sizeToFit();
    const plat::Rect b = bounds();
    const plat::Size size = label->frame().size;
    label->setFrame({b.x() + (b.width() - size.width) / 2, b.y() + (b.height() - size.height) / 2, size.width,
                     size.height});
    auto image = imageView();
    image->setFrame({0, label->frame().maxY() + 2, b.width(), image->frame().height()});
}
