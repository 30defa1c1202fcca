#include "ui/city/VLMKessmontViewController.h"

#include <algorithm>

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

// The card a tile opens: its type, height in grid units, where it goes after the tile (after the
// tile's row, in the fixed tile order) and the event of its opening.
struct CardOfTile {
    long card;
    double height;
    int offset;
    const char* event;
};

std::optional<CardOfTile> cardOfTile(long tileType) {
    switch (tileType) {
        case Dashboard::TypePlate:
            return CardOfTile{Dashboard::CardPlate, 1.2, 3, "vlm_click_main_plate_cell"};
        case Dashboard::TypeStockIndex:
            return CardOfTile{Dashboard::CardStockIndex, 1.5, 2, "vlm_click_main_stock_index_cell"};
        case Dashboard::TypeGas:
            return CardOfTile{Dashboard::CardGas, 1.5, 1, "vlm_click_main_gas_cell"};
        case Dashboard::TypeTraffic:
            return CardOfTile{Dashboard::CardTraffic, 1.5, 3, "vlm_click_main_traffic_cell"};
        case Dashboard::TypeRivers:
            return CardOfTile{Dashboard::CardRivers, 1.5, 2, "vlm_click_main_water_cell"};
        case Dashboard::TypeFood:
            return CardOfTile{Dashboard::CardFood, 1.5, 1, "vlm_click_main_food_cell"};
        case Dashboard::TypeLottery:
            return CardOfTile{Dashboard::CardLottery, 1.8, 3, "vlm_click_main_lottery_cell"};
        case Dashboard::TypeSports:
            return CardOfTile{Dashboard::CardSports, 1.8, 2, "vlm_click_main_sports_cell"};
        case Dashboard::TypeRoad:
            return CardOfTile{Dashboard::CardRoad, 1.8, 1, "vlm_click_main_closure_cell"};
        default:
            return std::nullopt;
    }
}

std::shared_ptr<VLMIndexTemplateDataSource> dataSourceOfTile(long tileType) {
    switch (tileType) {
        case Dashboard::TypePlate:
            return std::make_shared<VLMPlateDataSource>();
        case Dashboard::TypeStockIndex:
            return std::make_shared<VLMStockDataSource>();
        case Dashboard::TypeGas:
            return std::make_shared<VLMOilDataSource>();
        case Dashboard::TypeTraffic:
            return std::make_shared<VLMTrafficDataSource>();
        case Dashboard::TypeRivers:
            return std::make_shared<VLMRiversDataSource>();
        case Dashboard::TypeFood:
            return std::make_shared<VLMLifeDataSource>();
        case Dashboard::TypeRoad:
            return std::make_shared<VLMRoadDataSource>();
        case Dashboard::TypeSports:
            return std::make_shared<VLMSportsDataSource>();
        case Dashboard::TypeLottery:
            return std::make_shared<VLMLotteryDataSource>();
        default:
            return nullptr;
    }
}

bool isCard(long type) {
    return type >= Dashboard::CardGas;
}

template <class Cell>
std::shared_ptr<Cell> dequeue(plat::CollectionView& view, const plat::IndexPath& indexPath) {
    return std::dynamic_pointer_cast<Cell>(view.dequeueReusableCell(Cell::kReuseIdentifier, indexPath));
}

template <class Cell>
void registerCard(plat::CollectionView& view) {
    view.registerCell(Cell::kReuseIdentifier, [] { return Cell::loadFromNib(); });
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

VLMKessmontViewController::~VLMKessmontViewController() {
    if (!collectionView) return;
    collectionView->setDelegate(std::weak_ptr<plat::CollectionViewDelegate>());
    collectionView->setDataSource(std::weak_ptr<plat::CollectionViewDataSource>());
}

double VLMKessmontViewController::cardHeight() {
    return std::min(0.4 * plat::Screen::bounds().height(), 220.0);
}

void VLMKessmontViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    loadData();
    auto root = view();
    root->setClipsToBounds(true);
    root->setBackgroundColor(paletteBackgroundGrayColor());

    titleImage = plat::Image::named("bg_kessmont_title");
    titleImageView = std::make_shared<plat::ImageView>(titleImage);
    coverView = std::make_shared<plat::View>();
    coverView->setBackgroundColor(paletteBackgroundGrayColor());
    updateOffset(0);

    auto self = plat::sharedSelf(this);
    layout_ = std::make_shared<VLMCustomFlowLayout>();
    collectionView = makePageCardGrid(root->bounds(), layout_, self, self, self);
    // At rest the first card starts below the title strip, where a pull-to-refresh also returns it.
    collectionView->setContentOffset({0, -kTopInset});

    root->addSubview(titleImageView);
    root->addSubview(coverView);
    root->addSubview(collectionView);

    auto& grid = *collectionView;
    registerCard<VLMWeatherCollectionViewCell>(grid);
    registerCard<VLMIndexTemplateCollectionViewCell>(grid);
    registerCard<VLMOilDetailCollectionViewCell>(grid);
    registerCard<VLMRiversDetailCollectionViewCell>(grid);
    registerCard<VLMPlateDetailCollectionViewCell>(grid);
    registerCard<VLMStockDetailCollectionViewCell>(grid);
    registerCard<VLMTrafficDetailCollectionViewCell>(grid);
    registerCard<VLMLifeDetailCollectionViewCell>(grid);
    registerCard<VLMLotteryDetailCollectionViewCell>(grid);
    registerCard<VLMSportsDetailAltCollectionViewCell>(grid);
    registerCard<VLMRoadClosureDetailCollectionViewCell>(grid);
    grid.registerSupplementaryView(plat::kCollectionElementKindSectionHeader,
                                   VLMCollectionViewHeader::kReuseIdentifier,
                                   [] { return std::make_shared<VLMCollectionViewHeader>(); });

    auto weak = plat::weakSelf(this);
    offsetObserver_ = grid.addContentOffsetObserver([weak](plat::ScrollView&, plat::Point offset) {
        if (auto page = weak.lock()) page->updateOffset(offset.y);
    });
    // The grid rests below the title strip before anything scrolls it.
    updateOffset(grid.contentOffset().y);
    LOG_INFO("city dashboard: the grid opens at offset {:g}", grid.contentOffset().y);

    refreshHeader = VLMRefreshHeader::headerWithRefreshingBlock(
        [weak] {
            auto page = weak.lock();
            if (!page) return;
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
        0);
    refreshHeader->userInteractionEnabled = false;
    grid.setRefreshHeader(refreshHeader);

    updateValueFromCache(true, [] {});

    detector_ = VLMWifiDetector::create();
    detector_->detectWifiConnection(
        [weak](const std::optional<std::string>&, VLMWifiState state, const std::optional<std::string>&) {
            if (state != VLMWifiState::Online) return;
            if (auto page = weak.lock()) page->updateValueFromCache(false, [] {});
        });
}

void VLMKessmontViewController::viewDidAppear(bool animated) {
    plat::ViewController::viewDidAppear(animated);
    TLStatistics::beginLogPageView(kPageName);
}

void VLMKessmontViewController::viewDidDisappear(bool animated) {
    TLStatistics::endLogPageView(kPageName);
    plat::ViewController::viewDidDisappear(animated);
}

void VLMKessmontViewController::updateWithIndicator() {
    ++updateRequests;
    const auto& last = VLMDashboardRefreshDate::sharedInstance().dashboardLastRefreshDate;
    if (last && plat::Date::now().timeIntervalSince1970() - last->timeIntervalSince1970() < kRefreshInterval)
        return;
    if (refreshHeader && refreshHeader->isRefreshing()) return;
    auto weak = plat::weakSelf(this);
    delayedRefresh_ = plat::dispatchAfter(plat::Seconds(kRefreshDelay), [weak] {
        if (auto page = weak.lock(); page && page->refreshHeader) page->refreshHeader->beginRefreshing();
    });
}

void VLMKessmontViewController::updateValueFromCache(bool fromCache, std::function<void()> callback) {
    auto weak = plat::weakSelf(this);
    // One counter per run, so that runs that overlap each end on their own.
    auto remaining = std::make_shared<int>(10);
    auto leave = [weak, remaining, callback](std::optional<long> tile) {
        if (auto page = weak.lock(); page && page->collectionView) {
            if (tile)
                page->reloadTile(*tile);
            else
                page->collectionView->reloadItemsAtIndexPaths({plat::IndexPath::forItem(0, 0)});
        }
        if (--*remaining == 0 && callback) plat::dispatchMain(callback);
    };
    VLMWeatherInfoGetter::sharedInstance().update([leave](auto) { leave(std::nullopt); });
    VLMPlateDataGetter::sharedInstance().updateFromCache(fromCache, [leave](auto) { leave(0); });
    VLMMarketIndexDataGetter::sharedInstance().updateFromCache(fromCache, [leave](auto) { leave(1); });
    VLMGasDataGetter::sharedInstance().updateFromCache(fromCache, [leave](auto) { leave(2); });
    VLMTrafficDataGetter::sharedInstance().updateFromCache(fromCache,
                                                           [leave](auto, auto, auto) { leave(3); });
    VLMRiversDataGetter::sharedInstance().updateFromCache(fromCache, [leave](auto) { leave(4); });
    VLMFoodPriceDataGetter::sharedInstance().updateFromCache(fromCache, [leave](auto) { leave(5); });
    VLMLotteryDataGetter::sharedInstance().updateFromCache(fromCache, [leave] { leave(6); });
    VLMSportsDataGetter::sharedInstance().updateFromCache(fromCache, [leave] { leave(7); });
    VLMRoadDataGetter::sharedInstance().updateFromCache(fromCache, [leave] { leave(8); });
}

void VLMKessmontViewController::reloadTile(long position) {
    if (items.size() < 2) return;
    const auto& tiles = items[1];
    long index = position;
    const auto card =
        std::find_if(tiles.begin(), tiles.end(), [](const auto& item) { return isCard(item->type); });
    if (card != tiles.end() && card - tiles.begin() <= position) ++index;
    if (index >= static_cast<long>(tiles.size())) return;
    std::vector<plat::IndexPath> paths = {plat::IndexPath::forItem(static_cast<int>(index), 1)};
    // The open card shows the same feed: it shows the fresh data too.
    if (!updating && insertedItem && selectedItem && selectedItem->item() == index)
        paths.push_back(*insertedItem);
    collectionView->reloadItemsAtIndexPaths(paths);
}

void VLMKessmontViewController::loadData() {
    items.clear();
    auto weather = std::make_shared<VLMCollectionItem>(3, 0);
    weather->customHeight = cardHeight();
    weather->type = TypeWeather;
    items.push_back({weather});
    std::vector<std::shared_ptr<VLMCollectionItem>> tiles;
    for (long type : {TypePlate, TypeStockIndex, TypeGas, TypeTraffic, TypeRivers, TypeFood, TypeLottery,
                      TypeSports, TypeRoad}) {
        auto tile = std::make_shared<VLMCollectionItem>(1, 1);
        tile->type = type;
        tiles.push_back(tile);
    }
    items.push_back(tiles);
}

void VLMKessmontViewController::updateOffset(double y) {
    if (!titleImage || !titleImageView || !coverView) return;
    const plat::Size picture = titleImage->size();
    const double w = picture.width, h = picture.height;
    if (w <= 0 || h <= 0) return;
    double height = h - y;
    if (height <= 0 || h / height > kTitleShrink) height = h / kTitleShrink;
    const double width = height * w / h;
    const plat::Rect bounds = view()->bounds();
    titleImageView->setFrame({(bounds.width() - width) / 2, 0, width, height});
    coverView->setFrame({0, cardHeight() - y, bounds.width(), bounds.height()});
}

int VLMKessmontViewController::numberOfSectionsInCollectionView(plat::CollectionView&) {
    return static_cast<int>(items.size());
}

int VLMKessmontViewController::numberOfItemsInSection(plat::CollectionView&, int section) {
    if (section < 0 || section >= static_cast<int>(items.size())) return 0;
    return static_cast<int>(items[static_cast<std::size_t>(section)].size());
}

std::shared_ptr<plat::CollectionViewCell> VLMKessmontViewController::cellForItemAtIndexPath(
    plat::CollectionView& view, const plat::IndexPath& indexPath) {
    auto item = collectionItemAtIndexPath(indexPath);
    const long type = item ? item->type : TypeWeather;
    auto container = containerViewController.lock();
    constexpr long kBottom = VLMCollectionViewCell::BorderBottom;
    switch (type) {
        case TypeWeather: {
            auto cell = dequeue<VLMWeatherCollectionViewCell>(view, indexPath);
            cell->containerViewController = container;
            cell->updateWeather();
            return cell;
        }
        case CardGas: {
            auto cell = dequeue<VLMOilDetailCollectionViewCell>(view, indexPath);
            cell->containerViewController = container;
            cell->setBorder(kBottom);
            cell->startAnimation();
            return cell;
        }
        case CardRivers: {
            auto cell = dequeue<VLMRiversDetailCollectionViewCell>(view, indexPath);
            cell->containerViewController = container;
            cell->setBorder(kBottom);
            cell->updateData();
            return cell;
        }
        case CardPlate: {
            auto cell = dequeue<VLMPlateDetailCollectionViewCell>(view, indexPath);
            cell->containerViewController = container;
            cell->setBorder(kBottom);
            cell->startAnimation();
            return cell;
        }
        case CardStockIndex: {
            auto cell = dequeue<VLMStockDetailCollectionViewCell>(view, indexPath);
            cell->setBorder(kBottom);
            cell->startAnimation();
            return cell;
        }
        case CardTraffic: {
            auto cell = dequeue<VLMTrafficDetailCollectionViewCell>(view, indexPath);
            cell->setBorder(kBottom);
            cell->containerViewController = container;
            cell->updateTraffic();
            return cell;
        }
        case CardFood: {
            auto cell = dequeue<VLMLifeDetailCollectionViewCell>(view, indexPath);
            cell->setBorder(kBottom);
            cell->containerViewController = container;
            cell->startAnimation();
            return cell;
        }
        case CardLottery: {
            auto cell = dequeue<VLMLotteryDetailCollectionViewCell>(view, indexPath);
            cell->setBorder(kBottom);
            cell->containerViewController = container;
            cell->updateLottery();
            return cell;
        }
        case CardSports: {
            auto cell = dequeue<VLMSportsDetailAltCollectionViewCell>(view, indexPath);
            cell->setBorder(kBottom);
            cell->updateSports();
            return cell;
        }
        case CardRoad: {
            auto cell = dequeue<VLMRoadClosureDetailCollectionViewCell>(view, indexPath);
            cell->setBorder(kBottom);
            cell->containerViewController = container;
            cell->updateRoadClosure();
            return cell;
        }
        default: {
            auto cell = dequeue<VLMIndexTemplateCollectionViewCell>(view, indexPath);
            cell->setBorder(VLMCollectionViewCell::BorderRight | VLMCollectionViewCell::BorderBottom);
            cell->datasource = dataSourceOfTile(type);
            cell->updateUI();
            cell->setIndicatorVisible(selectedItem == indexPath);
            return cell;
        }
    }
}

std::shared_ptr<plat::CollectionReusableView> VLMKessmontViewController::viewForSupplementaryElementOfKind(
    plat::CollectionView& view, const std::string& kind, const plat::IndexPath& indexPath) {
    if (indexPath.section < 2) return nullptr;
    return view.dequeueReusableSupplementaryView(kind, VLMCollectionViewHeader::kReuseIdentifier, indexPath);
}

void VLMKessmontViewController::setIndicatorVisible(const plat::IndexPath& indexPath, bool visible) {
    if (!collectionView) return;
    if (auto tile = std::dynamic_pointer_cast<VLMIndexTemplateCollectionViewCell>(
            collectionView->cellForItemAtIndexPath(indexPath)))
        tile->setIndicatorVisible(visible);
}

void VLMKessmontViewController::collectionViewSelectedIndexPath(plat::CollectionView& view,
                                                                const plat::IndexPath& indexPath) {
    auto tile = collectionItemAtIndexPath(indexPath);
    const auto opening = tile ? cardOfTile(tile->type) : std::nullopt;
    if (!opening) return;
    setIndicatorVisible(indexPath, true);
    auto card = std::make_shared<VLMCollectionItem>(3, opening->height);
    card->type = opening->card;
    const int at = vlm_insertCard(*this, view, indexPath, card, opening->offset).item();
    LOG_INFO("city dashboard: card {} opened at item {}", opening->card, at);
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
    if (insertedItem == indexPath || updating) return;
    if (selectedItem) setIndicatorVisible(*selectedItem, false);
    if (!insertedItem) {
        collectionViewSelectedIndexPath(view, indexPath);
        return;
    }
    vlm_closeCardThenSelect(*this, view, indexPath);
}

void VLMKessmontViewController::showWeatherDetail() {
    auto window = view()->window();
    if (!window) return;
    auto transition =
        plat::Transition::make(plat::TransitionType::MoveIn, plat::TransitionSubtype::FromRight);
    transition->duration = kWeatherTransitionDuration;
    window->layer()->addAnimation(transition, "moveIn");
    presentViewController(vlm_makeCityScreen(VLMCityScreen::WeatherDetail), false);
}

void VLMKessmontViewController::scrollViewDidScroll(plat::ScrollView&) {
    if (refreshHeader) refreshHeader->onScrolled();
}

std::shared_ptr<VLMCollectionItem> VLMKessmontViewController::collectionItemAtIndexPath(
    const plat::IndexPath& indexPath) {
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(items.size())) return nullptr;
    const auto& section = items[static_cast<std::size_t>(indexPath.section)];
    if (indexPath.item() < 0 || indexPath.item() >= static_cast<int>(section.size())) return nullptr;
    return section[static_cast<std::size_t>(indexPath.item())];
}

double VLMKessmontViewController::headerHeightForSection(long section) {
    return section < 2 ? 0 : 3;
}

double VLMKessmontViewController::footerHeightForSection(long) {
    return 0;
}
