// The feeds of the district home, the hot movies and the life section: their parsers, and each feed's
// answers against the simulator to what it stores and calls back with.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "module/portal/VLMDistrictPaths.h"
#include "module/portal/VLMDrovankCreativityDataGetter.h"
#include "module/portal/VLMMovieDataGetter.h"
#include "module/portal/VLMShenghuoDataGetter.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/net/ImageLoader.h"
#include "platform/net/UrlCache.h"
#include "platform/text/Crypto.h"
#include "tests/support/CaseName.h"
#include "tests/support/GzipOfZeros.h"
#include "tests/support/SimFixture.h"
#include "tests/support/SmallAnswerLimits.h"
#include "tools/sim/DistrictEndpoints.h"
#include "tools/sim/WebService.h"

namespace {

using namespace std::chrono_literals;
using plat::Json;
using sim::DistrictFeed;
using sim::FeedFault;

// A missing value prints as "nil" and an empty one as nothing, so the two stay apart in the
// expected texts.
std::string text(const std::optional<std::string>& value) {
    return value ? *value : "nil";
}

// The path of an address on the web service, or "nil".
std::string path(const std::optional<plat::Url>& url) {
    return url ? url->path() : "nil";
}

// Lists are compared as short texts: the size, then the first and the last entry. A missing list
// is "nil" and an empty one "[]", and both return early because front() and back() need an entry.
// A change in the middle of a list goes unseen unless it alters the size.
std::string activities(const std::optional<std::vector<VLMDVKCreativityInfo>>& list) {
    if (!list) return "nil";
    if (list->empty()) return "[]";
    auto one = [](const VLMDVKCreativityInfo& a) { return text(a.title) + " " + path(a.imageURL); };
    return std::to_string(list->size()) + " first " + one(list->front()) + " last " + one(list->back());
}

std::string movies(const std::optional<std::vector<VLMMovieInfo>>& list) {
    if (!list) return "nil";
    if (list->empty()) return "[]";
    auto one = [](const VLMMovieInfo& m) {
        return text(m.name) + " " + text(m.rating) + " " + text(m.posterPath());
    };
    return std::to_string(list->size()) + " first " + one(list->front()) + " last " + one(list->back());
}

// Shows only the number of tags, and "logo" only when the provider's picture was really decoded,
// not merely present in the answer.
std::string articles(const std::optional<std::vector<VLMArticleInfo>>& list) {
    if (!list) return "nil";
    if (list->empty()) return "[]";
    auto one = [](const VLMArticleInfo& a) {
        return text(a.identifier) + " " + text(a.category) + " " + std::to_string(a.tags.size()) + " tags " +
               text(a.firstImagePath()) + (a.providerImage ? " logo" : " no logo");
    };
    return std::to_string(list->size()) + " first " + one(list->front()) + " last " + one(list->back());
}

// Entries come out in the container's order, not the answer's: the category test below expects 出行
// before 美食 although the answer names 美食 first.
std::string tags(const std::optional<VLMShenghuoDataGetter::Tags>& tags) {
    if (!tags) return "nil";
    std::string out = std::to_string(tags->size());
    for (const auto& [name, colour] : *tags) {
        // Room for six digits and the closing zero. Smaller colours are padded, so 0x00FF00 prints
        // as 00FF00.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06llX", static_cast<unsigned long long>(colour));
        out += " " + name + "=" + hex;
    }
    return out;
}

// ---- parsers ------------------------------------------------------------------------------------

class DistrictParseTest : public vtest::PlatformFixture {};

// The six entries each break the usual shape in another way, and all six are kept, even the one
// that is a plain text. The film parser differs here: it drops such entries.
TEST_F(DistrictParseTest, ActivityPicturesLieUnderTheRequestPathWithEncodedIdentifiers) {
    const Json answer = {{"data", Json::array({{{"id", "cr 1/2"},
                                                {"title", "A"},
                                                {"images", Json::array({{{"id", "x?y"}}, {{"id", "z"}}})}},
                                               {{"id", 77}, {"title", "B"}, {"images", Json::array()}},
                                               {{"id", ".."}, {"images", Json::array({{{"id", "."}}})}},
                                               {{"title", "no id"}, {"images", Json::array({{{"id", "p"}}})}},
                                               {{"id", "c"}, {"images", "not an array"}},
                                               "not an object"})}};
    const auto all = VLMDrovankCreativityDataGetter::parseResponse(answer, "api/drovank/creativities");
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 6u);
    // The address is made of the request path, the encoded identity, "images" and the encoded id
    // of the first picture; the second, "z", is ignored. Encoding turns the slash in "cr 1/2" into
    // %2F, so the identity stays a single segment.
    EXPECT_EQ(path((*all)[0].imageURL), "/api/drovank/creativities/cr%201%2F2/images/x%3Fy");
    // Pictures are addressed with plain http although the list itself is requested over https.
    EXPECT_EQ((*all)[0].imageURL->scheme(), "http");
    // A number is accepted as an identity and kept as text. This entry's empty picture list gives
    // no address.
    EXPECT_EQ(text((*all)[1].identity), "77");
    EXPECT_EQ(path((*all)[1].imageURL), "nil");
    // Dot segments stay segments: the address cannot climb out of the activity's folder.
    EXPECT_EQ(path((*all)[2].imageURL), "/api/drovank/creativities/%2E%2E/images/%2E");
    // Without an identity the address still follows the format, with nothing in its place.
    EXPECT_EQ(path((*all)[3].imageURL), "/api/drovank/creativities//images/p");
    EXPECT_EQ(path((*all)[4].imageURL), "nil");
    EXPECT_EQ(text((*all)[5].identity) + text((*all)[5].title) + text((*all)[5].href), "nilnilnil");

    // The same answer read for another request path gives addresses under that path, so callers
    // must pass the path they really requested.
    const auto hot = VLMDrovankCreativityDataGetter::parseResponse(answer, "api/drovank/creativities/active");
    EXPECT_EQ(path((*hot)[0].imageURL), "/api/drovank/creativities/active/cr%201%2F2/images/x%3Fy");
}

TEST_F(DistrictParseTest, AnswersWithoutADataArrayAreAnEmptyList) {
    // These shapes run from a bare array to null. Activities and films turn every one of them into
    // an empty list and never into nil.
    for (const Json& wrong : {Json::array(), Json::object(), Json{{"data", Json::object()}},
                              Json{{"data", "x"}}, Json("text"), Json(nullptr)}) {
        SCOPED_TRACE(wrong.dump());
        const auto activities =
            VLMDrovankCreativityDataGetter::parseResponse(wrong, "api/drovank/creativities");
        ASSERT_TRUE(activities);
        EXPECT_TRUE(activities->empty());
        const auto films = VLMMovieDataGetter::parseResponse(wrong);
        ASSERT_TRUE(films);
        EXPECT_TRUE(films->empty());
        // Articles: only an object answers, and it empties the list.
        const auto articles = VLMShenghuoDataGetter::parseArticles(wrong);
        // Of the six shapes the three objects give an empty article list; the bare array, the text
        // and the null give no list at all.
        EXPECT_EQ(articles.has_value(), wrong.is_object());
        if (articles) {
            EXPECT_TRUE(articles->empty());
        }
    }
    // Categories work the other way round: their answer is a bare array, so an object is no answer
    // even with an empty "data" array inside.
    EXPECT_FALSE(VLMShenghuoDataGetter::parseCategories(Json{{"data", Json::array()}}));
    EXPECT_TRUE(VLMShenghuoDataGetter::parseCategories(Json::array())->empty());
    EXPECT_TRUE(VLMMovieDataGetter::parseResponse(Json{{"data", Json::array()}})->empty());
}

TEST_F(DistrictParseTest, FilmsSkipNonObjectsAndNameTheirPosterByIdentifier) {
    const Json answer = {
        {"data", Json::array({{{"id", 24016}, {"name", "A"}, {"rating", 8.5}, {"types", "x"}},
                              7,
                              {{"id", "m/1"}, {"name", "B"}, {"types", {"剧情"}}},
                              {{"name", "C"}}})}};
    const auto films = VLMMovieDataGetter::parseResponse(answer);
    ASSERT_TRUE(films);
    // Four entries go in and three come out, as the bare number 7 is dropped. Later indexes
    // therefore count objects, not places in the answer.
    ASSERT_EQ(films->size(), 3u);
    EXPECT_EQ(text((*films)[0].posterPath()), "/api/info/movies/24016/post");
    // The number 8.5 becomes the text "8.5". On the same film "types" is a text instead of a list,
    // and it is left unset.
    EXPECT_EQ(text((*films)[0].rating), "8.5");
    EXPECT_FALSE((*films)[0].types);
    EXPECT_EQ(text((*films)[1].posterPath()), "/api/info/movies/m%2F1/post");
    EXPECT_EQ((*films)[1].types->size(), 1u);
    // A film without an id still gets a poster path, with nothing between the two slashes.
    EXPECT_EQ(text((*films)[2].posterPath()), "/api/info/movies//post");
}

TEST_F(DistrictParseTest, CategoriesKeepTheLastColourOfANameAndSkipNamelessOnes) {
    const Json answer = Json::array({{{"name", "美食"}, {"color", 0xF58222}},
                                     {{"name", ""}, {"color", 1}},
                                     {{"color", 2}},
                                     "x",
                                     {{"name", "出行"}},
                                     {{"name", "美食"}, {"color", 0x00FF00}}});
    // Two of the six entries survive as names. 美食 comes twice and the later 00FF00 replaces
    // F58222, while 出行 has no colour and gets 0. The entries with an empty name, no name or no
    // object are skipped.
    EXPECT_EQ(tags(VLMShenghuoDataGetter::parseCategories(answer)), "2 出行=000000 美食=00FF00");
}

TEST_F(DistrictParseTest, ArticlesReadTheirFieldsTolerantly) {
    // Proper base64 of a PNG signature followed by rubbish, so it decodes as text but not as a
    // picture. The second article's logo already fails at the base64 step, and both must end
    // without a picture.
    const std::string logo = plat::base64Encode(std::string("\x89PNG\r\n\x1a\n", 8) + "broken");
    const Json answer = {
        {"data", Json::array({{{"id", "A1"},
                               {"category", "美食"},
                               {"title", "T"},
                               {"tags", Json::array({3, "早餐", nullptr, "老字号"})},
                               {"location", {{"latitude", 27.2}, {"longitude", "131.4"}}},
                               {"images", Json::array({"x", {{"id", "B2"}, {"ext", "png"}}, {{"id", "B3"}}})},
                               {"provider", {{"id", 9}, {"logo", logo}}},
                               {"href", "https://drovank.velmora.test/life/A1.html"}},
                              {{"id", "A2"}, {"provider", {{"logo", "not base64!"}}}},
                              "dropped"})}};
    const auto list = VLMShenghuoDataGetter::parseArticles(answer);
    ASSERT_TRUE(list);
    // The plain text at the end of the array is dropped, so two articles remain.
    ASSERT_EQ(list->size(), 2u);
    const auto& a = (*list)[0];
    // Tags that are not texts, here a number and a null, are left out, and the others keep their
    // order.
    EXPECT_EQ(a.tags, (std::vector<std::string>{"早餐", "老字号"}));
    EXPECT_DOUBLE_EQ(a.location.latitude, 27.2);
    // The longitude was sent as a text and is still read as a number.
    EXPECT_DOUBLE_EQ(a.location.longitude, 131.4);
    ASSERT_EQ(a.images.size(), 2u);
    EXPECT_EQ(text(a.images[0].ext), "png");
    // "x" is no picture object, so B2 counts as the first. Unlike a film's poster path this one
    // has no leading slash, so callers have to add it.
    EXPECT_EQ(text(a.firstImagePath()), "api/life/articles/A1/images/B2");
    EXPECT_EQ(text(a.providerId), "9");
    EXPECT_FALSE(a.providerImage) << "bytes that are no picture";
    const auto& b = (*list)[1];
    EXPECT_TRUE(b.tags.empty());
    // An article without a location reads as zero coordinates, which cannot be told apart from a
    // real position at 0, 0.
    EXPECT_EQ(b.location.latitude + b.location.longitude, 0);
    EXPECT_FALSE(b.providerImage);
    EXPECT_EQ(text(b.providerId), "nil");
    EXPECT_EQ(text(b.firstImagePath()), "nil");
}

// ---- against the simulator ------------------------------------------------------------------------

std::shared_ptr<VLMDrovankCreativityDataGetter> activityGetter;

// Gives the five feeds one face, so that the same test bodies can run them all. Everything is
// handed over as text: what the callback was given, and what the feed stores.
struct Feed {
    DistrictFeed feed;
    // Starts a load and passes the callback's list on as text. Feeds whose callback carries no
    // list pass "called", so there only the stored text can show what happened.
    std::function<void(std::function<void(std::string)> done)> update;
    std::function<std::string()> stored;
    std::string scheme;
};

// Stores of both lists are printed, so a load that wrote into the hot list by mistake would show
// up as something other than "hot nil".
Feed allActivities() {
    return {DistrictFeed::Creativities,
            [](auto done) {
                activityGetter->updateFromCache(false, [done](auto list) { done(activities(list)); });
            },
            [] {
                return activities(activityGetter->creativities) + " / hot " +
                       activities(activityGetter->hotCreativities);
            },
            "https"};
}

// The mirror of allActivities on the same getter: the hot list comes first, and the full list has
// to stay nil.
Feed activeActivities() {
    return {DistrictFeed::ActiveCreativities,
            [](auto done) {
                activityGetter->updateHotFromCache(false, [done](auto list) { done(activities(list)); });
            },
            [] {
                return activities(activityGetter->hotCreativities) + " / all " +
                       activities(activityGetter->creativities);
            },
            "https"};
}

// The only one of the five feeds requested over plain http; the scheme is checked against the
// journal.
Feed hotMovies() {
    return {DistrictFeed::Movies,
            [](auto done) {
                VLMMovieDataGetter::sharedInstance().updateFromCache(false, [done] { done("called"); });
            },
            [] { return movies(VLMMovieDataGetter::sharedInstance().movieList); }, "http"};
}

// One update of the life section requests articles and categories together. This feed and
// lifeCategories therefore start the same load and differ only in the path they watch and the list
// they print.
Feed lifeArticles() {
    return {DistrictFeed::LifeArticles,
            [](auto done) { VLMShenghuoDataGetter::sharedInstance().update([done] { done("called"); }); },
            [] { return articles(VLMShenghuoDataGetter::sharedInstance().articles); }, "https"};
}

Feed lifeCategories() {
    return {DistrictFeed::LifeCategories,
            [](auto done) { VLMShenghuoDataGetter::sharedInstance().update([done] { done("called"); }); },
            [] { return tags(VLMShenghuoDataGetter::sharedInstance().tags); }, "https"};
}

// What the simulator answers to a second load, after a good first one. Good has no second load.
enum class Step {
    Good,
    ErrorStatus,
    WrongShape,
    EmptyList,
    WrongKinds,  // the usual shape, with an object and a list where texts belong
};

struct Case {
    std::string name;
    // A function instead of a finished Feed, so that a table built at start-up holds no feed, and
    // the feed is made inside the test.
    Feed (*feed)();
    Step step;
    std::string callback;  // what the last callback was given
    std::string stored;    // what the feed keeps afterwards
};

// GoogleTest looks this up when it prints a parameter; without it a failure would show the raw
// bytes of the case.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Also serves tests written with TEST_F. Those have no parameter, so code shared through the
// fixture must not call GetParam().
class DistrictFeedTest : public vtest::SimFixture, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // The feed functions take no argument and reach the getter through this variable, so each
        // test needs a fresh one before it updates anything. Otherwise lists from an earlier test
        // would still be there.
        activityGetter = VLMDrovankCreativityDataGetter::make();
    }
    void TearDown() override {
        activityGetter.reset();
        SimFixture::TearDown();
    }
    // Runs one load to its end and returns what the callback was given, as text. It also checks
    // that the callback came exactly once.
    std::string update(const Feed& feed) {
        int calls = 0;
        std::string result;
        feed.update([&](std::string args) {
            ++calls;
            result = std::move(args);
        });
        EXPECT_TRUE(loop().runUntil([&] { return calls > 0; }, 10s));
        // The wait above ends with the first callback. Running what is still queued gives a wrong
        // second one the chance to be counted.
        loop().runPending();
        EXPECT_EQ(calls, 1);
        return result;
    }
};

TEST_P(DistrictFeedTest, AnswerToStoredListAndCallback) {
    const Case& c = GetParam();
    const Feed feed = c.feed();
    // Every row starts with a good load, so the faults that follow meet a filled list and it shows
    // whether they keep, empty or replace it.
    std::string callback = update(feed);
    const auto sent = sim().journal().matching("GET", "/" + sim::districtFeedPath(feed.feed));
    // One update may send exactly one request to this path. This is checked before any second
    // load, which would raise the count.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].scheme, feed.scheme);
    switch (c.step) {
        case Step::Good:
            break;
        case Step::ErrorStatus:
            sim::serveDistrictFeedFault(sim(), feed.feed, FeedFault::ErrorStatus);
            callback = update(feed);
            break;
        case Step::WrongShape:
            sim::serveDistrictFeedFault(sim(), feed.feed, FeedFault::WrongShape);
            callback = update(feed);
            break;
        case Step::EmptyList:
            sim::serveDistrictFeedFault(sim(), feed.feed, FeedFault::EmptyList);
            callback = update(feed);
            break;
        case Step::WrongKinds:
            // A single entry whose id, name and title are an object and two arrays. The outer
            // shape is right, so it has to be stored as one entry with those members unset.
            sim::serveDistrictFeedAnswer(sim(), feed.feed,
                                         {{"data",
                                           {{{"id", plat::Json::object()},
                                             {"name", plat::Json::array()},
                                             {"title", plat::Json::array()}}}}});
            callback = update(feed);
            break;
    }
    // After a second load this is the second callback's text; in the Good rows it is still the
    // first one's.
    EXPECT_EQ(callback, c.callback);
    EXPECT_EQ(feed.stored(), c.stored);
}

// Written in the form that activities() prints, for the simulator's normal answer: nine entries,
// each shown with its title and picture path.
const std::string kAll =
    "9 first 德罗万克创意市集 · 冬季场 /api/drovank/creativities/cr-2611/images/img-1 last "
    "设计师沙龙：城市更新 "
    "/api/drovank/creativities/cr-2575/images/img-1";
// These picture paths contain "active" because they are built under the path of the request, which
// differs from the one behind kAll.
const std::string kHot =
    "3 first 德罗万克创意市集 · 冬季场 /api/drovank/creativities/active/cr-2611/images/img-1 last "
    "社区图书馆周末读书会 "
    "/api/drovank/creativities/active/cr-2608/images/img-1";
const std::string kMovies =
    "10 first 长河落日 8.5 /api/info/movies/m-1187/post last 机器之心 7.6 /api/info/movies/m-1229/post";
const std::string kArticles =
    "8 first a-5101 美食 2 tags api/life/articles/a-5101/images/p1 logo last a-5108 文化 2 tags "
    "api/life/articles/a-5108/images/p8 logo";
// Sorted by name, with each colour as six hex digits, as tags() prints them.
const std::string kTags = "5 健康=81BA38 出行=0095FF 文化=8F5BD5 美食=F58222 购物=DC5461";

// Makes the four rows that every feed shares. "good" is used twice as the stored text, because an
// error status must leave the list as it was. The stored text and the callback for a wrong shape
// are separate arguments, since categories keep their list there while the other feeds empty it.
std::vector<Case> table(const std::string& prefix, Feed (*feed)(), const std::string& good,
                        const std::string& goodCallback, const std::string& failedCallback,
                        const std::string& empty, const std::string& emptyCallback,
                        const std::string& wrongShape, const std::string& wrongShapeCallback) {
    return {{prefix + "Good", feed, Step::Good, goodCallback, good},
            {prefix + "ErrorStatusKeepsList", feed, Step::ErrorStatus, failedCallback, good},
            {prefix + "DataThatIsNoArray", feed, Step::WrongShape, wrongShapeCallback, wrongShape},
            {prefix + "EmptyListIsAList", feed, Step::EmptyList, emptyCallback, empty}};
}

// Members of the wrong kind read as nil, and the entry is stored.
std::vector<Case> withWrongKinds(std::vector<Case> cases, const std::string& callback,
                                 const std::string& stored) {
    // Takes the feed from the first row, so the table passed in must not be empty.
    cases.push_back({"WrongKindsReadAsNil", cases.front().feed, Step::WrongKinds, callback, stored});
    return cases;
}

// With one entry the first and the last are the same, so its missing title and picture are printed
// twice.
const std::string kNoTitleNoPicture = "1 first nil nil last nil nil";

// A "data" that is no array is an empty list.
INSTANTIATE_TEST_SUITE_P(
    Activities, DistrictFeedTest,
    testing::ValuesIn(withWrongKinds(table("", allActivities, kAll + " / hot nil", kAll, "nil",
                                           "[] / hot nil", "[]", "[] / hot nil", "[]"),
                                     kNoTitleNoPicture, kNoTitleNoPicture + " / hot nil")),
    vtest::CaseName());
// After an error status the callback gets "nil" while the stored list stays, so callers must not
// read nil as "the list is now empty".
INSTANTIATE_TEST_SUITE_P(
    ActiveActivities, DistrictFeedTest,
    testing::ValuesIn(withWrongKinds(table("", activeActivities, kHot + " / all nil", kHot, "nil",
                                           "[] / all nil", "[]", "[] / all nil", "[]"),
                                     kNoTitleNoPicture, kNoTitleNoPicture + " / all nil")),
    vtest::CaseName());
// The callback column is "called" throughout, so the stored text carries the whole check. In the
// last row the id is an object and reads as missing, which leaves the doubled slash in the poster
// path.
INSTANTIATE_TEST_SUITE_P(
    Movies, DistrictFeedTest,
    testing::ValuesIn(withWrongKinds(
        table("", hotMovies, kMovies, "called", "called", "[]", "called", "[]", "called"), "called",
        "1 first nil nil /api/info/movies//post last nil nil /api/info/movies//post")),
    vtest::CaseName());
// An object answer without a "data" list empties the articles.
INSTANTIATE_TEST_SUITE_P(LifeArticles, DistrictFeedTest,
                         testing::ValuesIn(table("", lifeArticles, kArticles, "called", "called", "[]",
                                                 "called", "[]", "called")),
                         vtest::CaseName());
// Only an array answers the categories.
INSTANTIATE_TEST_SUITE_P(LifeCategories, DistrictFeedTest,
                         testing::ValuesIn(table("", lifeCategories, kTags, "called", "called", "0", "called",
                                                 kTags, "called")),
                         vtest::CaseName());

// Both life requests failing still end the update once, and nothing stored is lost.
TEST_F(DistrictFeedTest, LifeUpdateEndsOnceWhenBothRequestsFail) {
    auto& life = VLMShenghuoDataGetter::sharedInstance();
    // This one load fills both articles and tags, so both have something to lose when the requests
    // fail.
    update(lifeArticles());
    sim::serveDistrictFeedFault(sim(), DistrictFeed::LifeArticles, FeedFault::ErrorStatus);
    sim::serveDistrictFeedFault(sim(), DistrictFeed::LifeCategories, FeedFault::ErrorStatus);
    // The helper also checks that the callback came once, so two failures must not end the update
    // twice.
    EXPECT_EQ(update(lifeArticles()), "called");
    EXPECT_EQ(articles(life.articles), kArticles);
    EXPECT_EQ(tags(life.tags), kTags);
}

// The completion waits for the slower of the two requests.
TEST_F(DistrictFeedTest, LifeUpdateWaitsForBothAnswers) {
    // Holds back the articles only; the categories are answered as usual and arrive first.
    sim::serveDistrictFeedFault(sim(), DistrictFeed::LifeArticles, FeedFault::Slow);
    bool done = false;
    VLMShenghuoDataGetter::sharedInstance().update([&] { done = true; });
    // Tags being set shows that the faster request is finished. If they were still stored from an
    // earlier load, this wait would end at once and prove nothing.
    ASSERT_TRUE(
        loop().runUntil([&] { return VLMShenghuoDataGetter::sharedInstance().tags.has_value(); }, 10s));
    loop().runPending();
    EXPECT_FALSE(done);
    // Makes sure that the article request has reached the simulator before the held answers are
    // let go.
    ASSERT_TRUE(
        loop().runUntil([&] { return !sim().journal().matching("GET", "/api/life/articles").empty(); }, 10s));
    sim().releaseWaits();
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    EXPECT_EQ(articles(VLMShenghuoDataGetter::sharedInstance().articles), kArticles);
}

// ---- two loads at once ---------------------------------------------------------------------------

enum class Held { Good, Cut };  // which answer the simulator holds back until the other one is read

struct OverlapCase {
    std::string name;
    Feed (*feed)();
    Held held;
};

void PrintTo(const OverlapCase& c, std::ostream* os) {
    *os << c.name;
}

// Pairs each of the five feeds with both orders of arrival, which gives ten cases with names such
// as "MoviesCutHeld".
std::vector<OverlapCase> overlapTable() {
    const std::pair<const char*, Feed (*)()> feeds[] = {{"Activities", allActivities},
                                                        {"ActiveActivities", activeActivities},
                                                        {"Movies", hotMovies},
                                                        {"LifeArticles", lifeArticles},
                                                        {"LifeCategories", lifeCategories}};
    std::vector<OverlapCase> cases;
    for (const auto& [name, feed] : feeds) {
        cases.push_back({std::string(name) + "GoodHeld", feed, Held::Good});
        cases.push_back({std::string(name) + "CutHeld", feed, Held::Cut});
    }
    return cases;
}

class DistrictFeedOverlapTest : public vtest::SimFixture, public testing::WithParamInterface<OverlapCase> {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        activityGetter = VLMDrovankCreativityDataGetter::make();
    }
    void TearDown() override {
        activityGetter.reset();
        SimFixture::TearDown();
    }
};

// A refresh while a load is under way: whichever answer comes first, a transfer cut for its size never
// writes or removes the URL cache's entry.
TEST_P(DistrictFeedOverlapTest, CutTransferNeverTakesTheGoodAnswersPlace) {
    const OverlapCase& c = GetParam();
    // Lowers the size limit for answers before anything is loaded, so that the oversized answer
    // further down can stay small.
    vtest::useSmallAnswerLimits();
    const Feed feed = c.feed();
    const std::string path = sim::districtFeedPath(feed.feed);
    int calls = 0;
    feed.update([&](std::string) { ++calls; });
    // The first load has to be finished, so that "good" is a real list and the next two updates
    // are the only ones overlapping.
    ASSERT_TRUE(loop().runUntil([&] { return calls == 1; }, 10s));
    const std::string good = feed.stored();

    // A newer good answer reads the same but is written out otherwise, so the cache tells them apart.
    const std::string newer = sim::districtFeedAnswer(feed.feed).dump(2);
    std::function<sim::Response()> goodAnswer = [newer] {
        sim::Response r = sim::webServiceJson(nullptr);
        r.body = newer;
        // In HTTP "no-cache" lets an answer be stored but asks for a check with the server before
        // it is used again, so the entry can exist while later loads still reach the simulator.
        r.headers.emplace("Cache-Control", "no-cache");
        return r;
    };
    // Small while packed, but it unpacks to twice the allowed size, so the client meets the limit
    // in the middle of the transfer.
    std::function<sim::Response()> cutAnswer = [] {
        sim::Response r =
            sim::Response::text(vtest::gzipOfZeros(2 * vtest::kSmallTextAnswerBytes), "application/json");
        r.headers.emplace("Content-Encoding", "gzip");
        return r;
    };
    // "first" is the answer to whichever request arrives first, and that is the one held back.
    // With Good held, the cut transfer ends before the good answer, and with Cut held after it.
    auto first = c.held == Held::Good ? goodAnswer : cutAnswer;
    auto second = c.held == Held::Good ? cutAnswer : goodAnswer;
    // Shared, so that every copy of the handler counts together, and atomic because the handler
    // can run for a second request while the first still waits.
    auto served = std::make_shared<std::atomic<int>>(0);
    sim().webService().serve("GET", path, [served, simulator = &sim(), first, second](const sim::Request&) {
        // The old value is compared: the first request sees 0 and goes on to wait, the second sees
        // 1 and is answered at once.
        if ((*served)++ > 0) return second();
        // An hour is far longer than any wait in this test, so in practice releaseWaits() ends it.
        simulator->waitUnlessStopped(std::chrono::hours(1));
        return first();
    });

    // Both updates start before the loop runs again, so they are under way together. They bring
    // the count of callbacks from 1 to 3.
    for (int i = 0; i < 2; ++i) feed.update([&](std::string) { ++calls; });
    // Three requests are the first load plus these two. Waiting for all three proves that the
    // second update sent its own request instead of sharing the first one's.
    ASSERT_TRUE(sim().journal().waitFor(
        [&](const auto& requests) {
            return std::count_if(requests.begin(), requests.end(),
                                 [&](const sim::Request& r) { return r.path == "/" + path; }) == 3;
        },
        10s));
    // Exactly one of the two may finish while the other is held. Only then is the held answer
    // released, which fixes the order of arrival.
    ASSERT_TRUE(loop().runUntil([&] { return calls == 2; }, 30s));
    sim().releaseWaits();
    ASSERT_TRUE(loop().runUntil([&] { return calls == 3; }, 30s));
    settle();
    // Holds for both orders: the cut transfer must change nothing, and the newer answer has the
    // same content as the first.
    EXPECT_EQ(feed.stored(), good);

    // The cache is asked by full address, so the scheme has to be the one the feed uses: plain for
    // the movies, TLS for the others.
    const auto address = VLMWebserviceManagerV2::sharedInstance().urlFromRelativeURL(
        path, feed.scheme == "https" ? VLMHttpType::TLS : VLMHttpType::Plain);
    ASSERT_TRUE(address);
    const auto kept = plat::UrlCache::shared()->cachedResponse(plat::HttpRequest(*address));
    ASSERT_TRUE(kept) << "the good answer is no longer cached";
    // Comparing the bytes rules out two failures at once: an entry taken from the cut transfer,
    // and one left over from the first load.
    EXPECT_EQ(kept->body, newer) << "the cached answer is not the newer good one";
}

INSTANTIATE_TEST_SUITE_P(Feeds, DistrictFeedOverlapTest, testing::ValuesIn(overlapTable()),
                         vtest::CaseName());

// Pictures the parsed addresses name are served.
TEST_F(DistrictFeedTest, ParsedPictureAddressesAreServed) {
    // The loads fill the lists from which the addresses are taken; without them the optionals read
    // below would be empty.
    update(activeActivities());
    update(hotMovies());
    update(lifeArticles());
    // One picture for each kind of address. The article path gets its slash here because
    // firstImagePath() returns it without one, while the other two already start with it.
    std::vector<std::string> paths = {
        path(activityGetter->hotCreativities->front().imageURL),
        *VLMMovieDataGetter::sharedInstance().movieList->at(2).posterPath(),
        "/" + *VLMShenghuoDataGetter::sharedInstance().articles->front().firstImagePath()};
    for (const auto& picture : paths) {
        // Two levels of "nothing": the optional is empty until the callback runs, and the pointer
        // inside is null when no picture could be loaded. The wait checks the first, the
        // expectation after it the second.
        std::optional<plat::ImagePtr> loaded;
        plat::ImageLoader::shared().loadImage(
            vlm_plainURL(picture), plat::ImageLoader::kNone,
            [&](plat::ImagePtr image, const auto&, auto) { loaded = image; });
        ASSERT_TRUE(loop().runUntil([&] { return loaded.has_value(); }, 10s)) << picture;
        EXPECT_TRUE(*loaded) << picture;
    }
}

}  // namespace
