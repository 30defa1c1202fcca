/*
 * Builds the avatar row in code and keeps its picture current. A counter numbers every change of
 * picture, so an answer from the loader is used only if nothing newer has happened since it was
 * asked for.
 */
#include "ui/personal/VLMPersonalHeadTableViewCell.h"

#include "module/devices/VLMUserManager.h"
#include "platform/core/WeakSelf.h"
#include "platform/text/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"

VLMPersonalHeadTableViewCell::VLMPersonalHeadTableViewCell()
    : plat::TableViewCell(plat::TableViewCellStyle::Default) {}

std::shared_ptr<VLMPersonalHeadTableViewCell> VLMPersonalHeadTableViewCell::make(double width) {
    auto cell = std::make_shared<VLMPersonalHeadTableViewCell>();
    cell->setFrame({0, 0, width, kHeight});
    // Centred vertically: (96 - 70) / 2 = 13 above and below. The picture ends at 15 + 70 = 85,
    // and the caption starts at 100 and stops 50 short of the right edge.
    cell->headImageView = std::make_shared<plat::ImageView>(
        plat::Rect{15, (kHeight - kAvatarSize) / 2, kAvatarSize, kAvatarSize});
    cell->headImageView->contentMode = plat::ContentMode::ScaleAspectFill;
    cell->contentView()->addSubview(cell->headImageView);
    auto caption = std::make_shared<plat::Label>(plat::Rect{100, 0, width - 150, kHeight});
    caption->setText(plat::localized("avatar"));
    caption->setTextColor(paletteDarkTextColor());
    cell->contentView()->addSubview(caption);
    // Has to follow the creation of the image view, whose frame it reads for the corner radius.
    cell->awakeFromNib();
    return cell;
}

void VLMPersonalHeadTableViewCell::awakeFromNib() {
    headImageView->setClipsToBounds(true);
    // Half the width of a square turns it into a circle, here 70 / 2 = 35. Clipping is needed for
    // the picture itself to follow the curve. The radius is set once, so a later change of size
    // would need it set again.
    headImageView->layer()->cornerRadius = headImageView->frame().width() / 2;
    headImageView->layer()->borderColor = paletteThemeRedColor();
    headImageView->layer()->borderWidth = 3;
    headImageView->setImage(plat::Image::named("icon_default_user_head"));
    setBackgroundColor(paletteClearColor());
    auto selected = std::make_shared<plat::View>();
    selected->setBackgroundColor(paletteWhiteColor().withAlpha(4.0 / 15.0));
    setSelectedBackgroundView(selected);
}

// Shows the placeholder at once, then asks for the avatar. If load 4 is still running when a
// refresh or a picked image raises the counter to 5, its answer no longer matches and is dropped.
// The weak reference lets the row go away during a load.
void VLMPersonalHeadTableViewCell::refreshHead() {
    const unsigned request = ++headRequest_;
    headImageView->setImage(plat::Image::named("icon_default_user_head.jpg"));
    auto weak = plat::weakSelf(this);
    VLMUserManager::sharedManager().loadAvatarImage([weak, request](const plat::ImagePtr& image) {
        auto self = weak.lock();
        // A failed load keeps the placeholder.
        if (self && image && request == self->headRequest_) self->headImageView->setImage(image);
    });
}

void VLMPersonalHeadTableViewCell::setHeadImage(plat::ImagePtr image) {
    // Outdates any load still running, which would otherwise replace this image when it finishes.
    ++headRequest_;
    headImageView->setImage(std::move(image));
}
