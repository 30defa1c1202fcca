// Every city feed against the simulator: what each answer leaves stored and hands to the callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/city/VLMAQIDataGetter.h"
#include "module/city/VLMFoodPriceDataGetter.h"
#include "module/city/VLMGasDataGetter.h"
#include "module/city/VLMLotteryDataGetter.h"
#include "module/city/VLMMarketIndexDataGetter.h"
#include "module/city/VLMPlateDataGetter.h"
#include "module/city/VLMRiversDataGetter.h"
#include "module/city/VLMRoadDataGetter.h"
#include "module/city/VLMSportsDataGetter.h"
#include "module/city/VLMTrafficDataGetter.h"
#include "module/city/VLMWaterQualityDataGetter.h"
#include "module/city/VLMWeatherInfoGetter.h"
#include "module/common/DateFormatting.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/net/UrlCache.h"
#include "tests/support/CaseName.h"
#include "tests/support/GzipOfZeros.h"
#include "tests/support/SimFixture.h"
#include "tests/support/SmallAnswerLimits.h"
#include "tools/sim/CityFeedEndpoints.h"
#include "tools/sim/WebService.h"

namespace {

using namespace std::chrono_literals;
using sim::CityFeed;
using sim::FeedFault;

// ---- short texts of what a feed stored or called back with ---------------------------------------

std::string text(const std::optional<std::string>& value) {
    // A missing value prints as "nil" and an empty string as nothing, so the expected texts can
    // tell the two apart.
    return value ? *value : "nil";
}

std::string number(double value) {
    char buffer[48];
    // %g keeps six significant digits and drops trailing zeros: 7.40 prints as 7.4 and -1e308 as
    // -1e+308. Expected texts have to be written in that form, and a difference beyond the sixth
    // digit does not show.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// "2026-03-01" in the city's zone, as the service wrote it.
std::string day(const std::optional<plat::Date>& date) {
    // The first ten characters are the date; the time of day is cut off, so two moments of the
    // same day read alike.
    return date ? standardStringFromDate(*date).substr(0, 10) : "nil";
}

// Sums up a list by its size and its two ends. A missing list gives "nil" and an empty one "[]",
// since many cases turn on that difference. A list of one item names it twice, as in "1 first X
// last X", and a change in the middle of a longer list goes unseen.
template <class T, class F>
std::string list(const std::optional<std::vector<T>>& items, F first) {
    if (!items) return "nil";
    // This return has to come before front() and back(), which are undefined on an empty vector.
    if (items->empty()) return "[]";
    return std::to_string(items->size()) + " first " + first(items->front()) + " last " +
           first(items->back());
}

std::string roads(const std::optional<std::vector<VLMRoadClosure>>& closures) {
    // A closure's parts show as a count, so 岚桥路/北向南/3 means three parts whose contents are not
    // compared.
    return list(closures, [](const VLMRoadClosure& c) {
        return text(c.road) + "/" + text(c.side) + "/" + std::to_string(c.parts.size());
    });
}

// Serves both the callback's three arguments and the getter's three fields, so one expected text
// can stand for either. A failed load hands over no list, 0 and no status, which reads "nil index
// 0 nil".
std::string traffic(const std::optional<std::vector<VLMTrafficInfo>>& roadsInfo, double index,
                    const std::optional<std::string>& status) {
    return list(roadsInfo,
                [](const VLMTrafficInfo& r) { return text(r.road) + " L" + std::to_string(r.level()); }) +
           " index " + number(index) + " " + text(status);
}

std::string matches(const std::vector<VLMFootballMatch>& list) {
    if (list.empty()) return "[]";
    // The first match stands for the whole list. Scores go through text(), so a match without a
    // result reads "nil:nil" and cannot be taken for 0:0.
    const auto& m = list.front();
    return std::to_string(list.size()) + " " + text(m.home) + " " + text(m.homeScore()) + ":" +
           text(m.awayScore()) + " " + text(m.away);
}

std::string plates(const std::optional<std::vector<VLMPlateInfo>>& auctions) {
    // A plate without any values still prints in full, as "nil 0 open next nil": dates fall back
    // to "nil", the price to 0 and the finished flag to open.
    return list(auctions, [](const VLMPlateInfo& p) {
        return day(p.time) + " " + number(p.lowest) + (p.finished ? " done" : " open") + " next " +
               day(p.nextAuction);
    });
}

std::string rivers(const std::optional<std::vector<VLMRiversQualityInfo>>& points) {
    // The quality is a plain string, not an optional, so it needs no text(); a point without a
    // usable level shows up as 未监测 in the expected texts. Latitude is printed before longitude.
    return list(points, [](const VLMRiversQualityInfo& p) {
        return text(p.name) + " " + p.quality + " " + number(p.latitude) + "," + number(p.longitude);
    });
}

std::string weather(const std::optional<VLMWeatherInfo>& info) {
    // "nil" here means that there is no weather at all. A weather whose members are all missing
    // reads "nil nil~nil nil AQI 0" instead, and the tests rely on that difference between a
    // failed load and an empty answer.
    if (!info) return "nil";
    return text(info->currentTemp) + " " + text(info->minTemp) + "~" + text(info->maxTemp) + " " +
           text(info->weather) + " AQI " + std::to_string(info->airQuality.aqi);
}

std::string aqi(const std::optional<std::vector<VLMAQIInfo>>& stations,
                const std::optional<VLMAQIInfo>& avg) {
    // The average is kept apart from the stations and printed after them. " avg nil" means there
    // is none, while " avg nil nil" is an average that has neither name nor index.
    return "stations " +
           list(stations, [](const VLMAQIInfo& s) { return text(s.name) + " " + text(s.index()); }) +
           " avg " + (avg ? text(avg->name) + " " + text(avg->index()) : "nil");
}

std::string kmxc(const std::optional<VLMMarketIndexDetail>& s) {
    if (!s) return "nil";
    // A snapshot without values prints as "nil 0 0 nil", which differs from the bare "nil" of no
    // snapshot.
    return text(s->index) + " " + number(s->current) + " " + number(s->change) + " " + day(s->time);
}

std::string gas(const std::optional<VLMGasInfo>& g) {
    if (!g) return "nil";
    // The order is diesel, 89, 92, 95, so "7.73 7.4 7.96 8.45" has diesel first. Every expected
    // price text follows it.
    return number(g->diesel) + " " + number(g->ron89) + " " + number(g->ron92) + " " + number(g->ron95);
}

std::string gasHistory(const std::optional<std::vector<VLMGasInfo>>& history) {
    // Only the day and the 92 price of an entry are shown; the other grades of the history are not
    // compared.
    return list(history, [](const VLMGasInfo& g) { return day(g.time) + " " + number(g.ron92); });
}

std::string foods(const std::optional<std::vector<VLMFoodPriceInfo>>& items) {
    return list(items, [](const VLMFoodPriceInfo& f) { return text(f.name) + " " + number(f.price); });
}

// The numbers are counted, not listed: "2026026 6+1" is an issue with six numbers and one extra. A
// missing list counts as 0 just like an empty one, but "nil" for no draw differs from "nil 0+0"
// for a draw without values.
std::string draw(const std::optional<VLMLotterySSQ>& ssq) {
    if (!ssq) return "nil";
    return text(ssq->issue) + " " + std::to_string(ssq->numbers ? ssq->numbers->size() : 0) + "+" +
           std::to_string(ssq->ex ? ssq->ex->size() : 0);
}

std::string lottery(const VLMLotteryDataGetter& g) {
    // Two of the games stand for all of them here. For the second, "nil" covers both no draw and a
    // draw without an issue, so it is the first that tells these states apart.
    return "ssq " + draw(g.lotterySSQ) + " qxc " + (g.lotteryQXC ? text(g.lotteryQXC->issue) : "nil");
}

std::string water(const std::optional<std::vector<VLMWaterQualityInfo>>& infos) {
    return list(infos, [](const VLMWaterQualityInfo& w) { return text(w.name) + " " + number(w.average); });
}

// ---- the feeds under test ---------------------------------------------------------------------------

// How a test drives one feed: an update that reports its callback's arguments as a text, and the
// text of what the feed keeps.
struct Feed {
    // Picks the simulator's path and answers for this feed; it has to match the getter that the
    // two functions below use, or the faults would be served to another feed.
    CityFeed feed;
    // Has to pass done exactly one call per update, because the fixture counts them. Where the
    // getter's own callback takes no arguments, the text is a fixed "called".
    std::function<void(bool fromCache, std::function<void(std::string)> done)> update;
    // Reads the getter at the moment of the call, so it gives the state after the latest answer
    // and not the state when the Feed was made.
    std::function<std::string()> stored;
    bool plain = true;  // over the plain base URL
};

// The getter's callback has no arguments, so a success and a failure both report "called"; what
// the load did can be seen in the stored text alone. The getter is a shared instance, and the
// cases for an empty cache count on it holding nothing when the test starts.
Feed roadFeed() {
    return {CityFeed::RoadClosures,
            [](bool fromCache, auto done) {
                VLMRoadDataGetter::sharedInstance().updateFromCache(fromCache, [done] { done("called"); });
            },
            [] { return roads(VLMRoadDataGetter::sharedInstance().closedRoads); }};
}

// The callback's values and the stored ones are checked separately, since they part ways on a
// failure: the callback is given nothing while the getter keeps its last roads, index and status.
Feed trafficFeed() {
    return {CityFeed::Traffic,
            [](bool fromCache, auto done) {
                VLMTrafficDataGetter::sharedInstance().updateFromCache(
                    fromCache, [done](auto roadsInfo, double index, auto status) {
                        done(traffic(roadsInfo, index, status));
                    });
            },
            [] {
                const auto& g = VLMTrafficDataGetter::sharedInstance();
                return traffic(g.roadsInfo, g.index, g.status);
            }};
}

Feed footballFeed() {
    return {CityFeed::Football,
            [](bool fromCache, auto done) {
                VLMSportsDataGetter::sharedInstance().updateFromCache(fromCache, [done] { done("called"); });
            },
            [] {
                const auto& g = VLMSportsDataGetter::sharedInstance();
                // Both match lists and the season go into one text, because an answer can empty
                // the lists and still leave the season as it was.
                return "current " + matches(g.current) + " next " + matches(g.next) + " " + text(g.season);
            }};
}

Feed plateFeed() {
    return {CityFeed::PlateAuctions,
            [](bool fromCache, auto done) {
                VLMPlateDataGetter::sharedInstance().updateFromCache(
                    fromCache, [done](auto auctions) { done(plates(auctions)); });
            },
            [] { return plates(VLMPlateDataGetter::sharedInstance().plateAuctions); }};
}

// Shares its getter with the auctions feed but has its own request, its own list and a callback
// without arguments.
Feed plateHistoryFeed() {
    return {CityFeed::PlateHistory,
            [](bool fromCache, auto done) {
                VLMPlateDataGetter::sharedInstance().updateHistoryFromCache(fromCache,
                                                                            [done] { done("called"); });
            },
            [] { return plates(VLMPlateDataGetter::sharedInstance().history); }};
}

Feed riversFeed() {
    return {CityFeed::Rivers,
            [](bool fromCache, auto done) {
                VLMRiversDataGetter::sharedInstance().updateFromCache(
                    fromCache, [done](auto points) { done(rivers(points)); });
            },
            [] { return rivers(VLMRiversDataGetter::sharedInstance().riversInfos); }};
}

// The weather takes no cache flag: both forms are a normal load.
Feed weatherFeed() {
    return {CityFeed::Weather,
            [](bool, auto done) {
                VLMWeatherInfoGetter::sharedInstance().update([done](auto info) { done(weather(info)); });
            },
            [] { return weather(VLMWeatherInfoGetter::sharedInstance().weatherInfo); }};
}

Feed weatherDetailFeed() {
    return {CityFeed::WeatherDetails,
            [](bool, auto done) {
                // The getter takes one callback for success and one for failure. Both lead to the
                // same done, so the fixture's count also catches an update that runs the two of
                // them.
                VLMWeatherInfoGetter::sharedInstance().getWeatherDetail(
                    [done](auto info, auto hours, auto days, auto indexes) {
                        // Each part can be missing by itself and then prints "nil", whereas a part
                        // that is present with an empty list prints 0.
                        done(weather(info) + " hours " +
                             (hours ? std::to_string(hours->hours.size()) : "nil") + " days " +
                             (days ? std::to_string(days->days.size()) : "nil") + " indexes " +
                             (indexes ? std::to_string(indexes->size()) : "nil"));
                    },
                    [done] { done("failure"); });
            },
            [] { return weather(VLMWeatherInfoGetter::sharedInstance().weatherInfo); }};
}

// One air-quality getter per test, as one per screen.
std::shared_ptr<VLMAQIDataGetter> aqiGetter;

// Makes a new getter on each call and puts it in the global that both functions read when they
// run. A second call within a test would therefore turn an earlier Feed towards the new getter.
// The closing false marks this feed as the one that goes over TLS.
Feed airQualityFeed() {
    aqiGetter = VLMAQIDataGetter::make();
    return {
        CityFeed::AirQuality,
        [](bool fromCache, auto done) { aqiGetter->updateFromCache(fromCache, [done] { done("called"); }); },
        [] { return aqi(aqiGetter->stations, aqiGetter->avgInfo); }, false};
}

Feed compositeIndexFeed() {
    return {CityFeed::CompositeIndex,
            [](bool fromCache, auto done) {
                VLMMarketIndexDataGetter::sharedInstance().updateFromCache(fromCache,
                                                                           [done](auto s) { done(kmxc(s)); });
            },
            [] { return kmxc(VLMMarketIndexDataGetter::sharedInstance().kmxcIndex); }};
}

Feed gasolineFeed() {
    return {CityFeed::Gasoline,
            [](bool fromCache, auto done) {
                VLMGasDataGetter::sharedInstance().updateFromCache(fromCache,
                                                                   [done](auto g) { done(gas(g)); });
            },
            [] { return gas(VLMGasDataGetter::sharedInstance().gasInfo); }};
}

// Shares its getter with the current prices but fills a separate list, so loading one does not
// stand in for loading the other.
Feed gasolineHistoryFeed() {
    return {CityFeed::GasolineHistory,
            [](bool fromCache, auto done) {
                VLMGasDataGetter::sharedInstance().updateHistoryFromCache(fromCache,
                                                                          [done] { done("called"); });
            },
            [] { return gasHistory(VLMGasDataGetter::sharedInstance().gasHistory); }};
}

Feed foodFeed() {
    return {CityFeed::FoodPrices,
            [](bool fromCache, auto done) {
                VLMFoodPriceDataGetter::sharedInstance().updateFromCache(
                    fromCache, [done](auto items) { done(foods(items)); });
            },
            [] { return foods(VLMFoodPriceDataGetter::sharedInstance().foods); }};
}

Feed lotteryFeed() {
    return {CityFeed::Lottery,
            [](bool fromCache, auto done) {
                VLMLotteryDataGetter::sharedInstance().updateFromCache(fromCache, [done] { done("called"); });
            },
            [] { return lottery(VLMLotteryDataGetter::sharedInstance()); }};
}

Feed waterFeed() {
    return {CityFeed::DrinkingWater,
            [](bool fromCache, auto done) {
                VLMWaterQualityDataGetter::sharedInstance().updateFromCache(
                    fromCache, [done](auto infos) { done(water(infos)); });
            },
            [] { return water(VLMWaterQualityDataGetter::sharedInstance().waterInfos); }};
}

// ---- the table -----------------------------------------------------------------------------------

enum class Step {
    // Every step starts from the usual answer except CacheOnlyMiss, so the later ones show what a
    // second answer does to values already kept.
    Good,           // a normal load of the usual answer
    ErrorStatus,    // a good load, then a 503
    WrongShape,     // a good load, then an answer of the wrong shape
    EmptyList,      // a good load, then an answer with empty lists
    // The failing service is what makes this a proof: good values can then have come from nowhere
    // but the URL cache.
    CacheOnlyHit,   // a good load, then a cache-only load while the service fails
    CacheOnlyMiss,  // a cache-only load with nothing stored
    TimedOut,       // a good load, then an answer slower than the client's 50 s time-out
    // A good load, then an odd 200 answer, then a launch offline from the URL cache, which holds
    // whatever complete answer came last:
    GarbageThenCacheOnly,     // a body that is no JSON
    WrongShapeThenCacheOnly,  // JSON of the wrong shape
    NoValuesThenCacheOnly,    // an object without any of the feed's values
};

// One row of the table: the feed, what happens to it, and the two texts expected at the end.
struct Case {
    std::string name;
    // A pointer to the function that makes the Feed, not a Feed, so that building the table makes
    // no getter; the test calls it once its fixture is set up.
    Feed (*feed)();
    Step step;
    std::string callback;  // what the (last) callback was given
    std::string stored;    // what the feed keeps afterwards
};

// GoogleTest finds this by its name and the argument's type and prints the case by name; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class FeedFixture : public vtest::SimFixture {
protected:
    void TearDown() override {
        // The global would otherwise carry the getter on into the next test. It is let go before
        // the base class takes down what the getter worked with.
        aqiGetter.reset();
        SimFixture::TearDown();
    }

    // One update; the text of its callback's arguments, and how often it ran.
    std::string update(const Feed& feed, bool fromCache,
                       std::optional<plat::Seconds> advance = std::nullopt) {
        // The checks below are EXPECT and not ASSERT, because an ASSERT returns without a value
        // and so compiles only in a void function. If no callback comes, the result is an empty
        // text and the test carries on.
        int calls = 0;
        std::string result;
        feed.update(fromCache, [&](std::string args) {
            ++calls;
            result = std::move(args);
        });
        // Runs the loop through a stretch of time first, which lets a client time-out fall due
        // before the wait for the callback begins.
        if (advance) loop().runFor(*advance);
        EXPECT_TRUE(loop().runUntil([&] { return calls > 0; }, 10s));
        // A second callback may already be queued when the first has run; giving the loop another
        // turn brings it out, so that the count of one below means something.
        loop().runPending();
        EXPECT_EQ(calls, 1);
        return result;
    }
    std::size_t requests(CityFeed feed) {
        // Counts every request to the feed since the journal began, not just those of the latest
        // update. Journal paths start with a slash that the feed's path lacks.
        return sim().journal().matching("GET", "/" + sim::cityFeedPath(feed)).size();
    }
};

class CityFeedTest : public FeedFixture, public testing::WithParamInterface<Case> {};

// Brings the feed to the state its step asks for, then compares two texts: what the last callback
// was given and what the getter holds. Each later load overwrites the callback text of the one
// before it, so only the last one counts.
TEST_P(CityFeedTest, AnswerToStoredValuesAndCallback) {
    const Case& c = GetParam();
    // The Feed is made once per test; for the air quality a second call would replace the getter
    // whose state is checked at the end.
    const Feed feed = c.feed();
    std::string callback;
    if (c.step == Step::CacheOnlyMiss) {
        callback = update(feed, true);
        EXPECT_EQ(requests(feed.feed), 0u) << "a cache-only load never goes out";
    } else {
        callback = update(feed, false);
        // Checked straight after the first load, while there should be exactly one request, whose
        // scheme shows which base URL the feed used.
        const auto sent = sim().journal().matching("GET", "/" + sim::cityFeedPath(feed.feed));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent.back().scheme, feed.plain ? "http" : "https");
        switch (c.step) {
            case Step::Good:
            // Handled in the branch above and listed here so that the switch names every step.
            case Step::CacheOnlyMiss:
                break;
            case Step::ErrorStatus:
                sim::serveCityFeedFault(sim(), feed.feed, FeedFault::ErrorStatus);
                callback = update(feed, false);
                break;
            case Step::WrongShape:
                sim::serveCityFeedFault(sim(), feed.feed, FeedFault::WrongShape);
                callback = update(feed, false);
                break;
            case Step::EmptyList:
                sim::serveCityFeedFault(sim(), feed.feed, FeedFault::EmptyList);
                callback = update(feed, false);
                break;
            case Step::CacheOnlyHit:
                sim::serveCityFeedFault(sim(), feed.feed, FeedFault::ErrorStatus);
                // The service now answers with an error, so a feed that honours the flag has to
                // show the good values again from the URL cache. The weather feeds ignore the
                // flag, go out and fail, which their own tables expect.
                callback = update(feed, true);
                break;
            case Step::TimedOut:
                sim::serveCityFeedFault(sim(), feed.feed, FeedFault::Slow);
                // 51 s of loop time carries the request past the 50 s time-out, so the callback
                // that arrives is the one for the failure.
                callback = update(feed, false, 51s);
                // Lets the simulator's held answer go, so that no request is left waiting when the
                // test ends.
                sim().releaseWaits();
                break;
            case Step::GarbageThenCacheOnly:
            case Step::WrongShapeThenCacheOnly:
            case Step::NoValuesThenCacheOnly:
                if (c.step == Step::GarbageThenCacheOnly)
                    sim().webService().serve("GET", sim::cityFeedPath(feed.feed), [](const sim::Request&) {
                        // The body is labelled as JSON, so the label cannot give it away and it is
                        // the parsing that has to fail.
                        return sim::Response::text("<html>维护中</html>", "application/json");
                    });
                else if (c.step == Step::WrongShapeThenCacheOnly)
                    sim::serveCityFeedFault(sim(), feed.feed, FeedFault::WrongShape);
                else
                    sim::serveCityFeedAnswer(sim(), feed.feed, {{"message", "ok"}});
                // The callback of this load is dropped on purpose. The load is there to make the
                // odd answer the latest one in the URL cache, in place of the good one.
                update(feed, false);
                sim::serveCityFeedFault(sim(), feed.feed, FeedFault::ErrorStatus);
                // Now the cache-only load meets that odd answer. With garbage it gets a body it
                // cannot parse, so the callback reports a failure, while the getter still holds
                // the values of the first load.
                callback = update(feed, true);
                break;
        }
    }
    // Both texts are needed: a failed load has to tell its caller so, and yet must leave the
    // values on screen alone.
    EXPECT_EQ(callback, c.callback);
    EXPECT_EQ(feed.stored(), c.stored);
}

// The usual answers of the simulator, as the feeds keep them.
const std::string kRoads = "6 first 岚桥路/北向南/3 last 翎湾大道/双向/2";
const std::string kTraffic = "10 first 望澜高架 L2 last 晓渚大道 L1 index 5.8 基本畅通";
// What traffic() makes of no list, index 0 and no status. It is the text of a failure, and also of
// a getter that has not loaded yet.
const std::string kTrafficFailed = "nil index 0 nil";
// The first match under current has a score and the first under next has none yet, so both forms
// of a match are covered.
const std::string kFootball =
    "current 8 凯斯蒙特灯塔 2:1 雁汀白鹭 next 8 蓼岸红枫 nil:nil 翎湾银帆 第29轮比赛日";
// The day of the tests' clock is 2026-03-02: February's auction is the latest held, March's announced.
const std::string kPlates = "3 first 2026-01-20 91900 done next nil last 2026-03-20 0 done next 2026-03-20";
// One auction a month, oldest first, from March 2025 to February 2026, which makes twelve.
const std::string kPlateHistory =
    "12 first 2025-03-20 92900 done next nil last 2026-02-20 92400 done next nil";
const std::string kRivers = "9 first 望澜桥 Ⅲ类 27.2451,131.49 last 芷港河口 未监测 27.2166,131.569";
const std::string kWeather = "11 4~12 多云转阴 AQI 72";  // at 17:00
// The city's average is not one of the nine stations; it arrives in the same list and is taken out
// of it.
const std::string kAqi = "stations 9 first 雁汀 44 last 荻川 95 avg 城市平均 72";
const std::string kKmxc = "KMXC 3287.45 39.96 2026-03-02";
const std::string kGas = "7.73 7.4 7.96 8.45";
// The last entry carries the same 92 price, 7.96, as the current prices in kGas.
const std::string kGasHistory = "26 first 2025-03-17 8 last 2026-03-02 7.96";  // oldest first
const std::string kFoods = "12 first 大米 2.95 last 苹果 6.8";
const std::string kLottery = "ssq 2026026 6+1 qxc 26026";
const std::string kWater = "8 first 浑浊度 0.1125 last 氨氮 0.0479";

// What a callback was given and what the feed keeps afterwards.
struct Outcome {
    // For a feed whose callback takes no arguments this is "called" whatever happens, which leaves
    // the stored text to carry the check.
    std::string callback;
    std::string stored;
};

// Builds the nine rows that most feeds share. The arguments come as good, failed, empty, wrong
// shape, no values; all are texts, so two swapped ones would still compile and show up as failing
// cases.
std::vector<Case> feedCases(Feed (*feed)(), const Outcome& good, const std::string& failedCallback,
                            const Outcome& empty, const Outcome& wrongShape, const Outcome& noValues) {
    // An error status, a time-out and a garbage body share one outcome: the failed callback and
    // the good values kept. The wrong-shape outcome is used twice, since an answer has to read the
    // same from the network and from the URL cache. The outcome without values is tried through
    // the cache only.
    return {{"Good", feed, Step::Good, good.callback, good.stored},
            {"ErrorStatusKeepsData", feed, Step::ErrorStatus, failedCallback, good.stored},
            {"WrongShape", feed, Step::WrongShape, wrongShape.callback, wrongShape.stored},
            {"EmptyList", feed, Step::EmptyList, empty.callback, empty.stored},
            {"CacheOnlyHit", feed, Step::CacheOnlyHit, good.callback, good.stored},
            {"TimedOutKeepsData", feed, Step::TimedOut, failedCallback, good.stored},
            {"GarbageIsTheCachedAnswer", feed, Step::GarbageThenCacheOnly, failedCallback, good.stored},
            {"WrongShapeIsTheCachedAnswer", feed, Step::WrongShapeThenCacheOnly, wrongShape.callback,
             wrongShape.stored},
            {"NoValuesAreTheCachedAnswer", feed, Step::NoValuesThenCacheOnly, noValues.callback,
             noValues.stored}};
}

// Nothing has been loaded in this case, so the last argument is the text of a fresh getter: "nil"
// for most feeds, but "[]" for a list that starts out empty.
Case cacheMiss(Feed (*feed)(), const std::string& failedCallback, const std::string& nothing) {
    return {"CacheOnlyMiss", feed, Step::CacheOnlyMiss, failedCallback, nothing};
}

// Appends further rows to a copy of the list. The fold over the comma operator pushes them from
// left to right, so the table keeps the order in which they are written.
template <class... More>
std::vector<Case> with(std::vector<Case> cases, More... more) {
    (cases.push_back(more), ...);
    return cases;
}

// Each draw exists but is empty, hence "nil 0+0"; a getter that has loaded nothing reads "ssq nil
// qxc nil" instead.
const std::string kNoDraws = "ssq nil 0+0 qxc nil";  // seven empty draws
const std::string kNoSnapshotValues = "nil 0 0 nil";
const std::string kZeroPrices = "0 0 0 0";

// An empty list is a real answer and clears the closures. An answer of the wrong shape or without
// any values is not, and leaves all six roads in place, though the callback runs just the same.
INSTANTIATE_TEST_SUITE_P(RoadClosures, CityFeedTest,
                         testing::ValuesIn(with(feedCases(roadFeed, {"called", kRoads}, "called",
                                                          {"called", "[]"}, {"called", kRoads},
                                                          {"called", kRoads}),
                                                cacheMiss(roadFeed, "called", "nil"))),
                         vtest::CaseName());

// Three odd answers, three outcomes. Empty lists clear the roads and bring the status 暂无数据. The
// wrong shape counts as a failure and keeps everything. An object without values counts as a
// success, so it replaces the roads with an empty list, the index with 0 and the status with nil.
INSTANTIATE_TEST_SUITE_P(Traffic, CityFeedTest,
                         testing::ValuesIn(with(feedCases(trafficFeed, {kTraffic, kTraffic}, kTrafficFailed,
                                                          {"[] index 0 暂无数据", "[] index 0 暂无数据"},
                                                          {kTrafficFailed, kTraffic},
                                                          {"[] index 0 nil", "[] index 0 nil"}),
                                                cacheMiss(trafficFeed, kTrafficFailed, kTrafficFailed))),
                         vtest::CaseName());

// An answer that is no object empties both lists and keeps the season.
INSTANTIATE_TEST_SUITE_P(Football, CityFeedTest,
                         testing::ValuesIn(with(feedCases(footballFeed, {"called", kFootball}, "called",
                                                          {"called", "current [] next [] 休赛期"},
                                                          {"called", "current [] next [] 第29轮比赛日"},
                                                          {"called", "current [] next [] 第29轮比赛日"}),
                                                cacheMiss(footballFeed, "called", "current [] next [] nil"))),
                         vtest::CaseName());

// The auctions come as an array, so the object without values fails here just like the wrong
// shape: the callback gets "nil" and the old auctions stay. An empty array is accepted and clears
// them.
INSTANTIATE_TEST_SUITE_P(PlateAuctions, CityFeedTest,
                         testing::ValuesIn(with(feedCases(plateFeed, {kPlates, kPlates}, "nil", {"[]", "[]"},
                                                          {"nil", kPlates}, {"nil", kPlates}),
                                                cacheMiss(plateFeed, "nil", "nil"))),
                         vtest::CaseName());

// An answer that is no array empties the history.
INSTANTIATE_TEST_SUITE_P(PlateHistory, CityFeedTest,
                         testing::ValuesIn(with(feedCases(plateHistoryFeed, {"called", kPlateHistory},
                                                          "called", {"called", "[]"}, {"called", "[]"},
                                                          {"called", "[]"}),
                                                cacheMiss(plateHistoryFeed, "called", "nil"))),
                         vtest::CaseName());

// An object without any points is accepted and gives an empty list, unlike the wrong shape, which
// fails and keeps the nine points. The empty cache leaves "[]" and not "nil", because this
// getter's list starts out empty.
INSTANTIATE_TEST_SUITE_P(Rivers, CityFeedTest,
                         testing::ValuesIn(with(feedCases(riversFeed, {kRivers, kRivers}, "nil", {"[]", "[]"},
                                                          {"nil", kRivers}, {"[]", "[]"}),
                                                cacheMiss(riversFeed, "nil", "[]"))),
                         vtest::CaseName());

// The weather is always a normal load: with an answer in the URL cache, a failing service still fails.
INSTANTIATE_TEST_SUITE_P(
    Weather, CityFeedTest,
    testing::Values(Case{"Good", weatherFeed, Step::Good, kWeather, kWeather},
                    Case{"ErrorStatusKeepsData", weatherFeed, Step::ErrorStatus, "nil", kWeather},
                    Case{"WrongShapeKeepsData", weatherFeed, Step::WrongShape, "nil", kWeather},
                    Case{"EmptyObjectGivesAnEmptyWeather", weatherFeed, Step::EmptyList,
                         "nil nil~nil nil AQI 0", "nil nil~nil nil AQI 0"},
                    Case{"CachedAnswerIsNotUsed", weatherFeed, Step::CacheOnlyHit, "nil", kWeather},
                    Case{"TimedOutKeepsData", weatherFeed, Step::TimedOut, "nil", kWeather}),
    vtest::CaseName());

// The stored text is "nil" in every row, even after a good load, because the details go to the
// callback alone. An answer with empty lists still counts as a success and reports 0 for each of
// the three parts.
INSTANTIATE_TEST_SUITE_P(
    WeatherDetails, CityFeedTest,
    testing::Values(Case{"Good", weatherDetailFeed, Step::Good, kWeather + " hours 24 days 7 indexes 5",
                         "nil"},
                    Case{"ErrorStatus", weatherDetailFeed, Step::ErrorStatus, "failure", "nil"},
                    Case{"WrongShape", weatherDetailFeed, Step::WrongShape, "failure", "nil"},
                    Case{"EmptyLists", weatherDetailFeed, Step::EmptyList,
                         "nil nil~nil nil AQI 0 hours 0 days 0 indexes 0", "nil"},
                    Case{"CachedAnswerIsNotUsed", weatherDetailFeed, Step::CacheOnlyHit, "failure", "nil"}),
    vtest::CaseName());

// An answer without rows keeps both the stations and the average.
INSTANTIATE_TEST_SUITE_P(AirQuality, CityFeedTest,
                         testing::ValuesIn(with(feedCases(airQualityFeed, {"called", kAqi}, "called",
                                                          {"called", kAqi}, {"called", kAqi},
                                                          {"called", kAqi}),
                                                cacheMiss(airQualityFeed, "called", "stations nil avg nil"))),
                         vtest::CaseName());

// Every object is a snapshot; no key is required.
INSTANTIATE_TEST_SUITE_P(CompositeIndex, CityFeedTest,
                         testing::ValuesIn(with(feedCases(compositeIndexFeed, {kKmxc, kKmxc}, "nil",
                                                          {kNoSnapshotValues, kNoSnapshotValues},
                                                          {"nil", kKmxc},
                                                          {kNoSnapshotValues, kNoSnapshotValues}),
                                                cacheMiss(compositeIndexFeed, "nil", "nil"))),
                         vtest::CaseName());

// Every answer gives four prices, 0 for each it does not hold.
INSTANTIATE_TEST_SUITE_P(
    Gasoline, CityFeedTest,
    testing::ValuesIn(with(feedCases(gasolineFeed, {kGas, kGas}, "nil", {kZeroPrices, kZeroPrices},
                                     {kZeroPrices, kZeroPrices}, {kZeroPrices, kZeroPrices}),
                           cacheMiss(gasolineFeed, "nil", "nil"))),
    vtest::CaseName());

// An answer that is no array keeps the old history here, whereas the plate history above is
// emptied by one. An empty array clears both.
INSTANTIATE_TEST_SUITE_P(GasolineHistory, CityFeedTest,
                         testing::ValuesIn(with(feedCases(gasolineHistoryFeed, {"called", kGasHistory},
                                                          "called", {"called", "[]"}, {"called", kGasHistory},
                                                          {"called", kGasHistory}),
                                                cacheMiss(gasolineHistoryFeed, "called", "nil"))),
                         vtest::CaseName());

// An object without a price list is a failure for this feed and keeps the twelve foods; the
// traffic and rivers feeds take such an object as an empty result.
INSTANTIATE_TEST_SUITE_P(FoodPrices, CityFeedTest,
                         testing::ValuesIn(with(feedCases(foodFeed, {kFoods, kFoods}, "nil", {"[]", "[]"},
                                                          {"nil", kFoods}, {"nil", kFoods}),
                                                cacheMiss(foodFeed, "nil", "nil"))),
                         vtest::CaseName());

// Every object replaces all seven draws.
INSTANTIATE_TEST_SUITE_P(Lottery, CityFeedTest,
                         testing::ValuesIn(with(feedCases(lotteryFeed, {"called", kLottery}, "called",
                                                          {"called", kNoDraws}, {"called", kLottery},
                                                          {"called", kNoDraws}),
                                                cacheMiss(lotteryFeed, "called", "ssq nil qxc nil"))),
                         vtest::CaseName());

// Every answer without a "data" list empties the indicators.
INSTANTIATE_TEST_SUITE_P(DrinkingWater, CityFeedTest,
                         testing::ValuesIn(with(feedCases(waterFeed, {kWater, kWater}, "nil", {"[]", "[]"},
                                                          {"[]", "[]"}, {"[]", "[]"}),
                                                cacheMiss(waterFeed, "nil", "nil"))),
                         vtest::CaseName());

// ---- odd answers -----------------------------------------------------------------------------------

// A complete answer whose members are missing or of the wrong kind: each reads as nil, 0 or NO, the
// result replaces what the feed kept, and the URL cache holds that answer for a later cache-only load.
struct OddCase {
    // Names the reading under test, such as a number where a text belongs or an object in place of
    // a name.
    std::string name;
    Feed (*feed)();
    plat::Json answer;
    std::string callback;
    std::string stored;
    // False for the two weather feeds, whose update takes no cache flag; their cases end after the
    // second load.
    bool cacheOnly = true;  // the feed has a load from the URL cache only
};

void PrintTo(const OddCase& c, std::ostream* os) {
    *os << c.name;
}

class CityFeedOddAnswerTest : public FeedFixture, public testing::WithParamInterface<OddCase> {};

// Loads the usual answer, then the odd one, and then the odd one again from the URL cache. The
// last two loads must give the same texts, so an odd answer reads alike from either source.
TEST_P(CityFeedOddAnswerTest, IsReadTolerantlyAndStored) {
    const OddCase& c = GetParam();
    const Feed feed = c.feed();
    // Fills the getter first. Without these values to replace, a text such as "nil" or 0
    // afterwards could just as well mean that nothing was written.
    update(feed, false);

    sim::serveCityFeedAnswer(sim(), feed.feed, c.answer);
    EXPECT_EQ(update(feed, false), c.callback);
    EXPECT_EQ(feed.stored(), c.stored);
    if (!c.cacheOnly) return;

    // With the service failing, the same text as before can come only from the URL cache, which
    // must hold the odd answer and not the good one that preceded it.
    sim::serveCityFeedFault(sim(), feed.feed, FeedFault::ErrorStatus);
    EXPECT_EQ(update(feed, true), c.callback) << "the URL cache does not hold the last answer";
    EXPECT_EQ(feed.stored(), c.stored);
}

// Holds a single plate, which list() prints both as the first and as the last.
const std::string kOnePlateWithoutValues = "1 first nil 0 open next nil last nil 0 open next nil";

// A wrong kind reads as missing, but some values are taken as they come. In the traffic case the
// index "fast" becomes 0, while the status 7 becomes the text "7". Negative prices for fuel and
// food are kept as sent. A river point with one coordinate gets 0 for both. A football answer
// without a season leaves the old one standing. An air-quality row whose name is an object is not
// listed as a station, and the average then prints "nil nil".
INSTANTIATE_TEST_SUITE_P(
    Feeds, CityFeedOddAnswerTest,
    testing::Values(
        OddCase{"TrafficWithoutData", trafficFeed, {{"index", 3.5}}, "[] index 3.5 nil", "[] index 3.5 nil"},
        OddCase{"TrafficIndexTextStatusNumber",
                trafficFeed,
                {{"index", "fast"}, {"status", 7}, {"data", plat::Json::array()}},
                "[] index 0 7",
                "[] index 0 7"},
        OddCase{"FootballWithoutLists",
                footballFeed,
                {{"time", "第30轮"}},
                "called",
                "current [] next [] 第30轮"},
        OddCase{"FootballHomeObject",
                footballFeed,
                {{"current", {{{"home", plat::Json::object()}}}}},
                "called",
                "current 1 nil nil:nil nil next [] 第29轮比赛日"},
        OddCase{"PlateLowestObject", plateFeed, plat::Json::array({{{"lowest", plat::Json::object()}}}),
                kOnePlateWithoutValues, kOnePlateWithoutValues},
        OddCase{"PlateHistoryNegativeAverage", plateHistoryFeed, plat::Json::array({{{"average", -5}}}),
                "called", kOnePlateWithoutValues},
        OddCase{"RiversOneCoordinateNumber",
                riversFeed,
                {{"features", plat::Json::array({{{"geometry", {{"coordinates", plat::Json::array({131.5})}}},
                                                  {"properties", {{"name", "望澜桥"}, {"level", "Ⅲ"}}}}})}},
                "1 first 望澜桥 Ⅲ类 0,0 last 望澜桥 Ⅲ类 0,0",
                "1 first 望澜桥 Ⅲ类 0,0 last 望澜桥 Ⅲ类 0,0"},
        OddCase{"RiversFeatureThatIsNoObject",
                riversFeed,
                {{"features", plat::Json::array({"feature", {{"properties", plat::Json::array()}}})}},
                "2 first nil 未监测 0,0 last nil 未监测 0,0",
                "2 first nil 未监测 0,0 last nil 未监测 0,0"},
        OddCase{"WeatherNullListAndObject",
                weatherFeed,
                {{"city", nullptr}, {"temp", plat::Json::array()}, {"weather", plat::Json::object()}},
                "nil nil~nil nil AQI 0",
                "nil nil~nil nil AQI 0",
                false},
        OddCase{"WeatherAirIndexText",
                weatherFeed,
                {{"temp", "9"}, {"air", {{"AQI", "bad"}}}},
                "9 nil~nil nil AQI 0",
                "9 nil~nil nil AQI 0",
                false},
        OddCase{"WeatherDetailsHourText",
                weatherDetailFeed,
                {{"temp", "9"}, {"forecast1d", {{"data", {{{"temp", "hot"}}}}}}},
                "9 nil~nil nil AQI 0 hours 1 days nil indexes nil",
                "nil",
                false},
        OddCase{"WeatherDetailsMembersThatAreNoObject",
                weatherDetailFeed,
                {{"forecast1d", plat::Json::array()}, {"forecast1w", "x"}, {"indexes", 3}},
                "nil nil~nil nil AQI 0 hours nil days nil indexes nil",
                "nil",
                false},
        OddCase{"CompositeIndexCurrentObject",
                compositeIndexFeed,
                {{"current", plat::Json::object()}},
                kNoSnapshotValues,
                kNoSnapshotValues},
        OddCase{"GasolineTextAndNull",
                gasolineFeed,
                {{"ron92", "abc"}, {"diesel", nullptr}},
                kZeroPrices,
                kZeroPrices},
        OddCase{"GasolineNegativePrice", gasolineFeed, {{"ron92", -1e308}}, "0 0 -1e+308 0", "0 0 -1e+308 0"},
        OddCase{"GasolineHistoryText", gasolineHistoryFeed, plat::Json::array({{{"ron92", "x"}}}), "called",
                "1 first nil 0 last nil 0"},
        OddCase{"FoodNegativePrice",
                foodFeed,
                {{"prices", {{{"name", "大米"}, {"price", -2.95}}}}},
                "1 first 大米 -2.95 last 大米 -2.95",
                "1 first 大米 -2.95 last 大米 -2.95"},
        OddCase{"LotteryOnlyOneGame",
                lotteryFeed,
                {{"ssq",
                  {{"issue", "2026144"},
                   {"numbers", plat::Json::array({"03", "09", "14", "21", "27", "32"})},
                   {"ex", plat::Json::array({"11"})}}}},
                "called",
                "ssq 2026144 6+1 qxc nil"},
        OddCase{
            "LotteryIssueListExTextQxcText",
            lotteryFeed,
            {{"ssq", {{"issue", plat::Json::array()}, {"numbers", plat::Json::array({"01"})}, {"ex", "07"}}},
             {"qxc", "n/a"}},
            "called",
            "ssq nil 1+0 qxc nil"},
        OddCase{"AirQualityNameObject",
                airQualityFeed,
                {{"data", {{{"name", plat::Json::object()}}}}},
                "called",
                "stations [] avg nil nil"},
        OddCase{"DrinkingWaterNameList",
                waterFeed,
                {{"data", {{{"name", plat::Json::array()}, {"average", 0.1}}}}},
                "1 first nil 0.1 last nil 0.1",
                "1 first nil 0.1 last nil 0.1"},
        OddCase{"RoadClosureRoadObject",
                roadFeed,
                {{"data", {{{"road", plat::Json::object()}}}}},
                "called",
                "1 first nil/nil/0 last nil/nil/0"}),
    vtest::CaseName());

// ---- answers cut for their size ----------------------------------------------------------------------

struct CutCase {
    std::string name;
    // A function, so that the answer is made when the request is served and the table holds no
    // large bodies.
    std::function<sim::Response()> answer;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class CityFeedCutAnswerTest : public vtest::SimFixture, public testing::WithParamInterface<CutCase> {};

// Two loads at once, as at launch: one brings the good answer and it is stored; then the other's
// answer turns out too large while it is read (no length given, or a small body that inflates).
TEST_P(CityFeedCutAnswerTest, LeavesTheCachedAnswer) {
    // Lowers the size limits before any load starts, so that an answer of modest size is already
    // too large.
    vtest::useSmallAnswerLimits();
    const std::string path = sim::cityFeedPath(CityFeed::Gasoline);
    auto served = std::make_shared<std::atomic<int>>(0);
    // The simulator's handler can be waiting in one request while it serves another, hence the
    // atomic counter. It is shared with the handler so that it lasts as long as the handler may
    // still run, even after the test body has returned.
    sim().webService().serve("GET", path,
                             [served, simulator = &sim(), answer = GetParam().answer](const sim::Request&) {
                                 // The increment returns the old value: the first request sees 0
                                 // and gets the good answer at once, the second sees 1 and goes on
                                 // to wait.
                                 if ((*served)++ == 0)
                                     return sim::Response::json(sim::cityFeedAnswer(CityFeed::Gasoline));
                                 // The hour is just an upper bound. releaseWaits() below ends the
                                 // wait, as does the stopping of the simulator.
                                 simulator->waitUnlessStopped(std::chrono::hours(1));
                                 return answer();
                             });
    auto& getter = VLMGasDataGetter::sharedInstance();
    std::vector<std::string> results;
    for (int i = 0; i < 2; ++i) getter.updateFromCache(false, [&](auto g) { results.push_back(gas(g)); });
    // Both requests must have reached the simulator before any result is handled, or the second
    // load might start after the first had finished and the two would not overlap.
    ASSERT_TRUE(sim().journal().waitFor(
        [&](const auto& requests) {
            return std::count_if(requests.begin(), requests.end(),
                                 [&](const sim::Request& r) { return r.path == "/" + path; }) == 2;
        },
        10s));
    ASSERT_TRUE(loop().runUntil([&] { return !results.empty(); }, 10s));
    // Exactly one result, and the good one: the held answer has not been sent yet, so the order of
    // the two is certain.
    ASSERT_EQ(results, std::vector<std::string>{kGas});
    sim().releaseWaits();
    ASSERT_TRUE(loop().runUntil([&] { return results.size() == 2; }, 30s));
    EXPECT_EQ(results[1], "nil");
    // The look at the cache waits for this, since an entry removed a little after the failed
    // callback would otherwise go unnoticed.
    settle();

    // The cache is asked by full address, so the path has to be joined to the same plain base URL
    // that the gasoline feed uses.
    const auto address =
        VLMWebserviceManagerV2::sharedInstance().urlFromRelativeURL(path, VLMHttpType::Plain);
    ASSERT_TRUE(address);
    const auto kept = plat::UrlCache::shared()->cachedResponse(plat::HttpRequest(*address));
    ASSERT_TRUE(kept) << "the failed transfer removed the stored answer";
    // Compares the stored bytes and not just their presence, which also rules out a truncated body
    // or the cut answer in the entry.
    EXPECT_EQ(kept->body, sim::cityFeedAnswer(CityFeed::Gasoline).dump());

    // The same check as the user would meet it: with the service failing, a cache-only load still
    // has to give the good prices.
    sim::serveCityFeedFault(sim(), CityFeed::Gasoline, FeedFault::ErrorStatus);
    std::optional<std::string> offline;
    getter.updateFromCache(true, [&](auto g) { offline = gas(g); });
    ASSERT_TRUE(loop().runUntil([&] { return offline.has_value(); }, 10s));
    EXPECT_EQ(*offline, kGas);
}

INSTANTIATE_TEST_SUITE_P(
    Gasoline, CityFeedCutAnswerTest,
    testing::Values(CutCase{"JsonBeyondTheTextLimitWithoutLength",
                            [] {
                                // Nine characters, the spaces and two more make the body eleven
                                // bytes longer than the limit. It is valid JSON with a price in
                                // it, so nothing but its size can make the load fail.
                                sim::Response r = sim::Response::text(
                                    "{\"ron92\":" + std::string(vtest::kSmallTextAnswerBytes, ' ') + "1}",
                                    "application/json");
                                // Chunked transfer announces no length, so the excess shows only
                                // once the bytes come in, when the transfer is already under way.
                                r.chunked = true;
                                return r;
                            }},
                    CutCase{"GzipInflatingBeyondTheTextLimit",
                            [] {
                                // Zeros compress very well: the body sent is small, and its length
                                // gives no warning of the two limits' worth of bytes that come out
                                // of it.
                                sim::Response r = sim::Response::text(
                                    vtest::gzipOfZeros(2 * vtest::kSmallTextAnswerBytes), "application/json");
                                // Without this header the client would have no reason to inflate
                                // the body, and it would stay well under the limit.
                                r.headers.emplace("Content-Encoding", "gzip");
                                return r;
                            }}),
    vtest::CaseName());

// ---- two loads at once ---------------------------------------------------------------------------

// Which of the two answers the simulator holds back until the other one has been read.
enum class Held { Good, Cut };

struct OverlapFeed {
    std::string name;
    Feed (*feed)();
    // Feeds that leave this out of their braces get true; the two weather entries set it to false
    // and skip the last part of the test.
    bool cacheOnly = true;  // the feed has a load from the URL cache only
};

struct OverlapCase {
    std::string name;
    OverlapFeed feed;
    // Says which answer arrives last, so both orders are tried for every feed.
    Held held;
};

void PrintTo(const OverlapCase& c, std::ostream* os) {
    *os << c.name;
}

// Turns each feed into two cases, one per order of arrival: Gasoline becomes GasolineGoodHeld and
// GasolineCutHeld.
std::vector<OverlapCase> overlapCases(const std::vector<OverlapFeed>& feeds) {
    std::vector<OverlapCase> cases;
    for (const auto& feed : feeds) {
        cases.push_back({feed.name + "GoodHeld", feed, Held::Good});
        cases.push_back({feed.name + "CutHeld", feed, Held::Cut});
    }
    return cases;
}

class CityFeedOverlapTest : public FeedFixture, public testing::WithParamInterface<OverlapCase> {};

// A refresh while a load is under way (or the two loads at launch): whichever answer comes first, a
// transfer cut for its size never writes or removes the URL cache's entry, so a later launch from the
// cache shows the good values.
TEST_P(CityFeedOverlapTest, CutTransferNeverTakesTheGoodAnswersPlace) {
    const OverlapCase& c = GetParam();
    // In force from the first load on, so every feed's usual answer has to fit within the small
    // limits as well.
    vtest::useSmallAnswerLimits();
    const Feed feed = c.feed.feed();
    // Puts the good answer in the cache and its values in the getter. The two texts are taken from
    // this load as the reference, so the test needs no constants for each feed.
    const std::string goodCallback = update(feed, false);
    const std::string good = feed.stored();
    const std::string path = sim::cityFeedPath(feed.feed);

    // A newer good answer reads the same but is written out otherwise, so the cache tells them apart.
    const plat::Json value = sim::cityFeedAnswer(feed.feed);
    // Indented by two spaces, the JSON has the same values as the compact form but other bytes.
    // The getter's text stays the same while the cached body tells which of the two good answers
    // is stored.
    const std::string newer = value.dump(2);
    std::function<sim::Response()> goodAnswer = [newer] {
        sim::Response r = sim::webServiceJson(nullptr);
        r.body = newer;
        // no-cache lets an answer be stored but not reused without asking the server, so the
        // refreshes still go out.
        r.headers.emplace("Cache-Control", "no-cache");
        return r;
    };
    std::function<sim::Response()> cutAnswer = [] {
        sim::Response r =
            sim::Response::text(vtest::gzipOfZeros(2 * vtest::kSmallTextAnswerBytes), "application/json");
        r.headers.emplace("Content-Encoding", "gzip");
        return r;
    };
    // first is what the first request to arrive receives, and that is the held one: it is
    // requested first and answered last. second goes out at once.
    auto first = c.held == Held::Good ? goodAnswer : cutAnswer;
    auto second = c.held == Held::Good ? cutAnswer : goodAnswer;
    // Starts from 0 after the load above, so the initial request is not counted and the first of
    // the two new ones is the one held back.
    auto served = std::make_shared<std::atomic<int>>(0);
    sim().webService().serve("GET", path, [served, simulator = &sim(), first, second](const sim::Request&) {
        if ((*served)++ > 0) return second();
        simulator->waitUnlessStopped(std::chrono::hours(1));
        return first();
    });

    std::vector<std::string> results;
    for (int i = 0; i < 2; ++i) feed.update(false, [&](std::string r) { results.push_back(std::move(r)); });
    // Three and not two, because the journal also lists the initial load. Waiting for all of them
    // makes sure that both new requests are open at the same time.
    ASSERT_TRUE(sim().journal().waitFor(
        [&](const auto& requests) {
            return std::count_if(requests.begin(), requests.end(),
                                 [&](const sim::Request& r) { return r.path == "/" + path; }) == 3;
        },
        10s));
    // The answer that is not held must be fully handled before the other is let go, or the order
    // that the case is named after would not be certain.
    ASSERT_TRUE(loop().runUntil([&] { return !results.empty(); }, 30s));
    sim().releaseWaits();
    ASSERT_TRUE(loop().runUntil([&] { return results.size() == 2; }, 30s));
    settle();
    // The newer good answer has the same values and the cut one must change nothing, so in either
    // order the text equals that of the first load.
    EXPECT_EQ(feed.stored(), good);

    // The air quality is cached under its TLS address and the others under the plain one; the
    // wrong base URL would look up an entry that does not exist.
    const auto address = VLMWebserviceManagerV2::sharedInstance().urlFromRelativeURL(
        path, feed.plain ? VLMHttpType::Plain : VLMHttpType::TLS);
    ASSERT_TRUE(address);
    const auto kept = plat::UrlCache::shared()->cachedResponse(plat::HttpRequest(*address));
    ASSERT_TRUE(kept) << "the good answer is no longer cached";
    // The compact first answer here would mean that the newer one was not stored, or was stored
    // and then lost.
    EXPECT_EQ(kept->body, newer) << "the cached answer is not the newer good one";
    if (!c.feed.cacheOnly) return;

    sim::serveCityFeedFault(sim(), feed.feed, FeedFault::ErrorStatus);
    EXPECT_EQ(update(feed, true), goodCallback);
    EXPECT_EQ(feed.stored(), good);
}

// Fifteen feeds in two orders give thirty cases. They include feeds that share a getter, since
// each has a request and a cache entry of its own.
INSTANTIATE_TEST_SUITE_P(Feeds, CityFeedOverlapTest,
                         testing::ValuesIn(overlapCases({
                             {"Gasoline", gasolineFeed},
                             {"GasolineHistory", gasolineHistoryFeed},
                             {"Weather", weatherFeed, false},
                             {"WeatherDetails", weatherDetailFeed, false},
                             {"Traffic", trafficFeed},
                             {"CompositeIndex", compositeIndexFeed},
                             {"FoodPrices", foodFeed},
                             {"PlateAuctions", plateFeed},
                             {"PlateHistory", plateHistoryFeed},
                             {"DrinkingWater", waterFeed},
                             {"RoadClosures", roadFeed},
                             {"Rivers", riversFeed},
                             {"Football", footballFeed},
                             {"Lottery", lotteryFeed},
                             {"AirQuality", airQualityFeed},
                         })),
                         vtest::CaseName());

// ---- beyond the table ------------------------------------------------------------------------------

class CityFeedStateTest : public vtest::SimFixture {};

// Looks at the draws' own fields, which the short texts of the table leave out, to show that an
// answer replaces a draw as a whole and is not merged into it.
TEST_F(CityFeedStateTest, LotteryAnswerReplacesEveryGame) {
    auto& getter = VLMLotteryDataGetter::sharedInstance();
    bool done = false;
    getter.updateFromCache(false, [&] { done = true; });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    // Makes sure that there was a draw to replace; otherwise the missing issue checked below would
    // prove nothing.
    ASSERT_TRUE(getter.lotteryQXC);

    // Covers four cases in one answer: a draw with some members left out, a text, a list, and
    // games that are not mentioned at all, such as lotteryFC.
    sim::serveCityFeedAnswer(sim(), CityFeed::Lottery,
                             {{"ssq", {{"issue", "2026144"}, {"numbers", plat::Json::array({"01"})}}},
                              {"qxc", "n/a"},
                              {"dlt", plat::Json::array()}});
    done = false;
    getter.updateFromCache(false, [&] { done = true; });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    EXPECT_EQ(getter.lotterySSQ->issue, "2026144");
    // The usual draw's name and extra number must be gone; a merge with the earlier draw would
    // have left them in place.
    EXPECT_EQ(getter.lotterySSQ->name, std::nullopt);
    EXPECT_EQ(getter.lotterySSQ->ex, std::nullopt);
    // A member that is no object, or none at all, gives an empty draw in place of the last one.
    ASSERT_TRUE(getter.lotteryQXC && getter.lotteryDLT && getter.lotteryFC);
    EXPECT_EQ(getter.lotteryQXC->issue, std::nullopt);
    EXPECT_EQ(getter.lotteryDLT->issue, std::nullopt);
    EXPECT_EQ(getter.lotteryFC->issue, std::nullopt);
    EXPECT_EQ(getter.lotteryFC->numbers, std::nullopt);
}

// The caller may be waiting for its callback to end a loading state, so the callback has to run
// even when no getter is left to store the answer.
TEST_F(CityFeedStateTest, AirQualityAnswerAfterTheGetterIsGoneStillCallsBackOnce) {
    auto getter = VLMAQIDataGetter::make();
    int calls = 0;
    getter->updateFromCache(false, [&] { ++calls; });
    // Drops the test's only reference while the load is under way and before the loop has run, so
    // the answer can arrive only afterwards.
    getter.reset();
    ASSERT_TRUE(loop().runUntil([&] { return calls > 0; }, 10s));
    loop().runPending();
    EXPECT_EQ(calls, 1);
}

TEST_F(CityFeedStateTest, SecondStationListReplacesTheFirst) {
    auto getter = VLMAQIDataGetter::make();
    bool done = false;
    getter->updateFromCache(false, [&] { done = true; });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    ASSERT_EQ(getter->stations->size(), 9u);

    // Two rows, of which the one named 平均 becomes the average, so one station is left. The usual
    // answer calls its average 城市平均, and both names are recognised.
    sim::serveCityFeedAnswer(sim(), CityFeed::AirQuality,
                             {{"data", plat::Json::array({{{"name", "芷港新城"}, {"index", "251"}},
                                                          {{"name", "平均"}, {"index", "120"}}})}});
    done = false;
    getter->updateFromCache(false, [&] { done = true; });
    ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    // One and not ten: the new list takes the place of the nine stations and is not appended to
    // them.
    ASSERT_EQ(getter->stations->size(), 1u);
    EXPECT_EQ(getter->stations->front().name, "芷港新城");
    // The index arrives as the text "251" and still has to give a level, here 5.
    EXPECT_EQ(getter->stations->front().level(), 5);
    EXPECT_EQ(getter->avgInfo->name, "平均");
}

}  // namespace
