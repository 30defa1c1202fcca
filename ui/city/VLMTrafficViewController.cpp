/*
 * Builds a scrolling grid of two sections, one map card and then four link cards, over a picture
 * that grows, shrinks and slides with the scroll. viewDidLoad fills the items first, then creates
 * the picture, then the grid on top of it. For each index path the grid gets a cell chosen by the
 * item's type, with its icon and caption looked up in one constant table. The scroll callbacks
 * pass the vertical offset to updateOffset, which dereferences the picture without a check, so the
 * picture has to exist before scrolling can be reported.
 */
#include "ui/city/VLMTrafficViewController.h"

#include <algorithm>

#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "ui/common/Palette.h"

namespace {

struct LinkCard {
    long type;
    const char* image;
    const char* textKey;
};

// The order here is the order of the cards in the second section, since loadData walks this table.
// A new link card needs a new type in the header's enum and one row here.
constexpr LinkCard kLinkCards[] = {
    {VLMTrafficViewController::TrafficInfo, "icon_traffic_news", "traffic_info"},
    {VLMTrafficViewController::Violations, "icon_traffic_search", "violations_query"},
    {VLMTrafficViewController::Vehicles, "icon_traffic_car", "vehicles"},
    {VLMTrafficViewController::Weibo, "icon_traffic_sina", "weibo_concern"},
};

// Returns a pointer into the constant table, so it stays valid for the whole run. A type without a
// row, such as MapCard, gives null.
const LinkCard* linkCard(long type) {
    for (const auto& card : kLinkCards)
        if (card.type == type) return &card;
    return nullptr;
}

std::shared_ptr<VLMCollectionItem> makeItem(double width, double height, long type) {
    auto item = std::make_shared<VLMCollectionItem>(width, height);
    item->type = type;
    return item;
}

}  // namespace

// ---- cells ----------------------------------------------------------------------------------------

void VLMTrafficMapCollectionViewCell::buildInterface() {
    imageView = std::make_shared<plat::ImageView>();
    imageView->setImage(plat::Image::named("img_traffic_map"));
    imageView->contentMode = plat::ContentMode::ScaleAspectFill;
    contentView()->addSubview(imageView);
}

void VLMTrafficMapCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    imageView->setFrame({0, 0, kImageSide, kImageSide});
    // The radius is taken from the frame, so the frame must be set first: 180 / 2 = 90 makes the
    // square a circle. Clipping then cuts the picture to that circle.
    imageView->layer()->cornerRadius = imageView->frame().width() / 2;
    imageView->layer()->borderWidth = 4;
    imageView->layer()->borderColor = paletteBlueColor();
    imageView->setClipsToBounds(true);
}

void VLMTrafficMapCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    // Only the position changes here. The side stays kImageSide, so the radius set in awakeFromNib
    // still gives a circle. In bounds of 375 by 200 the picture starts at x 97.5 and y 10.
    imageView->setFrame(
        {(b.width() - kImageSide) / 2, (b.height() - kImageSide) / 2, kImageSide, kImageSide});
}

void VLMTrafficGeneralCollectionViewCell::buildInterface() {
    setBackgroundColor(paletteWhiteColor());
    imageView = std::make_shared<plat::ImageView>();
    imageView->contentMode = plat::ContentMode::Center;
    label = std::make_shared<plat::Label>();
    label->setFont(plat::Font::systemFont(15));
    label->setTextColor(paletteDarkTextColor());
    label->setTextAlignment(plat::TextAlignment::Center);
    contentView()->addSubview(imageView);
    contentView()->addSubview(label);
}

void VLMTrafficGeneralCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect b = contentView()->bounds();
    // Icon, gap and caption take 36 + 8 + 22 = 66 points and are centred as one block. At a height
    // of 120, top is 27, the icon ends at 63, and the caption runs from 71 to 93, leaving 27
    // below.
    const double top = (b.height() - 36 - 8 - 22) / 2;
    imageView->setFrame({0, top, b.width(), 36});
    label->setFrame({0, top + 44, b.width(), 22});
}

// ---- page -----------------------------------------------------------------------------------------

void VLMTrafficViewController::loadData() {
    // Section 0 holds the map card alone, and section 1 starts empty and is filled from the table.
    // Two link cards of width 1.5 add up to the map card's 3. Assigning the whole list makes a
    // repeated call replace the items instead of adding to them.
    items = {{makeItem(3, 2.5, MapCard)}, {}};
    for (const auto& card : kLinkCards) items[1].push_back(makeItem(1.5, 1.2, card.type));
}

void VLMTrafficViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    loadData();
    auto root = view();
    root->setClipsToBounds(true);
    // The picture is wider than the view and centred, so it overhangs equally on both sides. For a
    // view 400 wide it is 552 wide and 460 high and starts at x -76; the root's clipping hides the
    // overhang.
    const double width = root->bounds().width() * kHeaderWidthRatio;
    titleImageView = std::make_shared<plat::ImageView>(plat::Image::named("bg_map"));
    titleImageView->contentMode = plat::ContentMode::ScaleAspectFill;
    titleImageView->setFrame({(root->bounds().width() - width) / 2, 0, width, width * 5 / 6});
    root->addSubview(titleImageView);

    layout_ = std::make_shared<VLMCustomFlowLayout>();
    auto self = plat::sharedSelf(this);
    // Added after the picture, so the grid lies in front of it.
    collectionView = makePageCardGrid(root->bounds(), layout_, self, self, self);
    // No title strip above this grid: the header picture shows through from the top.
    collectionView->setContentInset({0, 0, kBottomInset, 0});
    collectionView->setContentOffset({0, 0});
    root->addSubview(collectionView);
    collectionView->registerCell(VLMTrafficMapCollectionViewCell::kReuseIdentifier,
                                 [] { return VLMTrafficMapCollectionViewCell::loadFromNib(); });
    collectionView->registerCell(VLMTrafficGeneralCollectionViewCell::kReuseIdentifier,
                                 [] { return VLMTrafficGeneralCollectionViewCell::loadFromNib(); });
}

double VLMTrafficViewController::headerHeightForSection(long) {
    return 0;
}

std::shared_ptr<plat::CollectionViewCell> VLMTrafficViewController::cellForItemAtIndexPath(
    plat::CollectionView& view, const plat::IndexPath& indexPath) {
    auto item = collectionItemAtIndexPath(indexPath);
    // Types other than MapCard take the general cell. loadData builds those from kLinkCards, so
    // the lookup below finds a row for each.
    if (item && item->type == MapCard)
        return view.dequeueReusableCell(VLMTrafficMapCollectionViewCell::kReuseIdentifier, indexPath);
    auto cell = std::dynamic_pointer_cast<VLMTrafficGeneralCollectionViewCell>(
        view.dequeueReusableCell(VLMTrafficGeneralCollectionViewCell::kReuseIdentifier, indexPath));
    if (!cell) return view.dequeueReusableCell("", indexPath);
    cell->setBorder(VLMCollectionViewCell::BorderRight | VLMCollectionViewCell::BorderBottom);
    if (const LinkCard* card = item ? linkCard(item->type) : nullptr) {
        cell->imageView->setImage(plat::Image::named(card->image));
        cell->label->setText(plat::localized(card->textKey));
    }
    return cell;
}

// Both branches give the identity at offset 0, so the picture doesn't jump when the scroll crosses
// the top. Pulled down to -120, the scale is 360 / 240 = 1.5 and the shift is 60 down. Scrolled to
// 60, the scale is 0.75 and the shift is 60 up.
plat::AffineTransform VLMTrafficViewController::headerTransformForOffset(double offset) {
    const double scale = (kHeaderScaleDistance - offset) / kHeaderScaleDistance;
    if (offset < 0) return {scale, 0, 0, scale, 0, -offset / 2};
    // The floor is about 0.725, reached near offset 66. There the picture's 1.38 share of the
    // width shrinks to exactly the view's width, so further scrolling only moves it up.
    const double s = std::max(scale, 1 / kHeaderWidthRatio);
    return {s, 0, 0, s, 0, -offset};
}

void VLMTrafficViewController::updateOffset(double offset) {
    titleImageView->setTransform(headerTransformForOffset(offset));
}

void VLMTrafficViewController::scrollViewDidScroll(plat::ScrollView& scrollView) {
    // Offset changes made by code, outside a drag or its run-out, don't move the picture.
    if (scrollView.isDragging() || scrollView.isDecelerating()) updateOffset(scrollView.contentOffset().y);
}

void VLMTrafficViewController::scrollViewDidEndDecelerating(plat::ScrollView& scrollView) {
    // Applies the resting offset without the check above, so the picture ends in step with the
    // grid even if the scroll view no longer reports that it is decelerating.
    updateOffset(scrollView.contentOffset().y);
}
