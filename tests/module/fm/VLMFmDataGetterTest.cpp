// The radio catalogue against the simulator's web service.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "module/fm/VLMFmDataGetter.h"
#include "tests/support/CaseName.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/FmEndpoints.h"
#include "tools/sim/WebService.h"

namespace {

using namespace vtest;
using plat::Json;

// The getter under test is one shared object, so a fetch acts on whatever lists an earlier fetch
// in the same test left in it.
class FmDataGetterTest : public SimFixture {
protected:
    VLMFmDataGetter& getter() { return VLMFmDataGetter::sharedInstance(); }
    // Runs one fetch to its callback; the callback must run exactly once.
    void run(const std::function<void(VLMFmDataGetter::Block)>& fetch) {
        // Calls are counted, not flagged, so that a second one shows up. A failed ASSERT_TRUE
        // leaves just this helper; the test that called it goes on.
        int calls = 0;
        fetch([&] { ++calls; });
        ASSERT_TRUE(loop().runUntil([&] { return calls > 0; }, 10s));
        // The wait ends at the first call. Work still queued on the loop runs here, so a callback
        // queued twice is counted before the check.
        loop().runPending();
        EXPECT_EQ(calls, 1);
    }
    // Fifty is more than the six radios of this list, so the defaults bring the whole of it in one
    // page.
    void fetchHot(long page = 0, long count = 50) {
        run([&](auto block) { getter().updateReBangWithPageIndex(page, count, block); });
    }
};

TEST_F(FmDataGetterTest, FetchesTheThreeListsAndTheEpisodesOfARadio) {
    run([&](auto block) { getter().updateKessicBlock(block); });
    fetchHot();
    run([&](auto block) { getter().updateYouXuanWithPageIndex(0, 50, block); });
    ASSERT_TRUE(getter().kessicList());
    ASSERT_EQ(getter().kessicList()->size(), 3u);
    const auto& first = getter().kessicList()->front();
    EXPECT_EQ(first.radioId, "r-101");
    EXPECT_EQ(first.name, "老街方言故事");
    EXPECT_EQ(first.audioCount, "6");  // a number in the reply
    EXPECT_EQ(first.favCount, "128430");
    EXPECT_EQ(first.tagStrArr, (std::vector<std::string>{"方言", "故事", "老街"}));
    EXPECT_EQ(getter().reBangList()->size(), 6u);
    EXPECT_EQ(getter().youXuanList()->size(), 6u);
    // Each fetch above ran to its callback before the next one started, so the last GET is the one
    // for the third list.
    EXPECT_EQ(sim().journal().last("GET").path, "/api/radio/selected");
    EXPECT_EQ(sim().journal().last("GET").query, "pageIndex=0&pageCount=50");
    EXPECT_EQ(sim().journal().last("GET").scheme, "http");

    run([&](auto block) { getter().updateItemWithRadioId("r-102", 0, 5, block); });
    // The result is a pointer, to be tested before the episodes are read through it.
    const auto* episodes = getter().itemsForRadio("r-102");
    ASSERT_TRUE(episodes);
    ASSERT_EQ(episodes->size(), 5u);
    EXPECT_EQ((*episodes)[0].itemId, "r-102-1");
    EXPECT_EQ((*episodes)[0].name, "一盅两件");
    EXPECT_EQ((*episodes)[0].desc, "凯斯蒙特早茶时间，第 1 期");
    ASSERT_TRUE((*episodes)[0].urlLow);
    EXPECT_EQ(sim().journal().last("GET").query, "pageIndex=0&pageCount=5");
}

TEST_F(FmDataGetterTest, AServerIdIsOnePathSegment) {
    sim().webService().serveJson("api/radio/*",
                                 Json{{"data", Json::array({{{"id", "e1"}, {"radioId", "other"}}})}});
    run([&](auto block) { getter().updateItemWithRadioId("../a b?x", 0, 1, block); });
    // The two dots stay, the slash becomes %2F, the space %20 and the question mark %3F.
    // Unescaped, the slash would open a new segment and the question mark would start the query.
    EXPECT_EQ(sim().journal().last("GET").path, "/api/radio/..%2Fa%20b%3Fx");
    // Stored under the id asked for, whatever the episodes say.
    ASSERT_TRUE(getter().itemsForRadio("../a b?x"));
    EXPECT_EQ(getter().itemsForRadio("../a b?x")->front().radioId, "other");
}

struct ReplyCase {
    const char* name;
    int status;
    Json body;
    long expectedCount;  // -1: the previous list stays
};

// GoogleTest finds this function by argument-dependent lookup and prints the row's name in its
// messages instead of the struct's bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class FmReplyTest : public FmDataGetterTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(FmReplyTest, AnUnusableReplyKeepsTheListAndStillCallsBack) {
    // This fetch gets the simulator's own reply and puts six radios in the list. The endpoint is
    // overridden only after it, so a kept list shows as 6 and an emptied one as 0.
    fetchHot();
    ASSERT_EQ(getter().reBangList()->size(), 6u);
    sim().webService().serveJson("api/radio/hottest", GetParam().body, GetParam().status);
    fetchHot();
    ASSERT_TRUE(getter().reBangList());
    EXPECT_EQ(static_cast<long>(getter().reBangList()->size()),
              GetParam().expectedCount < 0 ? 6 : GetParam().expectedCount);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FmReplyTest,
    ::testing::Values(ReplyCase{"empty data empties", 200, Json{{"data", Json::array()}}, 0},
                      ReplyCase{"no data", 200, Json{{"message", "ok"}}, -1},
                      ReplyCase{"data not an array", 200, Json{{"data", {{"id", "x"}}}}, -1},
                      ReplyCase{"not an object", 200, Json::array({1, 2}), -1},
                      ReplyCase{"error status", 500, Json{{"data", Json::array()}}, -1},
                      ReplyCase{"elements of any kind", 200, Json{{"data", Json::array({1, nullptr, "x"})}},
                                3}),
    CaseName());

TEST_F(FmDataGetterTest, FieldsOfTheWrongKindStayEmpty) {
    sim().webService().serveJson(
        "api/radio/kessmontnese",
        Json{{"data", Json::array({{{"id", 7},
                                    {"name", nullptr},
                                    {"cover", Json::object()},
                                    {"audioCount", 12},
                                    {"tags", Json::array({{{"name", "a"}}, Json::object(), {{"name", 3}}})}},
                                   {{"tags", "not a list"}},
                                   "no object"})}});
    run([&](auto block) { getter().updateKessicBlock(block); });
    const auto& radios = *getter().kessicList();
    ASSERT_EQ(radios.size(), 3u);
    // The numbers 7 and 12 become the texts "7" and "12", while null and an object leave their
    // fields without a value.
    EXPECT_EQ(radios[0].radioId, "7");
    EXPECT_FALSE(radios[0].name);
    EXPECT_FALSE(radios[0].cover);
    EXPECT_EQ(radios[0].audioCount, "12");
    // Of the three tags the first gives "a", the one without a name is skipped, and the number 3
    // becomes "3".
    EXPECT_EQ(radios[0].tagStrArr, (std::vector<std::string>{"a", "3"}));
    EXPECT_TRUE(radios[1].tagStrArr.empty());
    // An element that is no object still takes its place in the list, as a radio without an id.
    EXPECT_FALSE(radios[2].radioId);
}

TEST_F(FmDataGetterTest, APageReplacesTheListWhole) {
    fetchHot(0, 4);
    EXPECT_EQ(getter().reBangList()->size(), 4u);
    fetchHot(1, 4);
    // Page 1 at four a page starts at the fifth of six radios, so two remain. Appending to the
    // first page would give six here.
    ASSERT_EQ(getter().reBangList()->size(), 2u);
    EXPECT_EQ(getter().reBangList()->front().radioId, "r-108");
}

TEST_F(FmDataGetterTest, NamesTheAlbumAndUserOfARecordedRadio) {
    // A missing id and an empty one give an empty text, while an id not recorded yet gives no
    // value.
    EXPECT_EQ(getter().albumName(std::nullopt), "");
    EXPECT_EQ(getter().albumName(""), "");
    EXPECT_EQ(getter().userName(""), "");
    EXPECT_FALSE(getter().albumName("r-1"));
    VLMFMRadioInfo radio;
    radio.name = "河畔夜话";
    radio.userName = "小舟";
    // No loop runs in this test, so the flag can turn true only if the method itself calls back.
    bool called = false;
    getter().updateRadioDicWithRadioId("r-1", radio, [&] { called = true; });
    EXPECT_TRUE(called);  // before returning
    EXPECT_EQ(getter().albumName("r-1"), "河畔夜话");
    EXPECT_EQ(getter().userName("r-1"), "小舟");
}

}  // namespace
