/*
 * Builds the grid's section header in code: a grey strip holding one 14-point title, whose text is
 * left for the caller to set.
 */
#include "ui/common/VLMShortCutHeadCollectionReusableView.h"

#include "ui/common/Palette.h"

namespace {
constexpr double kInset = 12;
}

// awakeFromNib colours the label that buildInterface creates, so the two run in this order.
std::shared_ptr<VLMShortCutHeadCollectionReusableView> VLMShortCutHeadCollectionReusableView::loadFromNib() {
    auto view = std::make_shared<VLMShortCutHeadCollectionReusableView>();
    view->buildInterface();
    view->awakeFromNib();
    return view;
}

VLMShortCutHeadCollectionReusableView::VLMShortCutHeadCollectionReusableView()
    : plat::CollectionReusableView(plat::Rect{0, 0, 375, 44}) {}

void VLMShortCutHeadCollectionReusableView::buildInterface() {
    setBackgroundColor(paletteBackgroundGrayColor());
    titleLabel = std::make_shared<plat::Label>();
    titleLabel->setFont(plat::Font::systemFont(14));
    addSubview(titleLabel);
}

void VLMShortCutHeadCollectionReusableView::awakeFromNib() {
    if (titleLabel) titleLabel->setTextColor(paletteGrayTextColor());
}

void VLMShortCutHeadCollectionReusableView::layoutSubviews() {
    plat::CollectionReusableView::layoutSubviews();
    if (!titleLabel) return;
    const plat::Rect b = bounds();
    // In a view 375 wide and 44 high the title gets x 12, width 351 and the full height.
    titleLabel->setFrame({kInset, 0, b.width() - 2 * kInset, b.height()});
}
