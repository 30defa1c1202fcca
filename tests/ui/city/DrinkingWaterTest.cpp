// The drinking-water tile, card and list against the simulator's feed: what each shows after a good
// load and after a failed one, the card's random picks and counts, and the glass that opens the list.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "module/city/VLMWaterQualityDataGetter.h"
#include "platform/graphics/Image.h"
#include "platform/text/Localization.h"
#include "platform/ui/Layer.h"
#include "tests/support/CaseName.h"
#include "tests/ui/MainStackFixture.h"
#include "tools/sim/CityFeedEndpoints.h"
#include "ui/city/VLMWaterDataSource.h"
#include "ui/city/VLMWaterDetailCollectionViewCell.h"
#include "ui/city/VLMWaterListViewController.h"
#include "ui/common/Palette.h"

namespace {

using namespace std::chrono_literals;
using sim::CityFeed;
using sim::FeedFault;
using vtest::CaseName;

// Builds an answer for the drinking-water feed, one entry per pair and in the order given. Unit
// and limit are the same for each entry, so a test can tell entries apart by name and average
// alone.
plat::Json indicators(const std::vector<std::pair<const char*, double>>& entries) {
    plat::Json data = plat::Json::array();
    for (const auto& [name, average] : entries)
        data.push_back({{"name", name}, {"unit", "mg/L"}, {"limit", "1"}, {"average", average}});
    return {{"data", data}};
}

class DrinkingWaterTest : public vtest::MainStackFixture {
protected:
    // The fixture's own reference to the card goes first, so the card is not kept alive by the
    // test while the base fixture takes down the rest.
    void TearDown() override {
        card.reset();
        MainStackFixture::TearDown();
    }

    // Asks for a load and turns the loop until the callback comes. The callback's argument is
    // ignored, so a failed load ends the wait just as a good one does; the failure cases rely on
    // that.
    void loadFeed() {
        bool done = false;
        VLMWaterQualityDataGetter::sharedInstance().updateFromCache(false, [&](auto) { done = true; });
        ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    }
    // The answer has to be in place before the load starts, because the load is what asks the
    // simulator for it.
    void serve(const plat::Json& answer) {
        sim::serveCityFeedAnswer(sim(), CityFeed::DrinkingWater, answer);
        loadFeed();
    }
    // The card on the container's view, made from its interface file.
    void makeCard() {
        card = VLMWaterDetailCollectionViewCell::loadFromNib();
        // The card gets its container before any tap, since a tap on its glass has to end with the
        // list on the container's stack.
        card->containerViewController = container;
        card->setFrame({0, 100, 375, 180});
        container->view()->addSubview(card);
        window->layoutIfNeeded();
    }
    // The order is left top, left bottom, right top, right bottom. cardValues() keeps the same
    // order, so one index gives a name and the value that belongs to it.
    std::vector<std::string> cardNames() const {
        return {card->leftTopNameLabel->text(), card->leftBotNameLabel->text(),
                card->rightTopNameLabel->text(), card->rightBotNameLabel->text()};
    }
    std::vector<std::string> cardValues() const {
        return {card->leftTopValueLabel->text(), card->leftBotValueLabel->text(),
                card->rightTopValueLabel->text(), card->rightBotValueLabel->text()};
    }
    std::shared_ptr<VLMWaterListViewController> openList() {
        auto list = std::make_shared<VLMWaterListViewController>();
        stack->pushViewController(list, false);
        // The push is not animated, but the loop still gets a moment and the layout is forced, so
        // that header and visible cells can be read at once.
        loop().runFor(100ms);
        window->layoutIfNeeded();
        return list;
    }

    std::shared_ptr<VLMWaterDetailCollectionViewCell> card;
};

TEST_F(DrinkingWaterTest, TheListShowsEveryIndicatorOfTheFeedUnderItsHeader) {
    loadFeed();
    const auto infos = VLMWaterQualityDataGetter::sharedInstance().waterInfos;
    ASSERT_TRUE(infos);
    ASSERT_EQ(infos->size(), 8u);
    auto list = openList();
    EXPECT_EQ(list->title(), plat::localized("water_detail"));
    EXPECT_EQ(list->customNavigationBar()->title(), "饮用水水质");
    auto& table = *list->tableview;
    EXPECT_EQ(table.contentInset().top, 64);
    ASSERT_EQ(table.numberOfRowsInSection(0), 8);
    auto header = std::dynamic_pointer_cast<VLMWaterInfoHeaderView>(table.headerViewForSection(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame().height(), VLMWaterListViewController::kHeaderHeight);
    // The header must begin at 64 or lower, which is the room the content inset above leaves free
    // at the top.
    EXPECT_GE(header->convertRectToView(header->bounds(), nullptr).y(), 64);

    const auto cells = table.visibleCells();
    ASSERT_EQ(cells.size(), 8u);
    // The list shows four decimals where the tile shows two: the first average is "0.1125" here
    // and "0.11" on the tile.
    const std::vector<std::string> averages = {"0.1125", "5.0000", "7.3342", "0.6815",
                                               "1.8333", "0.0000", "1.5571", "0.0479"};
    for (std::size_t row = 0; row < cells.size(); ++row) {
        SCOPED_TRACE(row);
        auto cell = std::dynamic_pointer_cast<VLMWaterInfoTableViewCell>(cells[row]);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->nameLabel->text(), *(*infos)[row].name);
        EXPECT_EQ(cell->limitLabel->text(), *(*infos)[row].limit);
        EXPECT_EQ(cell->averageLabel->text(), averages[row]);
        EXPECT_EQ(cell->frame().height(), VLMWaterListViewController::kRowHeight);
        EXPECT_EQ(cell->contentView()->backgroundColor(),
                  row % 2 == 0 ? paletteWhiteColor() : paletteBackgroundGrayColor());
    }
}

// One way for the feed to fail. PrintTo lets the test framework print the case by its name instead
// of as raw bytes.
struct FailureCase {
    std::string name;
    FeedFault fault;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class DrinkingWaterFailureTest : public DrinkingWaterTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(DrinkingWaterFailureTest, WithoutEntriesTheTileShowsZeroTheCardItsOwnTextsAndTheListItsHeader) {
    sim::serveCityFeedFault(sim(), CityFeed::DrinkingWater, GetParam().fault);
    loadFeed();
    const auto& infos = VLMWaterQualityDataGetter::sharedInstance().waterInfos;
    // Both no list and an empty list count as having no entries, so the three faults can share one
    // expectation.
    EXPECT_TRUE(!infos || infos->empty());

    VLMWaterDataSource tile;
    EXPECT_EQ(tile.title(), plat::localized("water_quality"));
    EXPECT_EQ(tile.value(), "0.00");
    EXPECT_EQ(tile.rightDetail(), std::nullopt);

    makeCard();
    // The texts are read before the animation is asked for and again three seconds later, so a
    // count that had started would show up as a difference.
    const auto names = cardNames(), values = cardValues();
    card->animateNumber();
    loop().runFor(3s);
    EXPECT_EQ(cardNames(), names);
    EXPECT_EQ(cardValues(), values);

    auto list = openList();
    // No rows does not mean no header: the section keeps it even when the feed gave nothing.
    EXPECT_EQ(list->tableview->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(list->tableview->headerViewForSection(0));
}

INSTANTIATE_TEST_SUITE_P(Faults, DrinkingWaterFailureTest,
                         testing::Values(FailureCase{"ErrorStatus", FeedFault::ErrorStatus},
                                         FailureCase{"WrongShape", FeedFault::WrongShape},
                                         FailureCase{"EmptyList", FeedFault::EmptyList}),
                         CaseName());

TEST_F(DrinkingWaterTest, TheTileShowsTheFirstIndicatorsAverage) {
    loadFeed();
    VLMWaterDataSource tile;
    // The value is the first entry's average, 0.1125, cut to two decimals, and the detail on the
    // right is that entry's name.
    EXPECT_EQ(tile.value(), "0.11");
    EXPECT_EQ(tile.rightDetail(), "浑浊度");
    EXPECT_EQ(tile.valueColor(), paletteBlueColor());
    EXPECT_EQ(tile.titleImage()->name(), "icon_water");
    EXPECT_EQ(tile.leftDetail(), std::nullopt);
    EXPECT_FALSE(tile.rightImage());
}

TEST_F(DrinkingWaterTest, TheCardDrawsFourDistinctIndicatorsAndCountsToTheirAverages) {
    loadFeed();
    const auto infos = *VLMWaterQualityDataGetter::sharedInstance().waterInfos;
    makeCard();
    EXPECT_EQ(card->container->layer()->borderColor, paletteBlueColor());
    EXPECT_EQ(card->container->layer()->borderWidth, 2);
    // Names gathered over all rounds. If four of the eight are drawn evenly, a given one is left
    // out of a round with chance 1/2, and out of all 30 with about one in a billion.
    std::set<std::string> seen;
    for (int round = 0; round < 30; ++round) {
        card->animateNumber();
        // Three seconds let the counting finish, so the values read next are final and not a step
        // on the way.
        loop().runFor(3s);
        const auto names = cardNames(), values = cardValues();
        // A set drops repeats, so a size of four means that no indicator stands in two places.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 4u);
        for (std::size_t place = 0; place < 4; ++place) {
            const auto entry = std::find_if(infos.begin(), infos.end(),
                                            [&](const auto& info) { return info.name == names[place]; });
            ASSERT_NE(entry, infos.end()) << names[place];
            char expected[32];
            // The average passes through float before it is formatted, which can tip a value at a
            // rounding edge: 0.615 prints as "0.61" from a double but as "0.62" by way of float.
            std::snprintf(expected, sizeof expected, "%.2f",
                          static_cast<double>(static_cast<float>(entry->average)));
            EXPECT_EQ(values[place], expected) << names[place];
            seen.insert(names[place]);
        }
    }
    // Every indicator comes up sooner or later.
    EXPECT_EQ(seen.size(), infos.size());
}

TEST_F(DrinkingWaterTest, WithExactlyFourEntriesAllFourShowAndWithThreeNothingChanges) {
    // The averages cover a plain value, one that needs a thousands separator, zero, and one with
    // more decimals than the card shows.
    serve(indicators({{"甲", 12.5}, {"乙", 1234.5}, {"丙", 0}, {"丁", 3.14159}}));
    makeCard();
    // With four entries for four places only the order can vary, so more than one arrangement
    // proves that the places are drawn too.
    std::set<std::vector<std::string>> arrangements;
    for (int round = 0; round < 40; ++round) {
        card->animateNumber();
        loop().runFor(3s);
        auto names = cardNames();
        arrangements.insert(names);
        // Sorting takes the random order out of the comparison. Strings compare by bytes, which
        // for UTF-8 follows the code points, hence the order of the expected names.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"丁", "丙", "乙", "甲"}));
        // The names are read again because the first copy has been sorted and no longer lines up
        // with the values.
        const auto shown = cardNames(), values = cardValues();
        for (std::size_t place = 0; place < 4; ++place) {
            const std::string& name = shown[place];
            const std::string expected = name == "甲"   ? "12.50"
                                         : name == "乙" ? "1,234.50"
                                         : name == "丙" ? "0.00"
                                                        : "3.14";
            EXPECT_EQ(values[place], expected) << name;
        }
    }
    EXPECT_GT(arrangements.size(), 1u);

    auto list = openList();
    auto first = std::dynamic_pointer_cast<VLMWaterInfoTableViewCell>(list->tableview->visibleCells().at(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->averageLabel->text(), "12.5000");
    stack->popViewControllerAnimated(false);

    const auto before = cardNames();
    // Three entries cannot fill four places, so the card must keep the names of the last round and
    // not show part of a new draw.
    serve(indicators({{"子", 1}, {"丑", 2}, {"寅", 3}}));
    card->animateNumber();
    loop().runFor(3s);
    EXPECT_EQ(cardNames(), before);
}

TEST_F(DrinkingWaterTest, TheGlassFillsOnceAndATapOnItOpensTheList) {
    loadFeed();
    makeCard();
    auto& glass = *card->waterImageView;
    ASSERT_EQ(glass.animationImages.size(), 8u);
    EXPECT_EQ(glass.animationImages.front()->name(), "gif_water_01");
    EXPECT_EQ(glass.animationImages.back()->name(), "gif_water_08");
    // At rest the glass shows the last frame, the full one, before any animation has run.
    EXPECT_EQ(glass.image()->name(), "gif_water_08");
    card->animateWater();
    EXPECT_TRUE(glass.isAnimating());
    EXPECT_EQ(glass.displayedImage()->name(), "gif_water_01");
    // One second is more than the filling takes. It must have stopped by itself on the last frame,
    // without starting over.
    loop().runFor(1s);
    EXPECT_FALSE(glass.isAnimating());
    EXPECT_EQ(glass.displayedImage()->name(), "gif_water_08");

    touches->tapView(glass);
    // Gives the push time to finish before the top of the stack is read.
    loop().runFor(600ms);
    auto list = std::dynamic_pointer_cast<VLMWaterListViewController>(stack->topViewController());
    ASSERT_TRUE(list);
    window->layoutIfNeeded();
    EXPECT_EQ(list->tableview->numberOfRowsInSection(0), 8);
}

}  // namespace
