/*
 * Builds, lays out and fills the cells and section views of the radio grids, with positions given
 * in points. In the cells, buildInterface creates the subviews, layoutSubviews places them for the
 * current width, and updateWithItem puts a grid item's radio data into them, so the subviews must
 * exist before either of the others runs. Taps travel outwards through weak pointers: a block's
 * picture reports to the root view controller, a section head's button to its container.
 */
#include "ui/fm/VLMFMCells.h"

#include <cstdlib>

#include <fmt/format.h>

#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"
#include "ui/fm/VLMFMImages.h"
#include "ui/fm/VLMFMRootViewController.h"

namespace {

std::shared_ptr<plat::Label> label(double size, const plat::Color& color) {
    auto made = std::make_shared<plat::Label>();
    made->setFont(plat::Font::systemFont(size));
    made->setTextColor(color);
    return made;
}

}  // namespace

std::string vlm_fmTenThousands(const std::optional<std::string>& count) {
    // A missing count or one without leading digits becomes 0 and shows as 0.0万. The value is
    // divided by ten thousand and rounded to one decimal, so "12345" gives 1.2万 and "999" gives
    // 0.1万.
    const long long value = count ? std::strtoll(count->c_str(), nullptr, 10) : 0;
    return fmt::format("{:0.1f}万", static_cast<float>(value) / 10000.0f);
}

void VLMReZezBannerCollectionViewCell::buildInterface() {
    gradient = std::make_shared<plat::View>();
    gradient->setBackgroundColor(paletteThemeRedColor());
    icon = std::make_shared<plat::ImageView>(plat::Image::named("icon_radio01"));
    // The leading :: is needed because the member named label hides the helper function of the
    // same name inside this class.
    label = ::label(15, paletteWhiteColor());
    label->setText("凯斯蒙特好声音 · 方言电台全天陪伴");
    // The coloured view goes in first, as later subviews are drawn over earlier ones and it fills
    // the whole cell.
    contentView()->addSubview(gradient);
    contentView()->addSubview(icon);
    contentView()->addSubview(label);
}

void VLMReZezBannerCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    gradient->setFrame(b);
    icon->setFrame({12, (b.height() - 28) / 2, 28, 28});
    // The text starts 8 points after the icon, which ends at 40, and its width of b.width() - 56
    // leaves 8 points free on the right.
    label->setFrame({48, 0, b.width() - 56, b.height()});
}

void VLMFMBlockCollectionViewCell::buildInterface() {
    for (int k = 0; k < 3; ++k) {
        Slot& slot = slots[k];
        slot.touchView = std::make_shared<plat::View>();
        // The tags run from 100 to 102, and touchViewTag takes the 100 off again, so both places
        // must use the same base.
        slot.touchView->tag = 100 + k;
        slot.image = std::make_shared<plat::ImageView>();
        slot.image->contentMode = plat::ContentMode::ScaleAspectFill;
        slot.image->setClipsToBounds(true);
        slot.title = label(14, paletteDarkTextColor());
        slot.name = label(12, paletteLightTextColor());
        slot.touchView->addSubview(slot.image);
        slot.touchView->addSubview(slot.title);
        slot.touchView->addSubview(slot.name);
        contentView()->addSubview(slot.touchView);
        // The recognizer hangs on a view that the cell holds, so the closure takes a plain
        // pointer; a shared one would make the cell keep itself alive. k is captured by value
        // because the loop goes on changing it.
        slot.touchView->addGestureRecognizer(
            plat::TapGestureRecognizer::make([this, k](plat::GestureRecognizer&) { touchViewTag(100 + k); }));
    }
}

void VLMFMBlockCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    // The 32 points are four gaps of 8: two at the edges and two between the pictures. A width of
    // 332 gives a side of 100 and columns at 8, 116 and 224, the last ending at 324.
    const double side = (contentView()->bounds().width() - 32) / 3;
    for (int k = 0; k < 3; ++k) {
        Slot& slot = slots[k];
        // The touch view is 44 points taller than the picture so that it also covers both texts,
        // the lower of which ends at side + 41. A tap on a text therefore counts as a tap on its
        // radio.
        slot.touchView->setFrame({8 + k * (side + 8), 8, side, side + 44});
        slot.image->setFrame({0, 0, side, side});
        slot.title->setFrame({0, side + 6, side, 18});
        slot.name->setFrame({0, side + 25, side, 16});
    }
}

void VLMFMBlockCollectionViewCell::updateWithItem(const VLMCollectionItemFM& item) {
    // The order of this array decides which radio a slot shows, and so which index a tap on it
    // reports. An empty radio blanks its texts, so nothing of the cell's former item stays in
    // them.
    const VLMFMRadioInfo* radios[3] = {&item.radioInfo, &item.radioInfo_1, &item.radioInfo_2};
    for (int k = 0; k < 3; ++k) {
        slots[k].title->setText(radios[k]->name.value_or(""));
        slots[k].name->setText(radios[k]->userName.value_or(""));
        vlm_fmLoadImage(*slots[k].image, radios[k]->cover);
    }
}

void VLMFMBlockCollectionViewCell::touchViewTag(long tag) {
    // The root gets an index from 0 to 2. If it is already gone, the tap is dropped.
    if (auto root = rootViewController.lock()) root->touchViewTag(tag - 100);
}

void VLMFMNormalCollectionViewCell::buildInterface() {
    image = std::make_shared<plat::ImageView>();
    image->contentMode = plat::ContentMode::ScaleAspectFill;
    image->setClipsToBounds(true);
    tagLabel = label(12, paletteThemeRedColor());
    tagLabel->setTextAlignment(plat::TextAlignment::Center);
    titleLabel = label(16, paletteDarkTextColor());
    head = std::make_shared<plat::ImageView>();
    head->contentMode = plat::ContentMode::ScaleAspectFill;
    nameLabel = label(13, paletteLightTextColor());
    countIcon = std::make_shared<plat::ImageView>(plat::Image::namedIfPresent("icon_fm_list"));
    listCount = label(12, paletteLightTextColor());
    audienceIcon = std::make_shared<plat::ImageView>(plat::Image::namedIfPresent("icon_fm_audience"));
    audienceCount = label(12, paletteLightTextColor());
    // The list type is written out because image views and labels are different pointer types,
    // from which a plain braced list could not deduce a common one.
    for (const auto& view : std::initializer_list<std::shared_ptr<plat::View>>{
             image, tagLabel, titleLabel, head, nameLabel, countIcon, listCount, audienceIcon, audienceCount})
        contentView()->addSubview(view);
}

void VLMFMNormalCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    tagLabel->layer()->cornerRadius = 4;
    tagLabel->layer()->borderWidth = 1;
    tagLabel->layer()->borderColor = paletteThemeRedColor();
    // The corner radius alone does not cut a view's content; clipping does, here for the tag and
    // below for the round portrait.
    tagLabel->setClipsToBounds(true);
    head->setClipsToBounds(true);
}

void VLMFMNormalCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    image->setFrame({8, 8, 90, 90});
    tagLabel->setFrame({110, 12, 38, 20});
    // titleLabel_leading is the gap after the tag, which ends at 148. With a tag it is 8 and the
    // title starts at 156; without one it is -38, which takes back the tag's width, and the title
    // starts at 110 in the tag's place.
    const double titleX = 110 + 38 + titleLabel_leading;
    titleLabel->setFrame({titleX, 12, width - titleX - 10, 20});
    head->setFrame({110, 44, 22, 22});
    // Half of the 22 point side makes the portrait a circle, so the radius must change along with
    // the frame above.
    head->layer()->cornerRadius = 11;
    nameLabel->setFrame({138, 44, width - 148, 22});
    countIcon->setFrame({110, 76, 14, 14});
    listCount->setFrame({128, 74, 60, 18});
    audienceIcon->setFrame({196, 76, 14, 14});
    audienceCount->setFrame({214, 74, 90, 18});
}

void VLMFMNormalCollectionViewCell::updateWithItem(const VLMCollectionItemFM& item) {
    const VLMFMRadioInfo& radio = item.radioInfo;
    titleLabel->setText(radio.name.value_or(""));
    // Only the first tag is ever shown. If it is an empty text the radio counts as untagged, even
    // when further tags follow.
    const bool tagged = !radio.tagStrArr.empty() && !radio.tagStrArr.front().empty();
    tagLabel->setHidden(!tagged);
    if (tagged) tagLabel->setText(radio.tagStrArr.front());
    titleLabel_leading = tagged ? 8 : -38;
    // The title's position depends on the leading just set, and a reused cell of unchanged size
    // might otherwise keep the layout of its former item.
    setNeedsLayout();
    nameLabel->setText(radio.userName.value_or(""));
    listCount->setText(radio.audioCount.value_or(""));
    audienceCount->setText(vlm_fmTenThousands(radio.favCount));
    updateImage(radio.cover, *image);
    updateImage(radio.userThumb, *head);
}

void VLMFMNormalCollectionViewCell::updateImage(const std::optional<std::string>& address,
                                                plat::ImageView& view) {
    vlm_fmLoadImage(view, address);
}

std::shared_ptr<VLMFMHeadCollectionReusableView> VLMFMHeadCollectionReusableView::make() {
    auto head = std::make_shared<VLMFMHeadCollectionReusableView>();
    head->setBackgroundColor(paletteWhiteColor());
    head->line = std::make_shared<plat::View>();
    head->titleLabel = label(16, paletteDarkTextColor());
    head->moreButton = std::make_shared<plat::Button>();
    head->moreButton->setTitle("更多", plat::ControlStateNormal);
    head->addSubview(head->line);
    head->addSubview(head->titleLabel);
    head->addSubview(head->moreButton);
    // The closure is stored in a button that the head owns, so it takes a plain pointer; capturing
    // the shared one would form a cycle and the head would never be freed.
    auto* raw = head.get();
    head->moreButton->addTarget([raw](plat::Control&) { raw->onMoreButtonPressed(); },
                                plat::ControlEventTouchUpInside);
    return head;
}

void VLMFMHeadCollectionReusableView::layoutSubviews() {
    plat::CollectionReusableView::layoutSubviews();
    const plat::Rect b = bounds();
    line->setFrame({8, 10, 4, b.height() - 20});
    // The title ends at b.width() - 80, which leaves 20 points before the button; the button in
    // turn ends 8 points from the right edge.
    titleLabel->setFrame({20, 0, b.width() - 100, b.height()});
    moreButton->setFrame({b.width() - 60, 0, 52, b.height()});
}

void VLMFMHeadCollectionReusableView::onMoreButtonPressed() {
    auto container = containerViewController.lock();
    // The head does not own its container, so a press after the container has gone does nothing.
    if (!container) return;
    if (isHot)
        container->showMoreHotRaido();
    else
        container->showMoreSelectedRadio();
}

std::shared_ptr<VLMFMFootCollectionReusableView> VLMFMFootCollectionReusableView::make() {
    auto foot = std::make_shared<VLMFMFootCollectionReusableView>();
    foot->setBackgroundColor(paletteBackgroundGrayColor());
    return foot;
}

void VLMFMBroadcastCollectionViewCell::buildInterface() {
    image = std::make_shared<plat::ImageView>(plat::Image::named(kVLMFMPlaceholderImage));
    image->setFrame(contentView()->bounds());
    // This cell places its picture only once, here; the mask makes it follow later size changes,
    // which the other cells handle in layoutSubviews.
    image->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    contentView()->addSubview(image);
}

void VLMFMBroadcastCollectionViewCell::updateWithItem(const VLMCollectionItemFM& item) {
    [[maybe_unused]] const VLMFMRadioInfo& radio = item.radioInfo;
}
