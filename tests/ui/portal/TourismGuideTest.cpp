// The district's tourism guide against the simulator: its grid, the fetch of every category, the
// inline cards opening, closing and moving, what their rows open, and a card reused for another
// category.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/Screen.h"
#include "platform/ui/Layer.h"
#include "tests/support/CaseName.h"
#include "tests/ui/portal/TourismFixture.h"
#include "tools/sim/WebService.h"
#include "ui/common/Palette.h"
#include "ui/portal/VLMDrovankTourDetailCards.h"
#include "ui/portal/VLMDrovankTourShowDetailViewController.h"
#include "ui/portal/VLMDrovankTourTableViewController.h"

namespace {

using namespace vtest;
using Guide = VLMDrovankTourViewController;
using plat::Json;

// Drives a tourism guide screen on a simulated clock against simulated feeds and checks its grid,
// its fetching, its inline cards and the screens opened from card rows. Most tests follow one
// path: openGuide pushes a new guide and waits for eight category requests, tapItem selects a tile
// and lets the card animation end, and cellAt or typeAt reads back what the grid then holds. The
// fetched entries live in the shared VLMTourDataGetter, which the tests read to know what a card
// should show. A feed answer or fault has to be installed before the fetch that should meet it.
class TourismGuideTest : public TourismFixture {};

// Keeps the order of titleArr, so comparing the result with a list checks both the texts and the
// number of title labels.
std::vector<std::string> titlesOf(const VLMDrovankTourDetailCollectionViewCell& card) {
    std::vector<std::string> titles;
    for (const auto& label : card.titleArr) titles.push_back(label->text());
    return titles;
}

TEST_F(TourismGuideTest, FetchesOnePageOfAHundredOfEveryCategoryAndLaysOutTheGrid) {
    openGuide();
    // Exactly one request per feed is demanded. The assertion also has to stop the test before
    // asked[0] is read from an empty result.
    for (sim::TourismFeed feed : sim::kTourismFeeds) {
        const auto asked = sim().journal().matching("GET", "/" + sim::tourismFeedPath(feed));
        ASSERT_EQ(asked.size(), 1u) << sim::tourismFeedPath(feed);
        // Only the end of the query is compared, so parameters in front of the paging ones do not
        // matter.
        EXPECT_TRUE(asked[0].query.ends_with("pageIndex=0&pageCount=100")) << asked[0].query;
    }
    EXPECT_EQ(VLMTourDataGetter::sharedInstance().shoppingArray.size(), 100u);
    EXPECT_EQ(guide->title(), "旅游指南");

    const double width = plat::Screen::bounds().width();
    auto banner = guide->collectionView->layoutAttributesForItemAtIndexPath(plat::IndexPath::forItem(0, 0));
    ASSERT_TRUE(banner);
    // The banner keeps a 320 by 144 shape at any screen width; a width of 320 gives a height of
    // 144.
    EXPECT_DOUBLE_EQ(banner->frame.height(), width * 144 / 320);
    auto tile = guide->collectionView->layoutAttributesForItemAtIndexPath(plat::IndexPath::forItem(0, 1));
    ASSERT_TRUE(tile);
    EXPECT_DOUBLE_EQ(tile->frame.width(), width / 3);
    // The floor comes before the factor 0.9, and the order matters: at a width of 375, 125 * 1.1 =
    // 137.5 becomes 137, and the tile is 123.3 high rather than 123.75.
    EXPECT_DOUBLE_EQ(tile->frame.height(), 0.9 * std::floor(width / 3 * 1.1));
    // These are the counts with no card open. In section 1 the five category tiles are followed by
    // a filler that completes the second row of three.
    EXPECT_EQ(guide->numberOfItemsInSection(*guide->collectionView, 1), 6);
    EXPECT_EQ(guide->numberOfItemsInSection(*guide->collectionView, 2), 3);

    auto hotels = cellAt<VLMDrovankTourItemCollectionViewCell>(1, 2);
    ASSERT_TRUE(hotels);
    EXPECT_EQ(hotels->titleLabel->text(), "酒店住宿");
    EXPECT_EQ(hotels->border(), VLMCollectionViewCell::BorderLeft | VLMCollectionViewCell::BorderTop);
    auto filler = cellAt<VLMDrovankTourItemCollectionViewCell>(5, 1);
    ASSERT_TRUE(filler);
    EXPECT_EQ(filler->titleLabel->text(), "");
    EXPECT_FALSE(filler->imageView->image());
}

TEST_F(TourismGuideTest, RefreshEndsWithTheGridAtItsRestingInsetAndWaitsFiveMinutesBeforeTheNext) {
    openGuide();
    EXPECT_DOUBLE_EQ(guide->collectionView->contentInset().top, Guide::kTopInset);
    EXPECT_FALSE(guide->refreshControl->isRefreshing());

    // Opened again within 300 s of the last start: what the getter holds, no fetch.
    stack->popViewControllerAnimated(false);
    const std::size_t before = categoryRequests();
    loop().runFor(200s);
    // Passing false skips the wait for eight new requests, which would time out here because no
    // fetch is expected.
    openGuide(false);
    loop().runFor(2s);
    PlatformFixture::settle();
    // Each opening makes a new controller, so an unchanged count shows that the time of the last
    // start outlives the guide that started it.
    EXPECT_EQ(categoryRequests(), before);
    stack->popViewControllerAnimated(false);
    // The explicit waits alone add up to 200 + 2 + 101 = 303 s since the first refresh, just past
    // the 300 s limit.
    loop().runFor(101s);
    openGuide();
    // The count is measured from before the second opening, so exactly eight more means that only
    // the third opening fetched.
    EXPECT_EQ(categoryRequests(), before + 8);
    EXPECT_DOUBLE_EQ(guide->collectionView->contentInset().top, Guide::kTopInset);
}

TEST_F(TourismGuideTest, AFailedCategoryKeepsWhatItHadAndTheRefreshStillEnds) {
    openGuide();
    // The faults go in after a complete load, so the getter already holds entries that a failed
    // fetch could wrongly clear. One feed fails by its status and the other by the shape of its
    // answer.
    sim::serveTourismFeedFault(sim(), sim::TourismFeed::Hotel, sim::FeedFault::ErrorStatus);
    sim::serveTourismFeedFault(sim(), sim::TourismFeed::Spot, sim::FeedFault::WrongShape);
    bool done = false;
    // The refresh is started directly, without the wait between openings, and its callback has to
    // arrive although two categories fail.
    guide->updateValue([&done] { done = true; });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    EXPECT_EQ(VLMTourDataGetter::sharedInstance().hotelArray.size(),
              sim::tourismEntries(sim::TourismFeed::Hotel).size());
    EXPECT_EQ(VLMTourDataGetter::sharedInstance().spotArray.size(),
              sim::tourismEntries(sim::TourismFeed::Spot).size());
}

// ---- cards

struct CardCase {
    std::string name;
    // Each item index counts the grid as it stands at that tap, including a card opened by an
    // earlier one.
    std::vector<std::pair<int, int>> taps;  // item, section, in order
    long cardType;                          // -1: no card is open at the end
    // The card's own position after the last tap; not read when cardType is -1.
    int cardSection, cardItem;
    double height;
    // Lets the test framework print a case by its name instead of dumping its contents.
    friend void PrintTo(const CardCase& c, std::ostream* os) { *os << c.name; }
};

class TourismCardTest : public TourismFixture, public ::testing::WithParamInterface<CardCase> {};

TEST_P(TourismCardTest, TilesOpenCloseAndMoveTheCard) {
    const CardCase& c = GetParam();
    openGuide();
    // tapItem runs the clock for a second after each tap; without that, the next tap would fall
    // into the running animation and be ignored.
    for (auto [item, section] : c.taps) tapItem(item, section);
    EXPECT_FALSE(guide->updating);
    if (c.cardType < 0) {
        EXPECT_FALSE(guide->insertedItem);
        EXPECT_FALSE(guide->selectedItem);
        EXPECT_EQ(guide->numberOfItemsInSection(*guide->collectionView, 1), 6);
        EXPECT_EQ(guide->numberOfItemsInSection(*guide->collectionView, 2), 3);
        // With no card open, insertedItem is empty and the checks below must not dereference it.
        return;
    }
    ASSERT_TRUE(guide->insertedItem);
    EXPECT_EQ(*guide->insertedItem, plat::IndexPath::forItem(c.cardItem, c.cardSection));
    EXPECT_EQ(typeAt(c.cardItem, c.cardSection), c.cardType);
    auto attributes = guide->collectionView->layoutAttributesForItemAtIndexPath(*guide->insertedItem);
    ASSERT_TRUE(attributes);
    EXPECT_DOUBLE_EQ(attributes->frame.height(), c.height);
    EXPECT_DOUBLE_EQ(attributes->frame.width(), plat::Screen::bounds().width());
    // Only the one card was added.
    EXPECT_EQ(guide->numberOfItemsInSection(*guide->collectionView, 1) +
                  guide->numberOfItemsInSection(*guide->collectionView, 2),
              10);
}

// A card goes in after the last tile of its row of three, and tiles behind it in the same section
// move up by one. With the culture card at item 3, history (normally item 3) is tapped as item 4;
// the old card leaves and the new one lands at item 6. Tiles before the card or in the other
// section keep their index, as the hotel and spot cases show. In the last case item 3 is the open
// card itself and item 6 is the filler, 5 + 1.
INSTANTIATE_TEST_SUITE_P(
    Taps, TourismCardTest,
    ::testing::Values(
        CardCase{"culture_opens_after_its_row", {{0, 1}}, Guide::CardWenbo, 1, 3, 260},
        CardCase{"culture_twice_closes", {{0, 1}, {0, 1}}, -1, 0, 0, 0},
        CardCase{"history_moves_the_card_after_the_filler", {{0, 1}, {4, 1}}, Guide::CardHistory, 1, 6, 260},
        CardCase{"travel_map_after_shopping", {{1, 1}, {5, 1}}, Guide::CardTravelmap, 1, 6, 160},
        CardCase{"creative_sites", {{2, 1}}, Guide::CardWenchuang, 1, 3, 260},
        CardCase{"to_the_other_section_without_correction", {{0, 1}, {2, 2}}, Guide::CardSpot, 2, 3, 110},
        CardCase{"agencies", {{0, 2}}, Guide::CardTravelagency, 2, 3, 252},
        CardCase{"hotels_after_a_card_before_them", {{2, 2}, {1, 2}}, Guide::CardHotel, 2, 3, 252},
        CardCase{"the_open_card_banner_and_filler_do_nothing",
                 {{1, 1}, {3, 1}, {0, 0}, {6, 1}},
                 Guide::CardShopping,
                 1,
                 3,
                 260}),
    CaseName());

TEST_F(TourismGuideTest, TapsWhileTheCardMovesAreIgnored) {
    openGuide();
    // The grid callback is called directly because tapItem would run the clock until the animation
    // is over.
    guide->didSelectItemAtIndexPath(*guide->collectionView, plat::IndexPath::forItem(0, 1));
    EXPECT_TRUE(guide->updating);
    guide->didSelectItemAtIndexPath(*guide->collectionView, plat::IndexPath::forItem(1, 1));
    loop().runFor(1s);
    ASSERT_TRUE(guide->insertedItem);
    // The first tap wins: the card is the culture one, and the count of 7 below is the six usual
    // items plus that single card.
    EXPECT_EQ(typeAt(3, 1), Guide::CardWenbo);
    EXPECT_EQ(guide->numberOfItemsInSection(*guide->collectionView, 1), 7);
}

TEST_F(TourismGuideTest, ACardShowsTheFirstEntriesInItsCategorysColourUnderItsTile) {
    openGuide();
    tapItem(1, 1);  // shopping: the middle column
    auto card = cellAt<VLMDrovankTourDefaultDetailCollectionViewCell>(3, 1);
    ASSERT_TRUE(card);
    const auto& shops = VLMTourDataGetter::sharedInstance().shoppingArray;
    // The whole list is compared, so the card must have exactly four titles; its fifth row is the
    // one that leads to the full list.
    EXPECT_EQ(titlesOf(*card),
              (std::vector<std::string>{*shops[0].name, *shops[1].name, *shops[2].name, *shops[3].name}));
    EXPECT_EQ(card->addressArr[0]->text(), *shops[0].address);
    EXPECT_EQ(card->triangle->color, paletteVioletColor());
    EXPECT_EQ(card->lineArr[0]->backgroundColor(), paletteVioletColor());
    const double width = card->bounds().width();
    // The constant places the pointer's left edge, so half its width is taken off to centre it
    // under the middle tile. On a card 300 wide the pointer's centre is at 150.
    EXPECT_NEAR(card->triangleX->constant(),
                width / 2 - VLMDrovankTourDetailCollectionViewCell::kTriangleWidth / 2, 1e-9);
}

// The same default card, handed out again for another category, recolours itself, moves its pointer
// and is redrawn.
TEST_F(TourismGuideTest, AReusedCardTakesTheNewCategorysColourAndPointer) {
    openGuide();
    tapItem(1, 1);
    // Holding this pointer keeps the first card alive, so the address comparison below cannot be
    // fooled by a new card allocated in the same place.
    auto shopping = cellAt<VLMDrovankTourDefaultDetailCollectionViewCell>(3, 1);
    ASSERT_TRUE(shopping);
    tapItem(2, 1);  // the card moves to the creative sites
    auto card = cellAt<VLMDrovankTourDefaultDetailCollectionViewCell>(3, 1);
    ASSERT_TRUE(card);
    EXPECT_EQ(card.get(), shopping.get()) << "the grid did not reuse the card";
    EXPECT_EQ(card->tourType, VLMTourTypeWenchuang);
    const auto& sites = VLMTourDataGetter::sharedInstance().wenchuangArray;
    EXPECT_EQ(card->titleArr[0]->text(), *sites[0].name);
    EXPECT_EQ(card->triangle->color, paletteOrangeColor());
    EXPECT_EQ(card->container->layer()->borderColor, paletteOrangeColor());
    for (const auto& line : card->lineArr) EXPECT_EQ(line->backgroundColor(), paletteOrangeColor());
    // The third column's centre lies at five sixths of the width. The factor has to be the float
    // constant: it differs from the double 5/6 by about 2e-8, which on a card 300 wide is about
    // 6e-6, far beyond the 1e-9 tolerance.
    EXPECT_NEAR(card->triangleX->constant(),
                static_cast<double>(0.8333333f) * card->bounds().width() -
                    VLMDrovankTourDetailCollectionViewCell::kTriangleWidth / 2,
                1e-9);

    // A colour change alone asks for a redraw.
    card->triangle->clearNeedsDisplay();
    // The redraw flag was cleared just before and the width is unchanged, so a flag set now comes
    // from the switch from orange to red.
    card->updateData(VLMTourTypeHistory);
    EXPECT_TRUE(card->triangle->needsDisplay());
    EXPECT_EQ(card->triangle->color, paletteThemeRedColor());
}

// A category with fewer entries than its card needs writes no row: the card shows its interface's
// texts, also when the grid hands it out again after another category.
struct TooFewCase {
    std::string name;
    sim::TourismFeed feed;
    int entries;
    // The tile to tap and the item where its card then appears; travel maps, tile 4 in the second
    // row, get their card at item 6.
    int section, tile, card;
    int tileBefore;  // a tile of the same section tapped first (its card reused); none: -1
    std::int64_t tourType;
    friend void PrintTo(const TooFewCase& c, std::ostream* os) { *os << c.name; }
};

class TourismTooFewTest : public TourismFixture, public ::testing::WithParamInterface<TooFewCase> {};

TEST_P(TourismTooFewTest, TooFewEntriesWriteNoRow) {
    const TooFewCase& c = GetParam();
    Json some = Json::array();
    for (int i = 0; i < c.entries; ++i) some.push_back(sim::tourismEntries(c.feed)[i]);
    // The short answer has to be in place before the guide opens, since that opening makes the one
    // fetch the card is filled from.
    sim::serveTourismFeedAnswer(sim(), c.feed, Json{{"data", some}});
    openGuide();
    // Fills the card with another category first and makes sure its text was written, so that the
    // later checks prove old text is removed and not merely that none was ever set. Tile 2 still
    // has index 2 afterwards, because the open card sits behind it at item 3.
    if (c.tileBefore >= 0) {
        tapItem(c.tileBefore, c.section);
        auto before = cellAt<VLMDrovankTourDetailCollectionViewCell>(3, c.section);
        ASSERT_TRUE(before);
        ASSERT_NE(before->titleArr[0]->text(), "");
    }
    tapItem(c.tile, c.section);
    // The cast is to the common card class, so one test body serves the default, map, agency,
    // hotel and spot cards.
    auto card = cellAt<VLMDrovankTourDetailCollectionViewCell>(c.card, c.section);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->tourType, c.tourType);
    // All four label lists are walked whatever the category; a list that a card leaves empty
    // simply adds no check.
    for (const auto* labels : {&card->titleArr, &card->addressArr, &card->managermentArr, &card->licenseArr})
        for (const auto& label : *labels) EXPECT_EQ(label->text(), "");
    for (const auto& stars : card->starArr) EXPECT_FLOAT_EQ(stars->rate(), 0.0f);
}

// Each count is below what the card needs, even where it could fill some rows: four creative sites
// would supply the default card's four titles, yet none is written.
INSTANTIATE_TEST_SUITE_P(
    Categories, TourismTooFewTest,
    ::testing::Values(
        TooFewCase{"FourCreativeSites", sim::TourismFeed::Wenchuang, 4, 1, 2, 3, -1, VLMTourTypeWenchuang},
        TooFewCase{"FourCreativeSitesAfterShopping", sim::TourismFeed::Wenchuang, 4, 1, 2, 3, 1,
                   VLMTourTypeWenchuang},
        TooFewCase{"TwoTravelMaps", sim::TourismFeed::Travelmap, 2, 1, 4, 6, -1, VLMTourTypeTravelmap},
        TooFewCase{"OneAgency", sim::TourismFeed::Travelagency, 1, 2, 0, 3, -1, VLMTourTypeTravelagency},
        TooFewCase{"TwoHotels", sim::TourismFeed::Hotel, 2, 2, 1, 3, -1, VLMTourTypeHotel},
        TooFewCase{"OneSpot", sim::TourismFeed::Spot, 1, 2, 2, 3, -1, VLMTourTypeSpot}),
    CaseName());

TEST_F(TourismGuideTest, HotelStarsAndAgencyLinesAreWrittenFromTheirEntries) {
    // Three hotels are enough for the card to be filled, whereas two are not. The ratings cover a
    // numeric string, a string that is no number, and a plain number; the second hotel also lacks
    // an address.
    Json hotels = Json::array({{{"name", "A"}, {"address", "甲路1号"}, {"star", "3.5"}},
                               {{"name", "B"}, {"star", "x"}},
                               {{"name", "C"}, {"star", 7}}});
    sim::serveTourismFeedAnswer(sim(), sim::TourismFeed::Hotel, Json{{"data", hotels}});
    sim::serveTourismFeedAnswer(sim(), sim::TourismFeed::Travelagency,
                                Json{{"data", Json::array({{{"name", "社"}, {"management", "国内旅游"}},
                                                           {{"name", "社二"}},
                                                           {{"name", "社三"}}})}});
    openGuide();
    tapItem(1, 2);
    auto card = cellAt<VLMDrovankTourHotelDetailCollectionViewCell>(3, 2);
    ASSERT_TRUE(card);
    EXPECT_FLOAT_EQ(card->starArr[0]->rate(), 3.5f);
    EXPECT_FLOAT_EQ(card->starArr[1]->rate(), 0.0f);
    // The rating is passed on as received: 7 is not cut down to a smaller maximum, while the
    // unreadable "x" gives 0.
    EXPECT_FLOAT_EQ(card->starArr[2]->rate(), 7.0f);
    EXPECT_EQ(card->addressArr[0]->text(), "地址:甲路1号");
    // A missing field leaves the label's prefix standing alone rather than blanking the label.
    EXPECT_EQ(card->addressArr[1]->text(), "地址:");
    EXPECT_FALSE(card->starArr[0]->userInteractionEnabled);

    // The agency tile comes before the open hotel card, so its index is still 0. Both tiles share
    // a row, so the new card takes item 3 again, now as a different cell class.
    tapItem(0, 2);
    auto agency = cellAt<VLMDrovankTourAgencyDetailCollectionViewCell>(3, 2);
    ASSERT_TRUE(agency);
    EXPECT_EQ(agency->managermentArr[0]->text(), "经营范围:国内旅游");
    EXPECT_EQ(agency->licenseArr[0]->text(), "许可证号:");
    EXPECT_EQ(agency->titleArr[1]->text(), "社二");
    EXPECT_EQ(agency->managermentArr[1]->text(), "经营范围:");
}

// ---- what a card's rows open

struct RowCase {
    std::string name;
    std::int64_t tourType;
    // The row's position in the card, which is also the index of its entry. The row for the full
    // list comes right after the entries: tag 4 on a card with four, tag 3 on one with three.
    std::int64_t tag;
    std::string opens;  // "list", "item", "map" or "" (nothing)
    friend void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }
};

class TourismRowTest : public TourismFixture, public ::testing::WithParamInterface<RowCase> {};

TEST_P(TourismRowTest, TheGuideOpensWhatTheRowStandsFor) {
    const RowCase& c = GetParam();
    openGuide();
    auto before = top();
    // Calls the guide's handler directly, so no card has to be open and a tour type outside the
    // known categories can be tried too.
    guide->touchViewTag(c.tag, c.tourType);
    auto shown = top();
    if (c.opens.empty()) {
        // When nothing opens, the top of the stack is still the very same controller, the guide.
        EXPECT_EQ(shown, before);
        return;
    }
    ASSERT_NE(shown, before);
    if (c.opens == "list") {
        auto list = std::dynamic_pointer_cast<VLMDrovankTourTableViewController>(shown);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->tourType, c.tourType);
    } else if (c.opens == "item") {
        auto item = std::dynamic_pointer_cast<VLMDrovankTourDefaultShowDetailViewController>(shown);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->tourType, c.tourType);
        // The tag is handed on unchanged as the entry's index, so the detail screen shows the row
        // that was touched.
        EXPECT_EQ(item->index, c.tag);
    } else {
        auto map = std::dynamic_pointer_cast<VLMDrovankTourMapShowDetailViewController>(shown);
        ASSERT_TRUE(map);
        EXPECT_EQ(map->index, c.tag);
    }
}

// The same tag means different things by category: 3 opens the list for agencies and hotels, while
// history needs 4. Agency entries open nothing, travel maps open the map screen, and type 8
// matches no category.
INSTANTIATE_TEST_SUITE_P(
    Rows, TourismRowTest,
    ::testing::Values(RowCase{"culture_entry", 0, 2, "item"}, RowCase{"history_more", 3, 4, "list"},
                      RowCase{"travel_map_any", 4, 1, "map"}, RowCase{"agency_entry", 5, 1, ""},
                      RowCase{"agency_more", 5, 3, "list"}, RowCase{"hotel_entry", 6, 0, "item"},
                      RowCase{"hotel_more", 6, 3, "list"}, RowCase{"spot_either", 7, 1, "item"},
                      RowCase{"no_category", 8, 0, ""}),
    CaseName());

TEST_F(TourismGuideTest, TappingACardRowReachesTheGuide) {
    openGuide();
    tapItem(0, 1);
    auto card = cellAt<VLMDrovankTourDefaultDetailCollectionViewCell>(3, 1);
    ASSERT_TRUE(card);
    // Sends a touch through the row's view, so it covers the link from card to guide that the
    // direct handler calls above bypass.
    touches->tapView(*card->viewArr[4]);  // "more"
    auto list = std::dynamic_pointer_cast<VLMDrovankTourTableViewController>(top());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->tourType, VLMTourTypeWenbo);
    // The list opens at rest with its first row below the screen's bar, not under it.
    window->layoutIfNeeded();
    auto first = list->tableview->cellForRowAtIndexPath(plat::IndexPath::forRow(0, 0));
    ASSERT_TRUE(first);
    // Converting into the coordinates of the controller's view takes the table's scroll position
    // into account, so y is where the row really appears on the screen.
    const plat::Rect row = first->convertRectToView(first->bounds(), list->view().get());
    EXPECT_DOUBLE_EQ(row.y(), VLMDrovankTourTableViewController::kTopInset);
    // A table at rest is scrolled up by its top inset; an inset of 64, for instance, means an
    // offset of -64.
    EXPECT_EQ(list->tableview->contentOffset().y, -list->tableview->contentInset().top);
}

}  // namespace
