/*
 * Draws a grid cell with four thin border lines, one per edge, which a bit mask switches on and
 * off. The lines exist only after awakeFromNib has run; until then the mask is merely stored and
 * layout leaves the edges alone. setBorder decides which lines are visible and layoutSubviews
 * where they lie, so the two may run in either order.
 */
#include "ui/shell/VLMCollectionViewCell.h"

#include "ui/shell/Palette.h"

namespace {
// Cells of the interface files start at one grid tile of the 375-point screen.
const plat::Rect kNibFrame{0, 0, 125, 137};
}  // namespace

VLMCollectionViewCell::VLMCollectionViewCell() : plat::CollectionViewCell(kNibFrame) {}

VLMCollectionViewCell::VLMCollectionViewCell(const plat::Rect& frame) : plat::CollectionViewCell(frame) {
    border_ = 0;
}

void VLMCollectionViewCell::awakeFromNib() {
    auto makeLine = [this] {
        auto line = std::make_shared<plat::View>();
        line->translatesAutoresizingMaskIntoConstraints = false;
        line->setBackgroundColor(paletteBorderGrayColor());
        contentView()->addSubview(line);
        return line;
    };
    leftBorder = makeLine();
    rightBorder = makeLine();
    topBorder = makeLine();
    bottomBorder = makeLine();
    setNeedsLayout();
    // New lines start out visible, so the empty mask is applied to hide them; a mask set before
    // this call is lost.
    setBorder(0);
}

void VLMCollectionViewCell::setBorder(long mask) {
    border_ = mask;
    updateBorder();
}

void VLMCollectionViewCell::updateBorder() {
    // Everything is hidden first because the checks below can only show a line. Going from
    // BorderLeft | BorderTop to BorderTop thus takes the left line away.
    for (const auto& line : {topBorder, bottomBorder, leftBorder, rightBorder})
        if (line) line->setHidden(true);
    if (leftBorder && (border_ & BorderLeft)) leftBorder->setHidden(false);
    if (rightBorder && (border_ & BorderRight)) rightBorder->setHidden(false);
    if (topBorder && (border_ & BorderTop)) topBorder->setHidden(false);
    if (bottomBorder && (border_ & BorderBottom)) bottomBorder->setHidden(false);
}

void VLMCollectionViewCell::layoutSubviews() {
    plat::CollectionViewCell::layoutSubviews();
    // awakeFromNib makes all four lines together, so testing one is enough.
    if (!leftBorder) return;
    // The lines hug the content view's edges, 0.5 point thick, over its whole length.
    const plat::Rect b = contentView()->bounds();
    const double w = b.width(), h = b.height();
    leftBorder->setFrame({0, 0, kLineWidth, h});
    rightBorder->setFrame({w - kLineWidth, 0, kLineWidth, h});
    topBorder->setFrame({0, 0, w, kLineWidth});
    bottomBorder->setFrame({0, h - kLineWidth, w, kLineWidth});
}
