/*
 * Styles a table row and manages the small dot after its title. The constructor sets the colours,
 * while make also adds the highlight for a selected row, so a cell constructed directly lacks it.
 * The dot exists only while shown, and its place is worked out again on each layout pass, because
 * it depends on the title's text and frame.
 */
#include "ui/personal/VLMSettingTableViewCell.h"

#include <algorithm>

#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"

std::shared_ptr<VLMSettingTableViewCell> VLMSettingTableViewCell::make(plat::TableViewCellStyle style,
                                                                       std::string reuseIdentifier) {
    auto cell = std::make_shared<VLMSettingTableViewCell>(style, std::move(reuseIdentifier));
    auto selected = std::make_shared<plat::View>();
    selected->setBackgroundColor(paletteWhiteColor().withAlpha(4.0 / 15.0));
    cell->setSelectedBackgroundView(selected);
    return cell;
}

VLMSettingTableViewCell::VLMSettingTableViewCell(plat::TableViewCellStyle style, std::string reuseIdentifier)
    : plat::TableViewCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(paletteClearColor());
    textLabel()->setTextColor(paletteDarkTextColor());
    // Some cell styles have no detail label, so it may be null here.
    if (detailTextLabel()) detailTextLabel()->setTextColor(paletteLightTextColor());
}

// Drops any old dot first, so repeated calls cannot stack dots and hiding leaves badgeView null.
// The new one is placed at once rather than waiting for the next layout.
void VLMSettingTableViewCell::setShowBadge(bool show) {
    if (badgeView) badgeView->removeFromSuperview();
    badgeView.reset();
    if (!show) return;
    badgeView = std::make_shared<plat::View>(plat::Rect{0, 0, kBadgeSize, kBadgeSize});
    badgeView->setBackgroundColor(paletteThemeRedColor());
    badgeView->layer()->cornerRadius = kBadgeSize / 2;
    contentView()->addSubview(badgeView);
    placeBadge();
}

void VLMSettingTableViewCell::layoutSubviews() {
    plat::TableViewCell::layoutSubviews();
    // Must follow the base layout, which sets the title frame that the dot is measured from.
    placeBadge();
}

void VLMSettingTableViewCell::placeBadge() {
    if (!badgeView) return;
    const plat::Rect dot = badgeView->frame();
    // The title label spans up to the detail here; its text ends earlier, and the dot follows the text.
    const plat::Rect title = textLabel()->frame();
    // The text width is capped at the label's width, for text that gets cut off. With a title at
    // 15, 200 wide, and text of 60, the dot goes to 15 + 60 + 4 = 79; in a row 44 high its top is
    // at (44 - 8) / 2 = 18.
    const double textWidth =
        std::min(title.width(), textLabel()->sizeThatFits({title.width(), title.height()}).width);
    badgeView->setFrame({title.minX() + textWidth + kBadgeGap,
                         (contentView()->bounds().height() - dot.height()) / 2, dot.width(), dot.height()});
}
