// The city dashboard against the simulator's feeds: the refresh fan-out and its rules on the manual
// clock, what each tile shows per feed state, the opening and closing of cards, and where taps lead.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "module/city/VLMPlateDataGetter.h"
#include "module/statistics/UsageReport.h"
#include "platform/core/BuildSettings.h"
#include "platform/net/Url.h"
#include "platform/text/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "tests/support/CaseName.h"
#include "tests/support/WebServiceIdle.h"
#include "tests/ui/HeldAnswers.h"
#include "tests/ui/city/CityDashboardFixture.h"
#include "ui/city/VLMCityDetailCards.h"
#include "ui/city/VLMWeatherCollectionViewCell.h"
#include "ui/city/VLMWeatherDetailViewController.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMWebContentViewController.h"

namespace {

using namespace vtest;
using sim::CityFeed;
using sim::FeedFault;

// The nine dashboard feeds besides the weather, in tile order of the grid.
constexpr CityFeed kTileFeeds[] = {CityFeed::PlateAuctions, CityFeed::CompositeIndex, CityFeed::Gasoline,
                                   CityFeed::Traffic,       CityFeed::Rivers,         CityFeed::FoodPrices,
                                   CityFeed::Lottery,       CityFeed::Football,       CityFeed::RoadClosures};

class CityDashboardTest : public CityDashboardFixture {
protected:
    std::size_t feedRequests() {
        std::size_t count = requestsTo("/" + sim::cityFeedPath(CityFeed::Weather));
        for (auto feed : kTileFeeds) count += requestsTo("/" + sim::cityFeedPath(feed));
        return count;
    }
    // The value and right detail of every tile, in grid order.
    std::vector<std::string> tileTexts() {
        std::vector<std::string> texts;
        for (int item = 0; item < 9; ++item) {
            auto cell = tile(item);
            if (!cell) {
                texts.push_back("no cell");
                continue;
            }
            texts.push_back(
                cell->valueLabel->text() + " | " +
                (cell->rightDetailLabel->isHidden() ? "[image]" : cell->rightDetailLabel->text()));
        }
        return texts;
    }
    std::vector<VLMKessmontViewController::ItemType> section1Types() {
        std::vector<VLMKessmontViewController::ItemType> types;
        for (const auto& item : dashboard->items[1])
            types.push_back(static_cast<VLMKessmontViewController::ItemType>(item->type));
        return types;
    }
    bool refreshDone() {
        return VLMDashboardRefreshDate::sharedInstance().dashboardLastRefreshDate &&
               !dashboard->refreshHeader->isRefreshing();
    }
};

// ---- refresh fan-out and its rules ------------------------------------------------------------------

TEST_F(CityDashboardTest, LoadShowsTheCacheThenTheNetworkOnceTheProbeFindsItOnline) {
    // A first run: the URL cache is empty, so every tile waits; of the cached load only the weather
    // reaches the network (it always loads anew).
    open();
    EXPECT_EQ(tile(0)->valueLabel->text(), plat::localized("no_data"));
    // The probe answers online: one normal load of every feed, each reloading its tile (ten and the
    // weather of the cached load).
    ASSERT_TRUE(loop().runUntil([&] { return feedRequests() == 11; }, 10s));
    settle();
    EXPECT_EQ(feedRequests(), 11u);
    // March's warning price (the tests' day is 2026-03-02, 17:00 in the city).
    EXPECT_EQ(tile(0)->valueLabel->text(), "93,200");
    auto weather = cellAt<VLMWeatherCollectionViewCell>(0, 0);
    EXPECT_EQ(weather->currentTemLabel->text(), "11");
    EXPECT_EQ(weather->minMaxTemLabel->text(), "4 - 12℃");
    EXPECT_EQ(weather->weatherLabel->text(), "多云转阴");
    EXPECT_EQ(weather->weatherImageView->image()->name(), "icon_weather_yin");  // 阴 is tested before 多云
    // The card reloaded for the weather is laid out at its own size: its parts lie inside it.
    for (const plat::View* part : {static_cast<plat::View*>(weather->currentTemLabel.get()),
                                   weather->aqiContainer.get(), weather->searchView.get()})
        EXPECT_TRUE(weather->bounds().contains(part->convertRectToView(part->bounds(), weather.get())));
    // A pull-to-refresh is not what loaded: the 300 s rule has no date yet.
    EXPECT_FALSE(VLMDashboardRefreshDate::sharedInstance().dashboardLastRefreshDate);

    // A second dashboard answers from the URL cache before the network.
    sim::serveCityFeedFault(sim(), CityFeed::PlateAuctions, FeedFault::Slow);
    dashboard.reset();
    VLMPlateDataGetter::sharedInstance().plateAuctions.reset();
    open();
    refresh(true);
    EXPECT_EQ(tile(0)->valueLabel->text(), "93,200");
    sim().releaseWaits();
}

TEST_F(CityDashboardTest, PullToRefreshLoadsEveryFeedAndRecordsWhenItEnded) {
    openLoaded();
    const std::size_t before = feedRequests();
    sim::serveCityFeedFault(sim(), CityFeed::Traffic, FeedFault::Slow);
    dashboard->refreshHeader->beginRefreshing();
    loop().runFor(1s);  // the header's own delay before its block
    ASSERT_TRUE(loop().runUntil([&] { return feedRequests() == before + 10; }, 10s));
    ASSERT_TRUE(runUntilIdleExceptHeld(1));
    // One feed still out: the header keeps refreshing and no date is recorded.
    EXPECT_TRUE(dashboard->refreshHeader->isRefreshing());
    EXPECT_FALSE(VLMDashboardRefreshDate::sharedInstance().dashboardLastRefreshDate);
    sim().releaseWaits();
    ASSERT_TRUE(loop().runUntil([&] { return refreshDone(); }, 10s));
}

// A pull past the header, slow or flicked, refreshes and then puts the grid back at rest with the
// header idle.
TEST_F(CityDashboardTest, APullRefreshesAndTheGridComesBackToRest) {
    struct Pull {
        const char* name;
        double distance;
        double seconds;
    };
    const Pull pulls[] = {{"slow drag", 420, 1.5}, {"fast flick", 420, 0.12}};
    openLoaded();
    auto& grid = *dashboard->collectionView;
    const plat::EdgeInsets rest = grid.contentInset();
    ASSERT_EQ(grid.contentOffset().y, -rest.top);
    // Resting below the strip, the title picture shows the inset's height more than its own.
    const double restingPicture = dashboard->titleImage->size().height + rest.top;
    EXPECT_DOUBLE_EQ(dashboard->titleImageView->frame().height(), restingPicture);
    for (const Pull& p : pulls) {
        SCOPED_TRACE(p.name);
        VLMDashboardRefreshDate::sharedInstance().dashboardLastRefreshDate.reset();
        const plat::Rect frame = grid.convertRectToView(grid.bounds(), nullptr);
        const plat::Point from{frame.midX(), frame.y() + 120};
        touches->drag(from, {from.x, from.y + p.distance}, plat::Seconds(p.seconds));
        EXPECT_TRUE(dashboard->refreshHeader->isRefreshing());
        loop().runFor(1s);  // the header's own delay before its block
        ASSERT_TRUE(loop().runUntil([&] { return refreshDone(); }, 10s));
        // The header's way back and any snap of the grid end on the clock.
        loop().runFor(3s);
        EXPECT_EQ(dashboard->refreshHeader->state(), plat::RefreshState::Idle);
        // At rest the header shows its first frame, which barely marks the weather card above it.
        const auto frame0 = dashboard->refreshHeader->gifView()->image();
        ASSERT_TRUE(frame0);
        EXPECT_EQ(frame0->name(), "img_refresh_anim_1");
        double ink = 0;
        for (int y = 0; y < frame0->pixelHeight(); ++y)
            for (int x = 0; x < frame0->pixelWidth(); ++x) ink = std::max(ink, frame0->pixelAt(x, y).alpha);
        EXPECT_LT(ink, 0.05);
        EXPECT_EQ(grid.contentInset().top, rest.top);
        EXPECT_EQ(grid.contentInset().bottom, rest.bottom);
        EXPECT_EQ(grid.contentOffset().y, -rest.top);
        EXPECT_DOUBLE_EQ(dashboard->titleImageView->frame().height(), restingPicture);
        EXPECT_FALSE(grid.isDecelerating());
    }
}

TEST_F(CityDashboardTest, AutomaticRefreshWaits300SecondsAfterAPullToRefreshOfAnyDashboard) {
    openLoaded();
    // Without a completed pull-to-refresh it refreshes half a second later, through the header.
    dashboard->updateWithIndicator();
    loop().runFor(400ms);
    EXPECT_FALSE(dashboard->refreshHeader->isRefreshing());
    loop().runFor(1s);
    ASSERT_TRUE(loop().runUntil([&] { return refreshDone(); }, 10s));
    const std::size_t afterFirst = feedRequests();

    // Within 300 s nothing, also from a new dashboard.
    loop().runFor(299s);
    dashboard->updateWithIndicator();
    dashboard.reset();
    const std::size_t closuresBefore = requestsTo("/api/info/closure_plan");
    open();
    // The new dashboard's own load, every answer in.
    ASSERT_TRUE(loop().runUntil(
        [&] { return requestsTo("/api/info/closure_plan") > closuresBefore && vtest::webServiceIdle(); },
        10s));
    settle();
    const std::size_t withNewDashboard = feedRequests();
    dashboard->updateWithIndicator();
    loop().runFor(2s);
    settle();
    EXPECT_EQ(feedRequests(), withNewDashboard);
    EXPECT_FALSE(dashboard->refreshHeader->isRefreshing());
    EXPECT_GT(withNewDashboard, afterFirst);  // only the new dashboard's own load

    // After 300 s it refreshes again.
    loop().runFor(1s);
    dashboard->updateWithIndicator();
    loop().runFor(600ms);
    EXPECT_TRUE(dashboard->refreshHeader->isRefreshing());
    loop().runFor(1s);
    ASSERT_TRUE(loop().runUntil([&] { return !dashboard->refreshHeader->isRefreshing(); }, 10s));
    EXPECT_EQ(feedRequests(), withNewDashboard + 10);
}

TEST_F(CityDashboardTest, AutomaticRefreshWhileTheHeaderRefreshesStartsNothing) {
    openLoaded();
    sim::serveCityFeedFault(sim(), CityFeed::Lottery, FeedFault::Slow);
    const std::size_t before = feedRequests();
    dashboard->refreshHeader->beginRefreshing();
    loop().runFor(1s);
    // Every request in, the slow one included: a release before it arrives would not reach it.
    ASSERT_TRUE(loop().runUntil([&] { return feedRequests() == before + 10; }, 10s));
    ASSERT_TRUE(runUntilIdleExceptHeld(1));
    ASSERT_TRUE(dashboard->refreshHeader->isRefreshing());
    const std::size_t during = feedRequests();
    dashboard->updateWithIndicator();
    loop().runFor(2s);
    ASSERT_TRUE(runUntilIdleExceptHeld(1));
    window->layoutIfNeeded();
    EXPECT_EQ(feedRequests(), during);
    sim().releaseWaits();
    ASSERT_TRUE(loop().runUntil([&] { return refreshDone(); }, 10s));
}

TEST_F(CityDashboardTest, ARefreshWithACardOpenReloadsTheTilesAroundIt) {
    openLoaded();
    tapItem(0);  // the plate card after the first row
    ASSERT_EQ(section1Types()[3], VLMKessmontViewController::ItemType::CardPlate);
    // Each feed answers differently now; every tile must follow, the moved ones included.
    sim::serveCityFeedAnswer(
        sim(), CityFeed::RoadClosures,
        plat::Json{{"data", plat::Json::array({{{"road", "望澜高架"}, {"side", "东向西"}}})}});
    sim::serveCityFeedAnswer(sim(), CityFeed::PlateAuctions, plat::Json::array());
    refresh();
    settle();
    EXPECT_EQ(tile(0)->valueLabel->text(), plat::localized("no_data"));
    scrollTo(9);
    EXPECT_EQ(tile(9)->valueLabel->text(), "东向西");
    EXPECT_EQ(tile(9)->rightDetailLabel->text(), "望澜高架");
}

// A refresh reloads the tiles, never the open card: each card shows what it showed. The plate, index
// and fuel cards fill themselves whenever the grid hands them out, the others only when they are made.
struct OpenCardCase {
    std::string name;
    int tile;  // tapped to open the card, right after its row
    int card;  // where the card opens
    std::function<std::vector<std::string>(plat::CollectionViewCell&)> texts;
    std::function<void(sim::Simulator&)> serve;  // what the feed answers at the refresh
    friend void PrintTo(const OpenCardCase& c, std::ostream* os) { *os << c.name; }
};

class DashboardOpenCardTest : public CityDashboardTest, public testing::WithParamInterface<OpenCardCase> {};

TEST_P(DashboardOpenCardTest, ARefreshLeavesTheOpenCardAsItIs) {
    const auto& c = GetParam();
    openLoaded();
    tapItem(c.tile);
    scrollTo(c.card);
    loop().runFor(2s);  // the counts end
    auto card = cellAt<plat::CollectionViewCell>(c.card);
    ASSERT_TRUE(card);
    const auto before = c.texts(*card);
    c.serve(sim());
    refresh();
    settle();
    loop().runFor(2s);
    EXPECT_EQ(cellAt<plat::CollectionViewCell>(c.card), card);
    EXPECT_EQ(c.texts(*card), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, DashboardOpenCardTest,
    testing::Values(
        OpenCardCase{"RoadClosures", 8, 9,
                     [](plat::CollectionViewCell& cell) {
                         auto& c = dynamic_cast<VLMRoadClosureDetailCollectionViewCell&>(cell);
                         return std::vector<std::string>{c.firstRoadName->text(), c.firstRoadSide->text(),
                                                         c.thirdRoadName->text()};
                     },
                     [](sim::Simulator& server) {
                         sim::serveCityFeedAnswer(
                             server, CityFeed::RoadClosures,
                             plat::Json{
                                 {"data", plat::Json::array({{{"road", "望澜高架"}, {"side", "东向西"}}})}});
                     }},
        OpenCardCase{
            "Football", 7, 9,
            [](plat::CollectionViewCell& cell) {
                auto& c = dynamic_cast<VLMSportsDetailAltCollectionViewCell&>(cell);
                return std::vector<std::string>{c.leftFirstHomeLabel->text(), c.rightThirAwayLabel->text()};
            },
            [](sim::Simulator& server) {
                sim::serveCityFeedAnswer(server, CityFeed::Football,
                                         plat::Json{{"current", plat::Json::array()},
                                                    {"next", plat::Json::array()},
                                                    {"time", "2027赛季第1轮"}});
            }},
        OpenCardCase{"Plate", 0, 3,
                     [](plat::CollectionViewCell& cell) {
                         auto& c = dynamic_cast<VLMPlateDetailCollectionViewCell&>(cell);
                         return std::vector<std::string>{c.warningLabel->text(), c.minLabel->text()};
                     },
                     [](sim::Simulator& server) {
                         sim::serveCityFeedAnswer(server, CityFeed::PlateAuctions, plat::Json::array());
                     }}),
    CaseName());

// ---- tiles per feed state -------------------------------------------------------------------------

struct TileStateCase {
    std::string name;
    // Good answers first, when set; then the fault every feed answers with (none: the data).
    bool goodFirst;
    std::optional<FeedFault> fault;
    std::vector<std::string> texts;
    friend void PrintTo(const TileStateCase& c, std::ostream* os) { *os << c.name; }
};

class DashboardTileStateTest : public CityDashboardTest, public testing::WithParamInterface<TileStateCase> {};

const std::vector<std::string> kNeutral = {"暂无数据 | 元", "0.00 | [image]", "0.00 | 元", " | 全市", " | ",
                                           "0.00 | 元/斤",  "期 | 双色球",    "中超 | ",   " | "};
const std::vector<std::string> kData = {"93,200 | 元",        "3287.45 | [image]", "7.96 | 元",
                                        "基本畅通 | 全市",    "Ⅲ类 | 镜溪",        "2.95 | 元/斤",
                                        "2026026期 | 双色球", "中超 | 第29轮",     "北向南 | 岚桥路"};

std::vector<std::string> withFuelAtZero(std::vector<std::string> texts) {
    texts[2] = "0.00 | 元";
    return texts;
}
const std::vector<std::string> kDataFuelZero = withFuelAtZero(kData);

TEST_P(DashboardTileStateTest, TilesShowWhatTheirFeedsHold) {
    const auto& c = GetParam();
    if (c.goodFirst) {
        openLoaded();
    }
    for (auto feed : kTileFeeds)
        if (c.fault) sim::serveCityFeedFault(sim(), feed, *c.fault);
    if (!c.goodFirst) {
        open();
        if (c.fault == FeedFault::Slow) {
            // Loading: the fresh load is out (its weather with it) and every tile's feed holds its
            // answer, at the simulator or queued behind those that are.
            const std::string weather = "/" + sim::cityFeedPath(CityFeed::Weather);
            ASSERT_TRUE(loop().runUntil([&] { return requestsTo(weather) == 2; }, 10s));
            ASSERT_TRUE(runUntilIdleExceptHeld(std::size(kTileFeeds)));
            window->layoutIfNeeded();
        } else {
            ASSERT_TRUE(loop().runUntil([&] { return feedRequests() >= 9; }, 10s));
            settle();
        }
    } else {
        refresh();
    }
    EXPECT_EQ(tileTexts(), c.texts);
    sim().releaseWaits();
}

INSTANTIATE_TEST_SUITE_P(
    States, DashboardTileStateTest,
    testing::Values(TileStateCase{"Loading", false, FeedFault::Slow, kNeutral},
                    TileStateCase{"Data", true, std::nullopt, kData},
                    TileStateCase{"FailureFirst", false, FeedFault::ErrorStatus, kNeutral},
                    TileStateCase{"FailureAfterData", true, FeedFault::ErrorStatus, kData},
                    // Answers of the wrong kind change nothing, but for fuel: four prices of 0.
                    TileStateCase{"WrongShapeAfterData", true, FeedFault::WrongShape, kDataFuelZero}),
    CaseName());

TEST_F(CityDashboardTest, TileColoursFollowTheirFeeds) {
    openLoaded();
    EXPECT_EQ(tile(1)->valueLabel->textColor(), paletteThemeRedColor());  // the index rose
    EXPECT_EQ(tile(3)->valueLabel->textColor(), paletteGreenColor());     // traffic: always green
    EXPECT_EQ(tile(4)->valueLabel->textColor(), paletteOrangeColor());
    EXPECT_EQ(tile(4)->titleImageView->backgroundColor(), paletteOrangeColor());
    EXPECT_EQ(tile(5)->titleImageView->backgroundColor(), paletteClearColor());
    for (int item = 0; item < 9; ++item) EXPECT_TRUE(tile(item)->selectedIndicator->isHidden()) << item;
}

// ---- cards ----------------------------------------------------------------------------------------

// The tile and the card read the same auctions: a card of dashes under a tile with a figure would
// mean the service's latest auction was not over.
TEST_F(CityDashboardTest, ThePlateCardShowsTheFiguresOfTheTilesAuctions) {
    openLoaded();
    tapItem(0);
    auto plate = cellAt<VLMPlateDetailCollectionViewCell>(3);
    ASSERT_TRUE(plate);
    loop().runFor(3s);
    EXPECT_EQ(plate->warningLabel->text(), tile(0)->valueLabel->text());
    for (const auto& label : {plate->minLabel, plate->avgLabel, plate->onRateLabel})
        EXPECT_NE(label->text(), "--");
}

TEST_F(CityDashboardTest, ATileOpensItsCardAfterItsRowAndASecondTapClosesIt) {
    openLoaded();
    tapItem(0);
    EXPECT_EQ(section1Types().size(), 10u);
    EXPECT_EQ(section1Types()[3], VLMKessmontViewController::ItemType::CardPlate);
    EXPECT_EQ(dashboard->insertedItem, plat::IndexPath::forItem(3, 1));
    EXPECT_EQ(dashboard->selectedItem, plat::IndexPath::forItem(0, 1));
    EXPECT_TRUE(cellAt<VLMPlateDetailCollectionViewCell>(3));
    EXPECT_EQ(UsageReport::sharedInstance().events().back().name, "vlm_click_main_plate_cell");
    // The card came into view.
    const auto card =
        dashboard->collectionView->layoutAttributesForItemAtIndexPath(plat::IndexPath::forItem(3, 1));
    const double offset = dashboard->collectionView->contentOffset().y;
    EXPECT_LE(card->frame.maxY(), offset + dashboard->collectionView->bounds().height() + 0.5);

    tapItem(3);  // the card itself
    EXPECT_EQ(section1Types().size(), 10u);
    tapItem(0);
    EXPECT_EQ(section1Types().size(), 9u);
    EXPECT_FALSE(dashboard->insertedItem);
    EXPECT_FALSE(dashboard->selectedItem);
    EXPECT_FALSE(dashboard->updating);
}

struct MoveCase {
    std::string name;
    int first;   // tapped with no card open
    int second;  // tapped with that card open (its index then)
    VLMKessmontViewController::ItemType card;
    int cardAt;
    friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
};

class DashboardCardMoveTest : public CityDashboardTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(DashboardCardMoveTest, AnotherTileMovesTheCard) {
    const auto& c = GetParam();
    openLoaded();
    tapItem(c.first);
    loop().runFor(1s);
    tapItem(c.second);
    loop().runFor(1s);
    const auto types = section1Types();
    ASSERT_EQ(types.size(), 10u);
    EXPECT_EQ(types[static_cast<std::size_t>(c.cardAt)], c.card);
    EXPECT_EQ(dashboard->insertedItem, plat::IndexPath::forItem(c.cardAt, 1));
    EXPECT_FALSE(dashboard->updating);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, DashboardCardMoveTest,
    testing::Values(MoveCase{"PlateThenTraffic", 0, 4, VLMKessmontViewController::ItemType::CardTraffic, 6},
                    MoveCase{"FoodThenPlate", 5, 0, VLMKessmontViewController::ItemType::CardPlate, 3},
                    MoveCase{"RoadThenLottery", 8, 6, VLMKessmontViewController::ItemType::CardLottery, 9},
                    MoveCase{"IndexThenFuel", 1, 2, VLMKessmontViewController::ItemType::CardGas, 3}),
    CaseName());

TEST_F(CityDashboardTest, TheRoadTileOpensItsCardAtTheEndAndTapsDuringAnAnimationAreDropped) {
    openLoaded();
    dashboard->didSelectItemAtIndexPath(*dashboard->collectionView, plat::IndexPath::forItem(8, 1));
    EXPECT_TRUE(dashboard->updating);
    dashboard->didSelectItemAtIndexPath(*dashboard->collectionView, plat::IndexPath::forItem(0, 1));
    loop().runFor(1s);
    EXPECT_EQ(section1Types().size(), 10u);
    EXPECT_EQ(section1Types()[9], VLMKessmontViewController::ItemType::CardRoad);
    EXPECT_EQ(dashboard->selectedItem, plat::IndexPath::forItem(8, 1));
}

// ---- where taps lead ------------------------------------------------------------------------------

TEST_F(CityDashboardTest, TheWeatherCardPresentsTheWeatherDetailMovingInFromTheRight) {
    openLoaded();
    tapItem(0, 0);
    auto presented =
        std::dynamic_pointer_cast<VLMWeatherDetailViewController>(dashboard->presentedViewController());
    ASSERT_TRUE(presented);
    // It goes back by dismissing itself.
    presented->dismissAction(*plat::TapGestureRecognizer::make());
    loop().runFor(1s);
    EXPECT_FALSE(dashboard->presentedViewController());
}

struct CardTapCase {
    std::string name;
    int tile;
    std::string titleKey;
    std::function<std::shared_ptr<plat::View>(plat::CollectionView&, int)> target;
    friend void PrintTo(const CardTapCase& c, std::ostream* os) { *os << c.name; }
};

class DashboardCardTapTest : public CityDashboardTest, public testing::WithParamInterface<CardTapCase> {};

template <class Cell, class View>
std::function<std::shared_ptr<plat::View>(plat::CollectionView&, int)> viewOf(
    std::shared_ptr<View> Cell::*member) {
    return [member](plat::CollectionView& grid, int item) -> std::shared_ptr<plat::View> {
        auto cell =
            std::dynamic_pointer_cast<Cell>(grid.cellForItemAtIndexPath(plat::IndexPath::forItem(item, 1)));
        return cell ? (*cell).*member : nullptr;
    };
}

TEST_P(DashboardCardTapTest, ACardOpensItsScreenOnTheContainersStack) {
    const auto& c = GetParam();
    openLoaded();
    tapItem(c.tile);
    ASSERT_TRUE(dashboard->insertedItem);
    const int card = dashboard->insertedItem->item();
    scrollTo(card);
    auto view = c.target(*dashboard->collectionView, card);
    ASSERT_TRUE(view);
    touches->tapView(*view);
    auto screen = top();
    ASSERT_NE(screen, container);
    EXPECT_EQ(screen->title(), plat::localized(c.titleKey));
}

INSTANTIATE_TEST_SUITE_P(
    Cards, DashboardCardTapTest,
    testing::Values(
        CardTapCase{"Plate", 0, "plate_trend", viewOf(&VLMPlateDetailCollectionViewCell::logoView)},
        CardTapCase{"Fuel", 2, "gas_trend", viewOf(&VLMOilDetailCollectionViewCell::logoView)},
        CardTapCase{"Food", 5, "price_detail", viewOf(&VLMLifeDetailCollectionViewCell::logoView)},
        CardTapCase{"Lottery", 6, "lottery_board", viewOf(&VLMLotteryDetailCollectionViewCell::seeMoreView)},
        CardTapCase{"RoadClosures", 8, "road_closure_plan",
                    viewOf(&VLMRoadClosureDetailCollectionViewCell::headView)}),
    CaseName());

TEST_F(CityDashboardTest, TheTrafficMapOpensTheMapVendorsTrafficPageWithoutItsApplication) {
    openLoaded();
    tapItem(3);
    ASSERT_TRUE(dashboard->insertedItem);
    scrollTo(dashboard->insertedItem->item());
    auto traffic = cellAt<VLMTrafficDetailCollectionViewCell>(dashboard->insertedItem->item());
    ASSERT_TRUE(traffic);
    EXPECT_EQ(VLMTrafficDetailCollectionViewCell::trafficAppURL(),
              "mengyumap://showTraffic?sourceApplication=applicationName&poiid=BGVIS1&poiname=" +
                  plat::Url::encodeQueryValue("凯斯蒙特") + "&level=16&dev=1");
    touches->tapView(*traffic->mapView);
    auto web = std::dynamic_pointer_cast<VLMWebContentViewController>(top());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url->absoluteString(), "https://m.mengyu-map.test/traffic");
}

TEST_F(CityDashboardTest, TheTitlePictureGrowsWhenPulledAndShrinksOnlySoFar) {
    open();
    const plat::Size picture = dashboard->titleImage->size();
    const double width = dashboard->view()->bounds().width();
    for (const auto& [offset, height] :
         std::vector<std::pair<double, double>>{{-64, picture.height + 64},
                                                {-200, picture.height + 200},
                                                {10, picture.height - 10},
                                                {200, picture.height / 1.2},
                                                {picture.height + 5, picture.height / 1.2}}) {
        dashboard->updateOffset(offset);
        const plat::Rect frame = dashboard->titleImageView->frame();
        EXPECT_NEAR(frame.height(), height, 0.01) << offset;
        EXPECT_NEAR(frame.width(), height * picture.width / picture.height, 0.01) << offset;
        EXPECT_NEAR(frame.midX(), width / 2, 0.01) << offset;
        EXPECT_NEAR(dashboard->coverView->frame().y(), VLMKessmontViewController::cardHeight() - offset,
                    0.01);
    }
}

TEST_F(CityDashboardTest, ThePageViewIsCountedWhileTheDashboardShows) {
    open();
    auto kit = TLStatistics::existingInstance();
    ASSERT_TRUE(kit);
    EXPECT_TRUE(kit->viewAccessTimeDic.contains("KessmontView"));
    dashboard->beginAppearanceTransition(false, false);
    dashboard->endAppearanceTransition();
    EXPECT_FALSE(kit->viewAccessTimeDic.contains("KessmontView"));
}

TEST_F(CityDashboardTest, TheSearchBoxOpensTheSearchPageWithItsQueryEncoded) {
    openLoaded();
    auto weather = cellAt<VLMWeatherCollectionViewCell>(0, 0);
    ASSERT_TRUE(weather);
    weather->inputTextField->setText("凯斯蒙特 a&b#c");
    weather->inputTextField->returnKey();
    auto web = std::dynamic_pointer_cast<VLMWebContentViewController>(top());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url->absoluteString(),
              "https://m.souxun.test/s?wd=" + plat::Url::encodeQueryValue("凯斯蒙特 a&b#c"));
    EXPECT_EQ(weather->inputTextField->text(), "");
    stack->popViewControllerAnimated(false);
    loop().runFor(100ms);
    // An empty field searches for the placeholder.
    weather->onButtonPressed();
    web = std::dynamic_pointer_cast<VLMWebContentViewController>(top());
    ASSERT_TRUE(web);
    EXPECT_EQ(
        web->url->absoluteString(),
        "https://m.souxun.test/s?wd=" + plat::Url::encodeQueryValue(weather->inputTextField->placeholder()));
    stack->popViewControllerAnimated(false);
    loop().runFor(100ms);
    // Without a search address the page still opens; what it shows is its own business.
    plat::BuildSettings::shared().set("webSearchBaseURL", "");
    weather->onButtonPressed();
    web = std::dynamic_pointer_cast<VLMWebContentViewController>(top());
    ASSERT_TRUE(web);
    EXPECT_FALSE(web->url);
}

// The stand-alone search box searches as the weather card's does.
TEST_F(CityDashboardTest, TheSearchBoxCellSearchesLikeTheWeatherCard) {
    auto box = VLMBaiduCollectionViewCell::loadFromNib();
    box->setFrame({0, 0, 375, 56});
    box->containerViewController = container;
    for (const auto& view : {box->topView, box->botView, std::shared_ptr<plat::View>(box->baiduButton)})
        EXPECT_EQ(view->backgroundColor(), paletteBlueColor());
    box->inputTextField->setText("a b&c#d");
    EXPECT_TRUE(box->textFieldShouldReturn(*box->inputTextField));
    auto web = std::dynamic_pointer_cast<VLMWebContentViewController>(top());
    ASSERT_TRUE(web);
    ASSERT_TRUE(web->url);
    EXPECT_EQ(web->url->absoluteString(),
              "https://m.souxun.test/s?wd=" + plat::Url::encodeQueryValue("a b&c#d"));
    EXPECT_EQ(box->inputTextField->text(), "");
}

TEST_F(CityDashboardTest, TheOlderFootballCardRefillsFromItsOwnLoad) {
    auto older = VLMSportsDetailCollectionViewCell::loadFromNib();
    older->setFrame({0, 0, 375, 246});
    EXPECT_EQ(older->leftFirstHomeLabel->text(), "");  // no load of its own at creation
    older->updateSports();
    ASSERT_TRUE(loop().runUntil([&] { return older->leftFirstScoreLabel->text() == "2 - 1"; }, 10s));
    EXPECT_EQ(older->leftFirstHomeLabel->text(), "凯斯蒙特灯塔");
    EXPECT_EQ(older->leftThirAwayLabel->text(), "栖渚飞鱼");
    EXPECT_EQ(older->rightThirHomeLabel->text(), "鸥矶石狮");
    EXPECT_EQ(requestsTo("/" + sim::cityFeedPath(CityFeed::Football)), 1u);

    // A failed load shows the feed as it stands again.
    sim::serveCityFeedFault(sim(), CityFeed::Football, FeedFault::ErrorStatus);
    older->leftFirstScoreLabel->setText("");
    older->updateSports();
    ASSERT_TRUE(loop().runUntil([&] { return older->leftFirstScoreLabel->text() == "2 - 1"; }, 10s));

    // One played match and none to come: the first row is rewritten, the others keep their matches.
    sim::serveCityFeedAnswer(
        sim(), CityFeed::Football,
        plat::Json{{"current", plat::Json::array(
                                   {{{"date", "12-20"}, {"home", "甲"}, {"away", "乙"}, {"score", "3-0"}}})},
                   {"next", plat::Json::array()}});
    older->updateSports();
    ASSERT_TRUE(loop().runUntil([&] { return older->leftFirstScoreLabel->text() == "3-0"; }, 10s));
    EXPECT_EQ(older->leftThirAwayLabel->text(), "栖渚飞鱼");
    EXPECT_EQ(older->rightThirHomeLabel->text(), "鸥矶石狮");
}

}  // namespace
