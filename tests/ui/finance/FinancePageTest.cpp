// The finance page of the home pager against the simulator's finance service: its refresh rules on
// the manual clock, what its cells show, and where its tiles, buttons and news rows lead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captive/VLMAuthenticationCoordinator.h"
#include "platform/text/Crypto.h"
#include "tests/ui/HeldAnswers.h"
#include "tests/ui/finance/FinanceScreenFixture.h"
#include "ui/common/Palette.h"
#include "ui/finance/VLMFinanceCollectionCells.h"
#include "ui/finance/VLMFinanceListViewControllers.h"
#include "ui/finance/VLMFinanceViewController.h"

namespace {

using namespace vtest;
using plat::Json;
using sim::FinanceFault;

// Records the login screens the coordinator is asked for.
class LoginScreens : public VLMAuthenticationScreens {
public:
    bool hasMainWindow() const override { return true; }
    // True from the first presentation on: the count never goes back down, and dismissing leaves
    // it as it is.
    bool isShowingConnectionViewController() const override { return shown > 0; }
    bool isShowingLoginAlertView() const override { return false; }
    void presentConnectionViewController(bool passwordChange, bool forAuthen,
                                         std::shared_ptr<VLMConnectionVCDelegate> delegate) override {
        ++shown;
        // The own-stocks tile must ask for a plain login, with neither flag set and no delegate to
        // call back.
        EXPECT_FALSE(passwordChange);
        EXPECT_FALSE(forAuthen);
        EXPECT_FALSE(delegate);
    }
    void dismissConnectionViewController() override {}
    void showLoginAlertView(const std::string&, const std::string&, std::function<void()>) override {}
    int shown = 0;
};

// Drives one page inside the fixture's container. A test calls open() when layout is enough and
// openRefreshed() when it needs loaded data. The cell helpers ask the collection view for the cell
// it holds at that moment, so they belong after a layout pass.
class FinancePageTest : public FinanceScreenFixture {
protected:
    void TearDown() override {
        // The page goes first, while the container and window it was attached to still exist.
        page.reset();
        FinanceScreenFixture::TearDown();
    }
    // The page in the container, laid out, without appearing (no refresh yet).
    void open() {
        page = VLMFinanceViewController::initWithContainerViewController(container);
        page->view()->setFrame(container->view()->bounds());
        container->view()->addSubview(page->view());
        window->layoutIfNeeded();
    }
    // Calls the callback directly, so a test can repeat an appearance without taking the page off
    // the screen.
    void appear() { page->viewDidAppear(false); }
    // Opens and appears, and waits for the first refresh to end.
    void openRefreshed() {
        open();
        appear();
        loop().runFor(1s);  // the delayed start and the header's own delay
        // On failure ASSERT_TRUE leaves this helper only, not the test that called it; it also
        // needs the helper to return void.
        ASSERT_TRUE(loop().runUntil([&] { return refreshDone(); }, 10s));
        loop().runFor(1s);
        window->layoutIfNeeded();
    }
    bool refreshDone() {
        // Both halves are needed. The header alone cannot tell a refresh that has not begun from
        // one that has ended, and the date stays set after the first refresh, so it says nothing
        // about a later one.
        return VLMFinanceRefreshDate::sharedInstance().date && !page->refreshHeader->isRefreshing();
    }
    // Runs a refresh by hand and waits for it.
    void refresh() {
        bool done = false;
        // Goes past both the half-second start and the 300 s rule, so a test can load changed
        // answers right after openRefreshed().
        page->updateValue([&] { done = true; });
        ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
        window->layoutIfNeeded();
    }
    // Section 0 holds this cell, section 1 the six tiles and section 2 the news card. The cast
    // gives null when there is no such cell or it is of another class.
    std::shared_ptr<VLMFinanceTopCollectionViewCell> topCell() {
        return std::dynamic_pointer_cast<VLMFinanceTopCollectionViewCell>(
            page->collectionView->cellForItemAtIndexPath(plat::IndexPath::forItem(0, 0)));
    }
    std::shared_ptr<VLMFinanceGeneralCollectionViewCell> tile(int item) {
        return std::dynamic_pointer_cast<VLMFinanceGeneralCollectionViewCell>(
            page->collectionView->cellForItemAtIndexPath(plat::IndexPath::forItem(item, 1)));
    }
    std::shared_ptr<VLMFinanceNewsCollectionViewCell> newsCard() {
        // The card lies low on the page. Scrolling brings its section into view, and the layout
        // pass lets the collection view make the cell before it is asked for.
        page->collectionView->setContentOffset({0, 300});
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<VLMFinanceNewsCollectionViewCell>(
            page->collectionView->cellForItemAtIndexPath(plat::IndexPath::forItem(0, 2)));
    }
    void tapTile(int item) {
        // Calls the selection method itself rather than sending a touch, so the tile need not be
        // in sight.
        page->didSelectItemAtIndexPath(*page->collectionView, plat::IndexPath::forItem(item, 1));
    }

    // Released in TearDown, and once in the middle of a test to make a second page that meets the
    // date left by the first.
    std::shared_ptr<VLMFinanceViewController> page;
};

// ---- refresh rules --------------------------------------------------------------------------------

TEST_F(FinancePageTest, TheFirstAppearanceRefreshesHalfASecondLaterThenOnlyAfter300Seconds) {
    // The eight loads counted below, 1+1+1+1+2+2, are those of a refresh with an account present.
    logIn();
    open();
    appear();
    // The page view opens with the appearance itself, before the delayed refresh has sent
    // anything.
    EXPECT_TRUE(pageOpen("FinanceView"));
    // At 400 ms the half-second delay has not run out, so the journal must still be empty. The 600
    // ms that follow carry the clock past it.
    loop().runFor(400ms);
    settle();
    EXPECT_EQ(sim().journal().size(), 0u);
    loop().runFor(600ms);
    ASSERT_TRUE(loop().runUntil([&] { return refreshDone(); }, 10s));
    // The eight loads of one refresh, the news from port 888 with three entries.
    for (const char* path : {"/portalmobile/api/index.json", "/portalmobile/api/company/tun.json",
                             "/velmora/get", "/portalmobile/api/stock/strategy"})
        EXPECT_EQ(requestsTo(path), 1u) << path;
    // The industry and company rankings each feed a rising and a falling tile, so each path is
    // asked twice.
    EXPECT_EQ(requestsTo("/portalmobile/api/industry/ratio.json"), 2u);
    EXPECT_EQ(requestsTo("/portalmobile/api/company/ratio.json"), 2u);
    EXPECT_EQ(sim().journal().matching("GET", "/portalmobile/api/stock/strategy")[0].query,
              "start=0&limit=3");

    // Within 300 s an appearance starts nothing; after them it refreshes again.
    page->beginAppearanceTransition(false, false);
    page->endAppearanceTransition();
    EXPECT_FALSE(pageOpen("FinanceView"));
    // If the date was set at 0.8 s and the clock stands at 1.0 s, the next appearance finds it
    // 299.2 s old and starts nothing. The 2 s run after that make it 301.2 s, so the last
    // appearance refreshes.
    loop().runFor(299s);
    appear();
    loop().runFor(2s);
    settle();
    EXPECT_EQ(requestsTo("/portalmobile/api/index.json"), 1u);
    appear();
    loop().runFor(1s);
    ASSERT_TRUE(loop().runUntil([&] { return requestsTo("/portalmobile/api/index.json") == 2u; }, 10s));
}

TEST_F(FinancePageTest, AnAppearanceWhileTheHeaderRefreshesStartsNothing) {
    // One held answer keeps the whole refresh open, so the header goes on spinning for as long as
    // the test wants.
    sim::serveFinanceFault(sim(), "/portalmobile/api/index.json", FinanceFault::Held);
    open();
    appear();
    loop().runFor(1s);
    ASSERT_TRUE(loop().runUntil([&] { return requestsTo("/portalmobile/api/index.json") == 1u; }, 10s));
    EXPECT_TRUE(page->refreshHeader->isRefreshing());
    // No date is set yet, so the 300 s rule would let this appearance refresh. Only the running
    // header stops it.
    appear();
    loop().runFor(2s);
    // The held request cannot finish by itself, so the wait is for everything except that one.
    ASSERT_TRUE(runUntilIdleExceptHeld(1));
    EXPECT_EQ(requestsTo("/portalmobile/api/index.json"), 1u);
    EXPECT_FALSE(VLMFinanceRefreshDate::sharedInstance().date);
    sim().releaseWaits();
    EXPECT_TRUE(loop().runUntil([&] { return refreshDone(); }, 10s));
    // The second appearance was dropped, not queued: the end of the first refresh sends no further
    // request.
    EXPECT_EQ(requestsTo("/portalmobile/api/index.json"), 1u);
}

TEST_F(FinancePageTest, ARefreshWhoseLoadsAllFailStillEndsAndSetsTheDate) {
    for (const char* path : {"/portalmobile/api/index.json", "/portalmobile/api/company/ratio.json",
                             "/portalmobile/api/company/tun.json", "/portalmobile/api/industry/ratio.json",
                             "/portalmobile/api/stock/strategy", "/velmora/get"})
        sim::serveFinanceFault(sim(), path, FinanceFault::ErrorStatus);
    logIn();
    openRefreshed();
    // Set when the last failed load had called back, after the delayed start and the header's delay.
    const double refreshed = VLMFinanceRefreshDate::sharedInstance().date->timeIntervalSince1970();
    // Both bounds count from the clock's start, so nothing before the appearance may move the
    // clock noticeably. The refresh must end within the first second that openRefreshed() runs.
    EXPECT_GE(refreshed,
              plat::ManualClock::kDefaultStartWall + 0.5 + VLMRefreshHeader::kFastAnimationDuration);
    EXPECT_LE(refreshed, plat::ManualClock::kDefaultStartWall + 1.0);
    EXPECT_FALSE(page->refreshHeader->isRefreshing());
    // Nothing arrived: the quotes read zero, in green.
    EXPECT_EQ(topCell()->kmxPriceLabel->text(), "0.00");
    EXPECT_EQ(topCell()->shzPercentLabel->text(), "+0.00%");
    EXPECT_EQ(topCell()->kmxPercentLabel->textColor(), paletteGreenColor());

    // A page made anew within 300 s does not refresh.
    page.reset();
    const auto before = sim().journal().size();
    open();
    appear();
    loop().runFor(2s);
    settle();
    EXPECT_EQ(sim().journal().size(), before);
}

// ---- what the cells show --------------------------------------------------------------------------

TEST_F(FinancePageTest, TheTopCellShowsBothMainlandQuotesInTheirColours) {
    openRefreshed();
    auto top = topCell();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->kmxNameLabel->text(), "凯证综指");
    EXPECT_EQ(top->kmxPriceLabel->text(), "3287.45");
    EXPECT_EQ(top->kmxPercentLabel->text(), "+1.23%");
    // Red marks a rise and green a fall; a change of zero also counts as green.
    EXPECT_EQ(top->kmxPriceLabel->textColor(), paletteThemeRedColor());
    EXPECT_EQ(top->shzPriceLabel->text(), "10892.31");
    EXPECT_EQ(top->shzPercentLabel->text(), "-0.56%");
    EXPECT_EQ(top->shzPercentLabel->textColor(), paletteGreenColor());
}

// One expected tile; red stands for the colour of both the name and the change label.
struct TileCase {
    int item;
    std::string group, name, change, icon;
    bool red;
};

TEST_F(FinancePageTest, EachTileShowsTheFirstEntryOfItsList) {
    logIn();
    openRefreshed();
    // Items 0 and 4 expect the same stock although their lists come from different loads, so the
    // group label and the icon are what tell them apart.
    const std::vector<TileCase> cases = {
        {0, "热门股票", "鸥矶财富", "+10.02%", "icon_stock_hot_up", true},
        {1, "自选股", "岚泉酒业", "+2.35%", "icon_self_stock_up", true},
        {2, "领涨行业", "券商信托", "+9.08%", "icon_stock_index_up", true},
        {3, "领跌行业", "有色金属", "-8.23%", "icon_stock_index_down", false},
        {4, "涨幅榜", "鸥矶财富", "+10.02%", "icon_stock_concept_up", true},
        {5, "跌幅榜", "苇渡矿业", "-9.97%", "icon_stock_concept_down", false},
    };
    for (const auto& c : cases) {
        auto cell = tile(c.item);
        ASSERT_TRUE(cell) << c.item;
        EXPECT_EQ(cell->groupLabel->text(), c.group);
        EXPECT_EQ(cell->nameLabel->text(), c.name);
        EXPECT_EQ(cell->changeLabel->text(), c.change);
        EXPECT_EQ(cell->imageView->image()->name(), c.icon);
        const plat::Color color = c.red ? paletteThemeRedColor() : paletteGreenColor();
        EXPECT_EQ(cell->changeLabel->textColor(), color) << c.group;
        EXPECT_EQ(cell->nameLabel->textColor(), color) << c.group;
        // Compared as a whole value: a tile with a further border line would fail as well as one
        // that lacks a line.
        EXPECT_EQ(cell->border(), VLMCollectionViewCell::BorderRight | VLMCollectionViewCell::BorderBottom);
    }
}

TEST_F(FinancePageTest, AChangeOfZeroIsGreenWithEachTilesIcon) {
    // One answer serves all three paths, so every list they fill begins with this unchanged entry.
    const Json still = {{"code", 200},
                        {"message", Json::array({{{"code", "713264_KS"},
                                                  {"name", {{"szh", "望澜银行"}}},
                                                  {"price", 17.92},
                                                  {"ratio", 0},
                                                  {"change", 0}}})}};
    for (const char* path : {"/portalmobile/api/company/tun.json", "/portalmobile/api/company/ratio.json",
                             "/portalmobile/api/industry/ratio.json"})
        sim::serveFinanceAnswer(sim(), path, still);
    openRefreshed();
    // Indexed by tile, so place 1 has to be filled even though the loop leaves that tile out.
    const char* icons[] = {"icon_stock_hot_up",     "icon_self_stock_up",    "icon_stock_index_up",
                           "icon_stock_index_down", "icon_stock_concept_up", "icon_stock_concept_down"};
    for (int item : {0, 2, 3, 4, 5}) {
        auto cell = tile(item);
        EXPECT_EQ(cell->changeLabel->text(), "+0.00%") << item;
        EXPECT_EQ(cell->changeLabel->textColor(), paletteGreenColor()) << item;
        // The hot tile takes its up icon at zero; the rising lists show no rise.
        const char* expected = item == 2   ? "icon_stock_index_down"
                               : item == 4 ? "icon_stock_concept_down"
                                           : icons[item];
        EXPECT_EQ(cell->imageView->image()->name(), expected) << item;
    }
    // Without an account the own-stocks tile says so.
    EXPECT_EQ(tile(1)->nameLabel->text(), "暂无自选股");
    EXPECT_EQ(tile(1)->changeLabel->text(), "");
    EXPECT_EQ(tile(1)->imageView->image()->name(), "icon_self_stock_up");
}

TEST_F(FinancePageTest, ATileWhoseListBecameEmptyKeepsItsOwnTexts) {
    openRefreshed();
    // The cells themselves are kept across the refresh, since the checks below are about what a
    // cell already filled does when it is filled again.
    const auto hot = tile(0), other = tile(5);
    ASSERT_EQ(hot->nameLabel->text(), "鸥矶财富");
    ASSERT_EQ(other->nameLabel->text(), "苇渡矿业");
    sim::serveFinanceFault(sim(), "/portalmobile/api/company/tun.json", FinanceFault::EmptyList);
    refresh();
    // Filled again for an empty list, the cell keeps the tile's own texts and colours, with the up icon.
    hot->update();
    EXPECT_EQ(hot->nameLabel->text(), "鸥矶财富");
    EXPECT_EQ(hot->changeLabel->text(), "+10.02%");
    EXPECT_EQ(hot->nameLabel->textColor(), paletteThemeRedColor());
    EXPECT_EQ(hot->imageView->image()->name(), "icon_stock_hot_up");
    // A cell that last showed another tile's entry is blanked.
    other->dataType = VLMFinanceGeneralCollectionViewCell::DataType::HotStock;
    other->update();
    EXPECT_EQ(other->groupLabel->text(), "热门股票");
    EXPECT_EQ(other->nameLabel->text(), "");
    EXPECT_EQ(other->changeLabel->text(), "");
    // A failed load keeps what the getter holds.
    EXPECT_EQ(tile(2)->nameLabel->text(), "券商信托");
}

// ---- where the page leads -------------------------------------------------------------------------

TEST_F(FinancePageTest, RankingTilesOpenTheirListsWithWhatTheGetterHolds) {
    openRefreshed();
    tapTile(0);
    auto hot = top<VLMHotStocksViewController>();
    ASSERT_TRUE(hot);
    EXPECT_EQ(hot->title(), "热门股票");
    EXPECT_EQ(hot->stocks.size(), getter().hotStocks->size());
    // The list holds the container weakly, so it has to be locked before comparing.
    EXPECT_EQ(hot->containerViewController.lock(), container);

    struct Case {
        int item;
        std::string title;
        bool industry;
        std::size_t count;
    };
    // The counts are read from the getter before the first of these taps. They dereference its
    // lists, so a refresh must have filled them by then.
    for (const Case& c : {Case{2, "领涨行业", true, getter().industryUpRanking->size()},
                          Case{3, "领跌行业", true, getter().industryDownRanking->size()},
                          Case{4, "涨幅榜", false, getter().companyUpRanking->size()},
                          Case{5, "跌幅榜", false, getter().companyDownRanking->size()}}) {
        // The previous list is still on the stack. Without going back, top() could find that one
        // and pass for a tap that opened nothing.
        backToRoot();
        tapTile(c.item);
        if (c.industry) {
            auto list = top<VLMIndustryViewController>();
            ASSERT_TRUE(list) << c.title;
            EXPECT_EQ(list->title(), c.title);
            EXPECT_EQ(list->industries.size(), c.count);
        } else {
            auto list = top<VLMStockListViewController>();
            ASSERT_TRUE(list) << c.title;
            EXPECT_EQ(list->title(), c.title);
            EXPECT_EQ(list->stocks.size(), c.count);
        }
    }
    backToRoot();
    tapTile(5);
    EXPECT_EQ(top<VLMStockListViewController>()->stocks[0].stockNameZH, "苇渡矿业");
}

TEST_F(FinancePageTest, TheOwnStocksTileOpensTheLoginOrTheSignedPage) {
    auto screens = std::make_shared<LoginScreens>();
    VLMAuthenticationCoordinator::sharedInstance().setScreens(screens);
    openRefreshed();
    // Without an account the tap asks the coordinator once for the login and pushes no screen.
    tapTile(1);
    EXPECT_EQ(screens->shown, 1);
    EXPECT_EQ(stack->topViewController(), container);

    logIn();
    tapTile(1);
    auto web = top<VLMWebContentViewController>();
    ASSERT_TRUE(web && web->url);
    EXPECT_EQ(web->title(), "自选股");
    const std::string uid = *VLMAccountManager::sharedInstance().encryptedPhonenumber();
    // The address takes its time at the tap, and top() then runs the clock 600 ms on. Both
    // readings must fall in the same whole second, as 2.0 s and 2.6 s after a whole-second start
    // do.
    const long long time = static_cast<long long>(plat::currentClock().wallNow());
    // The token is the MD5 of the uid, a fixed string and the time, in that order, using the same
    // uid and time as the query. A change to any part or to the order gives another token.
    EXPECT_EQ(web->url->absoluteString(),
              financeAddress() + "/velmora/mine?uid=" + uid + "&time=" + std::to_string(time) +
                  "&token=" + plat::md5Hex(uid + "kf8s2q" + std::to_string(time)));
    // The coordinator is shared, so the recorder is taken out again before other tests use it.
    VLMAuthenticationCoordinator::sharedInstance().setScreens(nullptr);
}

TEST_F(FinancePageTest, TheButtonsOpenTheSearchAndTheForecast) {
    openRefreshed();
    // A real touch this time, which also checks that the button is laid out and wired to its
    // action.
    touches->tapView(*topCell()->stockButton);
    EXPECT_TRUE(top<VLMStockSearchViewController>());
    backToRoot();
    touches->tapView(*topCell()->predictButton);
    auto web = top<VLMWebContentViewController>();
    ASSERT_TRUE(web);
    EXPECT_EQ(topAddress(), financeAddress() + "/prediction/index");
    EXPECT_EQ(web->title(), "大盘预测");
    EXPECT_EQ(web->pageViewType(), "StockMarketPredictionView");
}

TEST_F(FinancePageTest, TheNewsCardShowsThreeEntriesAndOpensTheirPages) {
    openRefreshed();
    auto card = newsCard();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->noDataView->isHidden());
    EXPECT_EQ(card->firstNewsTitleLabel->text(), "两市早盘震荡走高，新能源车板块领涨");
    // The time is shown as month, day, hour and minute, without the year.
    EXPECT_EQ(card->firstNewsPublishTimeLabel->text(), "03-02 11:32");
    EXPECT_EQ(card->firstNewsRelatedSharesLabel->text(), "翎动汽车");
    EXPECT_EQ(card->secondNewsRelatedSharesLabel->text(), "岚泉酒业");
    EXPECT_EQ(card->threeNewsTitleLabel->text(), "半导体行业深度报告：国产替代进入加速期");

    // Types 3, 1 and 2: news, announcement, report.
    const std::vector<std::pair<std::shared_ptr<plat::View>, std::string>> rows = {
        {card->firstNewsView, "/recomd/news/n20260302014"},
        {card->secondNewsView, "/recomd/announce/a20260302009"},
        {card->threeNewsView, "/recomd/report/r20260302006"}};
    for (const auto& [row, path] : rows) {
        backToRoot();
        // Called for its scrolling alone, so that the row, taken from the card fetched earlier, is
        // in sight when it is touched.
        newsCard();
        touches->tapView(*row);
        EXPECT_EQ(topAddress(), financeAddress() + path);
        // Pages opened from news rows carry no title of their own, unlike the forecast page.
        EXPECT_EQ(top<VLMWebContentViewController>()->title(), "");
    }
    backToRoot();
    touches->tapView(*newsCard()->headView);
    EXPECT_TRUE(top<VLMFinanceNewsListViewController>());
}

TEST_F(FinancePageTest, AShorterNewsListLeavesTheRowsItLacksAndTheirTapsDoNothing) {
    openRefreshed();
    const auto earlier = newsCard();
    // Copied before the shorter list arrives, to compare with what the third row shows afterwards.
    const std::string earlierTitle = earlier->threeNewsTitleLabel->text();
    const std::string earlierShares = earlier->threeNewsRelatedSharesLabel->text();
    ASSERT_NE(earlierTitle, "");
    // The first entry has no identity and a date with slashes; the second has an identity that
    // needs encoding and a type outside 1 to 3.
    sim::serveFinanceAnswer(
        sim(), "/portalmobile/api/stock/strategy",
        {{"code", 200},
         {"message", Json::array({{{"titl", "只有标题"}, {"pdt", "2026/03/02 10:00"}, {"type", 2}},
                                  {{"id", "x y/z"}, {"titl", "第二条"}, {"type", 7}}})}});
    refresh();
    auto card = newsCard();
    EXPECT_EQ(card->firstNewsTitleLabel->text(), "只有标题");
    EXPECT_EQ(card->firstNewsPublishTimeLabel->text(), "");  // not the service's pattern
    // A card filled again with two entries keeps its third row's earlier texts.
    earlier->update();
    EXPECT_EQ(earlier->firstNewsTitleLabel->text(), "只有标题");
    EXPECT_EQ(earlier->threeNewsTitleLabel->text(), earlierTitle);
    EXPECT_EQ(earlier->threeNewsRelatedSharesLabel->text(), earlierShares);
    // The third row has no entry behind it and the first has no identity, so neither press may
    // push a screen.
    card->threeNewsPressed();
    card->firstNewsPressed();  // no identity
    EXPECT_EQ(stack->topViewController(), container);
    // An identity goes into the address as one encoded segment.
    card->secondNewsPressed();
    // Type 7 falls back to the news path. In "x y/z" the space becomes %20 and the slash %2F; a
    // bare slash would split the identity into two segments.
    EXPECT_EQ(topAddress(), financeAddress() + "/recomd/news/x%20y%2Fz");

    sim::serveFinanceFault(sim(), "/portalmobile/api/stock/strategy", FinanceFault::EmptyList);
    backToRoot();
    refresh();
    EXPECT_FALSE(newsCard()->noDataView->isHidden());
}

TEST_F(FinancePageTest, TheTitlePictureFollowsTheOffsetAndNeverGetsNarrowerThanTheView) {
    open();
    const double width = page->view()->bounds().width();
    const double height = VLMFinanceViewController::topHeight();
    EXPECT_DOUBLE_EQ(height, 220);
    // The page opens at rest, below the title strip.
    EXPECT_DOUBLE_EQ(page->titleImageView->frame().maxY(), height + 64);
    // The bottom edge follows height minus offset: 220 at offset 0, and 220 + 64 = 284 at offset
    // -64.
    page->updateOffset(0);
    EXPECT_DOUBLE_EQ(page->titleImageView->frame().width(), 1.38 * width);
    EXPECT_DOUBLE_EQ(page->titleImageView->frame().maxY(), height);
    // Far past the end, so the lower limit decides the width: the picture fills the view exactly,
    // from its left edge.
    page->updateOffset(5000);
    EXPECT_NEAR(page->titleImageView->frame().width(), width, 1e-9);
    EXPECT_DOUBLE_EQ(page->titleImageView->frame().x(), 0);
    // Pulled down, it grows; at rest (offset -64, where the page opens) its bottom is the top cell's
    // bottom on screen.
    EXPECT_EQ(page->collectionView->contentOffset().y, -64);
    // Moving away first makes the return to -64 a real change, so this checks that scrolling
    // itself drives the picture.
    page->collectionView->setContentOffset({0, 10});
    page->collectionView->setContentOffset({0, -64});
    EXPECT_DOUBLE_EQ(page->titleImageView->frame().maxY(), height + 64);
    EXPECT_GT(page->titleImageView->frame().width(), 1.38 * width);
}

}  // namespace
