/*
 * Builds the grid's cells and section views in code and sets their frames by hand at layout time.
 * The cells with an interface create their subviews in buildInterface(), place them in
 * layoutSubviews() and get their content later through setItem() or loadData(). The section header
 * creates its subviews in its own loadFromNib() instead, while the banner and the footer have
 * none.
 */
#include "ui/portal/VLMDrovankCells.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"

namespace {

// One tile's content: the title's localization key and the name of its picture. Both are looked up
// when the tile is filled.
struct TileEntry {
    const char* titleKey;
    const char* image;
};

// The position in this table is the number given to setItem(), so reordering it changes which tile
// an item shows. kEntryCount has to change along with it: an extra entry would not compile, and a
// missing one would leave null strings that pass the range check.
constexpr TileEntry kTiles[VLMDrovankItemCollectionViewCell::kEntryCount] = {
    {"drovank_health", "icon_drovank_health"},
    {"drovank_lib", "icon_drovank_lib"},
    {"drovank_tennis_order", "icon_drovank_tennis_order"},
    {"drovank_carpark_info", "icon_drovank_carpark"},
    {"drovank_job", "icon_drovank_job"},
    {"drovank_travel", "icon_drovank_travel"},
    {"drovank_creative", "icon_drovank_creativity"},
};

// Used both to size the picture and to centre it together with its title.
constexpr double kTileImageSize = 36;
constexpr double kRowInset = 15;
constexpr double kArrowSize = 16;

}  // namespace

std::shared_ptr<VLMDrovankTopCollectionViewCell> VLMDrovankTopCollectionViewCell::loadFromNib() {
    auto cell = std::make_shared<VLMDrovankTopCollectionViewCell>();
    cell->setBackgroundColor(plat::Color::clearColor());
    return cell;
}

// Sets no frames, because the tile's size is not used until layoutSubviews(). The views must exist
// before setItem() fills them.
void VLMDrovankItemCollectionViewCell::buildInterface() {
    setBackgroundColor(paletteWhiteColor());
    imageView = std::make_shared<plat::ImageView>();
    imageView->contentMode = plat::ContentMode::ScaleAspectFit;
    contentView()->addSubview(imageView);
    titleLabel = std::make_shared<plat::Label>();
    titleLabel->setFont(plat::Font::systemFont(13));
    titleLabel->setTextColor(paletteGrayTextColor());
    titleLabel->setTextAlignment(plat::TextAlignment::Center);
    contentView()->addSubview(titleLabel);
}

void VLMDrovankItemCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect bounds = contentView()->bounds();
    // The 30 stands for the 10-point gap and the 20-point title. In a tile 100 points high, top is
    // (100 - 36 - 30) / 2 = 17: the picture runs from 17 to 53 and the title from 63 to 83,
    // leaving 17 below.
    const double top = (bounds.height() - kTileImageSize - 30) / 2;
    imageView->setFrame({(bounds.width() - kTileImageSize) / 2, top, kTileImageSize, kTileImageSize});
    titleLabel->setFrame({4, top + kTileImageSize + 10, bounds.width() - 8, 20});
}

void VLMDrovankItemCollectionViewCell::setItem(long item) {
    // Keeps the table access in range: 0 to 6 are valid. A reused tile given another number goes
    // on showing its former entry.
    if (item < 0 || item >= kEntryCount) return;
    const TileEntry& entry = kTiles[item];
    titleLabel->setText(plat::localized(entry.titleKey));
    imageView->setImage(plat::Image::named(entry.image));
}

void VLMDrovankHotActivityCollectionViewCell::buildInterface() {
    titleLabel = std::make_shared<plat::Label>();
    titleLabel->setFont(plat::Font::systemFont(15));
    contentView()->addSubview(titleLabel);
    timeLabel = std::make_shared<plat::Label>();
    timeLabel->setFont(plat::Font::systemFont(12));
    timeLabel->setTextAlignment(plat::TextAlignment::Right);
    contentView()->addSubview(timeLabel);
    arrowImageView = std::make_shared<plat::ImageView>(plat::Image::named("icon_drovank_arrow"));
    arrowImageView->contentMode = plat::ContentMode::ScaleAspectFit;
    contentView()->addSubview(arrowImageView);
}

// Colours the labels that buildInterface() makes, so it has to run after that method.
void VLMDrovankHotActivityCollectionViewCell::awakeFromNib() {
    VLMCollectionViewCell::awakeFromNib();
    setBackgroundColor(paletteWhiteColor());
    titleLabel->setTextColor(paletteGrayTextColor());
    timeLabel->setTextColor(paletteLightTextColor());
}

void VLMDrovankHotActivityCollectionViewCell::layoutSubviews() {
    VLMCollectionViewCell::layoutSubviews();
    const plat::Rect bounds = contentView()->bounds();
    // The arrow is placed from the right edge: in a row 320 points wide it spans 289 to 305,
    // leaving the 15-point inset.
    arrowImageView->setFrame({bounds.width() - kRowInset - kArrowSize, (bounds.height() - kArrowSize) / 2,
                              kArrowSize, kArrowSize});
    timeLabel->setFrame({bounds.width() - 110, 0, 80, bounds.height()});
    // The width takes off both insets, the arrow and an 8-point gap: 320 - 30 - 16 - 8 = 266, so
    // the title ends at 281, 8 points before the arrow.
    titleLabel->setFrame({kRowInset, 0, bounds.width() - 2 * kRowInset - kArrowSize - 8, bounds.height()});
}

void VLMDrovankHotActivityCollectionViewCell::loadData(const VLMDVKCreativityInfo& info) {
    // An activity without a title clears the label, so a reused row does not keep the former text.
    titleLabel->setText(info.title.value_or(""));
}

// The marker and the label are created here and not in a constructor, and layoutSubviews() needs
// both, so a header has to be made through this method.
std::shared_ptr<VLMDrovankTourHeadCollectionReusableView>
VLMDrovankTourHeadCollectionReusableView::loadFromNib() {
    auto view = std::make_shared<VLMDrovankTourHeadCollectionReusableView>();
    view->colorView = std::make_shared<plat::View>();
    view->addSubview(view->colorView);
    view->titleLabel = std::make_shared<plat::Label>();
    view->titleLabel->setTextColor(paletteDarkTextColor());
    view->addSubview(view->titleLabel);
    view->setBackgroundColor(paletteWhiteColor());
    return view;
}

void VLMDrovankTourHeadCollectionReusableView::layoutSubviews() {
    plat::CollectionReusableView::layoutSubviews();
    const plat::Rect bounds = this->bounds();
    // The marker is centred by its 14-point height: in a header 40 points high it starts at 13.
    colorView->setFrame({12, (bounds.height() - 14) / 2, 3, 14});
    // The title starts 7 points after the marker, which ends at 15. Taking 34 off the width leaves
    // 12 points free on the right, the same as before the marker.
    titleLabel->setFrame({22, 0, bounds.width() - 34, bounds.height()});
}

// Returns a bare view with no subviews, so it needs no layout of its own.
std::shared_ptr<VLMDrovankTourFootCollectionReusableView>
VLMDrovankTourFootCollectionReusableView::loadFromNib() {
    return std::make_shared<VLMDrovankTourFootCollectionReusableView>();
}
