/*
 * Drives the shared evaluation getter against a simulated web service and checks when it asks,
 * what it stores and what it reports back. A query first asks for the last site, goes on to the
 * reasons after a usable answer, and calls its block at the end; a query that gives up lets go of
 * the block instead. The tests read the simulator's journal to see how far a query got. Table
 * tests tear the fixture down and set it up again for each row, so a row starts with a new
 * simulator and new endpoints.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "module/evaluation/VLMEvaluationDataGetter.h"
#include "module/login/VLMLoginManager.h"
#include "tests/support/CallbackWatch.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/EvaluationEndpoints.h"
#include "tools/sim/WebService.h"

namespace {

using namespace std::chrono_literals;

class VLMEvaluationDataGetterTest : public vtest::SimFixture {
public:
    // Public for the set-up steps of case tables.
    using SimFixture::sim;
    std::unique_ptr<sim::EvaluationEndpoints> endpoints;

protected:
    // The base set-up must come first, because the endpoints are built on its simulator. Turning
    // off the session check and setting the login flag gives a state in which a query can run; two
    // tests below undo one of these each.
    void SetUp() override {
        SimFixture::SetUp();
        endpoints = std::make_unique<sim::EvaluationEndpoints>(sim());
        endpoints->setRequireSession(false);
        VLMLoginManager::sharedInstance().wsAuthenticated = true;
    }
    void TearDown() override {
        sim().stop();  // its handlers call the endpoints
        endpoints.reset();
        SimFixture::TearDown();
    }
    VLMEvaluationDataGetter& getter() { return VLMEvaluationDataGetter::sharedInstance(); }
    std::size_t requests(const std::string& path) { return sim().journal().matching("*", path).size(); }
    // The value tells query() whether requests must go out. Called and DeclinedAfterSending are
    // checked alike there, so the caller has to test the returned bool to tell them apart.
    enum class Expect { Called, DeclinedAfterSending, NothingSent };
    // Runs one query; true when its block was called. A query ends when the getter called its block
    // or let go of it; the real-time guard only stops a test that would hang.
    bool query(Expect expect = Expect::Called) {
        bool called = false;
        const auto sentBefore = sim().journal().size();
        // The watch wraps the block so that allReleased() shows when the getter has dropped it.
        // Without it, a query that ends without a call would run into the ten-second guard.
        vtest::CallbackWatch watch;
        getter().queryServer(watch([&] { called = true; }));
        EXPECT_TRUE(loop().runUntil([&] { return called || watch.allReleased(); }, 10s));
        // Work already queued on the loop runs before the journal is counted, so a request sent
        // late still shows up.
        loop().runPending();
        EXPECT_EQ(sim().journal().size() > sentBefore, expect != Expect::NothingSent);
        return called;
    }
    // Short form for tests with two outcomes: true means sent and called, false means nothing
    // sent. A query declined after sending needs the enum form.
    bool query(bool sends) { return query(sends ? Expect::Called : Expect::NothingSent); }
};

TEST_F(VLMEvaluationDataGetterTest, CompleteQueryStoresTheSiteAndReasons) {
    ASSERT_TRUE(query());
    EXPECT_EQ(getter().siteName, "望澜广场站");
    EXPECT_EQ(getter().siteCode, "PS-0101");
    EXPECT_EQ(getter().loginTime, "2026-03-01 18:20");
    // A missing coordinate turns into 0 and fails the comparison, where reading an empty optional
    // would be undefined.
    EXPECT_DOUBLE_EQ(getter().latitude.value_or(0), 27.2323);
    EXPECT_DOUBLE_EQ(getter().longitude.value_or(0), 131.4691);
    EXPECT_EQ(getter().reasonArray, (std::vector<std::string>{"信号弱", "网速慢", "经常掉线"}));
    const auto site = sim().journal().last("GET", sim().webService().host());
    EXPECT_EQ(site.scheme, "https");
}

TEST_F(VLMEvaluationDataGetterTest, AsksAtMostOnceInFourHours) {
    struct Case {
        double after;
        bool asks;
    };
    // Four hours are 4 * 3600 = 14400 seconds. One second less must stay silent and exactly 14400
    // must ask, so the limit itself counts as elapsed.
    for (const Case& c : {Case{14399, false}, Case{14400, true}}) {
        SCOPED_TRACE(c.after);
        // The framework has already set up the first row, so the order is down, then up. The last
        // row is taken down by the framework.
        TearDown();
        SetUp();
        ASSERT_TRUE(query());
        // Counted after the first query, so the second one adds exactly one request or none.
        const auto sent = requests("/api/ranking/site/last");
        loop().runFor(plat::Seconds(c.after));
        EXPECT_EQ(query(c.asks), c.asks);
        EXPECT_EQ(requests("/api/ranking/site/last"), sent + (c.asks ? 1 : 0));
    }
}

TEST_F(VLMEvaluationDataGetterTest, WithoutWebServiceLoginNothingIsSent) {
    VLMLoginManager::sharedInstance().wsAuthenticated = false;
    EXPECT_FALSE(query(false));
    // The whole journal is checked here, so a request to some other path would fail the test too.
    EXPECT_EQ(sim().journal().size(), 0u);
}

TEST_F(VLMEvaluationDataGetterTest, IncompleteSiteAnswersEndTheQuery) {
    const plat::Json complete = {{"name", "A"}, {"code", "C"}, {"lastLoginStr", "t"}};
    struct Case {
        const char* name;
        plat::Json site;
    };
    // A usable answer is an object with a name, a code that is a non-empty text, and a time. A
    // complete site inside an array is turned down as well.
    const std::vector<Case> cases = {
        {"empty code", {{"name", "B"}, {"code", ""}, {"lastLoginStr", "t"}}},
        {"numeric code", {{"name", "B"}, {"code", 7}, {"lastLoginStr", "t"}}},
        {"no name", {{"code", "C"}, {"lastLoginStr", "t"}}},
        {"no time", {{"name", "B"}, {"code", "C"}}},
        {"an array", plat::Json::array({complete})},
        {"a bare text", "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        endpoints->setLastSite(complete);
        ASSERT_TRUE(query());
        // The good query before this stored "A" and recorded its time. Without the wait the next
        // query would send nothing and the bad answer would never be read.
        loop().runFor(plat::Seconds(VLMEvaluationDataGetter::kQueryInterval));
        endpoints->setLastSite(c.site);
        const auto reasonsAsked = requests("/api/ranking/site/reasons");
        EXPECT_FALSE(query(Expect::DeclinedAfterSending));
        // The count is unchanged because the query stops at the site answer, before it asks for
        // the reasons.
        EXPECT_EQ(requests("/api/ranking/site/reasons"), reasonsAsked);
        EXPECT_EQ(getter().siteName, "A") << "the previous values stay";
        // No time was recorded: the next activation asks again at once.
        endpoints->setLastSite(complete);
        EXPECT_TRUE(query());
    }
}

TEST_F(VLMEvaluationDataGetterTest, RefusedSiteRequestEndsTheQuery) {
    // With the session check on, the simulator refuses the site request. The login flag is still
    // set, so the getter does send it.
    endpoints->setRequireSession(true);
    EXPECT_FALSE(query(Expect::DeclinedAfterSending));
    EXPECT_EQ(requests("/api/ranking/site/reasons"), 0u);
    EXPECT_FALSE(getter().siteName.has_value());
}

TEST_F(VLMEvaluationDataGetterTest, MissingLocationAndFailedReasons) {
    struct Case {
        const char* name;
        // Takes the fixture as an argument, since the table is built before the row's simulator
        // and endpoints exist.
        std::function<void(VLMEvaluationDataGetterTest&)> reasons;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"reasons fail",
         [](auto& t) { t.sim().webService().serveError("GET", "api/ranking/site/reasons", "busy", 500); },
         {}},
        {"reasons are an object",
         [](auto& t) {
             t.endpoints->setReasons({{"a", "b"}});
         },
         {}},
        {"only texts are kept",
         [](auto& t) {
             // The number and the null are dropped and the two texts keep their order.
             t.endpoints->setReasons({"慢", 3, nullptr, "断"});
         },
         {"慢", "断"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The location is a plain text that holds no coordinates. Both values become 0.0 and the
        // query still completes.
        endpoints->setLastSite({{"name", "A"}, {"code", "C"}, {"lastLoginStr", "t"}, {"location", "here"}});
        c.reasons(*this);
        EXPECT_TRUE(query());
        // An optional without a value does not equal 0.0, so this also proves that a coordinate
        // was stored.
        EXPECT_EQ(getter().latitude, 0.0);
        EXPECT_EQ(getter().longitude, 0.0);
        EXPECT_EQ(getter().reasonArray, c.expected);
        loop().runFor(1s);
        EXPECT_FALSE(query(false)) << "the time was recorded";
    }
}

TEST_F(VLMEvaluationDataGetterTest, RatingAndOptOutReportOnlySuccess) {
    struct Case {
        const char* name;
        bool serverFails;
    };
    for (const Case& c : {Case{"accepted", false}, Case{"server error", true}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.serverFails) {
            sim().webService().serveHtmlError("POST", "api/ranking/site/rank");
            sim().webService().serveError("POST", "api/ranking/do_not_bother_me", "no", 500);
        }
        // Optionals tell "not answered yet" from "answered false". The wait below tests for the
        // presence of a value, so it ends for failures as well.
        std::optional<bool> rated, optedOut;
        const plat::Json body = {{"siteCode", "PS-0101"}, {"rank", "2"}, {"reasons", {"网速慢"}}};
        getter().commitMyEvaluation(body, [&](bool ok) { rated = ok; });
        getter().doNotBotherMe([&](bool ok) { optedOut = ok; });
        ASSERT_TRUE(loop().runUntil([&] { return rated && optedOut; }, 5s));
        EXPECT_EQ(*rated, !c.serverFails);
        EXPECT_EQ(*optedOut, !c.serverFails);
        // The request is looked up in both rows, because a failing server still receives it.
        const auto rank = sim().journal().matching("POST", "/api/ranking/site/rank").at(0);
        EXPECT_EQ(plat::Json::parse(rank.body), body);
        const auto optOut = sim().journal().matching("POST", "/api/ranking/do_not_bother_me").at(0);
        EXPECT_EQ(optOut.body, "");
        EXPECT_EQ(optOut.query, "");
    }
}

}  // namespace

namespace {

// A query while another runs is sent all the same, and each calls its own block.
TEST_F(VLMEvaluationDataGetterTest, AQueryWhileOneRunsSendsItsOwn) {
    int first = 0, second = 0;
    getter().queryServer([&] { ++first; });
    getter().queryServer([&] { ++second; });
    ASSERT_TRUE(loop().runUntil([&] { return first == 1 && second == 1; }, 10s));
    // Both blocks have run once by now. Settling gives a surplus request or call time to appear
    // before the counts of two are checked.
    settle();
    EXPECT_EQ(requests("/api/ranking/site/last"), 2u);
    EXPECT_EQ(requests("/api/ranking/site/reasons"), 2u);

    // A query that ended without a survey lets the next one go.
    TearDown();
    SetUp();
    endpoints->setLastSite({{"name", "望澜广场站"}, {"code", ""}, {"lastLoginStr", "2026-03-01 18:20"}});
    EXPECT_FALSE(query(Expect::DeclinedAfterSending));
    endpoints->setLastSite(
        {{"name", "望澜广场站"}, {"code", "PS-0101"}, {"lastLoginStr", "2026-03-01 18:20"}});
    // No waiting time is needed here: the declined query recorded none, so the getter asks again
    // at once.
    EXPECT_TRUE(query());
}

}  // namespace
