// The finance-content client against the simulator's finance service: signing, the user id, the
// character set, and every feed's answers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "module/account/VLMAccountManager.h"
#include "module/account/VLMHexAESCipher.h"
#include "module/city/VLMMarketIndexDataGetter.h"
#include "module/finance/VLMFinanceDataGetter.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/net/Url.h"
#include "platform/text/Crypto.h"
#include "platform/text/TextEncoding.h"
#include "tests/support/CaseName.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/FinanceEndpoints.h"

namespace {

using namespace vtest;
using plat::Json;
using sim::FinanceFault;

// The simulator's demo user, whose own stocks the tests expect to find. The second number serves
// to switch accounts.
constexpr const char* kPhone = sim::kFinanceDemoUser;
constexpr const char* kOtherPhone = "13911112222";

// Read from the settings, so routes and journal lookups use the configured host. It has no port;
// the news test adds one for its Host header.
std::string financeHost() {
    return plat::BuildSettings::shared().string("financeServiceHost");
}

// Gives the tests a way to call the asynchronous getter as if it returned a value: each helper
// starts a load, runs the loop until the answer comes and hands back the list.
class FinanceClientTest : public SimFixture {
protected:
    VLMFinanceDataGetter& getter() { return VLMFinanceDataGetter::sharedInstance(); }

    // A failed assertion in here leaves this helper only, and the calling test goes on. The
    // failure is still recorded.
    void logIn(const std::string& phone) {
        ASSERT_TRUE(
            VLMAccountManager::sharedInstance().saveAccount(VLMAccount(phone, "secret", std::nullopt, 1)));
    }

    // Starts a load and waits for its one answer.
    template <class T>
    std::optional<std::vector<T>> await(
        const std::function<void(VLMFinanceDataGetter::ListCallback<T>)>& start) {
        // The result keeps three outcomes apart: no value when the getter reports no list, an
        // empty vector when it reports an empty one, and rows. The callback writes to locals of
        // this call, so it has to arrive before the function returns. Callers name T themselves,
        // because it cannot be deduced from a generic lambda.
        bool done = false;
        std::optional<std::vector<T>> result;
        start([&](std::optional<std::vector<T>> list) {
            EXPECT_FALSE(done) << "called back twice";
            result = std::move(list);
            done = true;
        });
        EXPECT_TRUE(loop().runUntil([&] { return done; }, 10s));
        return result;
    }
    std::optional<std::vector<VLMStockRanking>> hotStocks() {
        return await<VLMStockRanking>([&](auto done) { getter().updateHotestStocks(std::move(done)); });
    }
    std::optional<std::vector<VLMStockRanking>> selfStocks() {
        return await<VLMStockRanking>([&](auto done) { getter().updateSelfStocks(std::move(done)); });
    }
    std::optional<std::vector<VLMStockRanking>> search(const std::string& text) {
        return await<VLMStockRanking>(
            [&](auto done) { getter().searchStocksForString(text, std::move(done)); });
    }
    std::optional<std::vector<VLMFinanceData>> index() {
        return await<VLMFinanceData>([&](auto done) { getter().updateMarketIndex(std::move(done)); });
    }

    sim::Request lastRequest() { return sim().journal().last("GET", financeHost()); }
};

// ---- signing and the user id ----------------------------------------------------------------------

TEST_F(FinanceClientTest, EveryRequestCarriesTheAccessKeyAndSourceAndNoUidWithoutAnAccount) {
    auto rows = hotStocks();
    ASSERT_TRUE(rows && !rows->empty());
    // The hottest first, with its turnover, read from the service's GBK.
    EXPECT_EQ((*rows)[0].stockNameZH, "鸥矶财富");
    EXPECT_DOUBLE_EQ((*rows)[0].tun, 9.46);
    // The callback's list and the shared property must come from the same answer, so their sizes
    // agree.
    EXPECT_EQ(getter().hotStocks->size(), rows->size());
    auto request = lastRequest();
    EXPECT_EQ(request.scheme, "http");
    EXPECT_EQ(request.path, "/portalmobile/api/company/tun.json");
    EXPECT_EQ(request.query, "sort=-1&limit=20");
    EXPECT_EQ(request.header("accessKey"), plat::BuildSettings::shared().string("financeAccessKey"));
    EXPECT_EQ(request.header("source"), "velmora");
    // Counting the header tells one that is absent from one that is sent empty.
    EXPECT_EQ(request.headers.count("uid"), 0u);
    EXPECT_FALSE(getter().uid());
}

TEST_F(FinanceClientTest, AWrongAccessKeyIsRefusedByTheService) {
    plat::BuildSettings::shared().set("financeAccessKey", "WRONGKEY000000000000");
    // One seeded row makes a kept list distinguishable from one replaced by the refusal's empty
    // answer.
    getter().hotStocks = std::vector<VLMStockRanking>(1);
    auto rows = hotStocks();
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
    EXPECT_EQ(getter().hotStocks->size(), 1u);  // a refusal keeps the last list
    // The index treats a refusal differently from the rankings: its callback gets no list at all,
    // where theirs gets an empty one.
    EXPECT_FALSE(index());
}

TEST_F(FinanceClientTest, TheUidIsThePhoneNumberUnderThePassPhraseAndStaysOnceKnown) {
    logIn(kPhone);
    ASSERT_TRUE(hotStocks());
    const std::string uid = lastRequest().header("uid");
    // Thirty-two hex digits stand for 16 bytes, the size of one AES block.
    EXPECT_EQ(uid.size(), 32u);
    // Decoding and encoding again in upper case gives back the same text only if it was upper-case
    // hex to begin with.
    EXPECT_EQ(uid, plat::hexEncode(*plat::hexDecode(uid), true));  // upper-case hex
    EXPECT_EQ(VLMHexAESCipher::decrypt(uid, plat::BuildSettings::shared().string("financePassPhrase")),
              kPhone);
    EXPECT_EQ(getter().uid(), uid);

    // Kept for the process: another account and a log-out still send the first id.
    logIn(kOtherPhone);
    ASSERT_TRUE(hotStocks());
    EXPECT_EQ(lastRequest().header("uid"), uid);
    VLMAccountManager::sharedInstance().deleteAccount();
    ASSERT_TRUE(hotStocks());
    EXPECT_EQ(lastRequest().header("uid"), uid);
}

TEST_F(FinanceClientTest, OwnStocksWithoutAnAccountAnswerAtOnceAndSendNothing) {
    // Three seeded rows show that the early answer leaves the stored list alone.
    getter().selfStocks = std::vector<VLMStockRanking>(3);
    bool called = false;
    getter().updateSelfStocks([&](std::optional<std::vector<VLMStockRanking>> rows) {
        EXPECT_FALSE(rows);
        called = true;
    });
    EXPECT_TRUE(called);  // before the call returned
    // Lets a request that was merely queued go out, so that the empty journal below means
    // something.
    settle();
    EXPECT_EQ(sim().journal().size(), 0u);
    EXPECT_EQ(getter().selfStocks->size(), 3u);
}

TEST_F(FinanceClientTest, OwnStocksAreSignedWithTheUserIdTheTimeAndTheToken) {
    logIn(kPhone);
    auto rows = selfStocks();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);  // the service honours limit=2
    EXPECT_EQ((*rows)[0].code, "712406_KS");
    EXPECT_EQ((*rows)[0].stockNameZH, "岚泉酒业");
    // The own-stocks answer has one plain name per row, which is read as the Chinese one, so the
    // English name has no value.
    EXPECT_FALSE((*rows)[0].stockNameEN);
    EXPECT_DOUBLE_EQ((*rows)[0].price, 1688.00);
    EXPECT_EQ(getter().selfStocks->size(), 2u);

    auto request = lastRequest();
    EXPECT_EQ(request.path, "/velmora/get");
    const std::string uid = *request.formValue("uid");
    // Whole seconds, rounded down: 1000.9 gives 1000. It is taken after the answer, so it matches
    // only while the clock is still in the second in which the request was signed.
    const auto time = static_cast<long long>(std::floor(plat::currentClock().wallNow()));
    // The token is the MD5 of the uid, a constant text and the time, joined in that order with no
    // separators. The time in the query and the one in the token must be the same number, and the
    // order of the parameters is checked too.
    EXPECT_EQ(request.query, "uid=" + uid + "&time=" + std::to_string(time) + "&token=" +
                                 plat::md5Hex(uid + "kf8s2q" + std::to_string(time)) + "&limit=2");
    EXPECT_EQ(VLMHexAESCipher::decrypt(uid, plat::BuildSettings::shared().string("financePassPhrase")),
              kPhone);
}

TEST_F(FinanceClientTest, AnOwnStocksErrorEnvelopeEmptiesTheList) {
    logIn(kPhone);
    // A first good load fills the property with two rows, so the empty list at the end must come
    // from the second answer.
    ASSERT_EQ(selfStocks()->size(), 2u);
    // A token the service does not accept: it answers an object, which has no rows.
    plat::BuildSettings::shared().set("financeTokenConstant", "zzzzzz");
    auto rows = selfStocks();
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
    // The property has to hold an empty list and not lose its value. Rankings behave otherwise: a
    // refusal leaves their old rows in place.
    ASSERT_TRUE(getter().selfStocks);
    EXPECT_TRUE(getter().selfStocks->empty());
}

TEST_F(FinanceClientTest, AFailureLogsItsBodyText) {
    logIn(kPhone);
    sim::serveFinanceFault(sim(), "/portalmobile/api/company/tun.json", FinanceFault::ErrorStatus);
    EXPECT_FALSE(hotStocks());
    // The uid is known by now, as the failed request was sent with it. It is fetched to prove that
    // it stays out of the log.
    const std::string uid = *getter().uid();
    // Log lines may still be waiting to be written, so they are flushed before the text is read.
    plat::log::flush();
    const std::string log = allLogText();
    const auto line = log.find("updateHotestStocks - failure, responseString:");
    ASSERT_NE(line, std::string::npos);
    // The search starts at the failure's own line, so the same words earlier in the log do not
    // count.
    EXPECT_NE(log.find("Bad Gateway", line), std::string::npos);
    // Neither the uid nor the phone number it is made from may appear anywhere in the log, not
    // just on the failure line.
    EXPECT_EQ(log.find(uid), std::string::npos);
    EXPECT_EQ(log.find(kPhone), std::string::npos);
}

// A large error body goes to the log cut to a few kilobytes, with its length.
TEST_F(FinanceClientTest, ALargeErrorBodyIsLoggedCutWithItsLength) {
    // The prefix has 12 characters and 512 << 10 is 524288, so the body is 524300 bytes long. The
    // log must give that full length although it shows only the start.
    const std::string body = "Bad Gateway " + std::string(512u << 10, 'x');
    sim().route(financeHost(), "GET", "/portalmobile/api/company/tun.json",
                [&](const sim::Request&) { return sim::Response::text(body, "text/html", 502); });
    EXPECT_FALSE(hotStocks());
    plat::log::flush();
    const std::string log = allLogText();
    const auto line = log.find("updateHotestStocks - failure, responseString:Bad Gateway");
    ASSERT_NE(line, std::string::npos);
    const auto end = log.find('\n', line);
    // The length is measured from the label to the end of its line, or to the end of the log if no
    // newline follows. The limit is 8 << 10 = 8192 bytes.
    EXPECT_LT((end == std::string::npos ? log.size() : end) - line, 8u << 10);
    EXPECT_NE(log.find("(" + std::to_string(body.size()) + " bytes in all)", line), std::string::npos);
}

// ---- request shapes -------------------------------------------------------------------------------

TEST_F(FinanceClientTest, ASearchTextReachesTheServiceAsOneQueryValue) {
    // The text holds a space, "&", "=" and "+", which would split or change the query if sent as
    // they are, and characters outside ASCII.
    const std::string text = "岚泉 a&b=c+d";
    ASSERT_TRUE(search(text));
    auto request = lastRequest();
    EXPECT_EQ(request.formValue("key"), text);
    EXPECT_EQ(request.formValue("limit"), "20");
    // The decoded value was checked above; this pins the encoded form and the order of the
    // parameters.
    EXPECT_EQ(request.query, "key=" + plat::Url::encodeQueryValue(text) + "&limit=20");

    auto rows = search("岚泉");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].code, "712406_KS");
    // The market suffix after the underscore is cut off; the stored code keeps it.
    EXPECT_EQ((*rows)[0].trimmedCode(), "712406");
    EXPECT_EQ((*rows)[0].stockNameEN, "Lanquan Distillery");
}

TEST_F(FinanceClientTest, AnIndustryCodeIsEncodedAndItsStocksRead) {
    auto rows = await<VLMStockRanking>(
        [&](auto done) { getter().getIndustryCompanyArray("HY0102", std::move(done)); });
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 4u);
    EXPECT_EQ((*rows)[0].code, "460014_LV");  // sort=1: the lowest change first
    EXPECT_EQ((*rows)[0].stockNameZH, "汐晖银行");
    EXPECT_EQ(lastRequest().query, "code=HY0102&sort=1");

    ASSERT_TRUE(await<VLMStockRanking>(
        [&](auto done) { getter().getIndustryCompanyArray("A&B C", std::move(done)); }));
    // "&" becomes %26, so it cannot start a new parameter, and the space becomes %20, not "+".
    EXPECT_EQ(lastRequest().query, "code=A%26B%20C&sort=1");
}

// The industry page opens the companies of a ranked industry: each one the ranking names has some,
// also an industry whose stocks are not among the market's leaders.
TEST_F(FinanceClientTest, EveryRankedIndustryListsItsOwnCompanies) {
    auto industries =
        await<VLMIndustryRanking>([&](auto done) { getter().updateIndustryUpRanking(std::move(done)); });
    ASSERT_TRUE(industries);
    ASSERT_FALSE(industries->empty());
    for (const auto& industry : *industries) {
        SCOPED_TRACE(industry.code.value_or("?"));
        // The load below dereferences the code, so a missing one must stop the test here.
        ASSERT_TRUE(industry.code);
        auto rows = await<VLMStockRanking>(
            [&](auto done) { getter().getIndustryCompanyArray(*industry.code, std::move(done)); });
        ASSERT_TRUE(rows);
        EXPECT_FALSE(rows->empty());
    }
}

TEST_F(FinanceClientTest, NewsComesFromPort888AndReplacesTheSharedList) {
    auto rows =
        await<VLMFinanceNewsInfo>([&](auto done) { getter().updateNewsWithStart(0, 3, std::move(done)); });
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].title, "两市早盘震荡走高，新能源车板块领涨");
    EXPECT_EQ((*rows)[0].nameZh, "翎动汽车");
    EXPECT_EQ((*rows)[1].type, 1);
    EXPECT_EQ((*rows)[2].pdt, "2026-03-02 09:55:12");
    auto request = lastRequest();
    // The journal finds this request under the plain host name; the port shows up in the Host
    // header alone.
    EXPECT_EQ(request.header("Host"), financeHost() + ":888");
    EXPECT_EQ(request.query, "start=0&limit=3");

    // The list screen's twenty replace the page's three; the last answer wins.
    ASSERT_EQ(await<VLMFinanceNewsInfo>([&](auto done) {
                  getter().updateNewsWithStart(0, 20, std::move(done));
              })->size(),
              20u);
    // Twenty, not 23: a load replaces the shared list and does not append to it.
    EXPECT_EQ(getter().newslist->size(), 20u);
}

TEST_F(FinanceClientTest, ASlowServiceTimesOutAfter45SecondsWithNoList) {
    // The service takes the request but holds its answer until releaseWaits(), so the client's own
    // time limit has to end the load.
    sim::serveFinanceFault(sim(), "/portalmobile/api/company/tun.json", FinanceFault::Held);
    getter().hotStocks = std::vector<VLMStockRanking>(2);
    bool done = false;
    getter().updateHotestStocks([&](std::optional<std::vector<VLMStockRanking>> rows) {
        EXPECT_FALSE(rows);
        done = true;
    });
    // Waits until the request has reached the service, so the 44 seconds that follow are not used
    // up before it is sent.
    ASSERT_TRUE(loop().runUntil([&] { return sim().journal().size() > 0; }, 10s));
    loop().runFor(44s);
    EXPECT_FALSE(done);
    // Now 46 seconds have passed since the request arrived, one more than the limit. The two steps
    // place the timeout between 44 and 46 seconds.
    loop().runFor(2s);
    EXPECT_TRUE(loop().runUntil([&] { return done; }, 10s));
    // A timeout counts as a failure, so the two seeded rows are still there.
    EXPECT_EQ(getter().hotStocks->size(), 2u);
    // Lets go of the held request before the fixture stops the simulator.
    sim().releaseWaits();
}

// ---- the index roles ------------------------------------------------------------------------------

// The dashboard's index tile reads the city feed, the finance page the finance service: one market,
// one quote.
TEST_F(FinanceClientTest, TheDashboardAndTheFinancePageQuoteTheSameCompositeIndex) {
    // This load fills the composite index property that the city feed's quote is compared with.
    ASSERT_TRUE(index());
    ASSERT_TRUE(getter().kessmont);
    std::optional<VLMMarketIndexDetail> city;
    bool answered = false;
    VLMMarketIndexDataGetter::sharedInstance().updateFromCache(false, [&](auto snapshot) {
        city = snapshot;
        answered = true;
    });
    ASSERT_TRUE(loop().runUntil([&] { return answered; }, 10s));
    ASSERT_TRUE(city);
    EXPECT_DOUBLE_EQ(city->current, getter().kessmont->current);
    EXPECT_DOUBLE_EQ(city->change, getter().kessmont->change);
    // The percentages may differ by rounding to two decimals, hence 0.005, half a unit of the
    // second one. The current value and the change must agree exactly or nearly so.
    EXPECT_NEAR(city->percentChange, getter().kessmont->percent, 0.005);
    // The change is counted from the closing price: close plus change gives the current value.
    EXPECT_NEAR(city->closePri + city->change, city->current, 0.005);
    EXPECT_LE(city->minPri, city->current);
    EXPECT_GE(city->maxPri, city->current);
}

TEST_F(FinanceClientTest, IndexQuotesTakeTheirRolesByMarker) {
    auto quotes = index();
    ASSERT_TRUE(quotes);
    ASSERT_EQ(quotes->size(), 5u);  // the unmarked one is only in the list
    // The name comes from the answer's "code" field, the same field in which the marker for the
    // role is looked up.
    EXPECT_EQ(getter().kessmont->name, "凯证综合指数");
    EXPECT_DOUBLE_EQ(getter().kessmont->current, 3287.45);
    EXPECT_DOUBLE_EQ(getter().kessmont->percent, 1.23);
    EXPECT_EQ(getter().shenzhen->name, "洛证成份指数");
    EXPECT_EQ(getter().dow->name, "道琼斯工业指数");
    EXPECT_EQ(getter().hsi->name, "恒生指数");

    // No marker: every quote comes back and no role changes; two home quotes: the later stays.
    sim::serveFinanceAnswer(sim(), "/portalmobile/api/index.json",
                            {{"code", 200},
                             {"message", Json::array({{{"code", "成长板指数"}, {"val", 1}},
                                                      {{"code", "蓝筹50指数"}, {"val", 2}}})}});
    ASSERT_EQ(index()->size(), 2u);
    // The earlier quote survives an answer that has no marker, although that answer was accepted
    // and its two rows were returned.
    EXPECT_EQ(getter().kessmont->name, "凯证综合指数");
    sim::serveFinanceAnswer(
        sim(), "/portalmobile/api/index.json",
        {{"code", 200},
         {"message", Json::array({{{"code", "凯证A股"}, {"val", 1}}, {{"code", "凯证B股"}, {"val", 2}}})}});
    ASSERT_EQ(index()->size(), 2u);
    // Both quotes carry the same marker, so both are assigned in turn and the second overwrites
    // the first.
    EXPECT_EQ(getter().kessmont->name, "凯证B股");
    // A role that the answer does not mention keeps its quote from the first load.
    EXPECT_EQ(getter().shenzhen->name, "洛证成份指数");
}

// ---- every feed's answers -------------------------------------------------------------------------

// What a load left: its callback's list, and the property it feeds.
enum class Got { NoList, Empty, Rows };
// Kept means the seeded row is still there, Emptied that an empty list replaced it, Filled that
// new rows did. None means no value, and also stands for feeds that have no property.
enum class Prop { None, Kept, Emptied, Filled };

// Describes one feed without its row type, so feeds with different rows fit into one table. The
// callback therefore passes on a row count, not the rows.
struct FeedDef {
    std::string name;
    std::string path;
    // Seeds the property with one marked row, starts the load, and reports the property afterwards.
    std::function<void(VLMFinanceDataGetter&, std::function<void(std::optional<std::size_t>)>)> start;
    std::function<Prop(VLMFinanceDataGetter&)> property;
};

// Adapts a count callback to a list callback. No list stays without a value, an empty list becomes
// 0 and three rows become 3, so the first two outcomes remain distinct. The callback is copied in,
// as it must outlive the call that starts the load.
template <class T>
auto countOf(std::function<void(std::optional<std::size_t>)> done) {
    return [done](std::optional<std::vector<T>> list) {
        done(list ? std::optional<std::size_t>(list->size()) : std::nullopt);
    };
}

template <class T>
Prop listProp(const std::optional<std::vector<T>>& list) {
    if (!list) return Prop::None;
    // A single row without a code is taken for the seeded one. This test has to come before the
    // last line, which would report it as Filled. A good answer in these cases must therefore not
    // consist of one row without a code.
    if (list->size() == 1 && !(*list)[0].code) return Prop::Kept;
    return list->empty() ? Prop::Emptied : Prop::Filled;
}

// Builds the definition for a feed whose load takes just a callback and whose list has its own
// property. Both member pointers share T, so a load cannot be paired with a property of another
// row type.
template <class T>
FeedDef listFeed(std::string name, std::string path,
                 std::optional<std::vector<T>> VLMFinanceDataGetter::*property,
                 void (VLMFinanceDataGetter::*load)(VLMFinanceDataGetter::ListCallback<T>)) {
    return {name, path,
            [property, load](VLMFinanceDataGetter& g, auto done) {
                // Seeding happens right before the load, so whatever the property holds afterwards
                // can be told from the old row.
                g.*property = std::vector<T>(1);  // one row without a code marks the old list
                (g.*load)(countOf<T>(done));
            },
            [property](VLMFinanceDataGetter& g) { return listProp(g.*property); }};
}

// Rankings, hot stocks and own stocks share the listFeed() pattern. The others are written out:
// the index feeds roles and not a list property, news takes a start and a limit, and detail and
// search keep nothing. The up and down rankings use the same path, so a fault set there would hit
// both, but a case loads one feed.
std::vector<FeedDef> feeds() {
    using G = VLMFinanceDataGetter;
    return {
        {"index", "/portalmobile/api/index.json",
         [](G& g, auto done) {
             // The seeded quote has no name, so a name afterwards proves that a new quote took the
             // role. The index thus reports just Filled or Kept.
             g.kessmont = VLMFinanceData{};
             g.updateMarketIndex(countOf<VLMFinanceData>(done));
         },
         [](G& g) { return g.kessmont && g.kessmont->name ? Prop::Filled : Prop::Kept; }},
        listFeed<VLMStockRanking>("companyUp", "/portalmobile/api/company/ratio.json", &G::companyUpRanking,
                                  &G::updateCompanyUpRanking),
        listFeed<VLMStockRanking>("companyDown", "/portalmobile/api/company/ratio.json",
                                  &G::companyDownRanking, &G::updateCompanyDownRanking),
        listFeed<VLMIndustryRanking>("industryUp", "/portalmobile/api/industry/ratio.json",
                                     &G::industryUpRanking, &G::updateIndustryUpRanking),
        listFeed<VLMIndustryRanking>("industryDown", "/portalmobile/api/industry/ratio.json",
                                     &G::industryDownRanking, &G::updateIndustryDownRanking),
        listFeed<VLMStockRanking>("hot", "/portalmobile/api/company/tun.json", &G::hotStocks,
                                  &G::updateHotestStocks),
        listFeed<VLMStockRanking>("self", "/velmora/get", &G::selfStocks, &G::updateSelfStocks),
        {"news", "/portalmobile/api/stock/strategy",
         [](G& g, auto done) {
             g.newslist = std::vector<VLMFinanceNewsInfo>(1);
             g.updateNewsWithStart(0, 3, countOf<VLMFinanceNewsInfo>(done));
         },
         [](G& g) { return listProp(g.newslist); }},
        {"detail", "/portalmobile/api/industry/detail.json",
         [](G& g, auto done) { g.getIndustryCompanyArray("HY0103", countOf<VLMStockRanking>(done)); },
         [](G&) { return Prop::None; }},
        {"search", "/portalmobile/api/company/search.json",
         [](G& g, auto done) { g.searchStocksForString("银行", countOf<VLMStockRanking>(done)); },
         [](G&) { return Prop::None; }},
    };
}

struct FeedCase {
    std::string name;
    FeedDef feed;
    std::optional<FinanceFault> fault;  // none: the service's good answer
    Got got;
    Prop prop;
};

// gtest finds this by its name and signature and prints the case's name in messages; without it,
// it would fall back on a dump of the object's bytes.
void PrintTo(const FeedCase& c, std::ostream* os) {
    *os << c.name;
}

// How each kind of feed treats each answer.
std::vector<FeedCase> feedCases() {
    // One row per kind of answer, with columns for the kinds of feed. First come the callback
    // results, then the property results; keyless feeds have no property column.
    struct Rule {
        std::optional<FinanceFault> fault;
        const char* label;
        Got index, ranking, keyless, self, news;  // keyless: industry detail and search
        Prop indexProp, rankingProp, selfProp, newsProp;
    };
    // An error status gives no list and changes nothing. A refusal gives the rankings an empty
    // list but keeps their property, while own stocks and news are emptied. An accepted answer
    // without rows empties the rankings as well. A wrong charset has the same outcome as a
    // refusal, since the body then reads as an empty object with no code 200 in it.
    const Rule rules[] = {
        {std::nullopt, "good", Got::Rows, Got::Rows, Got::Rows, Got::Rows, Got::Rows, Prop::Filled,
         Prop::Filled, Prop::Filled, Prop::Filled},
        {FinanceFault::ErrorStatus, "errorStatus", Got::NoList, Got::NoList, Got::NoList, Got::NoList,
         Got::NoList, Prop::Kept, Prop::Kept, Prop::Kept, Prop::Kept},
        {FinanceFault::Refused, "refused", Got::NoList, Got::Empty, Got::Empty, Got::Empty, Got::Empty,
         Prop::Kept, Prop::Kept, Prop::Emptied, Prop::Emptied},
        {FinanceFault::WrongShape, "wrongShape", Got::Empty, Got::Empty, Got::Empty, Got::Empty, Got::Empty,
         Prop::Kept, Prop::Emptied, Prop::Emptied, Prop::Emptied},
        {FinanceFault::EmptyList, "emptyList", Got::Empty, Got::Empty, Got::Empty, Got::Empty, Got::Empty,
         Prop::Kept, Prop::Emptied, Prop::Emptied, Prop::Emptied},
        {FinanceFault::WrongCharset, "wrongCharset", Got::NoList, Got::Empty, Got::Empty, Got::Empty,
         Got::Empty, Prop::Kept, Prop::Kept, Prop::Emptied, Prop::Emptied},
    };
    std::vector<FeedCase> cases;
    // Pairs each of the ten feeds with each of the six answers, which makes 60 cases.
    for (const auto& feed : feeds()) {
        for (const auto& rule : rules) {
            // The ranking columns are the default and the name checks below replace them. A new
            // feed is judged as a ranking unless it gets a check of its own here.
            Got got = rule.ranking;
            Prop prop = rule.rankingProp;
            // The comma keeps both assignments under the one condition; with a semicolon the
            // second would run for every feed.
            if (feed.name == "index") got = rule.index, prop = rule.indexProp;
            if (feed.name == "self") got = rule.self, prop = rule.selfProp;
            if (feed.name == "news") got = rule.news, prop = rule.newsProp;
            if (feed.name == "detail" || feed.name == "search") got = rule.keyless, prop = Prop::None;
            // Gives names such as "hot_refused". Feed names and labels use letters only, as gtest
            // accepts just letters, digits and underscores in test names.
            cases.push_back({feed.name + "_" + rule.label, feed, rule.fault, got, prop});
        }
    }
    return cases;
}

// Adds the parameter to the existing fixture, so these cases use the same login, loop and
// simulator helpers as the plain tests.
class FeedAnswerTest : public FinanceClientTest, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(FeedAnswerTest, CallsBackOnceAndFeedsItsPropertyAsTheAnswerSays) {
    const FeedCase& c = GetParam();
    // Own stocks without an account would answer at once with no list and never reach the service.
    // The other feeds do not need the login.
    logIn(kPhone);
    // The fault has to be in place before the load starts; without one, the simulator gives its
    // regular answer.
    if (c.fault) sim::serveFinanceFault(sim(), c.feed.path, *c.fault);
    bool done = false;
    std::optional<std::size_t> count;
    c.feed.start(getter(), [&](std::optional<std::size_t> n) {
        EXPECT_FALSE(done) << "called back twice";
        count = n;
        done = true;
    });
    // Must stop the test on a timeout, because the count would then look like a load that reported
    // no list.
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    switch (c.got) {
        case Got::NoList:
            EXPECT_FALSE(count);
            break;
        case Got::Empty:
            // A count without a value does not equal 0, so an empty list and no list cannot be
            // confused here.
            EXPECT_EQ(count, 0u);
            break;
        case Got::Rows:
            ASSERT_TRUE(count);
            EXPECT_GT(*count, 0u);
            break;
    }
    EXPECT_EQ(c.feed.property(getter()), c.prop);
}

// gtest calls feedCases() while it registers the tests, before a fixture exists. The table
// therefore holds functions that receive the getter later and must not touch the simulator itself.
INSTANTIATE_TEST_SUITE_P(Feeds, FeedAnswerTest, ::testing::ValuesIn(feedCases()), CaseName());

// ---- reading answers ------------------------------------------------------------------------------

TEST(FinanceAnswerReading, TrimmedCodeIsTheCodeUpToItsFirstUnderscore) {
    // The first underscore decides, so "A_B_C" gives "A". A leading one gives an empty text, which
    // is not the same as the missing code in the last pair.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
        {"ABC_DEF", "ABC"}, {"A_B_C", "A"}, {"ABC", "ABC"}, {"_ABC", ""}, {std::nullopt, std::nullopt}};
    for (const auto& [code, trimmed] : cases) {
        VLMStockRanking row;
        row.code = code;
        EXPECT_EQ(row.trimmedCode(), trimmed) << code.value_or("(none)");
    }
}

TEST(FinanceAnswerReading, OnlyCode200AcceptsInAnyNumericForm) {
    const Json rows = Json::array({{{"code", "712406_KS"}}});
    // A whole number, a floating-point number and a text are accepted alike as long as they read
    // as 200.
    for (const Json& code : {Json(200), Json(200.0), Json("200")})
        EXPECT_TRUE(VLMFinanceDataGetter::parseCompanyRanking({{"code", code}, {"message", rows}}).accepted)
            << code;
    // An array that holds 200 is not unwrapped, and null does not pass as a missing check.
    for (const Json& code : {Json(201), Json("OK"), Json(nullptr), Json::array({200})})
        EXPECT_FALSE(VLMFinanceDataGetter::parseCompanyRanking({{"code", code}, {"message", rows}}).accepted)
            << code;
    // The answer itself must be an object; here the rows' array is wrapped in another array and
    // has no code to look at.
    EXPECT_FALSE(VLMFinanceDataGetter::parseCompanyRanking(Json::array({rows})).accepted);
    // The news feed does not look at the code.
    EXPECT_EQ(
        VLMFinanceDataGetter::parseNews({{"code", 500}, {"message", Json::array({{{"id", "n1"}}})}}).size(),
        1u);
}

TEST(FinanceAnswerReading, OnlyTheHottestStocksReadTheTurnoverAndOnlyOneIndustryReadsSecu) {
    // "code" and "secu" hold different values on purpose, so the code in a parsed row shows which
    // of the two keys was read. The price is a text, to check that it is read as a number as well.
    const Json answer = {{"code", 200},
                         {"message", Json::array({{{"code", "468133_LV"},
                                                   {"secu", "460014_LV"},
                                                   {"name", {{"szh", "鸥矶财富"}, {"en", "Ouji Wealth"}}},
                                                   {"price", "13.05"},
                                                   {"ratio", 10.02},
                                                   {"tun", 9.46}}})}};
    const auto hot = VLMFinanceDataGetter::parseHotStocks(answer).rows.at(0);
    EXPECT_DOUBLE_EQ(hot.tun, 9.46);
    EXPECT_DOUBLE_EQ(hot.price, 13.05);
    EXPECT_EQ(hot.stockNameEN, "Ouji Wealth");
    // The answer has a turnover of 9.46, but the ordinary ranking ignores it and leaves 0.
    EXPECT_EQ(VLMFinanceDataGetter::parseCompanyRanking(answer).rows.at(0).tun, 0);
    // For one industry the rows lie a level deeper, under the industry's code inside "message".
    const Json detail = {{"code", 200}, {"message", {{"HY0102", answer["message"]}}}};
    EXPECT_EQ(VLMFinanceDataGetter::parseIndustryDetail(detail).rows.at(0).code, "460014_LV");
    // Own stocks come as a bare array with no code or message around it, and the name is a plain
    // text instead of an object with languages.
    const auto own =
        VLMFinanceDataGetter::parseSelfStocks(Json::array({{{"code", "712406_KS"}, {"name", "岚泉酒业"}}}));
    EXPECT_EQ(own.at(0).stockNameZH, "岚泉酒业");
    EXPECT_FALSE(own.at(0).stockNameEN);
}

TEST(FinanceAnswerReading, ElementsThatAreNoObjectsGiveEmptyRowsExceptInTheSearch) {
    // The number 7 still takes up a row, so the list keeps its length; the row's texts have no
    // value and its price is 0.
    auto ranking = VLMFinanceDataGetter::parseCompanyRanking({{"code", 200}, {"message", Json::array({7})}});
    ASSERT_EQ(ranking.rows.size(), 1u);
    EXPECT_FALSE(ranking.rows[0].code);
    EXPECT_FALSE(ranking.rows[0].stockNameZH);
    EXPECT_EQ(ranking.rows[0].price, 0);

    // In a search answer the stock code is the key of the element, and the names are in its value.
    // Four elements go in and three rows come out, since the number is skipped.
    auto search = VLMFinanceDataGetter::parseSearch(
        {{"code", 200},
         {"message", Json::array({7,
                                  {{"710000_KS", "not an object"}},
                                  Json::object(),
                                  {{"460014_LV", {{"szh", "汐晖银行"}, {"en", 5}}}, {"ignored", 1}}})}});
    ASSERT_EQ(search.rows.size(), 3u);
    EXPECT_EQ(search.rows[0].code, "710000_KS");
    // A value that is not an object costs the row its names but not its code.
    EXPECT_FALSE(search.rows[0].stockNameZH);
    // The empty object still gives a row, one without a code.
    EXPECT_FALSE(search.rows[1].code);
    // The second key, "ignored", neither adds a row nor replaces the code.
    EXPECT_EQ(search.rows[2].code, "460014_LV");
    EXPECT_EQ(search.rows[2].stockNameZH, "汐晖银行");
    // A number in place of a name is turned into its text.
    EXPECT_EQ(search.rows[2].stockNameEN, "5");
}

TEST(FinanceAnswerReading, TheBodyIsReadInItsDeclaredCharset) {
    const std::string json = R"({"code":200,"message":[{"code":"恒生指数"}]})";
    // The same JSON is encoded to GBK here, so both reads below must give the same text from
    // different bytes.
    auto gbk = plat::encodeFromUTF8(json, "GBK");
    ASSERT_TRUE(gbk);
    EXPECT_EQ(VLMFinanceDataGetter::answerJson(*gbk, "gbk")["message"][0]["code"], "恒生指数");
    // Without a declared charset the body is read as UTF-8.
    EXPECT_EQ(VLMFinanceDataGetter::answerJson(json, std::nullopt)["message"][0]["code"], "恒生指数");
    // GBK bytes read as UTF-8, an unknown charset, a bare number: no value.
    EXPECT_EQ(VLMFinanceDataGetter::answerJson(*gbk, "utf-8"), Json::object());
    EXPECT_EQ(VLMFinanceDataGetter::answerJson(json, "x-unknown"), Json::object());
    EXPECT_EQ(VLMFinanceDataGetter::answerJson("200", std::nullopt), Json::object());
    // A hundred thousand open brackets are broken JSON and also very deep nesting. Reading them
    // must end in "no value" and must not use up the stack.
    EXPECT_EQ(VLMFinanceDataGetter::answerJson(std::string(100000, '['), std::nullopt), Json::object());
}

}  // namespace
