#include "ui/common/VLMCollectionViewCell.h"

#include "ui/common/Palette.h"
#include "ui/common/VLMBorderLines.h"

namespace {
// Cells of the interface files start at one grid tile of the 375-point screen.
const plat::Rect kNibFrame{0, 0, 125, 137};
}  // namespace

VLMCollectionViewCell::VLMCollectionViewCell() : plat::CollectionViewCell(kNibFrame) {}

VLMCollectionViewCell::VLMCollectionViewCell(const plat::Rect& frame) : plat::CollectionViewCell(frame) {
    border_ = 0;
}

void VLMCollectionViewCell::awakeFromNib() {
    vlm_makeBorderLines(*contentView(), paletteBorderGrayColor(),
                        {&leftBorder, &rightBorder, &topBorder, &bottomBorder});
    setNeedsLayout();
    setBorder(0);
}

void VLMCollectionViewCell::setBorder(long mask) {
    border_ = mask;
    updateBorder();
}

void VLMCollectionViewCell::updateBorder() {
    vlm_showBorderLines(border_, {&leftBorder, &rightBorder, &topBorder, &bottomBorder});
}

void VLMCollectionViewCell::layoutSubviews() {
    plat::CollectionViewCell::layoutSubviews();
    if (!leftBorder) return;
    // The lines hug the content view's edges, 0.5 point thick, over its whole length.
    vlm_layoutBorderLines(contentView()->bounds(), kLineWidth,
                          {&leftBorder, &rightBorder, &topBorder, &bottomBorder});
}
