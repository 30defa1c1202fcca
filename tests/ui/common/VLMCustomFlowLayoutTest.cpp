/*
 * Checks the card-grid layout from the frames it computes down to the cells and items that it
 * places. A small grid object holds the sections and serves as both data source and layout
 * delegate, so the view and the layout read the same data. A test fills the sections, reloads the
 * view and has the layout prepared; only then do the stored frames and the queries reflect the new
 * data. Later tests follow inserted and deleted cards through a batch update, and check the cell's
 * border lines and the item's size rules.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Layer.h"
#include "tests/platform/ui/UiFixture.h"
#include "ui/common/Palette.h"
#include "ui/common/VLMCollectionItem.h"
#include "ui/common/VLMCollectionViewCell.h"
#include "ui/common/VLMCustomFlowLayout.h"

namespace {

using namespace std::chrono_literals;
using plat::IndexPath;
using plat::Rect;

// Sizes counted in grid units; on the 375-point screen one unit comes out 125 wide and 137 high.
std::shared_ptr<VLMCollectionItem> units(double w, double h) {
    return std::make_shared<VLMCollectionItem>(w, h);
}
// Sizes given straight in points. The item has no unit size, so its custom values alone decide the
// frame.
std::shared_ptr<VLMCollectionItem> points(double w, double h) {
    auto item = std::make_shared<VLMCollectionItem>();
    item->customWidth = w;
    item->customHeight = h;
    return item;
}

// The member order matters: the cases below fill it by position, as in {40, 30, {...}} for header,
// footer and items.
struct Section {
    double header = 0, footer = 0;
    std::vector<std::shared_ptr<VLMCollectionItem>> items;
};

// A card-grid screen in miniature: its sections answer both the collection view and the layout.
class Grid : public plat::CollectionViewDataSource, public VLMCustomFlowlayoutDelegate {
public:
    std::vector<Section> sections;
    // One value answers for all sections; when unset, rows follow each other without space.
    std::optional<double> gap;

    int numberOfSectionsInCollectionView(plat::CollectionView&) override {
        return static_cast<int>(sections.size());
    }
    int numberOfItemsInSection(plat::CollectionView&, int s) override {
        return static_cast<int>(sections[s].items.size());
    }
    std::shared_ptr<plat::CollectionViewCell> cellForItemAtIndexPath(plat::CollectionView& view,
                                                                     const IndexPath& path) override {
        return view.dequeueReusableCell("card", path);
    }
    std::shared_ptr<VLMCollectionItem> collectionItemAtIndexPath(const IndexPath& path) override {
        // Nothing is range-checked here, so the view and the layout must keep to the counts
        // reported above.
        return sections[path.section].items[path.item()];
    }
    double headerHeightForSection(long s) override { return sections[s].header; }
    double footerHeightForSection(long s) override { return sections[s].footer; }
    std::optional<double> gapForSection(long) override { return gap; }
};

class FlowLayoutTest : public vtest::UiFixture {
protected:
    // The view gets its data source as a weak pointer, so the fixture has to own the grid for as
    // long as the view is used. The view is not in a window yet; a test that needs live cells adds
    // it.
    void SetUp() override {
        UiFixture::SetUp();
        grid = std::make_shared<Grid>();
        layout = std::make_shared<VLMCustomFlowLayout>();
        layout->delegate = grid;
        view = std::make_shared<plat::CollectionView>(Rect{0, 0, 375, 667}, layout);
        view->registerCell("card", [] { return std::make_shared<VLMCollectionViewCell>(); });
        view->setDataSource(std::weak_ptr<plat::CollectionViewDataSource>(grid));
    }

    // Joins the item frames of all sections in order. Headers and footers are kept in lists of
    // their own and do not appear here.
    std::vector<Rect> itemFrames() const {
        std::vector<Rect> frames;
        for (const auto& section : layout->layoutInformation)
            for (const auto& a : section) frames.push_back(a.frame);
        return frames;
    }
    static std::vector<Rect> framesOf(const std::vector<plat::CollectionViewLayoutAttributes>& list) {
        std::vector<Rect> frames;
        for (const auto& a : list) frames.push_back(a.frame);
        return frames;
    }

    std::shared_ptr<Grid> grid;
    std::shared_ptr<VLMCustomFlowLayout> layout;
    std::shared_ptr<plat::CollectionView> view;
};

TEST_F(FlowLayoutTest, PacksItemMixesIntoRows) {
    struct Case {
        const char* name;
        std::vector<Section> sections;
        std::optional<double> gap;
        std::vector<Rect> items, headers, footers;
        // One point more than the bottom of the last element: two rows of 137 end at 274 and give
        // 275.
        double contentHeight;
    };
    const double third = 320.0 / 3;
    // Rows wrap when the next item would pass the screen width by more than 0.2 points: three of
    // 125.05 make 375.15 and stay together, three of 125.1 make 375.3, so the third wraps. An item
    // too wide for a row starts a new one even if nothing stands before it, which is why the
    // 400-point item lies at 20 + 10 = 30 under its header. A header or footer must be higher than
    // 0.5 to exist; one of 0.5 takes no space either.
    const std::vector<Case> cases = {
        {"three units fill a row, the fourth wraps",
         {{0, 0, {units(1, 1), units(1, 1), units(1, 1), units(1, 1)}}},
         {},
         {{0, 0, 125, 137}, {125, 0, 125, 137}, {250, 0, 125, 137}, {0, 137, 125, 137}},
         {},
         {},
         275},
        {"header, wide tile and footer",
         {{40, 30, {units(1, 1), units(1, 2), units(3, 1)}}},
         {},
         {{0, 40, 125, 137}, {125, 40, 125, 274}, {0, 314, 375, 137}},
         {{0, 0, 375, 40}},
         {{0, 451, 375, 30}},
         482},
        {"a header of 0.5 is none, 0.6 is one",
         {{0.5, 0.5, {units(1, 1)}}, {0.6, 0, {units(1, 1)}}},
         {},
         {{0, 0, 125, 137}, {0, 137.6, 125, 137}},
         {{0, 137, 375, 0.6}},
         {},
         275.6},
        {"an empty section keeps its header and footer",
         {{40, 30, {}}},
         {},
         {},
         {{0, 0, 375, 40}},
         {{0, 40, 375, 30}},
         71},
        {"the next row starts under the tallest item",
         {{0, 0, {points(125, 100), points(125, 150), points(375, 50)}}},
         {},
         {{0, 0, 125, 100}, {125, 0, 125, 150}, {0, 150, 375, 50}},
         {},
         {},
         201},
        {"a gap between rows",
         {{0, 0, {points(125, 100), points(125, 150), points(375, 50)}}},
         10.0,
         {{0, 0, 125, 100}, {125, 0, 125, 150}, {0, 160, 375, 50}},
         {},
         {},
         211},
        {"an item wider than the screen takes rows of its own",
         {{20, 0, {points(400, 50), units(1, 1)}}},
         10.0,
         {{0, 30, 400, 50}, {0, 90, 125, 137}},
         {{0, 0, 375, 20}},
         {},
         228},
        {"a row may overrun by 0.2 points",
         {{0,
           0,
           {points(125.05, 10), points(125.05, 10), points(125.05, 10), points(125.1, 10), points(125.1, 10),
            points(125.1, 10)}}},
         {},
         {{0, 0, 125.05, 10},
          {125.05, 0, 125.05, 10},
          {250.1, 0, 125.05, 10},
          {0, 10, 125.1, 10},
          {125.1, 10, 125.1, 10},
          {0, 20, 125.1, 10}},
         {},
         {},
         31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grid->sections = c.sections;
        grid->gap = c.gap;
        // The view has to take in the new sections before the layout is prepared. The same layout
        // serves all the cases, so frames left over from the previous one would show up in the
        // comparisons.
        view->reloadData();
        layout->prepareLayout();
        // Empty sections keep an entry here, so this list can be indexed by section. The header
        // and footer lists hold only those that exist, so a position there is not a section
        // number.
        EXPECT_EQ(layout->layoutInformation.size(), c.sections.size());
        EXPECT_EQ(itemFrames(), c.items);
        EXPECT_EQ(framesOf(layout->headerLayout), c.headers);
        EXPECT_EQ(framesOf(layout->footerLayout), c.footers);
        EXPECT_EQ(layout->collectionViewContentSize(), (plat::Size{375, c.contentHeight}));
    }

    // A narrower screen: three thirds in one row, the fourth begins the next.
    layout->screenWidth = 320;
    grid->sections = {{0, 0, {points(third, 50), points(third, 50), points(third, 50), points(third, 50)}}};
    grid->gap.reset();
    view->reloadData();
    layout->prepareLayout();
    // Stops the test here if the count is wrong, since the lines below index the frames directly.
    ASSERT_EQ(itemFrames().size(), 4u);
    EXPECT_NEAR(itemFrames()[1].x(), 106.67, 0.01);
    EXPECT_NEAR(itemFrames()[2].x(), 213.33, 0.01);
    EXPECT_EQ(itemFrames()[3], (Rect{0, 50, third, 50}));
}

TEST_F(FlowLayoutTest, NoSectionsGiveAOnePointContent) {
    layout->prepareLayout();
    EXPECT_TRUE(layout->layoutInformation.empty());
    // Nothing is laid out, so only the extra point remains as the height.
    EXPECT_EQ(layout->collectionViewContentSize(), (plat::Size{375, 1}));
}

TEST_F(FlowLayoutTest, QueriesAnswerFromThePreparedAttributes) {
    // From the top: header 0 to 40, tiles to 177 and 314, nothing for the empty section, then
    // header to 344, tile to 481 and footer to 501.
    grid->sections = {{40, 0, {units(3, 1), units(3, 1)}}, {0, 0, {}}, {30, 20, {units(1, 1)}}};
    view->setFrame({0, 0, 200, 667});  // headers still span the main screen
    view->reloadData();
    layout->prepareLayout();

    // The rectangle covers y from 100 to 320. It cuts both tiles of section 0 and the header at
    // 314, but misses the first header, which ends at 40, and the last tile, which begins at 344.
    auto found = layout->layoutAttributesForElementsInRect({0, 100, 375, 220});
    std::vector<std::pair<IndexPath, std::string>> order;
    for (const auto& a : found) order.push_back({a.indexPath, a.representedElementKind});
    const std::vector<std::pair<IndexPath, std::string>> expected = {
        {IndexPath::forItem(0, 0), ""},
        {IndexPath::forItem(1, 0), ""},
        {IndexPath::forItem(0, 2), plat::kCollectionElementKindSectionHeader},
    };
    EXPECT_EQ(order, expected);

    EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath(IndexPath::forItem(1, 0))->frame,
              (Rect{0, 177, 375, 137}));
    // Three ways to miss: an item past the end of its section, an item in an empty section, and a
    // section that does not exist. Each gives no attributes instead of reading out of range.
    EXPECT_FALSE(layout->layoutAttributesForItemAtIndexPath(IndexPath::forItem(2, 0)));
    EXPECT_FALSE(layout->layoutAttributesForItemAtIndexPath(IndexPath::forItem(0, 1)));
    EXPECT_FALSE(layout->layoutAttributesForItemAtIndexPath(IndexPath::forItem(0, 3)));

    auto header = layout->layoutAttributesForSupplementaryViewOfKind(
        plat::kCollectionElementKindSectionHeader, IndexPath::forItem(0, 2));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame, (Rect{0, 314, 375, 30}));
    // Section 1 has a header height of 0, so there is none to return, although the section itself
    // exists.
    EXPECT_FALSE(layout->layoutAttributesForSupplementaryViewOfKind(plat::kCollectionElementKindSectionHeader,
                                                                    IndexPath::forItem(0, 1)));
    auto footer = layout->layoutAttributesForSupplementaryViewOfKind(
        plat::kCollectionElementKindSectionFooter, IndexPath::forItem(0, 2));
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->frame, (Rect{0, 481, 375, 20}));
    // Section 2 has both a header and a footer, so the empty answer can only come from the unknown
    // kind.
    EXPECT_FALSE(layout->layoutAttributesForSupplementaryViewOfKind("other", IndexPath::forItem(0, 2)));
}

TEST_F(FlowLayoutTest, UpdateListsMarkOnlyTheirItems) {
    grid->sections = {{0, 0, {units(1, 1), units(1, 1)}}};
    view->reloadData();
    layout->prepareLayout();
    using Update = plat::CollectionViewUpdateItem;
    Update insert;
    insert.updateAction = Update::Action::Insert;
    insert.indexPathAfterUpdate = IndexPath::forItem(1, 0);
    // A section insert whose path looks like that of item 0. It must not be recorded as an item
    // insert, or the first tile would slide instead of fading below.
    Update section;
    section.updateAction = Update::Action::Insert;
    section.isSection = true;
    section.indexPathAfterUpdate = IndexPath::forItem(0, 0);
    layout->prepareForCollectionViewUpdates({insert, section});

    auto appearing = layout->initialLayoutAttributesForAppearingItemAtIndexPath(IndexPath::forItem(1, 0));
    ASSERT_TRUE(appearing);
    // The tile belongs at y 0 and starts half its height higher, 0 - 137 / 2 = -68.5. The negative
    // zIndex puts it behind its neighbours, and it stays opaque because the slide replaces the
    // fade.
    EXPECT_EQ(appearing->frame, (Rect{125, -68.5, 125, 137}));
    EXPECT_EQ(appearing->zIndex, -10);
    EXPECT_EQ(appearing->alpha, 1.0);
    // Anything else fades in the platform's way.
    auto other = layout->initialLayoutAttributesForAppearingItemAtIndexPath(IndexPath::forItem(0, 0));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->frame, (Rect{0, 0, 125, 137}));
    EXPECT_EQ(other->alpha, 0.0);

    layout->finalizeCollectionViewUpdates();
    // The lists are unset, not just emptied, so paths from this update cannot mark items in the
    // next one.
    EXPECT_FALSE(layout->insertIndexPaths);
    EXPECT_FALSE(layout->deleteIndexPaths);
}

TEST_F(FlowLayoutTest, InsertedCardsSlideDownFromBehindAndDeletedOnesSlideUp) {
    // This test looks at real cells and their animations, so the view goes into the window and is
    // laid out first.
    window->addSubview(view);
    grid->sections = {{0, 0, {units(1, 1), units(1, 1), units(1, 1)}}};
    view->reloadData();
    view->layoutIfNeeded();

    // The data changes before the batch update, so that the grid already reports four items when
    // the view asks for the new count.
    grid->sections[0].items.insert(grid->sections[0].items.begin() + 1, units(1, 1));
    view->performBatchUpdates([&] { view->insertItemsAtIndexPaths({IndexPath::forItem(1, 0)}); });
    auto cell = view->cellForItemAtIndexPath(IndexPath::forItem(1, 0));
    ASSERT_TRUE(cell);
    // The cell's own frame is final at once; only the presentation value of its layer shows the
    // movement. Its position is the centre: x is 125 + 62.5 = 187.5, and y travels from 0 to 68.5.
    EXPECT_EQ(cell->frame(), (Rect{125, 0, 125, 137}));
    EXPECT_EQ(cell->alpha(), 1.0);
    auto shown = std::get<plat::Point>(*cell->layer()->presentationValue("position"));
    EXPECT_EQ(shown.x, 187.5);
    EXPECT_NEAR(shown.y, 0, 1e-6);  // half its height above its place
    loop().runFor(0.3s);
    shown = std::get<plat::Point>(*cell->layer()->presentationValue("position"));
    EXPECT_EQ(shown, (plat::Point{187.5, 68.5}));

    // Fetched before the deletion, because afterwards this path belongs to the next card. The
    // pointer also keeps the cell available for the checks once the view has let it go.
    auto leaving = view->cellForItemAtIndexPath(IndexPath::forItem(0, 0));
    ASSERT_TRUE(leaving);
    grid->sections[0].items.erase(grid->sections[0].items.begin());
    view->performBatchUpdates([&] { view->deleteItemsAtIndexPaths({IndexPath::forItem(0, 0)}); });
    // The deleted card ends where an inserted one would start, half its height above its place,
    // and keeps its full alpha.
    EXPECT_EQ(leaving->frame(), (Rect{0, -68.5, 125, 137}));
    EXPECT_EQ(leaving->alpha(), 1.0);
}

TEST_F(FlowLayoutTest, BorderMaskShowsExactlyItsLines) {
    // The border lines come with the nib; a cell built in code has none, as the end of this test
    // shows.
    auto cell = VLMCollectionViewCell::loadFromNib<VLMCollectionViewCell>();
    cell->setFrame({0, 0, 125, 137});
    cell->layoutIfNeeded();
    ASSERT_TRUE(cell->leftBorder && cell->rightBorder && cell->topBorder && cell->bottomBorder);
    // Each line is half a point thick and lies inside the cell, so the right one starts at 125 -
    // 0.5 = 124.5 and the bottom one at 137 - 0.5 = 136.5.
    EXPECT_EQ(cell->leftBorder->frame(), (Rect{0, 0, 0.5, 137}));
    EXPECT_EQ(cell->rightBorder->frame(), (Rect{124.5, 0, 0.5, 137}));
    EXPECT_EQ(cell->topBorder->frame(), (Rect{0, 0, 125, 0.5}));
    EXPECT_EQ(cell->bottomBorder->frame(), (Rect{0, 136.5, 125, 0.5}));
    EXPECT_EQ(cell->leftBorder->backgroundColor(), paletteBorderGrayColor());
    EXPECT_EQ(cell->bottomBorder->superview(), cell->contentView());

    struct Case {
        long mask;
        bool left, right, top, bottom;
    };
    // Bit 1 is the left line, 2 the right, 4 the top and 8 the bottom, so 5 shows left and top. 16
    // matches no line and shows nothing, yet border() still returns it unchanged.
    const std::vector<Case> cases = {
        {0, false, false, false, false}, {15, true, true, true, true},   {16, false, false, false, false},
        {5, true, false, true, false},   {10, false, true, false, true}, {8, false, false, false, true},
    };
    // A fresh cell shows no line.
    EXPECT_EQ(cell->border(), 0);
    EXPECT_TRUE(cell->leftBorder->isHidden() && cell->topBorder->isHidden());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        // All lines are switched on first, so each case also proves that the lines outside its
        // mask get hidden again.
        cell->setBorder(15);
        cell->setBorder(c.mask);
        EXPECT_EQ(cell->border(), c.mask);
        EXPECT_EQ(!cell->leftBorder->isHidden(), c.left);
        EXPECT_EQ(!cell->rightBorder->isHidden(), c.right);
        EXPECT_EQ(!cell->topBorder->isHidden(), c.top);
        EXPECT_EQ(!cell->bottomBorder->isHidden(), c.bottom);
    }

    auto coded = std::make_shared<VLMCollectionViewCell>(Rect{0, 0, 50, 50});
    // Without lines to show, setBorder must still accept the mask and store it.
    coded->setBorder(15);
    EXPECT_EQ(coded->border(), 15);
    EXPECT_FALSE(coded->leftBorder);
}

TEST(CollectionItemTest, PointSizesFromUnitsOrPoints) {
    struct Case {
        const char* name;
        std::shared_ptr<VLMCollectionItem> item;
        double width, height;
    };
    // A custom width of 0 counts as unset, so the units decide: 2 * 125 = 250. The custom height
    // of 200 below replaces 2 * 137 = 274, while the width still comes from the units.
    auto customZero = units(2, 1);
    customZero->customWidth = 0;
    auto customHeight = units(1, 2);
    customHeight->customHeight = 200;
    const std::vector<Case> cases = {
        {"plain init", std::make_shared<VLMCollectionItem>(), 0, 0},
        {"three by one", units(3, 1), 375, 137},
        {"one by one", units(1, 1), 125, 137},
        {"custom width 0 is unset", customZero, 250, 137},
        {"custom height wins", customHeight, 125, 200},
        {"points", points(88, 44), 88, 44},
    };
    EXPECT_EQ(collectionItemUnitWidth(), 125);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item->widthPoint(), c.width);
        EXPECT_EQ(c.item->heightPoint(), c.height);
    }
    VLMCollectionItem plain;
    // -1 marks a custom size that was never given; such an item falls back to its units.
    EXPECT_EQ(plain.customWidth, -1);
    EXPECT_EQ(plain.customHeight, -1);
    EXPECT_EQ(plain.type, 0);
}

}  // namespace
