// The finance lists, the company list, the stock search and the news list, driven through their
// tables and the search field against the simulator's finance service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/Utf8.h"
#include "platform/ui/TextField.h"
#include "tests/support/CaseName.h"
#include "tests/ui/finance/FinanceScreenFixture.h"
#include "ui/common/Palette.h"
#include "ui/finance/VLMFinanceListViewControllers.h"
#include "ui/finance/VLMFinanceTableCells.h"

namespace {

using namespace vtest;
using plat::Json;
using sim::FinanceFault;

// Fills only the fields the lists use. The code is given in full: cells show the part before the
// underscore, "468133" for "468133_LV", while the addresses opened from a row carry all of it.
VLMStockRanking stock(const std::string& code, const std::string& name, double price, double ratio,
                      double tun = 0) {
    VLMStockRanking row;
    row.code = code;
    row.stockNameZH = name;
    row.price = price;
    row.ratio = ratio;
    row.tun = tun;
    return row;
}

// The figures stay numbers here and the cell formats them: a change of 9.08 shows as "+9.08" and a
// count of 85 as "85".
VLMIndustryRanking industry(const std::string& code, const std::string& name, double change,
                            std::int64_t count) {
    VLMIndustryRanking row;
    row.code = code;
    row.nameZH = name;
    row.change = change;
    row.count = count;
    return row;
}

class FinanceListsTest : public FinanceScreenFixture {
protected:
    // Pushes `screen` on the main screen's stack and lets it appear.
    template <class Screen>
    std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen) {
        // Pushed without animation, so a short run of the loop is enough for the screen to appear
        // before its table is laid out.
        stack->pushViewController(screen, false);
        loop().runFor(100ms);
        window->layoutIfNeeded();
        return screen;
    }
    // Gives null both when the table has no cell for the index and when the cell is of another
    // class, so callers can use the result as a check of the cell's type.
    template <class Cell>
    std::shared_ptr<Cell> row(plat::TableView& table, int index) {
        return std::dynamic_pointer_cast<Cell>(
            table.cellForRowAtIndexPath(plat::IndexPath::forRow(index, 0)));
    }
    // Calls the table's delegate directly, without a touch, so a test can also pass an index that
    // the table does not have.
    void select(plat::TableView& table, int index) {
        auto delegate = table.delegate().lock();
        delegate->didSelectRowAtIndexPath(table, plat::IndexPath::forRow(index, 0));
    }
};

// ---- ranking lists --------------------------------------------------------------------------------

TEST_F(FinanceListsTest, TheHotListShowsChangeWithoutAndTurnoverWithAPercentSign) {
    auto screen = std::make_shared<VLMHotStocksViewController>();
    screen->setTitle("热门股票");
    screen->containerViewController = container;
    // Set before the push, so the table finds its rows when it first loads and needs no
    // reloadData.
    screen->stocks = {stock("468133_LV", "鸥矶财富", 13.05, 10.02, 9.46),
                      stock("713264_KS", "望澜银行", 17.92, 0, 0.28),
                      stock("713906_KS", "苇渡矿业", 13.62, -9.97, 4.25)};
    push(screen);
    EXPECT_TRUE(pageOpen("HotStockView"));
    EXPECT_EQ(screen->tableView->contentInset().top, 104);
    EXPECT_EQ(screen->tableView->numberOfRowsInSection(0), 3);
    EXPECT_EQ(screen->tableView->rectForRowAtIndexPath(plat::IndexPath::forRow(0, 0)).height(), 55);

    auto first = row<VLMHotStockTableViewCell>(*screen->tableView, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->nameLabel->text(), "鸥矶财富");
    EXPECT_EQ(first->codeLabel->text(), "468133");
    EXPECT_EQ(first->priceLabel->text(), "13.05");
    EXPECT_EQ(first->ratioLabel->text(), "+10.02");
    EXPECT_EQ(first->tunLabel->text(), "9.46%");
    EXPECT_EQ(first->ratioLabel->textColor(), paletteThemeRedColor());
    EXPECT_EQ(first->backgroundColor(), paletteWhiteColor());
    auto still = row<VLMHotStockTableViewCell>(*screen->tableView, 1);
    // Zero counts as a rise for the sign but not for the colour: the text is "+0.00", yet the
    // price is green as for a falling stock.
    EXPECT_EQ(still->ratioLabel->text(), "+0.00");
    EXPECT_EQ(still->priceLabel->textColor(), paletteGreenColor());
    // Row 0 is white and row 1 gray: the background goes by the row and not by the stock's
    // figures.
    EXPECT_EQ(still->backgroundColor(), paletteBackgroundGrayColor());

    // A row opens the stock page of its full code on the list's own stack.
    select(*screen->tableView, 2);
    auto web = top<VLMWebContentViewController>();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->title(), "苇渡矿业");
    // The address needs the code with its suffix, although the cell shows only the digits.
    EXPECT_EQ(topAddress(), financeAddress() + "/stock/index?secu=713906_KS");
    EXPECT_FALSE(screen->tableView->indexPathForSelectedRow());
}

TEST_F(FinanceListsTest, StockAndIndustryRowsShowTheirFigures) {
    auto stocks = push(std::make_shared<VLMStockListViewController>());
    // Assigned after the screen has appeared, so the table has to be reloaded and laid out before
    // its cells can be read.
    stocks->stocks = {stock("460014_LV", "汐晖银行", 10.45, -2.15)};
    stocks->tableView->reloadData();
    window->layoutIfNeeded();
    auto info = row<VLMStockInfoTableViewCell>(*stocks->tableView, 0);
    // This cell puts a percent sign after the change, whereas the hot list's cell shows the change
    // without one.
    EXPECT_EQ(info->ratioLabel->text(), "-2.15%");
    EXPECT_EQ(info->codeLabel->text(), "460014");
    EXPECT_EQ(info->priceLabel->textColor(), paletteGreenColor());

    auto industries = push(std::make_shared<VLMIndustryViewController>());
    industries->industries = {industry("HY0107", "券商信托", 9.08, 85), industry("HY0110", "电力行业", 0, 8)};
    industries->tableView->reloadData();
    window->layoutIfNeeded();
    auto up = row<VLMIndustryTableViewCell>(*industries->tableView, 0);
    EXPECT_EQ(up->nameLabel->text(), "券商信托");
    EXPECT_EQ(up->numberLabel->text(), "85");
    EXPECT_EQ(up->ratioLabel->text(), "+9.08");
    EXPECT_EQ(up->ratioLabel->textColor(), paletteThemeRedColor());
    EXPECT_EQ(row<VLMIndustryTableViewCell>(*industries->tableView, 1)->ratioLabel->textColor(),
              paletteGreenColor());
    // A tap past the list does nothing.
    select(*industries->tableView, 5);
    // Index 5 lies outside the two rows, so no company list was pushed and the industry list is
    // still on top.
    EXPECT_EQ(stack->topViewController(), industries);
}

// One title for one of the two list classes, with the page name that the pair should give. The
// industry flag picks the class.
struct PageNameCase {
    std::string name;
    bool industry;
    std::string title;
    std::string page;  // empty: none
    friend void PrintTo(const PageNameCase& c, std::ostream* os) { *os << c.name; }
};

class ListPageNames : public FinanceListsTest, public ::testing::WithParamInterface<PageNameCase> {};

TEST_P(ListPageNames, FollowTheTitle) {
    const auto& c = GetParam();
    std::shared_ptr<VLMFinanceRankingListViewController> screen;
    if (c.industry)
        screen = std::make_shared<VLMIndustryViewController>();
    else
        screen = std::make_shared<VLMStockListViewController>();
    // The title comes before the push because the page view is opened under the name derived from
    // it as the screen appears.
    screen->setTitle(c.title);
    push(screen);
    EXPECT_EQ(screen->pageName(), c.page);
    auto kit = TLStatistics::existingInstance();
    ASSERT_TRUE(kit);
    // Counting the entries as well as looking for the name shows that nothing else has a page view
    // open, and that a list without a name opens none.
    EXPECT_EQ(kit->viewAccessTimeDic.size(), c.page.empty() ? 0u : 1u);
    if (!c.page.empty()) {
        EXPECT_TRUE(pageOpen(c.page));
    }
}

// The title "涨幅榜" occurs in both groups: it gives "RisingStockView" for a stock list and no name
// for an industry list, so the class matters as much as the title.
INSTANTIATE_TEST_SUITE_P(
    Titles, ListPageNames,
    ::testing::Values(PageNameCase{"rising", false, "涨幅榜", "RisingStockView"},
                      PageNameCase{"falling", false, "跌幅榜", "FallingStockView"},
                      PageNameCase{"otherStock", false, "自选股", ""},
                      PageNameCase{"risingIndustry", true, "领涨行业", "RisingIndustryView"},
                      PageNameCase{"fallingIndustry", true, "领跌行业", "FallingIndustryView"},
                      PageNameCase{"otherIndustry", true, "涨幅榜", ""}),
    CaseName());

// ---- companies ------------------------------------------------------------------------------------

TEST_F(FinanceListsTest, AnIndustryRowOpensItsCompaniesLoadedByTheirOwnGetter) {
    auto industries = std::make_shared<VLMIndustryViewController>();
    industries->containerViewController = container;
    industries->industries = {industry("HY0102", "银行", -0.55, 68)};
    push(industries);
    select(*industries->tableView, 0);
    auto companies = top<VLMCompanyListViewController>();
    ASSERT_TRUE(companies);
    EXPECT_EQ(companies->industryName, "银行");
    EXPECT_EQ(companies->industryCode, "HY0102");
    EXPECT_EQ(companies->title(), "银行");
    // The row tap only pushes the screen; its companies arrive later, so the test waits for all
    // four before it reads the table.
    ASSERT_TRUE(loop().runUntil([&] { return companies->companyArray.size() == 4u; }, 10s));
    window->layoutIfNeeded();
    EXPECT_EQ(companies->tableView->numberOfRowsInSection(0), 4);
    EXPECT_TRUE(companies->tableView->tableFooterView());
    // The code of the tapped industry travels through the new screen's industryCode into the
    // request.
    EXPECT_EQ(sim().journal().last("GET").query, "code=HY0102&sort=1");
    // Its own getter: the shared one holds nothing of it.
    EXPECT_FALSE(getter().companyUpRanking);
    auto first = row<VLMStockInfoTableViewCell>(*companies->tableView, 0);
    EXPECT_EQ(first->nameLabel->text(), "汐晖银行");
    EXPECT_EQ(first->ratioLabel->text(), "-2.15%");
    // No page view of its own.
    EXPECT_EQ(TLStatistics::existingInstance()->viewAccessTimeDic.size(), 0u);

    select(*companies->tableView, 0);
    EXPECT_EQ(topAddress(), financeAddress() + "/stock/index?secu=460014_LV");
}

TEST_F(FinanceListsTest, ACompanyListWithoutCompaniesShowsNoRows) {
    // The journal is not cleared between the rounds, so the request count to wait for grows with
    // them: 1 in the first, 2 in the second.
    std::size_t loads = 0;
    for (FinanceFault fault : {FinanceFault::EmptyList, FinanceFault::ErrorStatus}) {
        sim::serveFinanceFault(sim(), "/portalmobile/api/industry/detail.json", fault);
        auto companies = std::make_shared<VLMCompanyListViewController>();
        companies->industryName = "电力行业";
        companies->industryCode = "HY0110";
        push(companies);
        ++loads;
        ASSERT_TRUE(loop().runUntil(
            [&] { return requestsTo("/portalmobile/api/industry/detail.json") == loads; }, 10s));
        // A request is in the journal before its answer has been handled. Without this wait the
        // table would be empty simply because nothing had come back yet.
        settle();
        window->layoutIfNeeded();
        EXPECT_EQ(companies->tableView->numberOfRowsInSection(0), 0);
        EXPECT_TRUE(companies->tableView->visibleCells().empty());
        // Takes the list off again, so the next fault meets a newly created screen that sends its
        // own request.
        stack->popViewControllerAnimated(false);
    }
}

// ---- search ---------------------------------------------------------------------------------------

class StockSearchTest : public FinanceListsTest {
protected:
    void SetUp() override {
        FinanceListsTest::SetUp();
        screen = push(std::make_shared<VLMStockSearchViewController>());
    }
    void TearDown() override {
        // The screen is released before the base fixture takes down the stack and window it was
        // shown in.
        screen.reset();
        FinanceListsTest::TearDown();
    }
    // Goes through the text field as the keyboard would. One call is one change however many
    // characters it has, so type("银行") sends a single search.
    void type(const std::string& text) { screen->searchBar->textField()->insertText(text); }
    // Each deletion is a change of its own, so erasing two characters would first search for the
    // one that remains.
    void erase(std::size_t characters) {
        for (std::size_t i = 0; i < characters; ++i) screen->searchBar->textField()->deleteBackward();
    }
    // The whole text replaced in one change, as a paste over a selection: one search, not one a letter.
    void replaceAll(const std::string& text) {
        auto field = screen->searchBar->textField();
        // The range is measured with utf8Length because the string's own size counts bytes: "银行"
        // takes six of them in UTF-8.
        field->replaceCharacters({0, plat::utf8Length(field->text())}, text);
    }
    // Counts all searches sent since the test began, so the expected values add up from step to
    // step.
    std::size_t searches() { return requestsTo("/portalmobile/api/company/search.json"); }
    // Lays the window out first, so that the cells match the latest results. Rows for which the
    // table has no cell are skipped, so the list can be shorter than the number of rows.
    std::vector<std::string> shownNames() {
        window->layoutIfNeeded();
        std::vector<std::string> names;
        for (int i = 0; i < screen->searchTableView->numberOfRowsInSection(0); ++i)
            if (auto cell = row<VLMSearchStockTableViewCell>(*screen->searchTableView, i))
                names.push_back(cell->stockNameLabel->text());
        return names;
    }

    std::shared_ptr<VLMStockSearchViewController> screen;
};

TEST_F(StockSearchTest, TheFieldSitsInTheBarAndTakesTheKeyboardAtOnce) {
    // The search field takes the place of the title in the bar, so the title's label must not show
    // through beside it.
    EXPECT_EQ(screen->customNavigationBar()->titleLabel->isHidden(), true);
    EXPECT_EQ(screen->searchBar->frame().height(), 30);
    EXPECT_EQ(screen->searchBar->placeholder(), "输入股票名称或代码");
    EXPECT_TRUE(screen->searchBar->textField()->isFirstResponder());
    EXPECT_TRUE(pageOpen("FavoriteStockView"));
    EXPECT_EQ(screen->searchTableView->contentInset().top, 64);
}

TEST_F(StockSearchTest, TypingSearchesEachChangeAndARowOpensTheEvaluationOfItsFullCode) {
    type("岚");
    ASSERT_TRUE(loop().runUntil([&] { return shownNames() == std::vector<std::string>{"岚泉酒业"}; }, 10s));
    type("泉");
    // Waits for the request and not for the names, which already match from the first answer and
    // would not show that a second search was sent.
    ASSERT_TRUE(loop().runUntil([&] { return searches() == 2u; }, 10s));
    settle();  // its answer in, which fills the same row
    // The second call added to the text in the field, so the key is the whole "岚泉" and not just
    // the last character.
    EXPECT_EQ(sim().journal().last("GET").formValue("key"), "岚泉");
    auto cell = row<VLMSearchStockTableViewCell>(*screen->searchTableView, 0);
    EXPECT_EQ(cell->stockCodeLabel->text(), "712406");

    select(*screen->searchTableView, 0);
    EXPECT_FALSE(screen->searchBar->textField()->isFirstResponder());
    auto web = top<VLMWebContentViewController>();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->title(), "岚泉酒业");
    // A search result opens the evaluation page, unlike a row of the ranking lists, which opens
    // the stock's index page. The suffix missing from the cell's code is back in the address.
    EXPECT_EQ(topAddress(), financeAddress() + "/evaluate?secu=712406_KS");
}

TEST_F(StockSearchTest, OnlySpacesEmptyTheResultsWithoutARequest) {
    type("银行");
    ASSERT_TRUE(loop().runUntil([&] { return shownNames().size() == 4u; }, 10s));
    // Remembered so that the later check does not depend on how many searches the typing took.
    const auto sent = searches();
    replaceAll("  ");
    // Read before the loop runs again, so the rows must have gone in the same step as the text
    // change, without waiting for any answer.
    EXPECT_TRUE(shownNames().empty());
    settle();
    // Checked only after settling, so that a request sent with some delay would be noticed too.
    EXPECT_EQ(searches(), sent);
    EXPECT_TRUE(shownNames().empty());
}

TEST_F(StockSearchTest, TheAnswerThatArrivesLastIsShownWhateverTextItAnswers) {
    // The answer to "岚" is held back; "银行" answers first, then the older one arrives.
    sim::holdFinanceSearch(sim(), "岚");
    type("岚");
    // Makes sure the first search is under way and held before the text changes; otherwise the two
    // requests could be sent in either order.
    ASSERT_TRUE(loop().runUntil([&] { return searches() == 1u; }, 10s));
    // Leaves the field empty, which clears the results without a request, so "银行" is the second
    // search.
    erase(1);
    type("银行");
    ASSERT_TRUE(loop().runUntil([&] { return shownNames().size() == 4u; }, 10s));
    sim().releaseWaits();
    ASSERT_TRUE(loop().runUntil([&] { return shownNames() == std::vector<std::string>{"岚泉酒业"}; }, 10s));
    // Its row still opens its own stock.
    select(*screen->searchTableView, 0);
    // The field still says "银行", but the tap follows the row on show and opens the stock from the
    // older answer.
    EXPECT_EQ(topAddress(), financeAddress() + "/evaluate?secu=712406_KS");
    // Brings the search screen back on top, since the second half goes on with the same field and
    // table.
    stack->popViewControllerAnimated(false);

    // Cleared: the table empties at once, and a late answer fills it again. Each change is one, so the
    // held search is the only one under way.
    sim::holdFinanceSearch(sim(), "汐晖");
    replaceAll("汐晖");
    // The third search in all: "岚", "银行" and now "汐晖". Erasing the first text sent none.
    ASSERT_TRUE(loop().runUntil([&] { return searches() == 3u; }, 10s));
    replaceAll("");
    // The held answer is still out at this point, so the rows vanish because of the empty text
    // alone.
    EXPECT_TRUE(shownNames().empty());
    sim().releaseWaits();
    ASSERT_TRUE(loop().runUntil([&] { return shownNames() == std::vector<std::string>{"汐晖银行"}; }, 10s));
}

TEST_F(StockSearchTest, AFailedSearchShowsNoRows) {
    // Installed before anything is typed, so that the first search already gets the error.
    sim::serveFinanceFault(sim(), "/portalmobile/api/company/search.json", FinanceFault::ErrorStatus);
    type("6");
    ASSERT_TRUE(loop().runUntil([&] { return searches() == 1u; }, 10s));
    settle();
    // After a failure there is no result list at all, which is distinct from having an empty one;
    // the table shows no rows for it.
    EXPECT_FALSE(screen->stocks);
    EXPECT_TRUE(shownNames().empty());
}

// ---- news -----------------------------------------------------------------------------------------

class NewsListTest : public FinanceListsTest {
protected:
    // Opens the news list and waits for its first twenty entries. The wait is an EXPECT because
    // ASSERT cannot be used in a function that returns a value, so after a timeout the list is
    // returned all the same.
    std::shared_ptr<VLMFinanceNewsListViewController> openList() {
        auto list = push(std::make_shared<VLMFinanceNewsListViewController>());
        EXPECT_TRUE(loop().runUntil([&] { return list->tableview->numberOfRowsInSection(0) == 20; }, 10s));
        window->layoutIfNeeded();
        return list;
    }
    std::shared_ptr<VLMFinanceNewsTableViewCell> newsRow(VLMFinanceNewsListViewController& list, int index) {
        return row<VLMFinanceNewsTableViewCell>(*list.tableview, index);
    }
};

TEST_F(NewsListTest, ShowsTwentyEntriesAndOpensTheirPages) {
    auto list = openList();
    EXPECT_EQ(list->title(), "策略资讯");
    EXPECT_TRUE(pageOpen("FinanceNewsView"));
    EXPECT_EQ(sim().journal().last("GET").query, "start=0&limit=20");
    EXPECT_EQ(list->tableview->rectForRowAtIndexPath(plat::IndexPath::forRow(1, 0)).height(), 60);
    // The section's footer serves as a closing line half a point high, so its height and its
    // colour are checked together.
    EXPECT_EQ(list->tableview->rectForFooterInSection(0).height(), 0.5);
    EXPECT_EQ(list->viewForFooterInSection(*list->tableview, 0)->backgroundColor(),
              plat::Color::rgb(227, 227, 227));
    auto second = newsRow(*list, 1);
    EXPECT_EQ(second->newsTitleLabel->text(), "岚泉酒业：关于2025年度利润分配预案的公告");
    // The time is shown as month, day, hour and minute; the year is left out.
    EXPECT_EQ(second->newsPublishTimeLabel->text(), "03-02 10:48");
    EXPECT_EQ(second->newsRelatedSharesLabel->text(), "岚泉酒业");
    EXPECT_EQ(second->lineHeight, 0.5);

    select(*list->tableview, 2);
    auto web = top<VLMWebContentViewController>();
    EXPECT_EQ(topAddress(), financeAddress() + "/recomd/report/r20260302006");
    // Unlike a stock's page, a news page is opened without a title taken from the row.
    EXPECT_EQ(web->title(), "");
}

TEST_F(NewsListTest, APageRefreshOfThreeLeavesTheShownRowsAndTheirTapsDoNothing) {
    auto list = openList();
    // Copied now, because the refresh below leaves the shared list without an entry for row 9.
    const std::string tenth = newsRow(*list, 9)->newsTitleLabel->text();
    // The finance page's refresh replaces the shared list with three entries.
    bool done = false;
    // Asks the shared getter for three entries starting at 0, which is the list this screen reads
    // its own rows from.
    getter().updateNewsWithStart(0, 3, [&](auto) { done = true; });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    window->layoutIfNeeded();
    // Nothing reloads the table, so its twenty rows stay on show while only three entries are left
    // behind them.
    EXPECT_EQ(newsRow(*list, 9)->newsTitleLabel->text(), tenth);
    // Filled again without an entry at its index, the row keeps its texts.
    newsRow(*list, 9)->update(9);
    EXPECT_EQ(newsRow(*list, 9)->newsTitleLabel->text(), tenth);
    select(*list->tableview, 9);
    // A tap looks the entry up in the shared list at that moment; with none at index 9, no page is
    // pushed.
    EXPECT_EQ(stack->topViewController(), list);
}

TEST_F(NewsListTest, AnEntryWithoutIdentityOpensNothing) {
    // One entry with a title and a date that cannot be read, and nothing that identifies its
    // report.
    sim::serveFinanceAnswer(
        sim(), "/portalmobile/api/stock/strategy",
        {{"code", 200}, {"message", Json::array({{{"titl", "无编号"}, {"pdt", "bad"}}})}});
    auto list = push(std::make_shared<VLMFinanceNewsListViewController>());
    // The entry still gets its row: a missing identity matters only when the row is tapped.
    ASSERT_TRUE(loop().runUntil([&] { return list->tableview->numberOfRowsInSection(0) == 1; }, 10s));
    window->layoutIfNeeded();
    // A date that cannot be read leaves the time empty; the raw text "bad" is not shown.
    EXPECT_EQ(newsRow(*list, 0)->newsPublishTimeLabel->text(), "");
    select(*list->tableview, 0);
    // A report address cannot be formed without the identity, so the list stays on top.
    EXPECT_EQ(stack->topViewController(), list);
}

}  // namespace
