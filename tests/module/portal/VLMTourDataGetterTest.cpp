// The district's tourism data: the parse of an answer, and each category's answers against the
// simulator (good, error, wrong shape, empty) to the stored list and the block.
#include "module/portal/VLMTourDataGetter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/CaseName.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/TourismEndpoints.h"

namespace {

using namespace vtest;
using namespace std::chrono_literals;
using plat::Json;

// ---- parse --------------------------------------------------------------------------------------

TEST(VLMTourDataParse, KeepsEveryValueAsTextAndEveryElementAsAnEntry) {
    // Numbers become text, 12 as "12" and 4.5 as "4.5", but an object has no text form, so the
    // name stays unset.
    const Json answer = {{"data", Json::array({{{"id", 12},
                                                {"name", {{"zh", "x"}}},
                                                {"star", 4.5},
                                                {"address", "翠澜路6号"},
                                                {"telephone", "0609-65158888"}},
                                               "not an object"})},
                         {"total", 2}};
    auto hotels = VLMTourDataGetter::parseHotelItems(answer);
    ASSERT_TRUE(hotels);
    // An element that is no object still gives an entry, with its fields unset, so entries and
    // elements correspond by index. The portal's list differs here, as it drops such elements.
    ASSERT_EQ(hotels->size(), 2u);
    const auto& first = (*hotels)[0];
    EXPECT_EQ(first.itemId, "12");
    EXPECT_EQ(first.star, "4.5");
    EXPECT_EQ(first.name, std::nullopt);
    EXPECT_EQ(first.address, "翠澜路6号");
    EXPECT_EQ(first.telephone, "0609-65158888");
    const auto& second = (*hotels)[1];
    EXPECT_FALSE(second.itemId || second.name || second.address || second.star || second.desc);
}

TEST(VLMTourDataParse, TravelMapEntriesHaveNoAddressOrPicture) {
    const Json answer = {{"data", Json::array({{{"id", "300"},
                                                {"name", "栖鹭湖半日游"},
                                                {"address", "x"},
                                                {"image", "http://a/b.png"},
                                                {"description", "<p>d</p>"}}})}};
    // The keys "address" and "image" in the answer do not disturb the parse. The text of
    // "description" arrives in desc with its markup intact.
    auto tours = VLMTourDataGetter::parseImageItems(answer);
    ASSERT_TRUE(tours);
    ASSERT_EQ(tours->size(), 1u);
    EXPECT_EQ((*tours)[0].name, "栖鹭湖半日游");
    EXPECT_EQ((*tours)[0].desc, "<p>d</p>");
}

// The two results lead to different outcomes in an update: no value keeps the category's old list,
// an empty list replaces it. An object counts as an answer even when "data" is missing, null or
// not an array.
TEST(VLMTourDataParse, OnlyAnObjectAnswersAndWithoutADataListItIsEmpty) {
    for (const Json& wrong : {Json::array({{{"name", "a"}}}), Json("text"), Json(3), Json()})
        EXPECT_FALSE(VLMTourDataGetter::parseTextItems(wrong)) << wrong.dump();
    for (const Json& empty : {Json::object(), Json{{"data", {{"name", "a"}}}}, Json{{"data", nullptr}},
                              Json{{"list", Json::array()}}, Json{{"data", Json::array()}}}) {
        const auto entries = VLMTourDataGetter::parseSpotItems(empty);
        ASSERT_TRUE(entries) << empty.dump();
        EXPECT_TRUE(entries->empty()) << empty.dump();
    }
}

// Page index comes before page count, both in the arguments and in the query. The agencies' path
// already has a query of its own, so there the paging is joined with "&" instead of "?".
TEST(VLMTourDataParse, PathsCarryThePagingInOrder) {
    EXPECT_EQ(VLMTourDataGetter::pathOfCategory(VLMTourTypeTravelagency, 0, 100),
              "api/drovank/tourism/traveling_agencies?inside=true&pageIndex=0&pageCount=100");
    EXPECT_EQ(VLMTourDataGetter::pathOfCategory(VLMTourTypeWenbo, 2, 20),
              "api/drovank/tourism/tourist_routes/2392/scenic_spots?pageIndex=2&pageCount=20");
    EXPECT_EQ(VLMTourDataGetter::pathOfCategory(VLMTourTypeSpot, 0, 100),
              "api/drovank/tourism/scenic_spots?pageIndex=0&pageCount=100");
    // 8 and -1 lie just outside the categories on either side and give an empty path, not that of
    // some other category.
    EXPECT_EQ(VLMTourDataGetter::pathOfCategory(8, 0, 100), "");
    EXPECT_EQ(VLMTourDataGetter::pathOfCategory(-1, 0, 100), "");
}

// ---- each category against the simulator ---------------------------------------------------------

// WrongKinds: the usual shape with a list and an object where texts belong.
enum class Answer { Good, Error, WrongShape, Empty, WithoutData, WrongKinds };

// The feed picks the simulator's endpoint and, cast to a number, also the getter's category.
struct FeedCase {
    std::string name;
    sim::TourismFeed feed;
    Answer answer;
};

// Has to be in the namespace of FeedCase for GoogleTest to find it; failures then show the name of
// the case instead of its bytes.
void PrintTo(const FeedCase& c, std::ostream* os) {
    *os << c.name;
}

// Combines every feed with the six answers, giving names such as "wenbo_good" and
// "hotel_wrong_kinds".
std::vector<FeedCase> feedCases() {
    // Indexed by the number of the feed, so the order must be that of sim::TourismFeed. The index
    // is unchecked: a feed added to kTourismFeeds needs its name here too.
    const char* feeds[] = {"wenbo",     "shopping",     "wenchuang", "history",
                           "travelmap", "travelagency", "hotel",     "spot"};
    std::vector<FeedCase> cases;
    for (sim::TourismFeed feed : sim::kTourismFeeds)
        for (auto [answer, word] :
             {std::pair{Answer::Good, "good"}, std::pair{Answer::Error, "error"},
              std::pair{Answer::WrongShape, "wrong_shape"}, std::pair{Answer::Empty, "empty"},
              std::pair{Answer::WithoutData, "without_data"}, std::pair{Answer::WrongKinds, "wrong_kinds"}})
            cases.push_back({std::string(feeds[static_cast<int>(feed)]) + "_" + word, feed, answer});
    return cases;
}

// The names of a category's entries, whatever its model.
std::vector<std::string> namesOf(const VLMTourDataGetter& getter, std::int64_t type) {
    // textArray() may give null, since some categories keep entries of another type in a list of
    // their own. The generic lambda takes them all because each entry type has an optional name.
    std::vector<std::string> names;
    auto add = [&](const auto& list) {
        for (const auto& entry : list) names.push_back(entry.name.value_or("<none>"));
    };
    if (const auto* texts = getter.textArray(type)) add(*texts);
    if (type == VLMTourTypeTravelmap) add(getter.travelmapArray);
    if (type == VLMTourTypeTravelagency) add(getter.travelagencyArray);
    if (type == VLMTourTypeHotel) add(getter.hotelArray);
    if (type == VLMTourTypeSpot) add(getter.spotArray);
    return names;
}

std::vector<std::string> namesOf(const Json& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.value("name", "<none>"));
    return names;
}

class TourismFeedTest : public SimFixture, public ::testing::WithParamInterface<FeedCase> {
protected:
    // One update of the category with page 0 of 100; the number of times its block ran.
    int update(std::int64_t type) {
        // Counts the runs instead of noting that one happened, and lets the loop settle after the
        // first, so a block that runs twice gives 2. If it never runs, the wait ends after 10
        // seconds and the result is 0.
        int calls = 0;
        VLMTourDataGetter::sharedInstance().updateCategory(type, 0, 100, [&calls] { ++calls; });
        EXPECT_TRUE(loop().runUntil([&] { return calls > 0; }, 10s));
        settle();  // a second run of the block would come by now
        return calls;
    }
};

TEST_P(TourismFeedTest, AnswerReachesTheCategoryAndTheBlockRunsOnce) {
    const FeedCase& c = GetParam();
    // Works as long as sim::TourismFeed and the getter's category constants number the categories
    // alike.
    const auto type = static_cast<std::int64_t>(c.feed);
    auto& getter = VLMTourDataGetter::sharedInstance();
    // A first good answer, so that a kept list can be told from an emptied one.
    ASSERT_EQ(update(type), 1);
    const auto before = namesOf(getter, type);
    // Same page and count as update() asks for, so the two lists must agree name by name.
    const auto firstPage = namesOf(sim::tourismPage(c.feed, 0, 100)["data"]);
    ASSERT_EQ(before, firstPage);
    // With an empty first list, a kept list and an emptied one would look the same below.
    ASSERT_FALSE(before.empty());

    // The fault is set up after the first good answer, so it meets a filled category.
    switch (c.answer) {
        // The server gives the same page again. The expected list is still one page long, which
        // shows that an update replaces the entries and does not append to them.
        case Answer::Good:
            break;
        case Answer::Error:
            sim::serveTourismFeedFault(sim(), c.feed, sim::FeedFault::ErrorStatus);
            break;
        case Answer::WrongShape:
            sim::serveTourismFeedFault(sim(), c.feed, sim::FeedFault::WrongShape);
            break;
        case Answer::Empty:
            sim::serveTourismFeedFault(sim(), c.feed, sim::FeedFault::EmptyList);
            break;
        case Answer::WithoutData:
            // An object without "data" is a valid answer with no entries, so it empties the
            // category, whereas the wrong shape leaves it alone.
            sim::serveTourismFeedAnswer(sim(), c.feed, {{"message", "ok"}});
            break;
        case Answer::WrongKinds:
            sim::serveTourismFeedAnswer(sim(), c.feed,
                                        {{"data", {{{"name", Json::array()}, {"id", Json::object()}}}}});
            break;
    }
    EXPECT_EQ(update(type), 1);
    std::vector<std::string> expected = before;  // an error or an answer that is no object keeps it
    if (c.answer == Answer::Empty || c.answer == Answer::WithoutData) expected.clear();
    if (c.answer == Answer::WrongKinds) expected = {"<none>"};
    EXPECT_EQ(namesOf(getter, type), expected);
    // Only this category changed.
    for (std::int64_t other = 0; other < kVLMTourTypeCount; ++other) {
        if (other == type) continue;
        // No other category has been fetched in this test, so a count above 0 means the answer
        // went into the wrong list.
        EXPECT_EQ(getter.countOfCategory(other), 0u) << other;
    }
    const auto asked = sim().journal().matching("GET", "/" + sim::tourismFeedPath(c.feed));
    // Two updates make exactly two requests, so an error or a wrong answer is not followed by a
    // second try.
    ASSERT_EQ(asked.size(), 2u);
    // Compares what follows the "?" of the path, for the agencies
    // "inside=true&pageIndex=0&pageCount=100", so a parameter lost or moved on the way to the
    // server would show.
    EXPECT_EQ(asked.back().query, VLMTourDataGetter::pathOfCategory(type, 0, 100)
                                      .substr(VLMTourDataGetter::pathOfCategory(type, 0, 100).find('?') + 1));
}

INSTANTIATE_TEST_SUITE_P(Feeds, TourismFeedTest, ::testing::ValuesIn(feedCases()), CaseName());

class TourismPagingTest : public SimFixture {};

// The server's contract: one page of 100; the shops beyond it stay on the server.
TEST_F(TourismPagingTest, OnePageOfAHundredHoldsTheFirstHundredShops) {
    // With 100 shops or fewer on the server, a list of 100 would not prove that the page was cut
    // off.
    ASSERT_GT(sim::tourismEntries(sim::TourismFeed::Shopping).size(), 100u);
    bool done = false;
    VLMTourDataGetter::sharedInstance().updateShoppingWithPageIndex(0, 100, [&done] { done = true; });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    const auto& shops = VLMTourDataGetter::sharedInstance().shoppingArray;
    // Must hold before front() and back() are read, as both need a list that is not empty. The ids
    // then run from 20000 to 20000 + 99 = 20099.
    ASSERT_EQ(shops.size(), 100u);
    EXPECT_EQ(shops.front().itemId, "20000");
    EXPECT_EQ(shops.back().itemId, "20099");
}

TEST_F(TourismPagingTest, AnUnknownCategoryOnlyRunsTheBlock) {
    bool done = false;
    VLMTourDataGetter::sharedInstance().updateCategory(9, 0, 100, [&done] { done = true; });
    // Checked without running the loop: for an unknown category the block has to run before
    // updateCategory() returns. The other tests wait for the loop, since their block follows the
    // server's answer.
    EXPECT_TRUE(done);
    EXPECT_TRUE(sim().journal().matching("GET", "/api/drovank/tourism/*").empty());
}

}  // namespace
