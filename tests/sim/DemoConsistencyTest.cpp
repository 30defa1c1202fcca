/*
 * Checks that the simulator's demo feeds and pages agree with one another and with the day they
 * are asked on. Each rule is a free function that takes the fixture and the current moment,
 * fetches through the fixture's helpers with curl and compares what comes back. The parameterised
 * test pins the demo calendar to a day and an hour, then runs one rule against it, for twelve
 * moments in turn on the same fixture. That pinned time is shared state: the feeds and the rule
 * must both read it, and TearDown releases it. Three plain tests at the end run unpinned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/BuildSettings.h"
#include "platform/net/Url.h"
#include "platform/text/TextEncoding.h"
#include "tests/sim/SimulatorFixture.h"
#include "tests/support/CaseName.h"
#include "tools/sim/AccountService.h"
#include "tools/sim/AdvertisingEndpoints.h"
#include "tools/sim/CityFeedEndpoints.h"
#include "tools/sim/DemoCalendar.h"
#include "tools/sim/EvaluationEndpoints.h"
#include "tools/sim/PersonalEndpoints.h"
#include "tools/sim/PortalEndpoints.h"
#include "tools/sim/TourismEndpoints.h"
#include "tools/sim/WebService.h"

namespace vtest {
namespace {

using plat::Json;
namespace calendar = sim::calendar;

// "2026-03-02T17:00:00.000+0800" (or "2026-03-02 ...") as its day.
calendar::Day dayOfText(const std::string& text) {
    // Only the first ten characters count, so a zone or time of day after them plays no part. A
    // text that is no date records a failure and yields a default day, which lets the calling rule
    // go on to its other checks.
    auto day = calendar::parseDay(text.substr(0, 10));
    EXPECT_TRUE(day) << text;
    return day.value_or(calendar::Day{});
}

// Signed: positive when "to" is the later day, so from March 2 to March 5 is 3 and the reverse is
// -3. Rules put the day of the data first to ask for its age, and today first to ask how far ahead
// it lies.
long daysBetween(const calendar::Day& from, const calendar::Day& to) {
    return calendar::dayNumber(to) - calendar::dayNumber(from);
}

// The fixture of the plain tests and, through the derived class below, of the rules. Rules are
// free functions rather than members, so whatever they use of it has to be public.
class DemoConsistencyTest : public SimulatorFixture {
protected:
    // The pin outlives a single test because it belongs to the calendar, not to the fixture.
    // Without the release here, the test that expects the manual clock would see the last pinned
    // day.
    void TearDown() override {
        calendar::pinNow(std::nullopt);
        // The survey's endpoints were built on the simulator, so they go before the base class
        // tears down.
        evaluation_.reset();
        SimulatorFixture::TearDown();
    }

public:  // for the rules
    using SimulatorFixture::fetch;
    using SimulatorFixture::restartSimulator;
    using SimulatorFixture::sim;
    std::string serviceAddress(const std::string& path) {
        return "https://" + sim().webService().host() + "/" + path;
    }
    // A call of the account service with the session of the last login.
    CurlResult account(const std::string& path, std::vector<std::string> extra = {}) {
        // The cookie goes in front of the caller's arguments, and is read at the moment of the
        // call. After a second login the same call therefore speaks for the second client.
        extra.insert(extra.begin(), {"-H", "Cookie: " + sim().webService().sessionCookie()});
        return fetch(serviceAddress(path), extra);
    }
    // The survey's endpoints, as the demo serves them.
    void serveSurvey() {
        // Built on the simulator as it is now, so a rule that restarts the simulator has to call
        // this after the restart. Otherwise the endpoints would belong to the earlier run.
        evaluation_ = std::make_unique<sim::EvaluationEndpoints>(sim());
        // The rules read the survey through service(), which sends no cookie, so a session must
        // not be asked for.
        evaluation_->setRequireSession(false);
    }
    // Fetches a whole address and gives its body. The status check is an EXPECT because gtest's
    // ASSERT macros need a function returning void; after a failure the caller still gets the body
    // and carries on.
    std::string page(const std::string& url) {
        const CurlResult answer = fetch(url);
        EXPECT_EQ(answer.status, 200) << url;
        return answer.body;
    }
    Json service(const std::string& path) {
        const CurlResult answer = fetch("https://" + sim().webService().host() + "/" + path);
        EXPECT_EQ(answer.status, 200) << path;
        // With exceptions turned off, a body that is not JSON gives a discarded value instead of
        // throwing here. It is neither array nor object, so the is_array and is_object checks of
        // the rules catch it.
        return Json::parse(answer.body, nullptr, false);
    }
    // The finance provider's list under "message", read from its GBK.
    Json finance(const std::string& pathAndQuery) {
        // Host and key come from the same build settings the app is built with, so the provider is
        // called under the values configured there and not under copies kept in the test.
        auto& settings = plat::BuildSettings::shared();
        const CurlResult answer =
            fetch("http://" + settings.string("financeServiceHost") + pathAndQuery,
                  {"-H", "accessKey: " + settings.string("financeAccessKey"), "-H", "source: velmora"});
        EXPECT_EQ(answer.status, 200) << pathAndQuery;
        // The decoding has to come before the parsing: GBK bytes are in general not valid UTF-8,
        // which the JSON parser demands of strings.
        const auto text = plat::decodeToUTF8(answer.body, "GBK");
        EXPECT_TRUE(text) << pathAndQuery;
        return Json::parse(text.value_or(""), nullptr, false).value("message", Json());
    }

private:
    std::unique_ptr<sim::EvaluationEndpoints> evaluation_;
};

// One case of the parameterised test: the name it is reported under and the function that checks
// it. The function gets the moment as an argument so that it compares with the very time that was
// pinned.
struct Rule {
    const char* name;
    std::function<void(DemoConsistencyTest&, const calendar::Moment&)> check;
    // gtest finds this through the argument's type and prints the rule's name; without it a
    // failing case would be shown as the raw bytes of the struct.
    friend void PrintTo(const Rule& c, std::ostream* os) { *os << c.name; }
};

// The card's results are those of the trend's latest auction, and the next one lies ahead.
void plateCardAgreesWithTrend(DemoConsistencyTest& t, const calendar::Moment& now) {
    const Json card = t.service("api/info/license_auction");
    const Json history = t.service("api/info/license_auction/recent");
    ASSERT_TRUE(card.is_array() && card.size() >= 2);
    ASSERT_TRUE(history.is_array() && !history.empty());
    // The newest auction is searched for, so the feed's order does not matter. Comparing the texts
    // is enough because times written year first, with fixed widths, sort as text in the order of
    // time.
    Json latest = history[0];
    for (const auto& auction : history)
        if (auction.value("release", "") > latest.value("release", "")) latest = auction;
    // The two entries compared are the last of the card: the latest results, then the coming
    // auction. Further entries in front of them are allowed, and the size check above makes both
    // subtractions valid.
    const Json& results = card[card.size() - 2];
    const Json& next = card[card.size() - 1];
    for (const char* key : {"release", "lowest", "average", "successRate"})
        EXPECT_EQ(results[key], latest[key]) << key;
    EXPECT_TRUE(results.value("finished", false) && next.value("finished", false));
    // Auctions are expected about a month apart: the latest lies 0 to 31 days back and the next at
    // most 31 days ahead. The next must also be later than the current minute, so one held earlier
    // today may not still be announced.
    EXPECT_LE(daysBetween(dayOfText(latest.value("release", "")), now.day), 31);
    EXPECT_GE(daysBetween(dayOfText(latest.value("release", "")), now.day), 0);
    EXPECT_GT(next.value("nextAuction", ""), calendar::serviceTime(now.day, now.hour, now.minute));
    EXPECT_LT(daysBetween(now.day, dayOfText(next.value("nextAuction", ""))), 32);
    EXPECT_EQ(next.value("release", ""), next.value("nextAuction", ""));
}

// Each industry's count is the length of its company list.
void industryCountsMatchTheirLists(DemoConsistencyTest& t, const calendar::Moment&) {
    // The count depends on the industry, not on the sort, so both directions are walked to reach
    // the rising and the falling ones.
    for (int sort : {-1, 1}) {
        const Json industries =
            t.finance("/portalmobile/api/industry/ratio.json?sort=" + std::to_string(sort) + "&limit=20");
        ASSERT_TRUE(industries.is_array() && !industries.empty());
        for (const auto& industry : industries) {
            const std::string code = industry.value("code", "");
            const Json detail = t.finance("/portalmobile/api/industry/detail.json?code=" + code + "&sort=1");
            ASSERT_TRUE(detail.is_object()) << code;
            // The detail is an object keyed by the industry's own code. A missing list counts as 0
            // companies, while a missing count becomes -1, a value no list length can equal.
            EXPECT_EQ(industry.value("count", -1), static_cast<int>(detail.value(code, Json::array()).size()))
                << code;
        }
    }
}

// Gainers only rise, highest first; losers only fall, lowest first; for industries and companies.
void leadersGoOneWaySorted(DemoConsistencyTest& t, const calendar::Moment&) {
    const struct {
        const char* path;
        const char* key;
    } lists[] = {{"/portalmobile/api/industry/ratio.json", "change"},
                 {"/portalmobile/api/company/ratio.json", "ratio"}};
    for (const auto& list : lists) {
        for (int sort : {-1, 1}) {
            SCOPED_TRACE(std::string(list.path) + " sort " + std::to_string(sort));
            const Json rows =
                t.finance(std::string(list.path) + "?sort=" + std::to_string(sort) + "&limit=20");
            ASSERT_TRUE(rows.is_array() && !rows.empty());
            // The start value lies beyond any real change in the direction of the sort, so the
            // first row passes the order check. Afterwards equal neighbours are fine: 3.1, 3.1,
            // 2.4 is in order for gainers.
            double previous = sort == -1 ? 1e9 : -1e9;
            for (const auto& row : rows) {
                const double value = row.value(list.key, 0.0);
                // Zero belongs to neither side, so a row without the figure, read as 0.0, fails in
                // both lists.
                EXPECT_TRUE(sort == -1 ? value > 0 : value < 0) << row.dump();
                EXPECT_TRUE(sort == -1 ? value <= previous : value >= previous) << row.dump();
                previous = value;
            }
        }
    }
}

// No two radios share an episode title, and episodes are dated in the past, oldest first.
void radiosHaveTheirOwnEpisodes(DemoConsistencyTest& t, const calendar::Moment& now) {
    // Every episode is counted, but a title enters the set once. The two sizes are equal at the
    // end only if no title occurred twice, be it in two radios or within one.
    std::set<std::string> titles, radios;
    std::size_t episodes = 0;
    for (const char* list : {"api/radio/kessmontnese", "api/radio/hottest", "api/radio/selected"}) {
        for (const auto& radio : t.service(list).value("data", Json::array())) {
            // A radio may be in more than one list.
            if (!radios.insert(radio.value("id", "")).second) continue;
            const Json answer = t.service("api/radio/" + radio.value("id", ""));
            std::string previous;
            for (const auto& episode : answer.value("data", Json::array())) {
                titles.insert(episode.value("name", ""));
                ++episodes;
                const std::string date = episode.value("createDate", "");
                // The age is taken in whole days, so an episode dated today passes. The order is
                // stricter: within one radio each full time must be later than the one before, and
                // the empty start value is less than any date.
                EXPECT_GE(daysBetween(dayOfText(date), now.day), 0) << date;
                EXPECT_GT(date, previous);
                previous = date;
            }
        }
    }
    // Guards the comparison below, which would hold for empty lists too.
    EXPECT_GT(episodes, 20u);
    EXPECT_EQ(titles.size(), episodes);
}

// The hourly chart starts at the current hour with the header's temperature; the week starts today.
void weatherStartsNow(DemoConsistencyTest& t, const calendar::Moment& now) {
    const Json details = t.service("api/info/weather/kessmont/details");
    const Json current = t.service("api/info/weather/kessmont");
    EXPECT_EQ(details.value("temp", ""), current.value("temp", ""));
    const Json hours = details["forecast1d"].value("data", Json::array());
    ASSERT_GE(hours.size(), 2u);
    // The chart gives temperatures as numbers and the header as text, so the number is cut to an
    // integer and given the sign: 12.0 becomes "12℃". A missing figure would read "-100℃" and not
    // match.
    EXPECT_EQ(std::to_string(static_cast<int>(hours[0].value("temp", -100.0))) + "℃",
              current.value("temp", ""));
    EXPECT_EQ(hours[0].value("time", ""), calendar::serviceTime(now.day, now.hour));
    const Json days = details["forecast1w"].value("data", Json::array());
    ASSERT_GE(days.size(), 5u);
    // The date is written without leading zeros, as "3月2日" for March 2.
    EXPECT_EQ(days[0].value("date", ""),
              std::to_string(now.day.month) + "月" + std::to_string(now.day.day) + "日");
    EXPECT_EQ(days[0].value("day", ""), calendar::weekdayName(now.day));
    EXPECT_EQ(days[1].value("day", ""), calendar::weekdayName(calendar::addDays(now.day, 1)));
    EXPECT_EQ(std::to_string(static_cast<int>(days[0].value("tempMin", 0.0))) + "℃",
              current.value("tempMin", ""));
    EXPECT_EQ(std::to_string(static_cast<int>(days[0].value("tempMax", 0.0))) + "℃",
              current.value("tempMax", ""));
}

// The fuel trend ends at the latest release made by now, whose prices are today's.
void fuelTrendEndsByToday(DemoConsistencyTest& t, const calendar::Moment& now) {
    const Json history = t.service("api/info/gasoline/recent");
    ASSERT_TRUE(history.is_array() && !history.empty());
    Json latest = history[0];
    // As with the auctions, the newest release is looked for by its text, whatever the order of
    // the list.
    for (const auto& release : history)
        if (release.value("release", "") > latest.value("release", "")) latest = release;
    const calendar::Day last = dayOfText(latest.value("release", ""));
    EXPECT_GE(daysBetween(last, now.day), 0);
    // A release made today has age 0 and 14 days is the oldest allowed, so a trend that stopped a
    // period earlier fails here even if its prices still match.
    EXPECT_LT(daysBetween(last, now.day), 15);
    const Json prices = t.service("api/info/gasoline");
    for (const char* grade : {"diesel", "ron89", "ron92", "ron95"})
        EXPECT_EQ(prices[grade], latest[grade]) << grade;
}

// Every tourism entry was released within the last months.
void tourismIsRecent(DemoConsistencyTest& t, const calendar::Moment& now) {
    std::size_t dated = 0;
    // The feeds nest their entries differently, so each value is searched to its full depth. It is
    // a std::function and not plain auto because the lambda has to call itself.
    std::function<void(const Json&)> walk = [&](const Json& value) {
        if (value.is_object()) {
            if (value.contains("releaseTime") && value["releaseTime"].is_string()) {
                const long age = daysBetween(dayOfText(value["releaseTime"].get<std::string>()), now.day);
                EXPECT_GE(age, 0) << value["releaseTime"];
                EXPECT_LE(age, 120) << value["releaseTime"];
                ++dated;
            }
            // The search goes on below an object that carried a date itself, so dated entries
            // inside other entries are checked too.
            for (const auto& [key, member] : value.items()) walk(member);
        } else if (value.is_array()) {
            for (const auto& member : value) walk(member);
        }
    };
    for (sim::TourismFeed feed : sim::kTourismFeeds) walk(t.service(sim::tourismFeedPath(feed)));
    // If no feed held a release time, nothing above would have been compared; this turns that into
    // a failure.
    EXPECT_GT(dated, 0u);
}

// The latest draws were made within the last week, numbered in their own year; the football round
// shown as played lies before today and the next one after.
void drawsAndMatchesFitTheDay(DemoConsistencyTest& t, const calendar::Moment& now) {
    const Json lottery = t.service("api/info/lottery");
    ASSERT_TRUE(lottery.is_object() && !lottery.empty());
    for (const auto& [game, draw] : lottery.items()) {
        SCOPED_TRACE(game);
        const calendar::Day day = dayOfText(draw.value("date", ""));
        EXPECT_GE(daysBetween(day, now.day), 0);
        // A week is the longest gap allowed between a draw and today, both ends included.
        EXPECT_LE(daysBetween(day, now.day), 7);
        const std::string issue = draw.value("issue", "");
        const std::string year = std::to_string(day.year);
        // The issue starts with the year in four digits or in two, and it is the draw's year that
        // counts. On 2027-01-05 a draw of 2026-12-31 still has to start with "2026" or "26".
        EXPECT_TRUE(issue.rfind(year, 0) == 0 || issue.rfind(year.substr(2), 0) == 0) << issue;
    }
    const Json football = t.service("api/info/csl");
    const auto kickOffDay = [&](const Json& match) {
        // "MM-dd HH:mm" of this year or the one next to it: the one nearest to today.
        const std::string text = match.value("date", "");
        // Starts larger than any distance between neighbouring years, so the first year that
        // parses replaces it.
        long best = 1L << 30;
        // Matches carry no year. On 2026-12-31 the text "01-03" is tried as 2025, 2026 and 2027,
        // giving -727, -362 and 3 days, and 3 is returned. A year in which the day does not exist,
        // such as February 29 outside a leap year, is passed over.
        for (int year : {now.day.year - 1, now.day.year, now.day.year + 1})
            if (auto day = calendar::parseDay(std::to_string(year) + "-" + text.substr(0, 5)))
                if (std::labs(daysBetween(now.day, *day)) < std::labs(best))
                    best = daysBetween(now.day, *day);
        return best;
    };
    for (const auto& match : football.value("current", Json::array())) EXPECT_LT(kickOffDay(match), 0);
    for (const auto& match : football.value("next", Json::array())) EXPECT_GT(kickOffDay(match), 0);
}

// The traffic map page shows the roads of the traffic feed, each with the feed's status.
void trafficPageShowsTheFeedsRoads(DemoConsistencyTest& t, const calendar::Moment&) {
    const Json feed = t.service("api/info/traffic");
    const std::string page =
        t.page("https://" + plat::BuildSettings::shared().string("trafficMapWebHost") + "/traffic");
    ASSERT_FALSE(feed.value("data", Json::array()).empty());
    std::size_t roads = 0;
    // Each road on the page is known by its class attribute. The count is compared first, so that
    // a road too many on the page is noticed as well; the loop below would only miss one that is
    // absent.
    for (auto at = page.find("class=\"road\""); at != std::string::npos;
         at = page.find("class=\"road\"", at + 1))
        ++roads;
    EXPECT_EQ(roads, feed["data"].size()) << page;
    for (const auto& road : feed["data"]) {
        const std::string line = road.value("road", "") + " <span";
        const auto at = page.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << page;
        // The search found the road's name up to the opening of its span. The next ">" closes that
        // tag, and the text behind it, cut to the length of the expected status in bytes, has to
        // be that status.
        EXPECT_EQ(page.substr(page.find('>', at + line.size()) + 1, road.value("status", "").size()),
                  road.value("status", ""));
    }
}

// The water tile shows the first monitored gauge's class with its river's name: every gauge of that
// river has that class.
void waterTileHoldsForItsRiver(DemoConsistencyTest& t, const calendar::Moment&) {
    const Json features = t.service("api/poi/surface_water_quality").value("features", Json::array());
    // A level of "—" means there is no reading, so the first gauge with anything else is taken for
    // the tile.
    const auto shown = std::find_if(features.begin(), features.end(),
                                    [](const Json& f) { return f["properties"].value("level", "") != "—"; });
    ASSERT_NE(shown, features.end());
    const Json& tile = (*shown)["properties"];
    for (const auto& feature : features) {
        const Json& gauge = feature["properties"];
        // Other rivers may have other classes. A gauge of the same river without a reading fails
        // too, because the tile speaks for the whole river.
        if (gauge.value("riverName", "") == tile.value("riverName", "")) {
            EXPECT_EQ(gauge.value("level", ""), tile.value("level", "")) << gauge.value("name", "");
        }
    }
}

// The strategy news and its articles are of the last days, the newest of the last one.
void financeNewsIsRecent(DemoConsistencyTest& t, const calendar::Moment& now) {
    const std::string host = plat::BuildSettings::shared().string("financeServiceHost");
    // Fetched directly and not through finance(): this service listens on port 888 and its answer
    // is parsed as it comes, with no decoding from GBK.
    const CurlResult answer =
        t.fetch("http://" + host + ":888/portalmobile/api/stock/strategy?start=0&limit=50",
                {"-H", "accessKey: " + plat::BuildSettings::shared().string("financeAccessKey"), "-H",
                 "source: velmora"});
    const Json news = Json::parse(answer.body, nullptr, false).value("message", Json::array());
    ASSERT_GT(news.size(), 5u) << answer.body;
    // Put together in the form of the list's own times, "2026-03-02 17:00", so the two can be
    // compared as text. Entries are cut to the same 16 characters, which lets one published in the
    // current minute pass.
    const std::string nowText =
        calendar::isoDay(now.day) + " " + calendar::serviceTime(now.day, now.hour, now.minute).substr(11, 5);
    std::string newest;
    for (const auto& entry : news) {
        const std::string time = entry.value("pdt", "");
        EXPECT_LE(time.substr(0, 16), nowText) << time;
        EXPECT_LE(daysBetween(dayOfText(time), now.day), 14) << time;
        newest = std::max(newest, time);
        // No headline may name the coming year: with the calendar in 2026, "2027年" must not
        // appear.
        EXPECT_EQ(entry.value("titl", "").find(std::to_string(now.day.year + 1) + "年"), std::string::npos);
    }
    EXPECT_LE(daysBetween(dayOfText(newest), now.day), 1) << newest;
    const Json& first = news[0];
    const std::string article = t.page("http://" + host + "/recomd/news/" + first.value("id", ""));
    // The page has to repeat the time in the exact wording of the list.
    EXPECT_NE(article.find(first.value("pdt", "")), std::string::npos) << article;
}

// A promotion that the list calls running has begun and not yet ended; its page tells its period.
void promotionsRunToday(DemoConsistencyTest& t, const calendar::Moment& now) {
    const std::string nowText = calendar::serviceTime(now.day, now.hour, now.minute);
    std::size_t running = 0;
    for (const auto& promotion : t.service("api/activities/promotions").value("data", Json::array())) {
        std::string status = promotion.value("status", "");
        // The status is compared without regard to case. The character is taken as unsigned
        // because tolower is undefined for negative values other than EOF.
        std::transform(status.begin(), status.end(), status.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (status != "active") continue;
        ++running;
        const std::string begin = promotion.value("begin", ""), end = promotion.value("end", "");
        EXPECT_LE(begin, nowText) << promotion.dump();
        // The end is exclusive: a promotion ending at this very minute may no longer be called
        // active, while one beginning at this minute may.
        EXPECT_GT(end, nowText) << promotion.dump();
        const std::string page = t.page("https://www.velmora.test/promotions/" + promotion.value("id", ""));
        EXPECT_NE(page.find(begin.substr(0, 10) + " 至 " + end.substr(0, 10)), std::string::npos) << page;
        EXPECT_EQ(page.find("下文"), std::string::npos) << page;
    }
    EXPECT_GT(running, 0u);
}

// Seen from either phone of the demo account: no pending device is signed in, the phone looking is in
// the list and signed in, a laptop is a laptop, no sign-in lies ahead, and the survey's last use is
// not older than the latest sign-in.
void devicesTellOnePhoneStory(DemoConsistencyTest& t, const calendar::Moment& now) {
    const std::string phone = "13800000000";
    // The rule runs once for each pinned moment within one test, so it starts the simulator
    // afresh; logins and the change of master made in the previous round would otherwise still be
    // there. Account and survey follow, since they are set up on the new simulator.
    t.restartSimulator();
    sim::seedDemoAccount(t.sim(), phone, "velmora-demo");
    t.serveSurvey();
    const std::string nowText = calendar::serviceTime(now.day, now.hour, now.minute);
    // Checks the device list as seen by the client that logged in last, given the id that client
    // should have. A failing ASSERT in here leaves this lambda only, and the rule goes on.
    const auto check = [&](const std::string& lookingId) {
        SCOPED_TRACE(lookingId);
        const CurlResult answer = t.account("api/account/devices");
        ASSERT_EQ(answer.status, 200) << answer.body;
        const Json list = Json::parse(answer.body, nullptr, false);
        ASSERT_TRUE(list.is_array());
        std::string latest;
        std::size_t signedIn = 0;
        for (const auto& device : list) {
            // Signed in means that the last login succeeded and its duration is exactly 0, that
            // is, still running. A device without a duration gets -1 and counts as signed out.
            const bool inUse =
                device.value("lastLoginSuccess", false) && device.value("lastLoginDuration", -1.0) == 0;
            EXPECT_FALSE(inUse && device.value("status", "") == "pending") << device.dump();
            signedIn += inUse ? 1 : 0;
            if (device.value("id", "") == lookingId) {
                EXPECT_TRUE(inUse) << device.dump();
                EXPECT_EQ(device.value("status", ""), "approved");
            }
            if (device.value("name", "").find("笔记本") != std::string::npos) {
                EXPECT_EQ(device.value("type", ""), "laptop");
            }
            const std::string time = device.value("lastLoginTime", "");
            EXPECT_LE(time.substr(0, 16), nowText.substr(0, 16)) << device.dump();
            latest = std::max(latest, time);
        }
        // Logging in on the second phone must therefore end the first one's session in the list,
        // not add another.
        EXPECT_EQ(signedIn, 1u) << answer.body;
        const std::string lastUse = t.service("api/ranking/site/last").value("lastLoginStr", "");
        // The list writes "2026-03-02T17:00:00..." and the survey "2026-03-02 17:00", so the day
        // and the minute are cut out and joined with a space before comparing as text.
        EXPECT_GE(lastUse, latest.substr(0, 10) + " " + latest.substr(11, 5));
    };
    const auto logIn = [&](const std::string& client) {
        ASSERT_EQ(t.fetch(t.serviceAddress("api/account/login"),
                          {"--data", "username=" + phone + "&password=velmora-demo&client=" + client})
                      .status,
                  200);
    };
    logIn("phone-one");
    check("dev-phone");
    logIn("phone-two");
    // The second phone now becomes the master device. The request has to come first, as the change
    // needs its challenge, which is read from the simulator's account service.
    ASSERT_EQ(t.account("api/account/devices/master/request", {"-X", "POST"}).status, 200);
    const std::string code = t.sim().webService().accounts().challenge(phone).value_or("");
    ASSERT_EQ(t.account("api/account/devices/master/change",
                        {"--data", "challenge=" + code + "&deviceType=smartPhone&deviceOs=iOS"})
                  .status,
              200);
    const Json list = Json::parse(t.account("api/account/devices").body, nullptr, false);
    // The id of the second phone is not known in advance, so it is found as the signed-in device
    // other than "dev-phone". This is also why the list is fetched after the change of master.
    std::string own;
    for (const auto& device : list)
        if (device.value("id", "") != "dev-phone" && device.value("lastLoginDuration", -1.0) == 0 &&
            device.value("lastLoginSuccess", false))
            own = device.value("id", "");
    ASSERT_FALSE(own.empty()) << list.dump();
    check(own);
}

// The list's word for each road is the one the traffic card reads from the same figure, and the
// city's word is of that scale.
void trafficWordsFollowOneScale(DemoConsistencyTest& t, const calendar::Moment&) {
    // The upper bounds belong to the lower step: 30 is still "畅通", 50 "基本畅通" and 70 "拥挤"; 70.5 is
    // "拥堵". A change of the scale on the traffic card has to be made here as well.
    const auto word = [](double reference) {
        return reference <= 30 ? "畅通" : reference <= 50 ? "基本畅通" : reference <= 70 ? "拥挤" : "拥堵";
    };
    const Json feed = t.service("api/info/traffic");
    const std::set<std::string> scale = {"畅通", "基本畅通", "拥挤", "拥堵"};
    EXPECT_TRUE(scale.count(feed.value("status", ""))) << feed.value("status", "");
    for (const auto& road : feed.value("data", Json::array()))
        EXPECT_EQ(road.value("status", ""), word(road.value("reference", 0.0))) << road.dump();
}

// The usual index of a PM2.5 or PM10 concentration.
int subIndex(double value, std::initializer_list<std::pair<double, double>> table) {
    // Interpolates in a straight line between the breakpoints around the value, starting from 0 at
    // 0, and rounds up. For PM2.5 at 40 the points are (35, 50) and (75, 100): 50 + 5 / 40 * 50 =
    // 56.25, so 57. The table must rise strictly, or the division could be by zero.
    std::pair<double, double> previous{0, 0};
    for (const auto& point : table) {
        if (value <= point.first)
            return static_cast<int>(
                std::ceil(previous.second + (value - previous.first) / (point.first - previous.first) *
                                                (point.second - previous.second)));
        previous = point;
    }
    // A value beyond the last breakpoint gets the top of the index, also where the table stops
    // earlier: for SO2 any figure above 800 gives 500.
    return 500;
}

// Each monitor's index is that of its worst pollutant by the usual breakpoints, with its word; the
// weather's air figures are the city average's.
void airIndexFollowsConcentrations(DemoConsistencyTest& t, const calendar::Moment&) {
    const auto pm25 = [](double v) {
        return subIndex(v, {{35, 50}, {75, 100}, {115, 150}, {150, 200}, {250, 300}, {350, 400}, {500, 500}});
    };
    const auto pm10 = [](double v) {
        return subIndex(v,
                        {{50, 50}, {150, 100}, {250, 150}, {350, 200}, {420, 300}, {500, 400}, {600, 500}});
    };
    // Hourly breakpoints of the other pollutants (CO in mg/m³).
    const auto no2 = [](double v) {
        return subIndex(
            v, {{100, 50}, {200, 100}, {700, 150}, {1200, 200}, {2340, 300}, {3090, 400}, {3840, 500}});
    };
    const auto so2 = [](double v) { return subIndex(v, {{150, 50}, {500, 100}, {650, 150}, {800, 200}}); };
    const auto o3 = [](double v) {
        return subIndex(
            v, {{160, 50}, {200, 100}, {300, 150}, {400, 200}, {800, 300}, {1000, 400}, {1200, 500}});
    };
    const auto co = [](double v) {
        return subIndex(v, {{5, 50}, {10, 100}, {35, 150}, {60, 200}, {90, 300}, {120, 400}, {150, 500}});
    };
    // The feed holds its figures as text. A missing one counts as 0, and text that does not start
    // with a number throws and so fails the test.
    const auto number = [](const Json& row, const char* key) { return std::stoi(row.value(key, "0")); };
    const Json stations = t.service("api/info/air_quality").value("data", Json::array());
    ASSERT_FALSE(stations.empty());
    for (const auto& station : stations) {
        SCOPED_TRACE(station.value("name", ""));
        const int index = number(station, "index");
        EXPECT_EQ(number(station, "pm25Index"), pm25(number(station, "pm25")));
        EXPECT_EQ(number(station, "pm10Index"), pm10(number(station, "pm10")));
        EXPECT_EQ(number(station, "no2Index"), no2(number(station, "no2")));
        EXPECT_EQ(number(station, "so2Index"), so2(number(station, "so2")));
        EXPECT_EQ(number(station, "o3Index"), o3(number(station, "o3")));
        // CO is read with its decimals, which the whole-number helper would cut off: 0.75 gives
        // 0.75 / 5 * 50 = 7.5, so 8, where 0 would give 0.
        EXPECT_EQ(number(station, "coIndex"), co(std::stod(station.value("co", "0"))));
        // The index is the highest of the six, not their mean. With PM2.5 at 40 and PM10 at 60 the
        // single indexes are 57 and 55; if the others are lower, the monitor shows 57 and "良".
        int highest = 0;
        for (const char* key : {"pm25Index", "pm10Index", "no2Index", "so2Index", "o3Index", "coIndex"})
            highest = std::max(highest, number(station, key));
        EXPECT_EQ(index, highest);
        const char* word = index <= 50    ? "优"
                           : index <= 100 ? "良"
                           : index <= 150 ? "轻度污染"
                           : index <= 200 ? "中度污染"
                                          : "重度污染";
        EXPECT_EQ(station.value("quality", ""), word);
    }
    const Json air = t.service("api/info/weather/kessmont").value("air", Json());
    // The last row is the city's average. The loop above did not leave it out, so its indexes
    // follow from its own concentrations too.
    const Json& average = stations[stations.size() - 1];
    EXPECT_EQ(air.value("AQI", -1), number(average, "index"));
    EXPECT_EQ(air.value("PM25", -1), number(average, "pm25"));
    // Index and concentration are different quantities, and the demo figures have to keep them
    // visibly apart, so that one shown in place of the other would be noticed.
    EXPECT_NE(air.value("AQI", -1), air.value("PM25", -1));
}

// Between the city's sunset and sunrise (plausible for its latitude) the hourly sky shows no sun.
void noSunAtNight(DemoConsistencyTest& t, const calendar::Moment&) {
    const Json details = t.service("api/info/weather/kessmont/details");
    const std::string sunrise = details.value("sunrise", ""), sunset = details.value("sunset", "");
    // Times of day with two-digit hours compare correctly as text, here and in the loop below.
    EXPECT_TRUE(sunrise >= "05:00" && sunrise <= "07:30") << sunrise;
    EXPECT_TRUE(sunset >= "17:00" && sunset <= "19:45") << sunset;
    std::size_t nights = 0;
    for (const auto& hour : details["forecast1d"].value("data", Json::array())) {
        const std::string clock = hour.value("time", "").substr(11, 5);
        // The hour of sunrise counts as day and that of sunset as night. With sunrise at 06:30 and
        // sunset at 18:10, 06:00 and 19:00 are checked while 07:00 and 18:00 are skipped.
        if (clock >= sunrise && clock < sunset) continue;
        ++nights;
        const std::string weather = hour.value("weather", "");
        EXPECT_EQ(weather.find("晴"), std::string::npos) << clock << " " << weather;
        EXPECT_EQ(weather.find("多云"), std::string::npos) << clock << " " << weather;
        // It is not enough to avoid the two sunny words: the weather has to name overcast sky,
        // rain or snow, so an empty or new word fails.
        EXPECT_TRUE(weather.find("阴") != std::string::npos || weather.find("雨") != std::string::npos ||
                    weather.find("雪") != std::string::npos)
            << clock << " " << weather;
    }
    // A chart covering a whole day has more than six dark hours; fewer would mean that the checks
    // above hardly ran.
    EXPECT_GT(nights, 6u);
}

// Episodes last minutes, and their sound as long as they say; an episode whose title names a
// weekday was published on one.
void radioEpisodesLastMinutes(DemoConsistencyTest& t, const calendar::Moment&) {
    std::size_t weekdayTitles = 0;
    Json sample;
    for (const auto& radio : t.service("api/radio/hottest").value("data", Json::array())) {
        for (const auto& episode :
             t.service("api/radio/" + radio.value("id", "")).value("data", Json::array())) {
            const int seconds = std::stoi(episode.value("duration", "0"));
            // Durations are in seconds, so this is 5 minutes to an hour.
            EXPECT_GE(seconds, 300) << episode.value("name", "");
            EXPECT_LE(seconds, 3600) << episode.value("name", "");
            const std::string title = episode.value("name", "");
            for (int weekday = 0; weekday < 7; ++weekday) {
                // Counting up from a Sunday gives the names in the order of the calendar's weekday
                // numbers, 0 for Sunday to 6 for Saturday, so the loop variable can be compared
                // with the number of the publishing day.
                calendar::Day day = calendar::addDays({2026, 3, 1}, weekday);  // a Sunday
                if (title.find(calendar::weekdayName(day)) == std::string::npos) continue;
                ++weekdayTitles;
                EXPECT_EQ(calendar::weekday(dayOfText(episode.value("createDate", ""))), weekday) << title;
            }
            // One recording is enough for the check of the sound, so the first episode met is kept
            // and no others are downloaded.
            if (sample.is_null()) sample = episode;
        }
    }
    EXPECT_GT(weekdayTitles, 0u);
    ASSERT_FALSE(sample.is_null());
    const CurlResult sound = t.fetch(sample.value("url", ""));
    ASSERT_EQ(sound.status, 200);
    ASSERT_GT(sound.body.size(), 44u);
    std::uint32_t dataBytes = 0;
    // Bytes 40 to 43 of a plain 44-byte WAV header hold the size of the sound data, lowest byte
    // first. Each goes through unsigned char, because a negative char would be widened with ones
    // and spoil the bytes above it.
    for (int i = 0; i < 4; ++i)
        dataBytes |= static_cast<std::uint32_t>(static_cast<unsigned char>(sound.body[40 + i])) << (8 * i);
    // The sound takes 16000 bytes a second, so 600 seconds need 9600000 bytes. The division drops
    // a remainder of less than a second.
    EXPECT_EQ(dataBytes / 16000, static_cast<std::uint32_t>(std::stoi(sample.value("duration", "0"))));
}

// The city's row holds the mean of its monitors' concentrations, and the weather's air figures are
// those of the same row.
void cityAirIsItsMonitorsMean(DemoConsistencyTest& t, const calendar::Moment&) {
    const Json rows = t.service("api/info/air_quality").value("data", Json::array());
    // Takes at least one monitor besides the city's row, so the division by the number of monitors
    // below is never by zero.
    ASSERT_GE(rows.size(), 2u);
    const Json& city = rows[rows.size() - 1];
    for (const char* key : {"pm25", "pm10", "no2", "so2", "o3", "co"}) {
        double sum = 0;
        // Stops before the last row, which is the city's own and would otherwise be averaged into
        // itself.
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) sum += std::stod(rows[i].value(key, "0"));
        const double mean = sum / static_cast<double>(rows.size() - 1);
        // The margin is half of the last digit shown: whole numbers for most, one decimal for CO.
        // Monitors at 40, 41 and 43 have a mean of 41.33, which 41 meets and 42 does not.
        EXPECT_NEAR(std::stod(city.value(key, "0")), mean, std::string(key) == "co" ? 0.05 : 0.5) << key;
    }
    const Json air = t.service("api/info/weather/kessmont").value("air", Json());
    EXPECT_EQ(air.value("PM10", -1), std::stoi(city.value("pm10", "0")));
    for (const auto& [key, row] : {std::pair{"NO2", "no2"}, std::pair{"SO2", "so2"}, std::pair{"CO", "co"}})
        EXPECT_EQ(air.value(key, ""), city.value(row, "")) << key;
}

// The air panel shows the city's PM2.5 and PM10 beside its index: read as concentrations too, neither
// figure gives an index above the one shown.
void airPanelFiguresNeverOutrankItsIndex(DemoConsistencyTest& t, const calendar::Moment&) {
    const Json rows = t.service("api/info/air_quality").value("data", Json::array());
    ASSERT_FALSE(rows.empty());
    const Json& city = rows[rows.size() - 1];
    const int index = std::stoi(city.value("index", "0"));
    // These are the single indexes, deliberately put through the concentration tables below. A
    // PM2.5 index of 57 read as a concentration gives 50 + 22 / 40 * 50 = 77.5, so 78, and the
    // city's index then has to be 78 or more, carried by another pollutant.
    const int pm25 = std::stoi(city.value("pm25Index", "0")), pm10 = std::stoi(city.value("pm10Index", "0"));
    EXPECT_LE(
        subIndex(pm25, {{35, 50}, {75, 100}, {115, 150}, {150, 200}, {250, 300}, {350, 400}, {500, 500}}),
        index)
        << "PM2.5 " << pm25;
    EXPECT_LE(
        subIndex(pm10, {{50, 50}, {150, 100}, {250, 150}, {350, 200}, {420, 300}, {500, 400}, {600, 500}}),
        index)
        << "PM10 " << pm10;
}

// The results of a web search: each one's headline and summary.
std::vector<std::pair<std::string, std::string>> searchResults(const std::string& page) {
    // Each search starts from the position found before it, so headline and summary belong to the
    // same result. The parts are taken by their tags: the text of the first link, then that of the
    // first paragraph after it. The markup of the search page and this function have to change
    // together.
    std::vector<std::pair<std::string, std::string>> results;
    for (auto at = page.find("<div class=\"result\">"); at != std::string::npos;
         at = page.find("<div class=\"result\">", at + 1)) {
        const auto headline = page.find('>', page.find("<a ", at)) + 1;
        const auto summary = page.find("<p>", headline) + 3;
        results.emplace_back(page.substr(headline, page.find("</a>", headline) - headline),
                             page.substr(summary, page.find("</p>", summary) - summary));
    }
    return results;
}

// A search finds the portal's stories that hold the word, and only those.
void searchFindsOnlyStoriesWithTheWord(DemoConsistencyTest& t, const calendar::Moment&) {
    const std::string base = plat::BuildSettings::shared().string("webSearchBaseURL");
    for (const char* word : {"夜", "免费", "夜市", "晴天", "凯斯蒙特今日新闻"}) {
        SCOPED_TRACE(word);
        // The words are Chinese, so they have to be percent-encoded to stand in an address.
        const auto results = searchResults(t.page(base + "/s?wd=" + plat::Url::encodeQueryValue(word)));
        // The expected number is counted from the stories themselves. Equal numbers together with
        // the word in every result leave no room for a missing or a foreign story; for a word in
        // no story the page has to be empty.
        std::size_t holding = 0;
        for (const auto& story : sim::portalStories())
            if (story.headline.find(word) != std::string::npos ||
                story.summary.find(word) != std::string::npos)
                ++holding;
        EXPECT_EQ(results.size(), holding);
        for (const auto& [headline, summary] : results)
            EXPECT_TRUE(headline.find(word) != std::string::npos || summary.find(word) != std::string::npos)
                << headline;
    }
}

// The portal speaks of no district but those its district chooser offers (Drovank alone); "区" in
// "社区" (community), "小区" (housing estate), "各区" (each district) and "区县" (the districts' menu)
// names none.
void portalNamesOfferedDistricts(DemoConsistencyTest& t, const calendar::Moment&) {
    const std::string offered = "德罗万克";
    std::size_t named = 0;
    for (const auto& story : sim::portalStories()) {
        for (const std::string& text : {story.headline, story.summary}) {
            for (auto at = text.find("区"); at != std::string::npos; at = text.find("区", at + 1)) {
                const std::string before = text.substr(0, at);
                // The word before or after decides. "社区" is skipped by its first character and
                // "区县" by what follows, while "德罗万克区" goes on to be counted and has to end in the
                // offered name.
                if (before.ends_with("社") || before.ends_with("小") || before.ends_with("各") ||
                    text.substr(at).starts_with("区县"))
                    continue;
                ++named;
                EXPECT_TRUE(before.ends_with(offered)) << text;
            }
        }
    }
    // Without a single named district the loop would have shown nothing.
    EXPECT_GT(named, 0u);
    // The chooser's side of the rule: the front page itself has to show the district the stories
    // speak of.
    EXPECT_NE(t.page(sim::portalAddress("/")).find(offered + "区"), std::string::npos);
}

// Every closure names its section, and its period: "封闭至3月9日" for one running until a day to come,
// "3月5日起封闭" for one planned to start later.
void closurePlansAreDatedAndSectioned(DemoConsistencyTest& t, const calendar::Moment& now) {
    const Json rows = t.service("api/info/closure_plan").value("data", Json::array());
    ASSERT_FALSE(rows.empty());
    // "3月9日" as the day of that date nearest to today.
    const auto dayOf = [&](const std::string& text) -> std::optional<calendar::Day> {
        const auto month = text.find("月"), day = text.find("日");
        if (month == std::string::npos || day == std::string::npos) return std::nullopt;
        // atoi stops at the first character that is no digit, so the text must begin with the
        // month. The day starts behind "月", whose length is taken in bytes: from "3月9日" come 3 and
        // 9.
        const int m = std::atoi(text.c_str()), d = std::atoi(text.c_str() + month + std::strlen("月"));
        std::optional<calendar::Day> best;
        // The text has no year, so the neighbouring years are tried too and the nearest day wins:
        // on 2026-12-31 "1月3日" is 2027-01-03, three days ahead. Month and day are padded to two
        // digits for the parser.
        for (int year : {now.day.year - 1, now.day.year, now.day.year + 1})
            if (auto candidate =
                    calendar::parseDay(std::to_string(year) + (m < 10 ? "-0" : "-") + std::to_string(m) +
                                       (d < 10 ? "-0" : "-") + std::to_string(d)))
                if (!best ||
                    std::labs(daysBetween(now.day, *candidate)) < std::labs(daysBetween(now.day, *best)))
                    best = candidate;
        return best;
    };
    // A closure is one side of a road and is spread over several rows, so its rows are counted by
    // kind under "road/side" and compared once all have been read.
    std::map<std::string, int> sections, periods;
    for (const auto& row : rows) {
        const std::string closure = row.value("road", "") + "/" + row.value("side", "");
        ASSERT_TRUE(row.contains("part")) << row.dump();
        const std::string part = row.value("part", "");
        if (part.starts_with("封闭至")) {
            // The words before the date are cut off because dayOf reads from the start of the
            // text. In the other form, "3月5日起封闭", the date already comes first.
            const auto day = dayOf(part.substr(std::strlen("封闭至")));
            ASSERT_TRUE(day) << part;
            // A closure may end today, but one announced for later must start tomorrow at the
            // earliest, since by today it would be running.
            EXPECT_GE(daysBetween(now.day, *day), 0) << part;
            ++periods[closure];
        } else if (part.ends_with("起封闭")) {
            const auto day = dayOf(part);
            ASSERT_TRUE(day) << part;
            EXPECT_GT(daysBetween(now.day, *day), 0) << part;
            ++periods[closure];
        } else {
            // A part that is no period must be a section, written from one place to another with
            // "至".
            EXPECT_NE(part.find("至"), std::string::npos) << part;
            ++sections[closure];
        }
    }
    // Asking the map for a closure without a period adds it with 0, which then differs from 1. So
    // both a missing period and a second one fail, while several sections are allowed.
    for (const auto& [closure, count] : sections) EXPECT_EQ(periods[closure], 1) << closure;
    for (const auto& [closure, count] : periods) EXPECT_GE(sections[closure], 1) << closure;
}

// The pages the app opens from its own screens beside the portal's wear the portal's look: its red
// band over the page, not a band of another colour.
void linkedPagesWearThePortalsLook(DemoConsistencyTest& t, const calendar::Moment&) {
    const auto& settings = plat::BuildSettings::shared();
    std::vector<std::string> addresses = {
        "https://" + settings.string("trafficMapWebHost") + "/traffic",
        settings.string("webSearchBaseURL") + "/s?wd=" + plat::Url::encodeQueryValue("夜市")};
    // The promotions' own links are followed, so a page added to that list is covered without a
    // change here.
    for (const auto& promotion : sim::promotionList())
        if (promotion.contains("href")) addresses.push_back(promotion.value("href", ""));
    // Two addresses are fixed, so more than two means that at least one promotion had a link.
    ASSERT_GT(addresses.size(), 2u);
    for (const auto& address : addresses) {
        const std::string page = t.page(address);
        EXPECT_NE(page.find("<div class=\"band\">"), std::string::npos) << address;
        // The look is recognised by the exact text of the style rule. A new shade, or the same
        // rule written with other spaces, has to be changed here too.
        EXPECT_NE(page.find(".band { background: #dc5461"), std::string::npos) << address;
        EXPECT_EQ(page.find("#1d8fe1"), std::string::npos) << address;
    }
}

// Joins the fixture with gtest's parameter, so that a rule gets the helpers from the same object
// that holds its parameter.
class DemoConsistencyRuleTest : public DemoConsistencyTest, public testing::WithParamInterface<Rule> {};

// Each rule holds on an ordinary day, on the days around an auction and a fuel release, across a
// year's end and at midsummer, in the morning and in the evening.
TEST_P(DemoConsistencyRuleTest, HoldsWhateverTheDay) {
    // The last of these is a leap day, when the same date does not exist in the years before and
    // after.
    const char* days[] = {"2026-03-02", "2026-12-20", "2026-12-31", "2027-01-05", "2027-06-21", "2028-02-29"};
    for (const char* text : days) {
        for (int cityHour : {8, 21}) {
            SCOPED_TRACE(std::string(text) + " " + std::to_string(cityHour) + ":00");
            const long day = calendar::dayNumber(*calendar::parseDay(text));
            // The city's clock is 8 hours ahead of UTC, and the pin is given in seconds of UTC:
            // 8:00 in the city is midnight UTC of the same day, 21:00 is 13:00 UTC.
            calendar::pinNow(day * 86400.0 + (cityHour - 8) * 3600.0);
            const calendar::Moment now = calendar::now();
            // Confirms that the pin took effect and the conversion was right; otherwise each rule
            // would be judged against the wrong day.
            ASSERT_EQ(calendar::isoDay(now.day), text);
            ASSERT_EQ(now.hour, cityHour);
            // A failing ASSERT inside a rule returns from that rule only, so the remaining days
            // and hours are still tried and the trace tells which of them failed.
            GetParam().check(*this, now);
        }
    }
}

// A rule runs only if it is listed here. gtest wants the names of the cases to be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Feeds, DemoConsistencyRuleTest,
    testing::Values(
        Rule{"PlateCardAgreesWithTrend", plateCardAgreesWithTrend},
        Rule{"IndustryCountsMatchTheirLists", industryCountsMatchTheirLists},
        Rule{"LeadersGoOneWaySorted", leadersGoOneWaySorted},
        Rule{"RadiosHaveTheirOwnEpisodes", radiosHaveTheirOwnEpisodes},
        Rule{"WeatherStartsNow", weatherStartsNow}, Rule{"FuelTrendEndsByToday", fuelTrendEndsByToday},
        Rule{"TourismIsRecent", tourismIsRecent}, Rule{"DrawsAndMatchesFitTheDay", drawsAndMatchesFitTheDay},
        Rule{"TrafficPageShowsTheFeedsRoads", trafficPageShowsTheFeedsRoads},
        Rule{"WaterTileHoldsForItsRiver", waterTileHoldsForItsRiver},
        Rule{"FinanceNewsIsRecent", financeNewsIsRecent}, Rule{"PromotionsRunToday", promotionsRunToday},
        Rule{"DevicesTellOnePhoneStory", devicesTellOnePhoneStory},
        Rule{"TrafficWordsFollowOneScale", trafficWordsFollowOneScale},
        Rule{"AirIndexFollowsConcentrations", airIndexFollowsConcentrations},
        Rule{"NoSunAtNight", noSunAtNight}, Rule{"RadioEpisodesLastMinutes", radioEpisodesLastMinutes},
        Rule{"CityAirIsItsMonitorsMean", cityAirIsItsMonitorsMean},
        Rule{"AirPanelFiguresNeverOutrankItsIndex", airPanelFiguresNeverOutrankItsIndex},
        Rule{"SearchFindsOnlyStoriesWithTheWord", searchFindsOnlyStoriesWithTheWord},
        Rule{"PortalNamesOfferedDistricts", portalNamesOfferedDistricts},
        Rule{"ClosurePlansAreDatedAndSectioned", closurePlansAreDatedAndSectioned},
        Rule{"LinkedPagesWearThePortalsLook", linkedPagesWearThePortalsLook}),
    CaseName());

// The codes of the hot list, every stock of the market.
std::vector<std::string> stockCodes(DemoConsistencyTest& t) {
    std::vector<std::string> codes;
    for (const auto& row : t.finance("/portalmobile/api/company/tun.json?sort=-1&limit=100"))
        codes.push_back(row.value("code", ""));
    return codes;
}

// Finance pages name a stock by its name and the code people know ("713120"), never by the service's
// code ("713120_KS").
void showsNoServiceCodes(const std::string& page) {
    EXPECT_EQ(page.find("_KS"), std::string::npos) << page;
    EXPECT_EQ(page.find("_LV"), std::string::npos) << page;
}

// A stock's page (its quote, then its diagnosis) gives scores out of 100, the overall one too. The
// stock pages do not change with the day.
TEST_F(DemoConsistencyTest, StockPagesScoreWithinTheirScaleUnderTheirNames) {
    const std::string host = "http://" + plat::BuildSettings::shared().string("financeServiceHost");
    const std::vector<std::string> codes = stockCodes(*this);
    // Makes sure the loop has stocks to look at; an empty list would let the test pass without
    // opening a page.
    ASSERT_GT(codes.size(), 10u);
    for (const auto& code : codes) {
        const std::string whole = page(host + "/evaluate?secu=" + code);
        showsNoServiceCodes(whole);
        // If the heading is missing, find gives a position past the end, and the minimum turns it
        // into an empty text instead of an exception. The count of scores then fails and prints
        // the page.
        const std::string diagnosis = whole.substr(std::min(whole.find("综合诊断"), whole.size()));
        std::size_t scores = 0;
        for (const char* open : {"<b>", "<td>"}) {
            for (auto at = diagnosis.find(open); at != std::string::npos; at = diagnosis.find(open, at + 1)) {
                // Four characters hold a score of up to three digits and the start of what
                // follows. From "85</" stoi reads 85, and a figure such as 1000 is still seen as
                // too high. Cells that do not begin with a digit are labels and are skipped.
                const std::string text = diagnosis.substr(at + std::strlen(open), 4);
                if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) continue;
                ++scores;
                EXPECT_LE(std::stoi(text), 100) << code << ": " << diagnosis.substr(at, 40);
            }
        }
        // The upper limit alone would hold for a page without scores, so at least four have to be
        // found.
        EXPECT_GE(scores, 4u) << whole;
    }
}

// A strategy article names the stock the list shows beside it.
TEST_F(DemoConsistencyTest, StrategyArticlesNameTheirStocks) {
    const auto& settings = plat::BuildSettings::shared();
    const std::string host = "http://" + settings.string("financeServiceHost");
    const CurlResult answer =
        fetch(host + ":888/portalmobile/api/stock/strategy?start=0&limit=50",
              {"-H", "accessKey: " + settings.string("financeAccessKey"), "-H", "source: velmora"});
    const Json news = Json::parse(answer.body, nullptr, false).value("message", Json::array());
    ASSERT_FALSE(news.empty()) << answer.body;
    // Each article is opened by the id from the list, which ties the page to the entry whose stock
    // name it has to contain.
    for (const auto& entry : news) {
        const std::string article = page(host + "/recomd/news/" + entry.value("id", ""));
        showsNoServiceCodes(article);
        EXPECT_NE(article.find(entry["name"].value("szh", "?")), std::string::npos) << article;
    }
}

// Unpinned, the data follows the clock: here the test's manual clock.
TEST_F(DemoConsistencyTest, FollowsTheClockUnlessPinned) {
    // Nothing is pinned here, so the expected day and hour are those at which the fixture's clock
    // starts. A different start there needs new values here, the weekday included: 2026-03-02 is a
    // Monday.
    const calendar::Moment now = calendar::now();
    EXPECT_EQ(calendar::isoDay(now.day), "2026-03-02");
    EXPECT_EQ(now.hour, 17);
    // The feed is asked too, to show that the served data, and not just the calendar in this
    // process's test code, follows the manual clock.
    const Json days = service("api/info/weather/kessmont/details")["forecast1w"].value("data", Json::array());
    ASSERT_FALSE(days.empty());
    EXPECT_EQ(days[0].value("date", ""), "3月2日");
    EXPECT_EQ(days[0].value("day", ""), "周一");
}

}  // namespace
}  // namespace vtest
