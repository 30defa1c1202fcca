/*
 * Checks a table view against a data source that the tests edit by hand. A test fills the rows,
 * calls make, then scrolls, taps, swipes or edits and compares the cells on screen with the rows.
 * The data must be changed before the table is told of the change, as the table checks its counts
 * against the source. Row texts name the place a row had when filled, so after an edit they show
 * which row went where. Row changes animate, so completions are checked after the loop has run.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using namespace plat;
using namespace std::chrono_literals;

// Rows named "s.r"; heights and headers configurable per test.
class Source : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::vector<std::string>> rows{{}};
    // May be shorter than the number of sections; those beyond it, like an empty entry, have no
    // header title.
    std::vector<std::optional<std::string>> titles;
    std::function<double(const IndexPath&)> height;
    bool offersDelete = false;
    std::vector<IndexPath> selected, committed;
    // Counts cells built by the registered factory, so a cell taken from the pool leaves it
    // unchanged.
    int cellsMade = 0;

    // fill({2, 3}) makes "0.0", "0.1" and "1.0", "1.1", "1.2". A count of zero makes an empty
    // section.
    void fill(std::vector<int> counts) {
        rows.clear();
        for (std::size_t s = 0; s < counts.size(); ++s) {
            rows.emplace_back();
            for (int r = 0; r < counts[s]; ++r)
                rows.back().push_back(std::to_string(s) + "." + std::to_string(r));
        }
    }
    int numberOfSectionsInTableView(TableView&) override { return int(rows.size()); }
    int numberOfRowsInSection(TableView&, int s) override { return int(rows[std::size_t(s)].size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, const IndexPath& p) override {
        auto cell = t.dequeueReusableCell("row", p);
        // Set at each call, since a reused cell may still carry the text of its former row.
        cell->textLabel()->setText(rows[std::size_t(p.section)][std::size_t(p.row)]);
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(TableView&, int s) override {
        return std::size_t(s) < titles.size() ? titles[std::size_t(s)] : std::nullopt;
    }
    double heightForRowAtIndexPath(TableView& t, const IndexPath& p) override {
        return height ? height(p) : t.rowHeight;
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& p) override { selected.push_back(p); }
    TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath&) override {
        return offersDelete ? TableViewCellEditingStyle::Delete : TableViewCellEditingStyle::None;
    }
    void commitEditingStyle(TableView& t, TableViewCellEditingStyle, const IndexPath& p) override {
        committed.push_back(p);
        // The row goes from the data first: the table compares its counts with the source when
        // told of the deletion.
        rows[std::size_t(p.section)].erase(rows[std::size_t(p.section)].begin() + p.row);
        t.deleteRowsAtIndexPaths({p}, TableViewRowAnimation::Fade);
    }
};

class TableViewTest : public vtest::UiFixture {
protected:
    void make(TableViewStyle style = TableViewStyle::Plain) {
        table = std::make_shared<TableView>(Rect{0, 0, 375, 440}, style);
        table->registerCell("row", [this](const std::string& id) {
            ++source->cellsMade;
            return std::make_shared<TableViewCell>(TableViewCellStyle::Default, id);
        });
        table->setDataSource(source);
        table->setDelegate(source);
        window->addSubview(table);
        // Layout at once gives the tests cells to look at without running the loop, so fill comes
        // before make.
        table->layoutIfNeeded();
    }
    std::vector<std::string> visibleTexts() {
        std::vector<std::string> out;
        for (auto& c : table->visibleCells()) out.push_back(c->textLabel()->text());
        return out;
    }
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<TableView> table;
};

TEST_F(TableViewTest, OnlyVisibleRowsHaveCellsAndScrolledOutCellsAreReused) {
    source->fill({100});
    make();
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 10u);  // 440 / 44
    EXPECT_EQ(source->cellsMade, 10);
    auto first = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(first);

    // 2200 is five screens down, so all ten first cells leave the screen. Rows 50 to 59 then take
    // their cells from the pool.
    table->setContentOffset({0, 44 * 50});
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
    auto texts = visibleTexts();
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts.front(), "0.50");
    EXPECT_EQ(texts.back(), "0.59");
    EXPECT_EQ(source->cellsMade, 10);  // every cell on screen came back from the pool
    bool reused = false;
    for (auto& c : table->visibleCells()) reused = reused || c == first;
    EXPECT_TRUE(reused);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 50}), (Rect{0, 2200, 375, 44}));
}

TEST_F(TableViewTest, ACellScrolledOutComesBackWithoutTheTablesStateOfItsLastRow) {
    source->fill({40});
    source->offersDelete = true;
    make();
    auto cell = table->cellForRowAtIndexPath({0, 1});
    table->selectRowAtIndexPath(IndexPath{0, 1}, false, TableViewScrollPosition::None);
    cell->setHighlighted(true);
    cell->setAlpha(0.3);
    EXPECT_TRUE(cell->isSelected());

    // Rows 20 to 29 are now on screen. Which of them gets the marked cell is not fixed, so the
    // cell is looked up by identity.
    table->setContentOffset({0, 44 * 20});
    std::shared_ptr<TableViewCell> again;
    for (auto& c : table->visibleCells())
        if (c == cell) again = c;
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->isSelected());
    EXPECT_FALSE(again->isHighlighted());
    EXPECT_EQ(again->alpha(), 1);
    // The text without its first two characters is the row number: "0.23" gives 23. The cell's
    // index path and its text must name the same row.
    EXPECT_EQ(table->indexPathForCell(*again)->row, std::stoi(again->textLabel()->text().substr(2)));
    // The selection stays with its row.
    table->setContentOffset({0, 0});
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
}

TEST_F(TableViewTest, RowsAndSectionHeadersSitAtTheirOffsets) {
    source->fill({2, 3});
    source->titles = {"A", "B"};
    source->height = [](const IndexPath& p) { return p.section == 0 ? 60.0 : 30.0; };
    make();
    auto header = std::make_shared<View>(Rect{0, 0, 375, 100});
    table->setTableHeaderView(header);
    struct Case {
        IndexPath path;
        Rect rect;
    };
    // Table header 100, section header 28 (a titled plain header), rows as the delegate says.
    for (auto c : {Case{{0, 0}, {0, 128, 375, 60}}, Case{{0, 1}, {0, 188, 375, 60}},
                   Case{{1, 0}, {0, 276, 375, 30}}, Case{{1, 2}, {0, 336, 375, 30}}})
        EXPECT_EQ(table->rectForRowAtIndexPath(c.path), c.rect) << c.path.section << "." << c.path.row;
    // The offsets add up from the top: 100 + 28 = 128 for the first row, two rows of 60 bring 248
    // for the second header, 28 more bring 276, and three rows of 30 end at 366, the content
    // height.
    EXPECT_EQ(table->rectForHeaderInSection(1), (Rect{0, 248, 375, 28}));
    EXPECT_EQ(table->contentSize().height, 366);
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 250}), std::nullopt);  // on a header
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 300}), (IndexPath{1, 0}));
    auto h = std::dynamic_pointer_cast<TableViewHeaderFooterView>(table->headerViewForSection(1));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->textLabel()->text(), "B");
}

TEST_F(TableViewTest, PlainHeadersStayPinnedUntilTheirSectionEnds) {
    source->fill({20, 20});
    source->titles = {"A", "B"};
    make();
    struct Case {
        double offset;
        int section;
        double y;
    };
    // Section 0 spans 0...908 (28 + 20 x 44); its header is pushed off by the end of the rows.
    for (auto c : {Case{0, 0, 0}, Case{300, 0, 300}, Case{890, 0, 880}, Case{1000, 1, 1000}}) {
        // A pinned header sits at the offset, but not below the point 28 above its section's end:
        // at 890 that is 908 - 28 = 880. Section 1 begins at 908, so at 1000 its header is pinned
        // there.
        table->setContentOffset({0, c.offset});
        auto v = table->headerViewForSection(c.section);
        ASSERT_TRUE(v) << c.offset;
        EXPECT_EQ(v->frame().y(), c.y) << c.offset;
        // The header has to come after the cells in the subviews to be drawn over them; the last
        // but one place is accepted because the other section's header may be last.
        EXPECT_EQ(table->subviews().back().get() == v.get() ||
                      table->subviews()[table->subviews().size() - 2].get() == v.get(),
                  true);
    }
}

TEST_F(TableViewTest, GroupedHeadersScrollWithTheContent) {
    source->fill({3, 3});
    source->titles = {"A", std::nullopt};
    make(TableViewStyle::Grouped);
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 38);
    EXPECT_EQ(table->rectForHeaderInSection(1).height(), 18);
    table->setContentOffset({0, 100});
    EXPECT_EQ(table->headerViewForSection(1)->frame().y(), table->rectForHeaderInSection(1).y());
}

TEST_F(TableViewTest, InsertAndDeleteMoveRowsAndCompleteAfterTheAnimation) {
    source->fill({5});
    make();
    auto keptCell = table->cellForRowAtIndexPath({0, 3});
    bool done = false;
    // Turns "0.0" to "0.4" into "new", "0.0", "0.2", "0.3", "0.4" before the table hears of it.
    source->rows[0].erase(source->rows[0].begin() + 1);
    source->rows[0].insert(source->rows[0].begin(), "new");
    table->performBatchUpdates(
        [&] {
            // Deletions count in the old rows, insertions in the new ones: old row 1 is "0.1", new
            // row 0 is "new".
            table->deleteRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::Fade);
            table->insertRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade);
        },
        [&](bool finished) { done = finished; });
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3}), keptCell);  // row 3 stays row 3: one out above, one in
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "new");
    EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"new", "0.0", "0.2", "0.3", "0.4"}));
    loop().runFor(0.25s);
    EXPECT_FALSE(done);
    // Not done at 0.25 s, done at 0.35 s: the completion waits for the animation, although the
    // counts and texts above are new at once.
    loop().runFor(0.1s);
    EXPECT_TRUE(done);
    std::size_t cellsInTree = 0;
    for (auto& v : table->subviews()) cellsInTree += std::dynamic_pointer_cast<TableViewCell>(v) ? 1 : 0;
    EXPECT_EQ(cellsInTree, 5u);  // the deleted row's cell has left
}

TEST_F(TableViewTest, SectionsCanBeInsertedAndDeleted) {
    source->fill({2, 2});
    make();
    source->rows.insert(source->rows.begin() + 1, {"x"});
    // Leaves {"x"} and {"1.0", "1.1"}: old section 0 goes, a new section 0 comes, and old section
    // 1 keeps its place.
    source->rows.erase(source->rows.begin());
    bool done = false;
    table->beginUpdates();
    table->deleteSections({0}, TableViewRowAnimation::Automatic);
    table->insertSections({0}, TableViewRowAnimation::Automatic, [&](bool) { done = true; });
    table->endUpdates();
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"x", "1.0", "1.1"}));
    loop().runFor(0.35s);
    EXPECT_TRUE(done);
}

TEST_F(TableViewTest, CountsThatDoNotMatchTheUpdateReloadInsteadOfFailing) {
    source->fill({3});
    make();
    source->rows[0].push_back("a");
    source->rows[0].push_back("b");
    std::optional<bool> finished;
    // The data grew by two rows but one is announced: 3 + 1 is not 5. The table reloads and calls
    // the completion with false.
    table->insertRowsAtIndexPaths({{0, 3}}, TableViewRowAnimation::Fade, [&](bool f) { finished = f; });
    loop().runFor(0.5s);
    ASSERT_TRUE(finished);
    EXPECT_FALSE(*finished);
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(visibleTexts().back(), "b");
}

TEST_F(TableViewTest, TappingARowSelectsItAndTellsTheDelegate) {
    source->fill({10});
    make();
    // 108 falls in row 2, which spans 88 to 132; 196 below falls in row 4, from 176 to 220.
    touches->tap({100, 44 * 2 + 20});
    EXPECT_EQ(source->selected, (std::vector<IndexPath>{{0, 2}}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    touches->tap({100, 44 * 4 + 20});
    // The second tap moves the selection, while the source's list keeps both taps, hence the size
    // of 2 after the drag.
    EXPECT_EQ(table->indexPathsForSelectedRows(), (std::vector<IndexPath>{{0, 4}}));
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 2})->isSelected());
    // A drag is a scroll, not a tap.
    touches->drag({100, 300}, {100, 200}, 0.2s, 5);
    EXPECT_EQ(source->selected.size(), 2u);
}

// A selected background shows only while its row is selected or touched, also before the first tap.
TEST_F(TableViewTest, ASelectedBackgroundShowsOnlyWhileTheRowIsSelected) {
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default);
    auto selected = std::make_shared<View>();
    cell->setSelectedBackgroundView(selected);
    EXPECT_TRUE(selected->isHidden());
    cell->setHighlighted(true);
    EXPECT_FALSE(selected->isHidden());
    cell->setHighlighted(false);
    EXPECT_TRUE(selected->isHidden());
    cell->setSelected(true, false);
    EXPECT_FALSE(selected->isHidden());
    // Set on a selected cell, it shows at once.
    auto other = std::make_shared<View>();
    cell->setSelectedBackgroundView(other);
    EXPECT_FALSE(other->isHidden());
    cell->setSelected(false, false);
    EXPECT_TRUE(other->isHidden());
}

TEST_F(TableViewTest, SwipeToDeleteShowsTheButtonAndCommitsThroughTheDataSource) {
    source->fill({5});
    make();
    // 66 is the middle of row 1, which spans 44 to 88. With no deletion offered the swipe must
    // show nothing.
    touches->drag({300, 66}, {150, 66}, 0.2s, 6);
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->showingDeleteConfirmation());  // not offered

    source->offersDelete = true;
    touches->drag({300, 66}, {150, 66}, 0.2s, 6);
    auto cell = table->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(cell->showingDeleteConfirmation());
    auto button = cell->deleteConfirmationButton();
    EXPECT_EQ(button->currentTitle(), "Delete");
    // The tap reaches commitEditingStyle in Source, which removes the row and tells the table, so
    // the count is 4 before the fade has run.
    touches->tapView(*button);
    EXPECT_EQ(source->committed, (std::vector<IndexPath>{{0, 1}}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    loop().runFor(0.4s);
    EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"0.0", "0.2", "0.3", "0.4"}));
}

TEST_F(TableViewTest, ScrollToRowPlacesItAsAsked) {
    source->fill({100});
    make();
    struct Case {
        TableViewScrollPosition position;
        int row;
        double offset;
    };
    for (auto c : {Case{TableViewScrollPosition::Top, 20, 880},
                   Case{TableViewScrollPosition::Middle, 20, 880 + 22 - 220},
                   Case{TableViewScrollPosition::Bottom, 20, 924 - 440},
                   Case{TableViewScrollPosition::Top, 99, 4400 - 440}}) {
        // Top puts row 20 at 20 x 44 = 880, Middle gives 682 and Bottom 484. Row 99 would be at
        // 4356, but the offset is held to 3960 so that no blank space shows below the last row.
        table->scrollToRowAtIndexPath({0, c.row}, c.position, false);
        EXPECT_EQ(table->contentOffset().y, c.offset) << c.row;
        EXPECT_TRUE(table->cellForRowAtIndexPath({0, c.row}));
    }
}

TEST_F(TableViewTest, CellStylesLayTheirLabelsOut) {
    struct Case {
        TableViewCellStyle style;
        bool detailRightOfText;
        bool detailBelowText;
    };
    for (auto c :
         {Case{TableViewCellStyle::Value1, true, false}, Case{TableViewCellStyle::Subtitle, false, true}}) {
        auto cell = std::make_shared<TableViewCell>(c.style, "x");
        cell->setFrame({0, 0, 375, 60});
        cell->textLabel()->setText("Title");
        cell->detailTextLabel()->setText("Detail");
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        cell->layoutIfNeeded();
        Rect t = cell->textLabel()->frame(), d = cell->detailTextLabel()->frame();
        // Comparing the two booleans checks both ways: a Subtitle cell fails if its detail is to
        // the right of the text as well.
        EXPECT_EQ(d.minX() >= t.maxX(), c.detailRightOfText);
        EXPECT_EQ(d.minY() >= t.maxY(), c.detailBelowText);
        EXPECT_LE(cell->contentView()->frame().maxX(), 375 - 20);  // room for the accessory
    }
    EXPECT_EQ(std::make_shared<TableViewCell>()->detailTextLabel(), nullptr);
}

}  // namespace
