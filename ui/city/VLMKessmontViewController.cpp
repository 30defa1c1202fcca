/*
 * Builds and runs the city dashboard's grid from one constant table, kTiles, whose entries tie a
 * tile to its detail card, its feed and the functions that make its cells. loadData turns the
 * table into grid items, viewDidLoad registers the cells and starts the first run of the feeds,
 * and a feed's answer reloads its own item, which cellForItemAtIndexPath then fills again. Taps
 * enter through didSelectItemAtIndexPath, where insertedItem, selectedItem and updating decide
 * what happens. The order of kTiles and that of the tiles in section 1 must stay the same, because
 * reloads go by position.
 */
#include "ui/city/VLMKessmontViewController.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "captive/VLMWifiDetector.h"
#include "module/city/VLMFoodPriceDataGetter.h"
#include "module/city/VLMGasDataGetter.h"
#include "module/city/VLMLotteryDataGetter.h"
#include "module/city/VLMMarketIndexDataGetter.h"
#include "module/city/VLMPlateDataGetter.h"
#include "module/city/VLMRiversDataGetter.h"
#include "module/city/VLMRoadDataGetter.h"
#include "module/city/VLMSportsDataGetter.h"
#include "module/city/VLMTrafficDataGetter.h"
#include "module/city/VLMWeatherInfoGetter.h"
#include "module/statistics/TLStatistics.h"
#include "module/statistics/UsageReport.h"
#include "platform/core/Callback.h"
#include "platform/core/Log.h"
#include "platform/core/SharedInstance.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"
#include "ui/city/VLMCityDetailCards.h"
#include "ui/city/VLMCityViews.h"
#include "ui/city/VLMIndexTemplateCollectionViewCell.h"
#include "ui/city/VLMStockDataSource.h"
#include "ui/city/VLMTileDataSources.h"
#include "ui/city/VLMWeatherCollectionViewCell.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMCollectionViewHeader.h"
#include "ui/common/VLMInlineCards.h"
#include "ui/common/VLMViewController.h"

namespace {

using Dashboard = VLMKessmontViewController;
using ItemType = Dashboard::ItemType;
using ContainerPtr = std::shared_ptr<VLMViewController>;
using FeedDone = plat::OnceCallback<void()>;

// Items keep their kind as a plain long, which is also the enum's underlying type, so the cast
// loses nothing.
ItemType typeOf(const VLMCollectionItem& item) {
    return static_cast<ItemType>(item.type);
}

// Gives null when the cell is not a Cell. The callers use the result at once, so the class has to
// be registered under its own identifier beforehand, as registerCard does.
template <class Cell>
std::shared_ptr<Cell> dequeue(plat::CollectionView& view, const plat::IndexPath& indexPath) {
    return std::dynamic_pointer_cast<Cell>(view.dequeueReusableCell(Cell::kReuseIdentifier, indexPath));
}

template <class Cell>
void registerCard(plat::CollectionView& view) {
    view.registerCell(Cell::kReuseIdentifier, [] { return Cell::loadFromNib(); });
}

// A detail card under its tile's row. Cards with a `fill` are filled from their feed each time they
// are shown; the others filled themselves once, when they were made, and a reused one keeps that.
template <class Cell, auto fill = nullptr>
std::shared_ptr<plat::CollectionViewCell> makeCard(plat::CollectionView& view,
                                                   const plat::IndexPath& indexPath,
                                                   const ContainerPtr& container) {
    auto cell = dequeue<Cell>(view, indexPath);
    // Decided at compile time: a card class without this member simply skips the assignment.
    if constexpr (requires { cell->containerViewController; }) cell->containerViewController = container;
    cell->setBorder(VLMCollectionViewCell::BorderBottom);
    // The member function is called through the raw pointer because shared_ptr has no ->*
    // operator. With the default nullptr the whole call is dropped at compile time.
    if constexpr (!std::is_same_v<decltype(fill), std::nullptr_t>) (cell.get()->*fill)();
    return cell;
}

// Starts the feed's update; `done` runs once it has answered, whatever the answer.
template <class Getter>
void refreshFeed(bool fromCache, FeedDone done) {
    // The parameter pack takes whatever a getter answers with and ignores it, so one template
    // serves every feed in the table. The lambda is mutable because running `done` consumes it.
    Getter::sharedInstance().updateFromCache(
        fromCache, [done = std::move(done)](const auto&...) mutable { std::move(done)(); });
}

// Returns the base pointer, so that the functions for all sources have one type and fit the same
// field of Tile.
template <class Source>
std::shared_ptr<VLMIndexTemplateDataSource> makeSource() {
    return std::make_shared<Source>();
}

// One tile of the dashboard and the card it opens: the card's height in grid units, where it goes
// after the tile (after the tile's row, in the fixed tile order), the event of its opening, the tile's
// content, its feed and the card's cell.
struct Tile {
    ItemType tile;
    ItemType card;
    // Passed as the second argument of the card's VLMCollectionItem, where a tile has 1; a card of
    // 1.5 is therefore half as tall again as a tile.
    double height;
    // Three tiles share a row, so the offset is 3, 2 or 1 from the left. Tiles 0, 1 and 2 all lead
    // to item 3 (0 + 3, 1 + 2, 2 + 1), the first place after their row. Moving a tile to another
    // column means changing its offset too.
    int offset;
    const char* event;
    std::shared_ptr<VLMIndexTemplateDataSource> (*source)();
    void (*refresh)(bool fromCache, FeedDone done);
    void (*registerCard)(plat::CollectionView&);
    std::shared_ptr<plat::CollectionViewCell> (*makeCard)(plat::CollectionView&, const plat::IndexPath&,
                                                          const ContainerPtr&);
};

// In grid order, which is also the order the feeds start in.
constexpr Tile kTiles[] = {
    {ItemType::TypePlate, ItemType::CardPlate, 1.2, 3, "vlm_click_main_plate_cell",
     makeSource<VLMPlateDataSource>, refreshFeed<VLMPlateDataGetter>,
     registerCard<VLMPlateDetailCollectionViewCell>,
     makeCard<VLMPlateDetailCollectionViewCell, &VLMPlateDetailCollectionViewCell::startAnimation>},
    {ItemType::TypeStockIndex, ItemType::CardStockIndex, 1.5, 2, "vlm_click_main_stock_index_cell",
     makeSource<VLMStockDataSource>, refreshFeed<VLMMarketIndexDataGetter>,
     registerCard<VLMStockDetailCollectionViewCell>,
     makeCard<VLMStockDetailCollectionViewCell, &VLMStockDetailCollectionViewCell::startAnimation>},
    {ItemType::TypeGas, ItemType::CardGas, 1.5, 1, "vlm_click_main_gas_cell", makeSource<VLMOilDataSource>,
     refreshFeed<VLMGasDataGetter>, registerCard<VLMOilDetailCollectionViewCell>,
     makeCard<VLMOilDetailCollectionViewCell, &VLMOilDetailCollectionViewCell::startAnimation>},
    {ItemType::TypeTraffic, ItemType::CardTraffic, 1.5, 3, "vlm_click_main_traffic_cell",
     makeSource<VLMTrafficDataSource>, refreshFeed<VLMTrafficDataGetter>,
     registerCard<VLMTrafficDetailCollectionViewCell>, makeCard<VLMTrafficDetailCollectionViewCell>},
    {ItemType::TypeRivers, ItemType::CardRivers, 1.5, 2, "vlm_click_main_water_cell",
     makeSource<VLMRiversDataSource>, refreshFeed<VLMRiversDataGetter>,
     registerCard<VLMRiversDetailCollectionViewCell>, makeCard<VLMRiversDetailCollectionViewCell>},
    {ItemType::TypeFood, ItemType::CardFood, 1.5, 1, "vlm_click_main_food_cell",
     makeSource<VLMLifeDataSource>, refreshFeed<VLMFoodPriceDataGetter>,
     registerCard<VLMLifeDetailCollectionViewCell>, makeCard<VLMLifeDetailCollectionViewCell>},
    {ItemType::TypeLottery, ItemType::CardLottery, 1.8, 3, "vlm_click_main_lottery_cell",
     makeSource<VLMLotteryDataSource>, refreshFeed<VLMLotteryDataGetter>,
     registerCard<VLMLotteryDetailCollectionViewCell>, makeCard<VLMLotteryDetailCollectionViewCell>},
    {ItemType::TypeSports, ItemType::CardSports, 1.8, 2, "vlm_click_main_sports_cell",
     makeSource<VLMSportsDataSource>, refreshFeed<VLMSportsDataGetter>,
     registerCard<VLMSportsDetailAltCollectionViewCell>, makeCard<VLMSportsDetailAltCollectionViewCell>},
    {ItemType::TypeRoad, ItemType::CardRoad, 1.8, 1, "vlm_click_main_closure_cell",
     makeSource<VLMRoadDataSource>, refreshFeed<VLMRoadDataGetter>,
     registerCard<VLMRoadClosureDetailCollectionViewCell>, makeCard<VLMRoadClosureDetailCollectionViewCell>},
};

// Null for the weather item and for an open card, which is how the selection code tells that there
// is nothing to open.
const Tile* tileOfType(ItemType type) {
    for (const auto& tile : kTiles)
        if (tile.tile == type) return &tile;
    return nullptr;
}

// The reverse lookup, from a card's kind to its table entry; null for weather and for tiles.
const Tile* tileOfCard(ItemType type) {
    for (const auto& tile : kTiles)
        if (tile.card == type) return &tile;
    return nullptr;
}

bool isCard(const VLMCollectionItem& item) {
    return tileOfCard(typeOf(item)) != nullptr;
}

}  // namespace

VLMDashboardRefreshDate& VLMDashboardRefreshDate::sharedInstance() {
    return plat::sharedInstance<VLMDashboardRefreshDate>();
}

std::shared_ptr<VLMKessmontViewController> VLMKessmontViewController::initWithContainerViewController(
    const std::shared_ptr<VLMViewController>& container) {
    auto page = std::make_shared<VLMKessmontViewController>();
    page->containerViewController = container;
    return page;
}

// Sizes the weather item in loadData and also places coverView in updateOffset. Both need the same
// height for the cover to start where the weather card ends.
double VLMKessmontViewController::cardHeight() {
    return vlm_cardGridBannerHeight();
}

void VLMKessmontViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    // The items are in place before the grid that shows them is made.
    loadData();
    auto root = view();
    root->setClipsToBounds(true);
    root->setBackgroundColor(paletteBackgroundGrayColor());

    // updateOffset returns early unless the picture, its view and the cover all exist, so the
    // three are created before the first call.
    titleImage = plat::Image::named("bg_kessmont_title");
    titleImageView = std::make_shared<plat::ImageView>(titleImage);
    coverView = std::make_shared<plat::View>();
    coverView->setBackgroundColor(paletteBackgroundGrayColor());
    updateOffset(0);

    makeCardGrid(root->bounds());
    // At rest the first card starts below the title strip, where a pull-to-refresh also returns it.
    collectionView->setContentOffset({0, -kTopInset});

    // Added from back to front: the picture, the cover over its lower part, then the grid above
    // both.
    root->addSubview(titleImageView);
    root->addSubview(coverView);
    root->addSubview(collectionView);

    // Every cell class that cellForItemAtIndexPath may dequeue is registered here, the cards
    // straight from the table, so a new entry in kTiles needs no further line.
    auto& grid = *collectionView;
    registerCard<VLMWeatherCollectionViewCell>(grid);
    registerCard<VLMIndexTemplateCollectionViewCell>(grid);
    for (const auto& tile : kTiles) tile.registerCard(grid);
    grid.registerSupplementaryView(plat::kCollectionElementKindSectionHeader,
                                   VLMCollectionViewHeader::kReuseIdentifier,
                                   [] { return std::make_shared<VLMCollectionViewHeader>(); });

    // The grid rests below the title strip before anything scrolls it.
    updateOffset(grid.contentOffset().y);
    LOG_INFO("city dashboard: the grid opens at offset {:g}", grid.contentOffset().y);

    // The page owns the refresh header and the detector, whose callbacks refer back to the page.
    // Weak references keep that from becoming a cycle that would hold the page alive.
    auto weak = plat::weakSelf(this);

    refreshHeader = VLMRefreshHeader::headerWithRefreshingBlock(
        [weak] {
            auto page = weak.lock();
            if (!page) return;
            // The completion stores the time even if the page has gone by then; only the work on
            // its views needs the page. updateWithIndicator compares against this time.
            page->updateValueFromCache(false, [weak] {
                VLMDashboardRefreshDate::sharedInstance().dashboardLastRefreshDate = plat::Date::now();
                LOG_INFO("city dashboard: refreshed");
                if (auto page = weak.lock()) {
                    page->refreshHeader->endRefreshing();
                    LOG_INFO("city dashboard: the grid returns to offset {:g}",
                             page->collectionView->contentOffset().y);
                }
            });
        },
        VLMRefreshHeader::Style::Red);
    refreshHeader->userInteractionEnabled = false;
    grid.setRefreshHeader(refreshHeader);

    // First fill from the cache, without the header's spinner. It leaves the refresh date alone,
    // so it does not hold back the next automatic refresh.
    updateValueFromCache(true, [] {});

    detector_ = VLMWifiDetector::create();
    detector_->detectWifiConnection(
        [weak](const std::optional<std::string>&, VLMWifiState state, const std::optional<std::string>&) {
            // Any other state is ignored, so the tiles keep what the cached run gave them. Once
            // online, the feeds are asked again without the cache.
            if (state != VLMWifiState::Online) return;
            if (auto page = weak.lock()) page->updateValueFromCache(false, [] {});
        });
}

void VLMKessmontViewController::updateWithIndicator() {
    // Counted before the checks, so requests that lead to no refresh are included.
    ++updateRequests;
    const auto& last = VLMDashboardRefreshDate::sharedInstance().dashboardLastRefreshDate;
    // A refresh that ended 299 seconds ago stops here, while one that ended 300 seconds ago does
    // not. With no refresh recorded yet the check is passed.
    if (last && plat::Date::now().timeIntervalSince1970() - last->timeIntervalSince1970() < kRefreshInterval)
        return;
    if (refreshHeader && refreshHeader->isRefreshing()) return;
    auto weak = plat::weakSelf(this);
    delayedRefresh_ = plat::dispatchAfter(plat::Seconds(kRefreshDelay), [weak] {
        // Page and header are checked again, since the page may be gone after the delay and the
        // header does not exist until viewDidLoad has made it. beginRefreshing leads to the block
        // given to the header in viewDidLoad, which runs the feeds.
        if (auto page = weak.lock(); page && page->refreshHeader) page->refreshHeader->beginRefreshing();
    });
}

void VLMKessmontViewController::updateValueFromCache(bool fromCache, std::function<void()> callback) {
    auto weak = plat::weakSelf(this);
    // One counter per run, so that runs that overlap each end on their own.
    auto remaining = std::make_shared<std::size_t>(1 + std::size(kTiles));
    // Called once for each feed that answers, with the tile's position in kTiles or with nothing
    // for the weather. All copies share one counter, starting at 10: the weather and nine tiles.
    // The counter is not atomic and the reloads touch views, so the answers belong on the main
    // thread.
    auto leave = [weak, remaining, callback](std::optional<std::size_t> tile) {
        // Without a page the reload is skipped but the count still goes down, so the callback runs
        // even after the page is gone.
        if (auto page = weak.lock(); page && page->collectionView) {
            if (tile)
                page->reloadTile(*tile);
            else
                page->collectionView->reloadItemsAtIndexPaths({plat::IndexPath::forItem(0, 0)});
        }
        // The item is reloaded before the count drops, so by the time the callback runs every
        // reload has been requested. An empty callback is allowed.
        if (--*remaining == 0 && callback) plat::dispatchMain(callback);
    };
    // The weather getter takes no cache flag, so this part of the run is the same for both values
    // of fromCache.
    VLMWeatherInfoGetter::sharedInstance().update([leave](auto) { leave(std::nullopt); });
    for (std::size_t position = 0; position < std::size(kTiles); ++position)
        kTiles[position].refresh(fromCache, [leave, position] { leave(position); });
}

void VLMKessmontViewController::reloadTile(std::size_t position) {
    // Until loadData has run there is no tile section to reload.
    if (items.size() < 2) return;
    const auto& tiles = items[1];
    std::size_t index = position;
    const auto card =
        std::find_if(tiles.begin(), tiles.end(), [](const auto& item) { return isCard(*item); });
    // An open card shifts the tiles behind it by one. With a card at item 3, position 2 stays item
    // 2, while position 3 becomes item 4. The comparison includes equality because the card sits
    // exactly where tile 3 would be.
    if (card != tiles.end() && static_cast<std::size_t>(card - tiles.begin()) <= position) ++index;
    if (index >= tiles.size()) return;
    // Only the tile: the open card keeps what it shows.
    collectionView->reloadItemsAtIndexPaths({plat::IndexPath::forItem(static_cast<int>(index), 1)});
}

void VLMKessmontViewController::loadData() {
    // Rebuilds both sections from nothing: section 0 with the weather item alone, section 1 with
    // the closed tiles in table order. didSelectItemAtIndexPath and reloadTile rely on these
    // section numbers.
    items.clear();
    // Three columns wide, a full row. The grid height is 0 because customHeight sets the height
    // instead.
    auto weather = std::make_shared<VLMCollectionItem>(3, 0);
    weather->customHeight = cardHeight();
    weather->type = static_cast<long>(ItemType::TypeWeather);
    items.push_back({weather});
    std::vector<std::shared_ptr<VLMCollectionItem>> tiles;
    for (const auto& kind : kTiles) {
        auto tile = std::make_shared<VLMCollectionItem>(1, 1);
        tile->type = static_cast<long>(kind.tile);
        tiles.push_back(tile);
    }
    items.push_back(tiles);
}

void VLMKessmontViewController::updateOffset(double y) {
    if (!titleImage || !titleImageView || !coverView) return;
    const plat::Size picture = titleImage->size();
    const double w = picture.width, h = picture.height;
    // A picture without size would lead to a division by zero below.
    if (w <= 0 || h <= 0) return;
    // Pulling down makes y negative and the picture larger; scrolling up shrinks it to h / 1.2 at
    // the least. For h = 120, y = -30 gives 150, while y = 50 would give 70 and is held at 100.
    double height = h - y;
    // The test for zero or less comes first: it avoids dividing by zero, and a negative height
    // would give a negative ratio that slips past the limit.
    if (height <= 0 || h / height > kTitleShrink) height = h / kTitleShrink;
    // Width follows height, so the picture keeps its proportions and stays centred.
    const double width = height * w / h;
    const plat::Rect bounds = view()->bounds();
    titleImageView->setFrame({(bounds.width() - width) / 2, 0, width, height});
    coverView->setFrame({0, cardHeight() - y, bounds.width(), bounds.height()});
}

std::shared_ptr<plat::CollectionViewCell> VLMKessmontViewController::cellForItemAtIndexPath(
    plat::CollectionView& view, const plat::IndexPath& indexPath) {
    auto item = collectionItemAtIndexPath(indexPath);
    // A path without an item falls back to the weather cell, so the grid still gets a cell.
    const ItemType type = item ? typeOf(*item) : ItemType::TypeWeather;
    auto container = containerViewController.lock();
    if (type == ItemType::TypeWeather) {
        auto cell = dequeue<VLMWeatherCollectionViewCell>(view, indexPath);
        cell->containerViewController = container;
        cell->updateWeather();
        return cell;
    }
    // Cards are sorted out before tiles; what remains is a tile and uses the shared template cell.
    if (const auto* opened = tileOfCard(type)) return opened->makeCard(view, indexPath, container);
    const auto* tile = tileOfType(type);
    auto cell = dequeue<VLMIndexTemplateCollectionViewCell>(view, indexPath);
    cell->setBorder(VLMCollectionViewCell::BorderRight | VLMCollectionViewCell::BorderBottom);
    // A new source is made at each fill. It must be set before updateUI, which reads it.
    cell->datasource = tile ? tile->source() : nullptr;
    cell->updateUI();
    // An empty selectedItem equals no path, so the result is then false.
    cell->setIndicatorVisible(selectedItem == indexPath);
    return cell;
}

std::shared_ptr<plat::CollectionReusableView> VLMKessmontViewController::viewForSupplementaryElementOfKind(
    plat::CollectionView& view, const std::string& kind, const plat::IndexPath& indexPath) {
    // Matches headerHeightForSection, which gives the weather and tile sections no header height.
    if (indexPath.section < 2) return nullptr;
    return view.dequeueReusableSupplementaryView(kind, VLMCollectionViewHeader::kReuseIdentifier, indexPath);
}

void VLMKessmontViewController::setIndicatorVisible(const plat::IndexPath& indexPath, bool visible) {
    if (!collectionView) return;
    // A null cell or one of another class, such as a card, fails the cast and is left alone.
    if (auto tile = std::dynamic_pointer_cast<VLMIndexTemplateCollectionViewCell>(
            collectionView->cellForItemAtIndexPath(indexPath)))
        tile->setIndicatorVisible(visible);
}

void VLMKessmontViewController::collectionViewSelectedIndexPath(plat::CollectionView& view,
                                                                const plat::IndexPath& indexPath) {
    auto item = collectionItemAtIndexPath(indexPath);
    const auto* opening = item ? tileOfType(typeOf(*item)) : nullptr;
    // Only tiles have a card to open; the weather item, an open card and a missing item end here.
    if (!opening) return;
    setIndicatorVisible(indexPath, true);
    // Full width, so the card fills a row of its own below the tile's row.
    auto card = std::make_shared<VLMCollectionItem>(3, opening->height);
    card->type = static_cast<long>(opening->card);
    const int at = vlm_insertCard(*this, view, indexPath, card, opening->offset).item();
    LOG_INFO("city dashboard: card {} opened at item {}", card->type, at);
    UsageReport::sharedInstance().event(opening->event);
    TLStatistics::event(opening->event);
}

void VLMKessmontViewController::didSelectItemAtIndexPath(plat::CollectionView& view,
                                                         const plat::IndexPath& indexPath) {
    if (indexPath.section == 0) {
        showWeatherDetail();
        return;
    }
    if (indexPath.section != 1) return;
    // A tap on the open card itself does nothing, and while `updating` is set all taps in this
    // section are dropped, so a second change cannot start during the first.
    if (insertedItem == indexPath || updating) return;
    // Done while selectedItem still names the old tile, before a card is opened or closed.
    if (selectedItem) setIndicatorVisible(*selectedItem, false);
    if (!insertedItem) {
        collectionViewSelectedIndexPath(view, indexPath);
        return;
    }
    vlm_closeCardThenSelect(*this, view, indexPath);
}

void VLMKessmontViewController::showWeatherDetail() {
    auto window = view()->window();
    // The transition runs on the window's layer, so a page that is not in a window shows nothing.
    if (!window) return;
    auto transition =
        plat::Transition::make(plat::TransitionType::MoveIn, plat::TransitionSubtype::FromRight);
    transition->duration = kWeatherTransitionDuration;
    window->layer()->addAnimation(transition, "moveIn");
    // Presented without its own animation, since the move-in added to the window's layer just
    // before provides the movement.
    presentViewController(vlm_makeCityScreen(VLMCityScreen::WeatherDetail), false);
}

void VLMKessmontViewController::scrollViewDidScroll(plat::ScrollView&) {
    // viewDidLoad sets the grid's offset before it creates the header, so a scroll may come while
    // there is none.
    if (refreshHeader) refreshHeader->onScrolled();
}

double VLMKessmontViewController::headerHeightForSection(long section) {
    return section < 2 ? 0 : 3;
}
