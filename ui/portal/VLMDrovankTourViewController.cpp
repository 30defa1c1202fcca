/*
 * Builds the tourism guide: a banner, two groups of category tiles and a card that opens below the
 * row of a tapped tile. loadData lays out three sections in `items`, and the headers, footers and
 * reloads refer to them by number. A tap on a tile runs from didSelectItemAtIndexPath to
 * cardOfTile and vlm_insertCard, while touchViewTag turns a tag and a category into an item or
 * list screen. updateValue has the shared VLMTourDataGetter fetch the categories, started by the
 * refresh control after a pull or after the screen appears, and reloads a category's section when
 * its fetch calls back.
 */
#include "ui/portal/VLMDrovankTourViewController.h"

#include "ui/portal/VLMDrovankCells.h"

#include <algorithm>

#include "module/portal/VLMTourDataGetter.h"
#include "platform/core/Log.h"
#include "platform/core/SharedInstance.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Screen.h"
#include "platform/text/Localization.h"
#include "platform/ui/Label.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMInlineCards.h"
#include "ui/common/VLMNavigationViewController.h"
#include "ui/portal/VLMDrovankCells.h"
#include "ui/portal/VLMDrovankTourDetailCards.h"
#include "ui/portal/VLMDrovankTourShowDetailViewController.h"
#include "ui/portal/VLMDrovankTourTableViewController.h"

namespace {

using Guide = VLMDrovankTourViewController;

constexpr double kTileHeight = 0.9;
// Matches the proportions of kBannerRect, 576 / 1280 = 0.45, so the cropped part has the shape of
// the banner cell. A screen 400 wide gives a banner 180 high.
constexpr double kBannerAspect = 144.0 / 320.0;
// The banner's part of the district picture, in the pixels of its 1280-pixel-wide original.
constexpr double kBannerRect[] = {0, 200, 1280, 576};
constexpr double kBannerSourceWidth = 1280;

// What a tile opens. `offset` is the distance from the tile to the first place after its row of
// three: tiles at places 0, 1 and 2 use 3, 2 and 1, which all give 3, and the travel map at place
// 4 uses 2, which gives 6. Moving a tile in loadData therefore means changing its offset in
// cardOfTile as well.
struct CardOfTile {
    long card;
    int offset;
    double height;
    std::int64_t tourType;
};

std::optional<CardOfTile> cardOfTile(long tileType) {
    switch (tileType) {
        case Guide::TypeWenbo:
            return CardOfTile{Guide::CardWenbo, 3, 260, VLMTourTypeWenbo};
        case Guide::TypeShopping:
            return CardOfTile{Guide::CardShopping, 2, 260, VLMTourTypeShopping};
        case Guide::TypeWenchuang:
            return CardOfTile{Guide::CardWenchuang, 1, 260, VLMTourTypeWenchuang};
        case Guide::TypeHistory:
            return CardOfTile{Guide::CardHistory, 3, 260, VLMTourTypeHistory};
        case Guide::TypeTravelmap:
            return CardOfTile{Guide::CardTravelmap, 2, 160, VLMTourTypeTravelmap};
        case Guide::TypeTravelagency:
            return CardOfTile{Guide::CardTravelagency, 3, 252, VLMTourTypeTravelagency};
        case Guide::TypeHotel:
            return CardOfTile{Guide::CardHotel, 2, 252, VLMTourTypeHotel};
        case Guide::TypeSpot:
            return CardOfTile{Guide::CardSpot, 1, 110, VLMTourTypeSpot};
        default:
            // The banner, the filler and the cards themselves open nothing.
            return std::nullopt;
    }
}

// Registration and dequeue both take the identifier from the class, so the two cannot drift apart.
template <class Cell>
void registerCell(plat::CollectionView& view) {
    view.registerCell(Cell::kReuseIdentifier, [] { return Cell::loadFromNib(); });
}

template <class Cell>
std::shared_ptr<Cell> dequeue(plat::CollectionView& view, const plat::IndexPath& indexPath) {
    // The cast gives null when the cell is of another class. The callers use the result at once,
    // so every class asked for here has to be registered in viewDidLoad under its own identifier.
    return std::dynamic_pointer_cast<Cell>(view.dequeueReusableCell(Cell::kReuseIdentifier, indexPath));
}

// Cards are reused, so the guide and the category are set again at each dequeue and do not carry
// over from the card's last use. Any class used as Card needs a `rootViewController` and an
// updateData that takes the category code.
template <class Card>
std::shared_ptr<plat::CollectionViewCell> dequeueCard(plat::CollectionView& view,
                                                      const plat::IndexPath& indexPath,
                                                      const std::shared_ptr<Guide>& guide,
                                                      std::int64_t tourType) {
    auto card = dequeue<Card>(view, indexPath);
    card->rootViewController = guide;
    card->updateData(tourType);
    return card;
}

// Width counts columns of a three-column row: a tile takes 1, the banner and the cards take 3.
// Where a height in absolute units is needed, the caller passes 0 here and sets `customHeight`
// afterwards.
std::shared_ptr<VLMCollectionItem> gridItem(double width, double height, long type) {
    auto item = std::make_shared<VLMCollectionItem>(width, height);
    item->type = type;
    return item;
}

}  // namespace

// The date is shared by all guide screens, so closing and reopening the guide within
// kRefreshInterval does not start another automatic fetch.
VLMTourRefreshDate& VLMTourRefreshDate::sharedInstance() {
    return plat::sharedInstance<VLMTourRefreshDate>();
}

// The grid may be held elsewhere for longer than the guide, so its references to the guide are
// cleared. There is no grid yet if the view was never loaded.
VLMDrovankTourViewController::~VLMDrovankTourViewController() {
    if (!collectionView) return;
    collectionView->setDelegate(std::weak_ptr<plat::CollectionViewDelegate>());
    collectionView->setDataSource(std::weak_ptr<plat::CollectionViewDataSource>());
}

void VLMDrovankTourViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
    setTitle(plat::localized("drovank_travel"));
    auto root = view();
    root->setBackgroundColor(paletteBackgroundGrayColor());
    // The items have to exist before the grid receives this controller as its data source, so that
    // its first question about sections finds them.
    loadData();
    auto self = plat::sharedSelf(this);
    layout_ = std::make_shared<VLMCustomFlowLayout>();
    collectionView = makePageCardGrid(root->bounds(), layout_, self, self, self);
    collectionView->setContentInset({kTopInset, 0, 0, 0});
    root->insertSubview(collectionView, 0);

    auto& grid = *collectionView;
    grid.registerCell(VLMDrovankTourPictureCollectionViewCell::kReuseIdentifier,
                      [] { return VLMDrovankTourPictureCollectionViewCell::loadFromNib(); });
    registerCell<VLMDrovankTourItemCollectionViewCell>(grid);
    registerCell<VLMDrovankTourDefaultDetailCollectionViewCell>(grid);
    registerCell<VLMDrovankTourMapDetailCollectionViewCell>(grid);
    registerCell<VLMDrovankTourAgencyDetailCollectionViewCell>(grid);
    registerCell<VLMDrovankTourHotelDetailCollectionViewCell>(grid);
    registerCell<VLMDrovankTourSpotDetailCollectionViewCell>(grid);
    grid.registerSupplementaryView(plat::kCollectionElementKindSectionHeader,
                                   VLMDrovankTourHeadCollectionReusableView::kReuseIdentifier,
                                   [] { return VLMDrovankTourHeadCollectionReusableView::loadFromNib(); });
    grid.registerSupplementaryView(plat::kCollectionElementKindSectionFooter,
                                   VLMDrovankTourFootCollectionReusableView::kReuseIdentifier,
                                   [] { return VLMDrovankTourFootCollectionReusableView::loadFromNib(); });

    refreshControl = std::make_shared<VLMSpinnerRefreshControl>();
    refreshControl->setTintColor(plat::Color::darkGrayColor());
    // The guide owns the refresh control, so the control's target is bound weakly; a strong
    // reference back would keep both alive for good.
    std::weak_ptr<Guide> weak = plat::weakSelf(this);
    refreshControl->addTarget(plat::bindWeak(weak, &Guide::handleRefreshControlEvent),
                              plat::ControlEventValueChanged, weak);
    refreshControl->attachTo(collectionView);
}

void VLMDrovankTourViewController::viewDidAppear(bool animated) {
    VLMViewController::viewDidAppear(animated);
    // The interval runs from the start of the last refresh, not from its end. With no date
    // recorded yet, the check is passed and a refresh is scheduled.
    const auto& last = VLMTourRefreshDate::sharedInstance().lastRefreshStart;
    if (last && plat::Date::now().timeIntervalSince1970() - last->timeIntervalSince1970() < kRefreshInterval)
        return;
    if (refreshControl && refreshControl->isRefreshing()) return;
    std::weak_ptr<Guide> weak = plat::weakSelf(this);
    delayedRefresh_ =
        plat::dispatchAfter(plat::Seconds(kRefreshDelay), plat::bindWeak(weak, &Guide::startRefreshControl));
}

// Runs after a delay, so it tests again for a refresh that a pull may have begun in the meantime.
void VLMDrovankTourViewController::startRefreshControl() {
    if (!refreshControl || !collectionView || refreshControl->isRefreshing()) return;
    auto& grid = *collectionView;
    // An offset beyond the inset means that the grid is pulled down at this moment. With a top
    // inset of 64, an offset of -80 returns here, while -64, the resting position, goes on.
    if (grid.contentOffset().y < -grid.contentInset().top) return;
    refreshControl->beginRefreshing();
    // The event leads to handleRefreshControlEvent, registered in viewDidLoad, so this start and a
    // pull share one path.
    refreshControl->sendActionsForControlEvents(plat::ControlEventValueChanged);
    // The larger inset makes room for the spinner above the banner, and the scroll brings that
    // room into view. The offset has to stay the negative of the inset, or the grid would rest in
    // the wrong place.
    grid.setContentInset({VLMSpinnerRefreshControl::kHeight + kTopInset, 0, 0, 0});
    grid.setContentOffset({0, -kTopInset - VLMSpinnerRefreshControl::kHeight}, true);
}

void VLMDrovankTourViewController::handleRefreshControlEvent(plat::Control&) {
    // Recorded before anything is fetched, so a refresh that brings no data also holds back the
    // next automatic one. A pull is not tested against this date.
    VLMTourRefreshDate::sharedInstance().lastRefreshStart = plat::Date::now();
    std::weak_ptr<Guide> weak = plat::weakSelf(this);
    updateValue([weak] {
        if (auto guide = weak.lock(); guide && guide->refreshControl) guide->refreshControl->endRefreshing();
    });
}

// Requests every category without waiting for the one before, so they may finish in any order. The
// callbacks hold the guide strongly, which keeps it alive until they are released. `block` may be
// empty.
void VLMDrovankTourViewController::updateValue(std::function<void()> block) {
    LOG_INFO("tourism guide: fetching every category");
    auto self = plat::sharedSelf(this);
    // One counter per run, so that runs that overlap each end on their own.
    auto remaining = std::make_shared<int>(static_cast<int>(kVLMTourTypeCount));
    for (std::int64_t type = 0; type < kVLMTourTypeCount; ++type) {
        VLMTourDataGetter::sharedInstance().updateCategory(
            type, kPageIndex, kPageCount, [self, type, remaining, block] {
                --*remaining;
                // Codes 0 to 4 have their tiles in section 1 and codes 5 to 7 in section 2: the
                // travel map (4) reloads section 1, the hotels (6) section 2. Without items these
                // section numbers would not exist, hence the test.
                if (!self->items.empty() && self->collectionView)
                    self->collectionView->reloadSections({type < VLMTourTypeTravelagency ? 1 : 2});
                // Whichever category calls back last brings the counter to 0. The spinner waits
                // for this, so each category has to call back exactly once, also when its fetch
                // fails.
                if (*remaining == 0 && block) plat::dispatchMain(block);
            });
    }
}

// The order of the sections is a contract: updateValue, the header titles and the header and
// footer heights use the numbers 0, 1 and 2 directly. The filler completes the second row of
// section 1, as five tiles and one filler make two full rows of three.
void VLMDrovankTourViewController::loadData() {
    items.clear();
    auto banner = gridItem(3, 0, TypeBanner);
    banner->customHeight = plat::Screen::bounds().width() * kBannerAspect;
    items.push_back({banner});
    items.push_back({gridItem(1, kTileHeight, TypeWenbo), gridItem(1, kTileHeight, TypeShopping),
                     gridItem(1, kTileHeight, TypeWenchuang), gridItem(1, kTileHeight, TypeHistory),
                     gridItem(1, kTileHeight, TypeTravelmap), gridItem(1, kTileHeight, TypeFiller)});
    items.push_back({gridItem(1, kTileHeight, TypeTravelagency), gridItem(1, kTileHeight, TypeHotel),
                     gridItem(1, kTileHeight, TypeSpot)});
}

// `tag` is either an entry's place in its category or the value that asks for the whole list: 4
// for the text categories, 3 for agencies and hotels. Hotel tag 2 opens the third hotel, tag 3 the
// hotel list. The travel map and the spots have no list screen, so there each tag is a place.
void VLMDrovankTourViewController::touchViewTag(std::int64_t tag, std::int64_t tourType) {
    std::shared_ptr<VLMViewController> screen;
    if (tourType >= VLMTourTypeWenbo && tourType <= VLMTourTypeHistory) {
        if (tag == 4)
            screen = VLMDrovankTourTableViewController::make(tourType);
        else
            screen = VLMDrovankTourDefaultShowDetailViewController::make(tourType, tag);
    } else if (tourType == VLMTourTypeTravelmap) {
        screen = VLMDrovankTourMapShowDetailViewController::make(tag);
    } else if (tourType == VLMTourTypeTravelagency) {
        // Agencies have no item screen, so any other tag leaves `screen` null and nothing is
        // pushed.
        if (tag == 3) screen = VLMDrovankTourTableViewController::make(tourType);
    } else if (tourType == VLMTourTypeHotel) {
        if (tag == 3)
            screen = VLMDrovankTourTableViewController::make(tourType);
        else
            screen = VLMDrovankTourDefaultShowDetailViewController::make(tourType, tag);
    } else if (tourType == VLMTourTypeSpot) {
        screen = VLMDrovankTourDefaultShowDetailViewController::make(tourType, tag);
    }
    if (!screen) return;
    if (auto stack = customNavigationController.lock()) stack->pushViewController(screen, true);
}

int VLMDrovankTourViewController::numberOfSectionsInCollectionView(plat::CollectionView&) {
    return static_cast<int>(items.size());
}

int VLMDrovankTourViewController::numberOfItemsInSection(plat::CollectionView&, int section) {
    return vlm_itemCount(items, section);
}

std::shared_ptr<plat::CollectionViewCell> VLMDrovankTourViewController::cellForItemAtIndexPath(
    plat::CollectionView& view, const plat::IndexPath& indexPath) {
    auto item = collectionItemAtIndexPath(indexPath);
    // A path without an item is treated as the filler, so the grid still gets a cell for it.
    const long type = item ? item->type : TypeFiller;
    auto self = plat::sharedSelf(this);
    switch (type) {
        case TypeBanner: {
            auto cell = dequeue<VLMDrovankTourPictureCollectionViewCell>(view, indexPath);
            auto picture = plat::Image::named("bg_drovank_title.jpg");
            // The part is given for the 1280-pixel original; a smaller picture gives the same part.
            const double k = picture ? picture->pixelWidth() / kBannerSourceWidth : 1;
            // A picture 640 pixels wide gives k = 0.5 and the part {0, 100, 640, 288}.
            cell->imageView->setImage(croppIngimageByImageName(
                picture, {kBannerRect[0] * k, kBannerRect[1] * k, kBannerRect[2] * k, kBannerRect[3] * k}));
            return cell;
        }
        case CardWenbo:
        case CardShopping:
        case CardWenchuang:
        case CardHistory:
            // The subtraction yields the category code, so the four card types must be consecutive
            // and in the order of the codes 0 to 3.
            return dequeueCard<VLMDrovankTourDefaultDetailCollectionViewCell>(view, indexPath, self,
                                                                              type - CardWenbo);
        case CardTravelmap:
            return dequeueCard<VLMDrovankTourMapDetailCollectionViewCell>(view, indexPath, self,
                                                                          VLMTourTypeTravelmap);
        case CardTravelagency:
            return dequeueCard<VLMDrovankTourAgencyDetailCollectionViewCell>(view, indexPath, self,
                                                                             VLMTourTypeTravelagency);
        case CardHotel:
            return dequeueCard<VLMDrovankTourHotelDetailCollectionViewCell>(view, indexPath, self,
                                                                            VLMTourTypeHotel);
        case CardSpot:
            return dequeueCard<VLMDrovankTourSpotDetailCollectionViewCell>(view, indexPath, self,
                                                                           VLMTourTypeSpot);
        default: {
            auto cell = dequeue<VLMDrovankTourItemCollectionViewCell>(view, indexPath);
            if (type == TypeFiller) {
                cell->setItem(VLMDrovankTourItemCollectionViewCell::kFillerKind);
            } else {
                cell->setBorder(VLMCollectionViewCell::BorderLeft | VLMCollectionViewCell::BorderTop);
                // The kind is counted from TypeWenbo, so that tile is kind 0; the tile types have
                // to keep the order that the cell's kinds follow.
                cell->setItem(type - TypeWenbo);
            }
            return cell;
        }
    }
}

std::shared_ptr<plat::CollectionReusableView> VLMDrovankTourViewController::viewForSupplementaryElementOfKind(
    plat::CollectionView& view, const std::string& kind, const plat::IndexPath& indexPath) {
    if (kind == plat::kCollectionElementKindSectionHeader) {
        // The banner section has no title, in line with the height of 0 from
        // headerHeightForSection.
        if (indexPath.section == 0) return nullptr;
        auto header = std::dynamic_pointer_cast<VLMDrovankTourHeadCollectionReusableView>(
            view.dequeueReusableSupplementaryView(
                kind, VLMDrovankTourHeadCollectionReusableView::kReuseIdentifier, indexPath));
        if (!header) return nullptr;
        header->titleLabel->setFont(plat::Font::systemFont(14));
        header->titleLabel->setText(
            plat::localized(indexPath.section == 1 ? "drovanktour_weiyoudrovank" : "drovanktour_lvyouqiye"));
        header->colorView->setBackgroundColor(paletteThemeRedColor());
        return header;
    }
    // Any kind other than the header is answered with the footer.
    auto footer = view.dequeueReusableSupplementaryView(
        kind, VLMDrovankTourFootCollectionReusableView::kReuseIdentifier, indexPath);
    if (footer) footer->setBackgroundColor(paletteBackgroundGrayColor());
    return footer;
}

void VLMDrovankTourViewController::didSelectItemAtIndexPath(plat::CollectionView& view,
                                                            const plat::IndexPath& indexPath) {
    if (indexPath.section == 0) return;
    auto item = collectionItemAtIndexPath(indexPath);
    if (!item || item->type == TypeFiller) return;
    // An open card is an item of the grid like the tiles, so a tap can land on it and is dropped.
    // Taps are also dropped while `updating` is set, so that a second change does not start in the
    // middle of the first.
    if (insertedItem == indexPath || updating) return;
    if (!insertedItem) {
        collectionViewSelectedIndexPath(view, indexPath);
        return;
    }
    // An open card moves the items behind it by one: with a card at place 3, the tile that was at
    // 3 is now at 4. The tapped path counts that card, so it cannot be used for a new card as it
    // stands once the old one is closed. A tap on the tile whose card is open also comes here.
    vlm_closeCardThenSelect(*this, view, indexPath);
}

void VLMDrovankTourViewController::collectionViewSelectedIndexPath(plat::CollectionView& view,
                                                                   const plat::IndexPath& indexPath) {
    auto tile = collectionItemAtIndexPath(indexPath);
    const auto opening = tile ? cardOfTile(tile->type) : std::nullopt;
    if (!opening) {
        // didSelectItemAtIndexPath ignores taps while this flag is set, so leaving without a card
        // has to clear it, or later taps would go unanswered.
        updating = false;
        return;
    }
    // At three columns wide the card takes a row of its own, with the fixed height from
    // cardOfTile; the hotel card, for example, is 252 high.
    auto card = gridItem(3, 0, opening->card);
    card->customHeight = opening->height;
    const plat::IndexPath inserted = vlm_insertCard(*this, view, indexPath, card, opening->offset);
    LOG_INFO("tourism guide: card {} opened at item {} of section {}", opening->card, inserted.item(),
             inserted.section);
}

// The guide is the grid's delegate and passes the end of a drag on to the refresh control, which
// is a separate object.
void VLMDrovankTourViewController::scrollViewDidEndDragging(plat::ScrollView& scrollView, bool) {
    if (refreshControl) refreshControl->scrollViewDidEndDragging(scrollView);
}

std::shared_ptr<VLMCollectionItem> VLMDrovankTourViewController::collectionItemAtIndexPath(
    const plat::IndexPath& indexPath) {
    return vlm_itemAt(items, indexPath);
}

// Has to agree with viewForSupplementaryElementOfKind, which supplies a titled header for every
// section but the first.
double VLMDrovankTourViewController::headerHeightForSection(long section) {
    return section == 0 ? 0 : 30;
}

// The last section ends with a deeper strip of 32 at the foot of the page; the others only need a
// gap of 6 before the next section.
double VLMDrovankTourViewController::footerHeightForSection(long section) {
    return section == 2 ? 32 : 6;
}
