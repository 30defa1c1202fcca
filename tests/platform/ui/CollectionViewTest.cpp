/*
 * Checks a collection view against a simple grid layout and a data source made of strings. The
 * view asks the layout where items go and the source for cells, which it takes from a reuse pool,
 * and both helpers record what they are asked. Tests edit the source's strings first and then tell
 * the view, by a batch update, a section move or a reload, because the view compares its own
 * counts with the source's. An item's text is fixed when it is made, so the texts on screen show
 * which item went where.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "tests/platform/ui/UiFixture.h"

namespace {

using namespace plat;
using namespace std::chrono_literals;

// Three 125 x 100 tiles a row, a 30-point header over each section; records what the view asks.
class GridLayout : public CollectionViewLayout {
public:
    // Indexed by section and then by item. prepareLayout fills this together with the headers and
    // the height, and the query methods below just read them, so it has to run before they are
    // asked.
    std::vector<std::vector<CollectionViewLayoutAttributes>> items;
    std::vector<CollectionViewLayoutAttributes> headers;
    double height = 0;
    int prepared = 0;
    std::vector<std::string> log;
    std::vector<IndexPath> appearing, disappearing;

    // Builds everything anew from the current counts, so it can run again after each change. y is
    // the top of what comes next: the header takes 30 points, then item i goes to column i % 3 and
    // row i / 3. Item 4 of the first section lands at x = 125, y = 30 + 100 = 130.
    void prepareLayout() override {
        ++prepared;
        items.clear();
        headers.clear();
        auto cv = collectionView();
        double y = 0;
        for (int s = 0; s < cv->numberOfSections(); ++s) {
            auto h = CollectionViewLayoutAttributes::forSupplementaryView(kCollectionElementKindSectionHeader,
                                                                          {s, 0});
            h.frame = {0, y, 375, 30};
            headers.push_back(h);
            y += 30;
            items.emplace_back();
            int n = cv->numberOfItemsInSection(s);
            for (int i = 0; i < n; ++i) {
                auto a = CollectionViewLayoutAttributes::forCell({s, i});
                a.frame = {125.0 * (i % 3), y + 100.0 * (i / 3), 125, 100};
                items.back().push_back(a);
            }
            // Rounds up to whole rows: 3 items take one row and 4 take two. An empty section adds
            // no rows and keeps just its header.
            y += 100.0 * ((n + 2) / 3);
        }
        height = y;
    }
    Size collectionViewContentSize() const override { return {375, height}; }
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
        const Rect& r) const override {
        std::vector<CollectionViewLayoutAttributes> out;
        for (auto& section : items)
            for (auto& a : section)
                if (a.frame.intersects(r)) out.push_back(a);
        for (auto& h : headers)
            if (h.frame.intersects(r)) out.push_back(h);
        return out;
    }
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const IndexPath& p) const override {
        // Paths outside the grid give no attributes instead of an index out of range. This matters
        // during updates, when old and new paths may both be asked for.
        if (p.section < 0 || p.section >= int(items.size()) || p.row < 0 ||
            p.row >= int(items[std::size_t(p.section)].size()))
            return std::nullopt;
        return items[std::size_t(p.section)][std::size_t(p.row)];
    }
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const IndexPath& p) const override {
        // There is one header for a section, so the row of the path plays no part.
        if (kind != kCollectionElementKindSectionHeader || p.section >= int(headers.size()))
            return std::nullopt;
        return headers[std::size_t(p.section)];
    }
    void prepareForCollectionViewUpdates(const std::vector<CollectionViewUpdateItem>& updates) override {
        log.push_back("prepareForUpdates:" + std::to_string(updates.size()));
    }
    void finalizeCollectionViewUpdates() override { log.push_back("finalize"); }
    // Lets a new item start half its height above its final place and behind the others: with a
    // height of 100 that is 50 points up. The change is made to a copy, so the stored attributes
    // keep the final frame.
    std::optional<CollectionViewLayoutAttributes> initialLayoutAttributesForAppearingItemAtIndexPath(
        const IndexPath& p) override {
        appearing.push_back(p);
        auto a = layoutAttributesForItemAtIndexPath(p);
        if (a) {
            a->frame = a->frame.offsetBy(0, -a->frame.height() / 2);
            a->zIndex = -10;
        }
        return a;
    }
    // Only notes the path; the attributes themselves come from the base class.
    std::optional<CollectionViewLayoutAttributes> finalLayoutAttributesForDisappearingItemAtIndexPath(
        const IndexPath& p) override {
        disappearing.push_back(p);
        return CollectionViewLayout::finalLayoutAttributesForDisappearingItemAtIndexPath(p);
    }
};

class Tile : public CollectionViewCell {
public:
    Tile() {
        label = std::make_shared<Label>(Rect{0, 0, 125, 100});
        contentView()->addSubview(label);
    }
    // Counts how often the cell comes back from the pool. The old text stays on the label until
    // the data source sets a new one, which it does for each cell it returns.
    void prepareForReuse() override { ++reuses; }
    std::shared_ptr<Label> label;
    int reuses = 0;
};

// Serves as data source and delegate in one. The item strings are the whole model, and a test
// changes them directly.
class Source : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    std::vector<std::vector<std::string>> items;
    std::vector<IndexPath> selected;
    std::vector<Size> sizes;         // of cells as the data source gets them
    std::vector<Size> contentSizes;  // of their content views
    int made = 0;
    int numberOfSectionsInCollectionView(CollectionView&) override { return int(items.size()); }
    int numberOfItemsInSection(CollectionView&, int s) override { return int(items[std::size_t(s)].size()); }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& cv,
                                                               const IndexPath& p) override {
        // The cast is unchecked and relies on "tile" being registered with a factory that makes
        // Tile objects, as make() does.
        auto cell = std::static_pointer_cast<Tile>(cv.dequeueReusableCell("tile", p));
        // Both sizes are noted right after the dequeue and before the text is set, to show that a
        // cell already has its layout size when it is filled.
        sizes.push_back(cell->bounds().size);
        contentSizes.push_back(cell->contentView()->bounds().size);
        cell->label->setText(items[std::size_t(p.section)][std::size_t(p.row)]);
        return cell;
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(CollectionView& cv,
                                                                              const std::string& kind,
                                                                              const IndexPath& p) override {
        return cv.dequeueReusableSupplementaryView(kind, "header", p);
    }
    void didSelectItemAtIndexPath(CollectionView&, const IndexPath& p) override { selected.push_back(p); }
};

class CollectionViewTest : public vtest::UiFixture {
protected:
    // Names each item by its first place, so counts of {2, 2} give "0.0", "0.1", "1.0" and "1.1".
    // The cell and header factories are registered before the data source is set and the view is
    // laid out, since filling the view dequeues from them. The last line forces that layout, so
    // tests find the cells in place.
    void make(std::vector<int> counts) {
        for (std::size_t s = 0; s < counts.size(); ++s) {
            source->items.emplace_back();
            for (int i = 0; i < counts[s]; ++i)
                source->items.back().push_back(std::to_string(s) + "." + std::to_string(i));
        }
        layout = std::make_shared<GridLayout>();
        cv = std::make_shared<CollectionView>(Rect{0, 0, 375, 430}, layout);
        // Runs when the pool has no cell to give, so the count tells new cells from reused ones.
        cv->registerCell("tile", [this] {
            ++source->made;
            return std::make_shared<Tile>();
        });
        cv->registerSupplementaryView(kCollectionElementKindSectionHeader, "header",
                                      [] { return std::make_shared<CollectionReusableView>(); });
        cv->setDataSource(source);
        cv->setDelegate(source);
        window->addSubview(cv);
        cv->layoutIfNeeded();
    }
    // Reads the labels in the order visibleCells gives, which the tests expect to be that of the
    // index paths.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (auto& c : cv->visibleCells()) out.push_back(std::static_pointer_cast<Tile>(c)->label->text());
        return out;
    }
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<GridLayout> layout;
    std::shared_ptr<CollectionView> cv;
};

TEST_F(CollectionViewTest, CellsFollowTheLayoutAndAreReusedWhenScrolledOut) {
    make({60});
    // 60 items make 20 rows of 100 points below the 30-point header.
    EXPECT_EQ(cv->contentSize(), (Size{375, 30 + 2000}));
    EXPECT_EQ(cv->indexPathsForVisibleItems().size(), 12u);       // header 30 + four rows fill 430
    for (auto s : source->sizes) EXPECT_EQ(s, (Size{125, 100}));  // sized before they are filled
    for (auto s : source->contentSizes) EXPECT_EQ(s, (Size{125, 100}));
    EXPECT_EQ(cv->cellForItemAtIndexPath({0, 4})->frame(), (Rect{125, 130, 125, 100}));
    ASSERT_TRUE(cv->supplementaryViewForElementKind(kCollectionElementKindSectionHeader, {0, 0}));

    // Row 10 starts at 30 + 10 * 100 = 1030, so its first item, 30, is at the top. The view ends
    // at 1460, inside row 14, whose last item is 44.
    cv->setContentOffset({0, 1030});
    auto visible = cv->indexPathsForVisibleItems();
    EXPECT_EQ(visible.front(), (IndexPath{0, 30}));
    EXPECT_EQ(visible.back(), (IndexPath{0, 44}));
    int made = source->made;
    // The view now spans 1550 to 1980, which touches rows 15 to 19. None of the 15 cells shown
    // before stays in view and 15 are needed, so the pool can supply them all.
    cv->setContentOffset({0, 1550});
    EXPECT_EQ(source->made, made);  // the cells that left came back for the new rows
    for (auto& p : cv->indexPathsForVisibleItems()) {
        auto tile = std::static_pointer_cast<Tile>(cv->cellForItemAtIndexPath(p));
        EXPECT_EQ(tile->label->text(), "0." + std::to_string(p.row));
        EXPECT_GE(tile->reuses, 1);
    }
    EXPECT_FALSE(cv->supplementaryViewForElementKind(kCollectionElementKindSectionHeader, {0, 0}));
}

TEST_F(CollectionViewTest, BatchUpdatesAskTheLayoutForAppearingAndDisappearingItems) {
    make({6});
    auto moving = cv->cellForItemAtIndexPath({0, 4});
    // The source is brought to its final state before the view is told. The deletion names a place
    // in the old order and the insertion one in the new order: without "0.1" the list is 0.0, 0.2,
    // 0.3, 0.4, 0.5, and "new" then goes in at 3. Item "0.4" moves one down and one up again, so
    // it keeps path {0, 4} and its cell.
    source->items[0].erase(source->items[0].begin() + 1);
    source->items[0].insert(source->items[0].begin() + 3, "new");
    bool done = false;
    cv->performBatchUpdates(
        [&] {
            cv->deleteItemsAtIndexPaths({{0, 1}});
            cv->insertItemsAtIndexPaths({{0, 3}});
        },
        [&](bool finished) { done = finished; });

    EXPECT_EQ(layout->log, (std::vector<std::string>{"prepareForUpdates:2", "finalize"}));
    EXPECT_EQ(layout->appearing, (std::vector<IndexPath>{{0, 3}}));
    EXPECT_EQ(layout->disappearing, (std::vector<IndexPath>{{0, 1}}));
    EXPECT_EQ(texts(), (std::vector<std::string>{"0.0", "0.2", "0.3", "new", "0.4", "0.5"}));
    EXPECT_EQ(cv->cellForItemAtIndexPath({0, 4}), moving);
    auto added = cv->cellForItemAtIndexPath({0, 3});
    EXPECT_EQ(added->frame(), (Rect{0, 130, 125, 100}));  // the model is final at once
    // What is drawn starts from the layout's appearing attributes.
    auto start = added->layer()->presentationValue("position");
    ASSERT_TRUE(start);
    // The final centre is 130 + 50, and the layout's appearing frame lies 50 higher, so drawing
    // starts at 130.
    EXPECT_EQ(std::get<Point>(*start).y, 130 + 50 - 50);
    // The update is still running at 0.25 s and is over by 0.35 s.
    loop().runFor(0.25s);
    EXPECT_FALSE(done);
    loop().runFor(0.1s);
    EXPECT_TRUE(done);
    EXPECT_EQ(cv->visibleCells().size(), 6u);
    // Counts cells among the subviews, because a deleted cell could leave the visible list and
    // still hang in the view. The dynamic cast passes over the section header, which is a subview
    // too.
    std::size_t tiles = 0;
    for (auto& v : cv->subviews()) tiles += std::dynamic_pointer_cast<CollectionViewCell>(v) ? 1 : 0;
    EXPECT_EQ(tiles, 6u);
}

TEST_F(CollectionViewTest, AMovedSectionTakesItsCellsAlong) {
    make({2, 2});
    auto cell = cv->cellForItemAtIndexPath({1, 1});
    // The source swaps its sections first, then the view hears of the same move. The cell from {1,
    // 1} must turn up at {0, 1} as the same object, in the second column right below the first
    // header.
    std::swap(source->items[0], source->items[1]);
    cv->moveSection(1, 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"1.0", "1.1", "0.0", "0.1"}));
    EXPECT_EQ(cv->cellForItemAtIndexPath({0, 1}), cell);
    EXPECT_EQ(cell->frame(), (Rect{125, 30, 125, 100}));
}

TEST_F(CollectionViewTest, MismatchedCountsReloadAndReportUnfinished) {
    make({3});
    // The source now has 4 items, while 3 with one deletion would leave 2. The view cannot match
    // these, so it reloads to show all 4 and the completion reports false.
    source->items[0].push_back("a");
    std::optional<bool> finished;
    cv->performBatchUpdates([&] { cv->deleteItemsAtIndexPaths({{0, 0}}); }, [&](bool f) { finished = f; });
    loop().runFor(0.5s);
    ASSERT_TRUE(finished);
    EXPECT_FALSE(*finished);
    EXPECT_EQ(texts().size(), 4u);
}

TEST_F(CollectionViewTest, TappingATileSelectsIt) {
    make({9});
    // x = 200 lies in the second column and y = 180 is 150 below the header, in the second row, so
    // the item is 3 + 1 = 4. The point {260, 140} further down is one column to the right, item 5.
    touches->tap({200, 30 + 150});
    EXPECT_EQ(source->selected, (std::vector<IndexPath>{{0, 4}}));
    EXPECT_TRUE(cv->cellForItemAtIndexPath({0, 4})->isSelected());
    EXPECT_EQ(cv->indexPathForItemAtPoint({260, 140}), (IndexPath{0, 5}));
}

TEST_F(CollectionViewTest, ScrollToItemAndInvalidation) {
    make({60});
    // Item 30 opens row 10, at 30 + 10 * 100 = 1030. The false asks for no animation, so the
    // offset can be read straight away.
    cv->scrollToItemAtIndexPath({0, 30}, CollectionViewScrollPosition::Top, false);
    EXPECT_EQ(cv->contentOffset().y, 1030);
    int before = layout->prepared;
    // Three items fill one row, so after the reload the height is 30 + 100 = 130. The layout must
    // have been prepared again for that, as its height comes from prepareLayout.
    source->items[0].resize(3);
    cv->reloadData();
    EXPECT_GT(layout->prepared, before);
    EXPECT_EQ(cv->contentSize().height, 130);
}

}  // namespace
