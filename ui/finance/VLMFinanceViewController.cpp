/*
 * Runs the finance page: it builds a card grid, fills its cells from the shared finance getter and
 * opens further screens on the container's stack. viewDidLoad prepares the items, the grid, the
 * cell registrations and the refresh header. A refresh, pulled by hand or begun by viewDidAppear,
 * goes through updateValue, which reloads one item per answered load, so that
 * cellForItemAtIndexPath fills that cell again. Fixed section and item numbers tie the methods
 * together: loadData, updateValue, the tile table and didSelectItemAtIndexPath must agree on them.
 */
#include "ui/finance/VLMFinanceViewController.h"

#include <algorithm>
#include <cmath>

#include "captive/VLMAuthenticationCoordinator.h"
#include "module/account/VLMAccountManager.h"
#include "module/finance/VLMFinanceDataGetter.h"
#include "platform/core/SharedInstance.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/net/Url.h"
#include "platform/text/Localization.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMViewController.h"
#include "ui/common/VLMWebContentViewController.h"
#include "ui/finance/FinanceFormat.h"
#include "ui/finance/VLMFinanceCollectionCells.h"
#include "ui/finance/VLMFinanceListViewControllers.h"

VLMFinanceRefreshDate& VLMFinanceRefreshDate::sharedInstance() {
    return plat::sharedInstance<VLMFinanceRefreshDate>();
}

std::shared_ptr<VLMFinanceViewController> VLMFinanceViewController::initWithContainerViewController(
    const std::shared_ptr<VLMViewController>& container) {
    auto page = std::make_shared<VLMFinanceViewController>();
    // The member is a weak pointer, so the page does not keep its container alive; lock() gives
    // null once the container is gone.
    page->containerViewController = container;
    return page;
}

double VLMFinanceViewController::topHeight() {
    return vlm_cardGridBannerHeight();
}

void VLMFinanceViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    auto root = view();
    root->setClipsToBounds(true);
    root->setBackgroundColor(paletteBackgroundGrayColor());

    titleImageView = std::make_shared<plat::ImageView>(plat::Image::named("bg_finance_title"));
    // The grid does not exist yet, so the picture first gets its frame for offset 0; the call at
    // the end of this method places it again for the grid's real offset.
    updateOffset(0);
    loadData();

    makeCardGrid(root->bounds());
    // At rest the first card starts below the title strip, where a pull-to-refresh also returns it.
    collectionView->setContentOffset({0, -kTopInset});

    collectionView->registerCell(VLMFinanceTopCollectionViewCell::kReuseIdentifier,
                                 [] { return VLMFinanceTopCollectionViewCell::loadFromNib(); });
    collectionView->registerCell(VLMFinanceGeneralCollectionViewCell::kReuseIdentifier,
                                 [] { return VLMFinanceGeneralCollectionViewCell::loadFromNib(); });
    collectionView->registerCell(VLMFinanceNewsCollectionViewCell::kReuseIdentifier,
                                 [] { return VLMFinanceNewsCollectionViewCell::loadFromNib(); });
    collectionView->registerSupplementaryView(
        plat::kCollectionElementKindSectionHeader, kSectionHeaderIdentifier, [] {
            auto header = std::make_shared<plat::CollectionReusableView>();
            header->setBackgroundColor(paletteClearColor());
            return header;
        });

    // The page owns the header and the header keeps this block, so a strong pointer to the page
    // here would keep both alive for good.
    auto weak = plat::weakSelf(this);
    refreshHeader = VLMRefreshHeader::headerWithRefreshingBlock(
        [weak] {
            auto page = weak.lock();
            if (!page) return;
            page->updateValue([weak] {
                // The date is stamped even when the page has gone in the meantime, because it
                // belongs to the process; only ending the header's refresh needs the page.
                VLMFinanceRefreshDate::sharedInstance().date = plat::Date::now();
                if (auto page = weak.lock()) page->refreshHeader->endRefreshing();
            });
        },
        VLMRefreshHeader::Style::Red);
    collectionView->setRefreshHeader(refreshHeader);
    refreshHeader->setHidden(true);

    // The picture is added before the grid and so lies behind it; it shows through the cells that
    // are given a clear background.
    root->addSubview(titleImageView);
    root->addSubview(collectionView);
    // The grid rests below the title strip before anything scrolls it.
    updateOffset(collectionView->contentOffset().y);
}

void VLMFinanceViewController::viewDidAppear(bool animated) {
    plat::ViewController::viewDidAppear(animated);
    const auto& last = VLMFinanceRefreshDate::sharedInstance().date;
    // With no date yet the page refreshes at once. Otherwise it waits out the interval: a refresh
    // stamped at second 1000 holds back an appearance at 1299 (299 < 300) but not one at 1300.
    if (last && plat::Date::now().timeIntervalSince1970() - last->timeIntervalSince1970() < kRefreshInterval)
        return;
    if (!refreshHeader || refreshHeader->isRefreshing()) return;
    auto weak = plat::weakSelf(this);
    // The refresh starts through the header, not by calling updateValue directly, so the user sees
    // it running and a second appearance finds isRefreshing() true. The page may go during the
    // half second, hence the weak pointer.
    delayedRefresh_ = plat::dispatchAfter(plat::Seconds(kRefreshDelay), [weak] {
        if (auto page = weak.lock()) page->refreshHeader->beginRefreshing();
    });
}

void VLMFinanceViewController::updateValue(std::function<void()> completion) {
    auto& getter = VLMFinanceDataGetter::sharedInstance();
    auto weak = plat::weakSelf(this);
    // All copies of the callback share this one counter. kLoadCount must equal the number of loads
    // started below: a larger value would keep the completion from ever running, a smaller one
    // would run it before the last answer. It is a plain int without a lock, so the callbacks have
    // to arrive on one thread.
    auto remaining = std::make_shared<int>(kLoadCount);
    // Each load reloads its own item; the last one to answer ends the refresh.
    auto leave = [weak, remaining, completion](int section, int item) {
        // A page that is gone only skips the reload; the count still goes down, so the completion
        // runs all the same.
        if (auto page = weak.lock(); page && page->collectionView)
            page->collectionView->reloadItemsAtIndexPaths({plat::IndexPath::forItem(item, section)});
        if (--*remaining == 0 && completion) plat::dispatchMain(completion);
    };
    // The callbacks ignore the value they are handed, since the reloaded cells read the getter.
    // The pairs are section and item: the quotes are (0, 0), the six tiles (1, 0) to (1, 5) and
    // the news (2, 0). A load put under the wrong pair would refresh another card and leave its
    // own stale.
    getter.updateMarketIndex([leave](auto) { leave(0, 0); });
    getter.updateHotestStocks([leave](auto) { leave(1, 0); });
    getter.updateSelfStocks([leave](auto) { leave(1, 1); });
    getter.updateIndustryUpRanking([leave](auto) { leave(1, 2); });
    getter.updateIndustryDownRanking([leave](auto) { leave(1, 3); });
    getter.updateCompanyUpRanking([leave](auto) { leave(1, 4); });
    getter.updateCompanyDownRanking([leave](auto) { leave(1, 5); });
    getter.updateNewsWithStart(0, 3, [leave](auto) { leave(2, 0); });
}

void VLMFinanceViewController::loadData() {
    // Clearing first lets this be called again without doubling the sections. Each vector pushed
    // below becomes one section, so the order of the pushes sets the section numbers used
    // elsewhere.
    items.clear();
    auto top = std::make_shared<VLMCollectionItem>(3, 0);
    top->customHeight = topHeight();
    top->type = static_cast<long>(ItemType::TypeTop);
    items.push_back({top});
    std::vector<std::shared_ptr<VLMCollectionItem>> tiles;
    for (int i = 0; i < 6; ++i) {
        auto tile = std::make_shared<VLMCollectionItem>(1, 1);
        // The six tiles are alike here; which ranking a tile shows follows only from its position
        // in the section.
        tile->type = static_cast<long>(ItemType::TypeRanking);
        tiles.push_back(tile);
    }
    items.push_back(tiles);
    auto news = std::make_shared<VLMCollectionItem>(3, 0);
    news->customHeight = kNewsCardHeight;
    news->type = static_cast<long>(ItemType::TypeNews);
    items.push_back({news});
}

void VLMFinanceViewController::updateOffset(double offset) {
    // Without a picture there is no size to scale by. This also covers a call made before
    // viewDidLoad has created the image view.
    if (!titleImageView || !titleImageView->image()) return;
    const double height = topHeight();
    double scale = (height - offset) / height;
    // Scrolling up shrinks the picture only until it is as wide as the view, since 1 / 1.38 times
    // 1.38 is 1. With a height of 200 the limit is reached at an offset of about 55. Pulling down
    // has no limit: offset -50 gives (200 + 50) / 200 = 1.25.
    if (offset >= 0) scale = std::max(scale, 1 / kTitleScale);
    const plat::Size picture = titleImageView->image()->size();
    const double viewWidth = view()->bounds().width();
    const double w = scale * kTitleScale * viewWidth;
    const double h = picture.width > 0 ? w * picture.height / picture.width : 0;
    // The picture stays centred and its bottom edge stays at height - offset, so it moves with the
    // content while it grows or shrinks upwards. For a view 400 wide at offset 0, w is 552 and x
    // is -76; the root view clips what sticks out.
    titleImageView->setFrame({(viewWidth - w) / 2, height - offset - h, w, h});
}

void VLMFinanceViewController::showSearchStockViewController() {
    pushOnStackOf(containerViewController.lock(), std::make_shared<VLMStockSearchViewController>());
}

void VLMFinanceViewController::showPredictViewController() {
    auto web = financeWebPage("/prediction/index", plat::localized("market_forecast"));
    // No page means nothing is opened; the page view type is set before the push so that it is in
    // place when the screen appears.
    if (!web) return;
    web->setPageViewType("StockMarketPredictionView");
    pushOnStackOf(containerViewController.lock(), web);
}

void VLMFinanceViewController::showNewsViewController(const std::string& address) {
    auto url = plat::Url::parse(address);
    // An address that does not parse opens nothing, rather than an empty web screen.
    if (!url) return;
    auto web = VLMWebContentViewController::init();
    web->openURL(*url);
    pushOnStackOf(containerViewController.lock(), web);
}

void VLMFinanceViewController::showNewsListViewController() {
    pushOnStackOf(containerViewController.lock(), std::make_shared<VLMFinanceNewsListViewController>());
}

std::shared_ptr<plat::CollectionViewCell> VLMFinanceViewController::cellForItemAtIndexPath(
    plat::CollectionView& view, const plat::IndexPath& indexPath) {
    auto item = collectionItemAtIndexPath(indexPath);
    // A missing item gets type 0, which matches neither test below and so ends in the news cell at
    // the bottom.
    const auto type = static_cast<ItemType>(item ? item->type : 0);
    auto self = plat::sharedSelf(this);
    if (type == ItemType::TypeTop) {
        auto cell = std::dynamic_pointer_cast<VLMFinanceTopCollectionViewCell>(
            view.dequeueReusableCell(VLMFinanceTopCollectionViewCell::kReuseIdentifier, indexPath));
        cell->setBackgroundColor(paletteClearColor());
        cell->containerViewController = containerViewController;
        cell->financeViewController = self;
        cell->update();
        return cell;
    }
    if (type == ItemType::TypeRanking) {
        // Hot, own, rising and falling industries, rising and falling stocks, in grid order.
        using Tile = VLMFinanceGeneralCollectionViewCell::DataType;
        // The order must match the item numbers in updateValue and the cases in
        // didSelectItemAtIndexPath; otherwise a tile would show one ranking and open another.
        static constexpr Tile kTileTypes[] = {Tile::HotStock,     Tile::SelfStock, Tile::IndustryUp,
                                              Tile::IndustryDown, Tile::CompanyUp, Tile::CompanyDown};
        auto cell = std::dynamic_pointer_cast<VLMFinanceGeneralCollectionViewCell>(
            view.dequeueReusableCell(VLMFinanceGeneralCollectionViewCell::kReuseIdentifier, indexPath));
        cell->setBorder(VLMCollectionViewCell::BorderRight | VLMCollectionViewCell::BorderBottom);
        const int index = indexPath.item();
        // Cells are reused, so the type is set on each fill and before update(). An index outside
        // 0 to 5 clears it, which keeps a former tile's type from staying behind.
        cell->dataType = index >= 0 && index < 6 ? std::optional<Tile>(kTileTypes[index]) : std::nullopt;
        cell->update();
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<VLMFinanceNewsCollectionViewCell>(
        view.dequeueReusableCell(VLMFinanceNewsCollectionViewCell::kReuseIdentifier, indexPath));
    cell->setBackgroundColor(paletteClearColor());
    cell->containerViewController = containerViewController;
    cell->financeViewController = self;
    cell->update();
    return cell;
}

std::shared_ptr<plat::CollectionReusableView> VLMFinanceViewController::viewForSupplementaryElementOfKind(
    plat::CollectionView& view, const std::string& kind, const plat::IndexPath& indexPath) {
    // Only the news section has a header, a clear strip that sets it off from the tiles. This test
    // and headerHeightForSection must name the same section.
    if (kind != plat::kCollectionElementKindSectionHeader || indexPath.section != 2) return nullptr;
    return view.dequeueReusableSupplementaryView(kind, kSectionHeaderIdentifier, indexPath);
}

void VLMFinanceViewController::didSelectItemAtIndexPath(plat::CollectionView&,
                                                        const plat::IndexPath& indexPath) {
    if (indexPath.section != 1) return;
    auto& getter = VLMFinanceDataGetter::sharedInstance();
    auto container = containerViewController.lock();
    // A list that has not been loaded is passed on as an empty one, so the tile still opens its
    // screen. value_or returns a copy, so the opened screen starts from the list as it was at the
    // tap.
    const auto stocks = [](const auto& list) { return list.value_or(std::vector<VLMStockRanking>()); };
    const auto industries = [](const auto& list) { return list.value_or(std::vector<VLMIndustryRanking>()); };
    switch (indexPath.item()) {
        case 0: {
            auto screen = std::make_shared<VLMHotStocksViewController>();
            screen->containerViewController = container;
            screen->setTitle(plat::localized("hottest_stock"));
            screen->stocks = stocks(getter.hotStocks);
            pushOnStackOf(container, screen);
            break;
        }
        case 1:
            openSelfStocks();
            break;
        case 2:
        case 3: {
            const bool up = indexPath.item() == 2;
            auto screen = std::make_shared<VLMIndustryViewController>();
            screen->containerViewController = container;
            screen->industries = industries(up ? getter.industryUpRanking : getter.industryDownRanking);
            screen->setTitle(plat::localized(up ? "up_concept_stock" : "down_concept_stock"));
            pushOnStackOf(container, screen);
            break;
        }
        case 4:
        case 5: {
            const bool up = indexPath.item() == 4;
            auto screen = std::make_shared<VLMStockListViewController>();
            screen->setTitle(plat::localized(up ? "up_stock" : "down_stock"));
            screen->containerViewController = container;
            screen->stocks = stocks(up ? getter.companyUpRanking : getter.companyDownRanking);
            pushOnStackOf(container, screen);
            break;
        }
        default:
            break;
    }
}

void VLMFinanceViewController::openSelfStocks() {
    auto& accounts = VLMAccountManager::sharedInstance();
    // Without a usable login the connection screen is shown instead and the tap ends here; the
    // stock page is not opened afterwards by this method.
    if (!accounts.accountCanLogin()) {
        VLMAuthenticationCoordinator::sharedInstance().showConnectionViewControllerForPasswordChange(
            false, false, nullptr);
        return;
    }
    auto userId = accounts.encryptedPhonenumber();
    if (!userId) return;
    // The time is cut to whole seconds once and used for both the address and the token. Reading
    // the clock twice could give two different seconds, and the token would then not belong to the
    // time sent with it.
    const auto time = static_cast<std::int64_t>(std::floor(plat::Date::now().timeIntervalSince1970()));
    auto web = financeWebPage("/velmora/mine?uid=" + plat::Url::encodeQueryValue(*userId) +
                                  "&time=" + std::to_string(time) +
                                  "&token=" + VLMFinanceDataGetter::selfStocksToken(*userId, time),
                              plat::localized("optional_stock"));
    pushOnStackOf(containerViewController.lock(), web);
}

void VLMFinanceViewController::scrollViewDidScroll(plat::ScrollView& scrollView) {
    // The grid is created and moved to its resting offset before the header is made, so a scroll
    // callback can come while there is none.
    if (!refreshHeader) return;
    refreshHeader->onScrolled();
    // The header lies over the top cell: it shows only while pulled or refreshing.
    const double pulled = -(scrollView.contentOffset().y + kTopInset);
    // At rest the offset is -kTopInset and pulled is 0, so the header is hidden; 30 points further
    // down pulled is 30 and it shows. While refreshing it stays visible at any offset.
    refreshHeader->setHidden(!refreshHeader->isRefreshing() && pulled <= 0);
}

double VLMFinanceViewController::headerHeightForSection(long section) {
    return section == 2 ? kNewsSectionHeader : 0;
}
