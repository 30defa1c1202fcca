// The lottery and road-closure lists on the main screen's stack, fed by the simulator's feeds: the rows
// they draw from what the feeds hold, a feed that fails or answers while the list is shown (only rows
// drawn afterwards show it), and the lottery list's page views.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "module/city/VLMLotteryDataGetter.h"
#include "module/city/VLMRoadDataGetter.h"
#include "module/statistics/TLStatistics.h"
#include "platform/text/Localization.h"
#include "tests/support/CaseName.h"
#include "tests/ui/MainStackFixture.h"
#include "tools/sim/CityFeedEndpoints.h"
#include "ui/city/VLMCityListViewControllers.h"
#include "ui/city/VLMCityTableCells.h"
#include "ui/city/VLMCityViews.h"
#include "ui/common/Palette.h"

namespace {

using namespace std::chrono_literals;
using sim::CityFeed;
using sim::FeedFault;

// Fixture for both lists. A test fills a feed's shared data getter with a load helper, opens a
// screen on the base fixture's stack, then reads the rows back as strings. The order matters: a
// list opened before its load shows what the getter held at that moment, which the parameterised
// test further down relies on.
class CityListScreensTest : public vtest::MainStackFixture {
protected:
    // Builds the screen through the app's own factory and casts it to the concrete type. It
    // returns a value, so it can't use a gtest ASSERT (those need a void function); it records the
    // failure and returns null, and callers stop on that with ASSERT_TRUE.
    template <class Screen>
    std::shared_ptr<Screen> open(VLMCityScreen which) {
        auto screen = std::dynamic_pointer_cast<Screen>(vlm_makeCityScreen(which));
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        stack->pushViewController(screen, false);
        // Runs the loop for a while so that work started by the push gets its turn before the
        // layout is forced and rows are read.
        loop().runFor(600ms);
        window->layoutIfNeeded();
        return screen;
    }
    // Waits for the getter's completion, not for data: the failing-feed test goes through here
    // too, so the callback must also arrive after an error answer. A failed ASSERT here leaves
    // just this helper, and the calling test goes on.
    void loadLottery() {
        bool done = false;
        VLMLotteryDataGetter::sharedInstance().updateFromCache(false, [&] { done = true; });
        ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
        window->layoutIfNeeded();
    }
    void loadRoads() {
        bool done = false;
        VLMRoadDataGetter::sharedInstance().updateFromCache(false, [&] { done = true; });
        ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
        window->layoutIfNeeded();
    }
    // Fetches a row of section 0 after forcing a pending layout, so the table has its cells in
    // place. The result is null when the table has no cell at that index or when the cell is of
    // another class.
    template <class Cell>
    std::shared_ptr<Cell> row(plat::TableView& table, int index) {
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<Cell>(
            table.cellForRowAtIndexPath(plat::IndexPath::forRow(index, 0)));
    }
    // The names of the visible lottery rows, top to bottom.
    std::vector<std::string> lotteryNames(plat::TableView& table) {
        std::vector<std::string> names;
        for (int i = 0; i < table.numberOfRowsInSection(0); ++i) {
            auto cell = row<VLMLotteryTableViewCell>(table, i);
            // A missing cell becomes the text "no cell", so it shows up in the compared list
            // instead of crashing the test. An empty name therefore means a cell that exists and
            // is blank.
            names.push_back(cell ? cell->lotteryName->text() : "no cell");
        }
        return names;
    }
    // Gives one string per row, road/side and then the row height, so a single comparison covers
    // content, order and size. A row of 65.0 points reads "岚桥路/南向北 65"; the cast drops any
    // fraction.
    std::vector<std::string> roads(plat::TableView& table) {
        std::vector<std::string> texts;
        for (int i = 0; i < table.numberOfRowsInSection(0); ++i) {
            auto cell = row<VLMRoadClosureTableViewCell>(table, i);
            const double height = table.rectForRowAtIndexPath(plat::IndexPath::forRow(i, 0)).height();
            texts.push_back(cell ? cell->roadLabel->text() + "/" + cell->sideLabel->text() + " " +
                                       std::to_string(static_cast<int>(height))
                                 : "no cell");
        }
        return texts;
    }
    // Counts the recorded views with this page name. Without a statistics instance the answer is
    // 0, and asking doesn't create one.
    static std::size_t pageViews(const std::string& name) {
        auto kit = TLStatistics::existingInstance();
        std::size_t count = 0;
        if (kit)
            for (const auto& view : kit->info.pageView) count += view.event_name == name;
        return count;
    }
};

// Compared as a whole with the names read from the table, so a missing, extra or swapped game
// fails the test.
const std::vector<std::string> kGames = {"双色球", "福彩3D", "七乐彩", "超级大乐透",
                                         "排列三", "排列五", "七星彩"};

// ---- lottery --------------------------------------------------------------------------------------

TEST_F(CityListScreensTest, TheLotteryListShowsTheSevenGamesInItsOrderOnAlternatingRows) {
    // Must come before the screen opens: a list opened first would keep showing seven blank rows.
    loadLottery();
    auto screen = open<VLMLotteryDetailViewController>(VLMCityScreen::LotteryDetail);
    ASSERT_TRUE(screen);
    EXPECT_EQ(stack->topViewController(), screen);
    EXPECT_EQ(screen->title(), plat::localized("lottery_board"));
    auto& table = *screen->tableview;
    EXPECT_EQ(table.contentInset(), (plat::EdgeInsets{64, 0, 0, 0}));
    EXPECT_EQ(table.separatorStyle(), plat::TableViewCellSeparatorStyle::None);
    EXPECT_TRUE(table.tableFooterView());
    EXPECT_EQ(lotteryNames(table), kGames);
    // Even rows are gray and odd rows white here. The road list does it the other way round,
    // starting with white.
    for (int i = 0; i < 7; ++i) {
        auto cell = row<VLMLotteryTableViewCell>(table, i);
        ASSERT_TRUE(cell);
        EXPECT_EQ(table.rectForRowAtIndexPath(plat::IndexPath::forRow(i, 0)).height(), 70);
        EXPECT_EQ(cell->contentView()->backgroundColor(),
                  i % 2 == 0 ? paletteBackgroundGrayColor() : paletteWhiteColor())
            << "row " << i;
        EXPECT_EQ(cell->selectionStyle, plat::TableViewCellSelectionStyle::None);
    }
    // The double-colour ball: six red balls and the blue one, with the issue and date.
    auto ssq = row<VLMLotteryTableViewCell>(table, 0);
    EXPECT_EQ(ssq->lotteryTime->text(), "2026026期 2026-03-01");
    std::vector<std::string> balls;
    // A cell holds more ball labels than some games need and hides the spare ones, so hidden
    // labels are skipped to get what a user sees.
    for (const auto& ball : ssq->numberArray)
        if (!ball->isHidden()) balls.push_back(ball->text());
    EXPECT_EQ(balls, (std::vector<std::string>{"03", "09", "14", "21", "27", "32", "11"}));
    // The seventh label, index 6, is the blue ball in this game.
    EXPECT_EQ(ssq->numberArray[6]->textColor(), paletteBlueColor());
    // The 3D row below it shows three red balls.
    auto fc = row<VLMLotteryTableViewCell>(table, 1);
    EXPECT_FALSE(fc->numberArray[2]->isHidden());
    // Index 2 holds the last of the three digits, so index 3 is the first label that has to be
    // hidden.
    EXPECT_TRUE(fc->numberArray[3]->isHidden());
    EXPECT_EQ(fc->numberArray[2]->text(), "7");
}

// The number of lottery rows doesn't depend on the feed. After an error the seven cells are still
// built, with empty texts.
TEST_F(CityListScreensTest, AFailedLotteryFeedStillDrawsSevenEmptyRows) {
    sim::serveCityFeedFault(sim(), CityFeed::Lottery, FeedFault::ErrorStatus);
    loadLottery();
    auto screen = open<VLMLotteryDetailViewController>(VLMCityScreen::LotteryDetail);
    ASSERT_TRUE(screen);
    // The expected value is seven empty strings. Absent cells would read "no cell" and fail the
    // comparison.
    EXPECT_EQ(lotteryNames(*screen->tableview), std::vector<std::string>(7, ""));
    auto ssq = row<VLMLotteryTableViewCell>(*screen->tableview, 0);
    EXPECT_EQ(ssq->lotteryTime->text(), "");
    EXPECT_EQ(ssq->numberArray[0]->text(), "");
}

// Opens and leaves the list twice in one statistics session. The count runs on across visits, so
// it must be 1 after the first and 2 after the second; a view counted twice or dropped breaks one
// of the two.
TEST_F(CityListScreensTest, EveryVisitToTheLotteryListIsOnePageView) {
    for (int visit = 1; visit <= 2; ++visit) {
        auto screen = open<VLMLotteryDetailViewController>(VLMCityScreen::LotteryDetail);
        ASSERT_TRUE(screen);
        // While the list is on show its page name has an entry in the access-time table. The count
        // of finished views is read after the list is left.
        EXPECT_TRUE(TLStatistics::existingInstance()->viewAccessTimeDic.contains(
            VLMLotteryDetailViewController::kPageName));
        // Calls the back handler directly with a throwaway button, then runs the loop so the pop
        // can finish before the top of the stack is checked.
        screen->onBackButtonPressed(*plat::Button::make());
        loop().runFor(1s);
        EXPECT_EQ(stack->topViewController(), container);
        EXPECT_EQ(pageViews(VLMLotteryDetailViewController::kPageName), static_cast<std::size_t>(visit));
    }
}

// ---- road closures --------------------------------------------------------------------------------

const std::vector<std::string> kRoads = {"岚桥路/北向南 80",     "岚桥路/南向北 65",   "松岚路/双向 65",
                                         "滨澜快速路/东向西 65", "晓渚大道/西向东 80", "翎湾大道/双向 65"};

// The period line counts towards the height along with the sections. The first closure has two
// sections and a period, three lines, so its row is 80 high; the third has one section and a
// period, two lines, so 65.
TEST_F(CityListScreensTest, TheRoadListShowsEveryClosureWithItsSectionsOnRowsSizedByThem) {
    loadRoads();
    auto screen = open<VLMRoadClosureDetailViewController>(VLMCityScreen::RoadClosureList);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), plat::localized("road_closure_plan"));
    auto& table = *screen->tableview;
    EXPECT_EQ(table.contentInset().top, 64);
    EXPECT_EQ(table.separatorStyle(), plat::TableViewCellSeparatorStyle::None);
    EXPECT_EQ(roads(table), kRoads);
    auto first = row<VLMRoadClosureTableViewCell>(table, 0);
    // The sections, then the period (the tests' day is 2 March).
    EXPECT_EQ(first->partsLabel->text(), "望澜路至鹤汀路\n鹤汀路至琴湾路\n封闭至3月11日");
    EXPECT_EQ(first->contentView()->backgroundColor(), paletteWhiteColor());
    EXPECT_EQ(row<VLMRoadClosureTableViewCell>(table, 1)->contentView()->backgroundColor(),
              paletteBackgroundGrayColor());
    // This closure starts after the tests' day, so its period is worded by its start, where the
    // first row's gives its end.
    EXPECT_EQ(row<VLMRoadClosureTableViewCell>(table, 2)->partsLabel->text(), "桐岭路至汐晖路\n3月5日起封闭");
}

// Nothing is loaded first, so the getter holds no closures and the table has no rows at all,
// unlike the lottery list with its fixed seven.
TEST_F(CityListScreensTest, TheRoadListIsEmptyWithoutClosures) {
    auto screen = open<VLMRoadClosureDetailViewController>(VLMCityScreen::RoadClosureList);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->tableview->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(screen->tableview->visibleCells().empty());
}

// ---- a feed answer while a list is shown -------------------------------------------------------------

struct ShownListCase {
    // Names the case in gtest's output, through PrintTo.
    std::string name;
    bool lottery;
    bool loadedBefore;               // the feed answered before the list opened
    std::optional<FeedFault> fault;  // what the feed answers while the list is shown (none: its data)
    std::vector<std::string> shown;  // the rows on show, before the answer and after it
    // May lie past the rows on show, or past the end of the new data; the test asks for it
    // directly.
    int drawnRow;                    // a row drawn after the answer, and what it shows
    std::string drawn;
    friend void PrintTo(const ShownListCase& c, std::ostream* os) { *os << c.name; }
};

class ShownListTest : public CityListScreensTest, public testing::WithParamInterface<ShownListCase> {};

// Opens a list, lets the feed answer underneath it, and checks that the visible rows stay as they
// were while a cell built afterwards shows the new data.
TEST_P(ShownListTest, AnAnswerReachesOnlyTheRowsDrawnAfterIt) {
    const auto& c = GetParam();
    if (c.loadedBefore) c.lottery ? loadLottery() : loadRoads();
    // The two screens have different classes, so they are kept by their common base; the table is
    // held beside it for the steps both lists share.
    std::shared_ptr<VLMViewController> screen;
    std::shared_ptr<plat::TableView> table;
    if (c.lottery) {
        auto list = open<VLMLotteryDetailViewController>(VLMCityScreen::LotteryDetail);
        ASSERT_TRUE(list);
        screen = list;
        table = list->tableview;
    } else {
        auto list = open<VLMRoadClosureDetailViewController>(VLMCityScreen::RoadClosureList);
        ASSERT_TRUE(list);
        screen = list;
        table = list->tableview;
    }
    const auto rows = [&] { return c.lottery ? lotteryNames(*table) : roads(*table); };
    EXPECT_EQ(rows(), c.shown);
    // Set after the first load, so a case with loadedBefore opens on good data and meets the fault
    // on the second request.
    if (c.fault)
        sim::serveCityFeedFault(sim(), c.lottery ? CityFeed::Lottery : CityFeed::RoadClosures, *c.fault);
    c.lottery ? loadLottery() : loadRoads();
    settle();
    // The getter has new data by now, yet the table hasn't been reloaded: its row count and its
    // existing cells must be unchanged.
    EXPECT_EQ(rows(), c.shown);

    // Asks the screen as the table's data source, going past the table and its cells, which gives
    // a cell filled from the getter's current data.
    auto& source = dynamic_cast<plat::TableViewDataSource&>(*screen);
    auto cell = source.cellForRowAtIndexPath(*table, plat::IndexPath::forRow(c.drawnRow, 0));
    if (c.lottery) {
        auto lottery = std::dynamic_pointer_cast<VLMLotteryTableViewCell>(cell);
        ASSERT_TRUE(lottery);
        EXPECT_EQ(lottery->lotteryName->text(), c.drawn);
    } else {
        auto road = std::dynamic_pointer_cast<VLMRoadClosureTableViewCell>(cell);
        ASSERT_TRUE(road);
        EXPECT_EQ(road->roadLabel->text() + "/" + road->sideLabel->text(), c.drawn);
    }
}

// In the second case the table counts zero rows before and after the answer, yet row 0 can still
// be built. In the third, row 3 is requested from a list that has become empty, so road and side
// are blank and the joined text is just "/".
INSTANTIATE_TEST_SUITE_P(
    Answers, ShownListTest,
    testing::Values(
        ShownListCase{"LotteryArrives", true, false, std::nullopt, std::vector<std::string>(7, ""), 0,
                      "双色球"},
        ShownListCase{"ClosuresArrive", false, false, std::nullopt, {}, 0, "岚桥路/北向南"},
        // The rows the table counted before are still asked for; past the new list's end they are blank.
        ShownListCase{"ClosuresEmptied", false, true, FeedFault::EmptyList, kRoads, 3, "/"}),
    vtest::CaseName());

// One line or none gives the base height of 50, a second adds 15 for 65, and a third adds 15 more
// for 80. Seven lines still give 80, so the height is capped there.
TEST(RoadClosureRowHeight, SectionsGiveTheRowItsHeight) {
    const std::pair<std::size_t, double> cases[] = {{0, 50}, {1, 50}, {2, 65}, {3, 80}, {7, 80}};
    for (const auto& [sections, height] : cases)
        EXPECT_EQ(VLMRoadClosureDetailViewController::heightForSections(sections), height) << sections;
}

}  // namespace
