// The advertisement list, both outside networks and the manager that puts them together, against
// the simulator.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "module/advertising/VLMAdNetworkClients.h"
#include "module/advertising/VLMAdvertiseDataGetter.h"
#include "module/advertising/VLMAdvertiseManager.h"
#include "platform/core/Log.h"
#include "platform/net/ImageLoader.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/AdvertisingEndpoints.h"
#include "tools/sim/WebService.h"

namespace {

using namespace vtest;
using plat::Json;

// Turns the callback interfaces into plain return values: each fetch helper starts a request, runs
// the event loop until the callback has fired, and hands back what it received. Lists are served
// by the simulator, whose journal records the requests that went out.
class AdvertisingTest : public SimFixture {
protected:
    void serveList(const Json& list) { sim::serveAdvertisementList(sim().webService(), list); }

    std::optional<std::vector<VLMAdvertise>> fetchList() {
        bool done = false;
        std::optional<std::vector<VLMAdvertise>> result;
        // The getter is a temporary and is gone before the loop runs, so the answer has to reach
        // the callback without it.
        VLMAdvertiseDataGetter().getAdvertiseData([&](std::optional<std::vector<VLMAdvertise>> ads) {
            result = std::move(ads);
            done = true;
        });
        // EXPECT is used because ASSERT needs a function that returns void. After a time-out the
        // result is still nullopt, the same as for a refused list, and the failure recorded here
        // tells them apart.
        EXPECT_TRUE(loop().runUntil([&] { return done; }, 10s));
        return result;
    }

    // The manager's one answer; `answers` counts them.
    VLMAdvertiseEntityPtr fetchAd() {
        // The counter is a member so that a test can still check it after the call. It starts from
        // zero each time, which allows several fetches in one test.
        answers = 0;
        auto manager = VLMAdvertiseManager::create();
        VLMAdvertiseEntityPtr entity;
        manager->getAd([&](VLMAdvertiseEntityPtr e) {
            entity = std::move(e);
            ++answers;
        });
        EXPECT_TRUE(loop().runUntil([&] { return answers > 0; }, 10s));
        return entity;
    }

    // Counts requests by exact host and path. The query is not compared, so "/track/show?adid=b"
    // counts as "/track/show".
    std::size_t hits(const std::string& host, const std::string& path) {
        std::size_t count = 0;
        for (const auto& r : sim().journal().all())
            if (r.host == host && r.path == path) ++count;
        return count;
    }
    int answers = 0;
};

// ---- list ---------------------------------------------------------------------------------------

TEST_F(AdvertisingTest, ListReadsEveryFieldTolerantly) {
    // Three entries of falling quality: one with every field but some wrong types, one with almost
    // nothing usable, and one that is not even an object.
    serveList(Json::array({
        {{"id", 17},
         {"spot", "app_fullscreen_offline_01"},
         {"vendor", "zamplusrtb"},
         {"title", "春季"},
         {"url", "img/a.jpg"},
         {"href", "https://www.velmora.test/landing"},
         {"trackUrls", Json::array({"https://img.velmora.test/track/a", 3, nullptr})},
         {"trackClickUrls", "not an array"},
         {"tags", Json::array({"x", "y"})},
         {"properties", {{"slotId", "s-1"}, {"adId", 99}}}},
        {{"url", ""}, {"properties", "not an object"}},
        "not an object",
    }));
    auto ads = fetchList();
    ASSERT_TRUE(ads);
    // An entry that cannot be read keeps its place as an empty advertisement, so the positions in
    // the result match those in the list.
    ASSERT_EQ(ads->size(), 3u);
    const VLMAdvertise& first = (*ads)[0];
    // Numbers are accepted where text is expected: the id 17 becomes "17", and adId 99 further
    // down becomes "99".
    EXPECT_EQ(first.identity, "17");
    // The vendor "zamplusrtb" begins with "zamplus", so a comparison by prefix would make both
    // checks true.
    EXPECT_FALSE(first.isZamplus());
    EXPECT_TRUE(first.isZamplusrtb());
    // A relative picture lies under the ads folder of the web-service host.
    EXPECT_EQ(first.url, "https://ws.velmora.test/ads/img/a.jpg");
    EXPECT_EQ(first.href, "https://www.velmora.test/landing");
    // The number and the null are dropped from the addresses and the one text is kept. A value
    // that is no array at all gives an empty list.
    EXPECT_EQ(first.trackUrls, std::vector<std::string>{"https://img.velmora.test/track/a"});
    EXPECT_TRUE(first.trackClickUrls.empty());
    EXPECT_EQ(first.tags, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(first.slotId, "s-1");
    EXPECT_EQ(first.adId, "99");
    // An empty url stays without a value; joined to the ads folder like a relative one, it would
    // become an address that names no picture.
    EXPECT_EQ((*ads)[1].url, std::nullopt);
    EXPECT_EQ((*ads)[1].slotId, std::nullopt);
    EXPECT_EQ((*ads)[2].identity, std::nullopt);
    EXPECT_TRUE((*ads)[2].trackUrls.empty());
}

TEST_F(AdvertisingTest, ListAnswersThatAreNoArrayGiveNothing) {
    // The list flag tells an empty array, which is a valid answer with no advertisements, from
    // answers that are no list. The HTML row is sent with status 200, so a successful status alone
    // does not make an answer readable.
    struct Case {
        const char* name;
        std::function<void(sim::WebService&)> serve;
        bool list;
    } cases[] = {
        {"empty array", [](sim::WebService& s) { s.serveJson("ads/", Json::array()); }, true},
        {"object",
         [](sim::WebService& s) {
             s.serveJson("ads/", Json{{"ads", Json::array()}});
         },
         false},
        {"bare text", [](sim::WebService& s) { s.serveJson("ads/", "nothing"); }, false},
        {"html", [](sim::WebService& s) { s.serveHtmlError("GET", "ads/", 200); }, false},
        {"error", [](sim::WebService& s) { s.serveError("GET", "ads/", "no", 500); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.serve(sim().webService());
        auto ads = fetchList();
        EXPECT_EQ(ads.has_value(), c.list);
        if (ads) {
            EXPECT_TRUE(ads->empty());
        }
    }
}

// The spot and the client go out as written, and the list is written to the debug log with the spot.
TEST_F(AdvertisingTest, ListAsksItsSpotAndLogsTheList) {
    // The spot text includes the "&client=" that follows it, so that the whole end of the query is
    // compared and not just the spot's name.
    struct Case {
        const char* name;
        bool online;
        std::string spot;
    };
    const Case cases[] = {{"off the city networks", false, "app_fullscreen_offline_01&client="},
                          {"on a city network", true, "app_fullscreen_online_01&client="}};
    const Json list = Json::array({{{"id", "a-1"}, {"title", "春季"}, {"url", "img/a.jpg"}}});
    serveList(list);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check is set on the class and not on one getter, so it outlives the row. It is
        // cleared after the loop to keep it from reaching other tests.
        VLMAdvertiseDataGetter::setCaptiveNetworkCheck([online = c.online] { return online; });
        // The returned list does not matter here; only the request and the log line are looked at.
        fetchList();
        const auto request = sim().journal().last("GET", "ws.velmora.test");
        EXPECT_EQ(request.path, "/ads/");
        // Without an advertising identifier the query ends in an empty client.
        EXPECT_EQ(request.query, "spot=" + c.spot);
        // Lines still waiting to be written have to be out before the log is read.
        plat::log::flush();
        // The two rows use different spots, so a line left by the first cannot satisfy the second.
        EXPECT_NE(allLogText().find("spot:" + c.spot + ", advertise content: " + list.dump()),
                  std::string::npos);
    }
    VLMAdvertiseDataGetter::setCaptiveNetworkCheck({});
}

// ---- outside networks ---------------------------------------------------------------------------

TEST_F(AdvertisingTest, RequestShapeOfEachNetwork) {
    // Each row starts one network's request through ask, which drops the answer and only reports
    // that it came. The rest of the row describes the request that must have gone out.
    struct Case {
        const char* network;
        std::function<void(std::function<void()>)> ask;
        std::string method, host, path;
        std::map<std::string, std::string> query;
        Json body;  // null: no body
    } cases[] = {
        {"zamplus",
         [](std::function<void()> done) {
             VLMZamplusDataGetter().getZamplusDataForSlot("slot-7", "req 1",
                                                          [done](std::optional<ZamplusInfo>) { done(); });
         },
         "POST",
         "rtb.zamplus.test",
         "/rtb",
         {{"vendor", "VENDOR_VLM_MOB"}, {"f", "json"}},
         Json{{"request_id", "req 1"},
              {"slot", Json::array({{{"slot_id", "slot-7"},
                                     {"screenwidth", 0},
                                     {"screenheight", 0},
                                     {"insert", {{"width", 0}, {"height", 0}, {"material_type", 1}}},
                                     {"banner", {{"width", 0}, {"height", 0}, {"material_type", 1}}}}})}}},
        {"adinall",
         [](std::function<void()> done) {
             // The identifier has a space and an ampersand on purpose. Sent without escaping, the
             // ampersand would end the value after "ad 42" and start another parameter.
             VLMAdinallDataGetter().getAdinallDataForAdId("ad 42&x",
                                                          [done](std::optional<AdinallInfo>) { done(); });
         },
         "GET",
         "api.adinall.test",
         "/api.m",
         {{"adid", "ad 42&x"},
          {"adtype", "3"},
          {"width", "720"},
          {"height", "1280"},
          {"pkgname", "com.tarvelion.velmora"},
          {"appname", "Velmora"},
          {"ua", "Safari"},
          {"os", "1"},
          {"carrier", ""},
          {"conn", ""},
          {"ip", "10.0.0.1"},
          {"density", "2"},
          {"brand", "apple"},
          {"model", ""},
          {"uuid", ""},
          {"mac", ""},
          {"lon", "0"},
          {"lat", "0"},
          {"pw", "375"},
          {"ph", "667"},
          {"devicetype", "1"}},
         Json()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.network);
        bool done = false;
        c.ask([&] { done = true; });
        ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
        const sim::Request r = sim().journal().last(c.method, c.host);
        EXPECT_EQ(r.scheme, "http");
        EXPECT_EQ(r.path, c.path);
        // Only the listed parameters are compared, so additional ones do not fail the row.
        for (const auto& [key, value] : c.query) EXPECT_EQ(r.formValue(key), value) << key;
        // A null body marks the request that carries everything in its query. For osv only the
        // presence is checked, not the value.
        if (c.body.is_null()) {
            EXPECT_TRUE(r.body.empty());
            EXPECT_TRUE(r.formValue("osv"));
            continue;
        }
        EXPECT_NE(r.header("Content-Type").find("application/json"), std::string::npos);
        const Json body = Json::parse(r.body);
        // The body is compared in parts, since the device block holds values that this test does
        // not fix.
        EXPECT_EQ(body["request_id"], c.body["request_id"]);
        EXPECT_EQ(body["slot"], c.body["slot"]);
        const Json& device = body["device"];
        // Details that are not known are sent as empty text here, not left out.
        for (const char* key : {"imei", "idfa", "MMC", "MNC"}) EXPECT_EQ(device[key], "") << key;
        EXPECT_EQ(device["ip"], "10.0.0.1");
        EXPECT_EQ(device["ua"], "Safari");
        EXPECT_EQ(device["language"], "zh");
        EXPECT_EQ(device["brand"], "iPhone");
        EXPECT_EQ(device["packname"], "Velmora");
        // For the remaining device fields only the type is checked: whole numbers for connection
        // and position, text for model and system.
        for (const char* key : {"conn_type", "lat", "lon"})
            EXPECT_TRUE(device[key].is_number_integer()) << key;
        for (const char* key : {"model", "os", "osv"}) EXPECT_TRUE(device[key].is_string()) << key;
    }
}

TEST_F(AdvertisingTest, MissingIdentifiersLeaveTheirKeysOut) {
    // A missing identifier leaves out its own key only; the slot list still has its one entry.
    // This differs from the empty texts sent for unknown device details.
    const Json body = VLMZamplusDataGetter::constructParamsWithSlotId(std::nullopt, std::nullopt);
    EXPECT_FALSE(body.contains("request_id"));
    EXPECT_FALSE(body["slot"][0].contains("slot_id"));
    EXPECT_FALSE(VLMAdinallDataGetter::constructParamsWithAdId(std::nullopt).contains("adid"));
}

TEST_F(AdvertisingTest, NetworkAnswersAreReadTolerantly) {
    // The fields outside the slot list must be read even when that list is empty, so the code and
    // message of a "no fill" answer are not lost.
    const ZamplusInfo emptySlot = ZamplusInfo::fromJson(
        {{"code", 3}, {"message", "no fill"}, {"request_id", "r"}, {"slot", Json::array()}});
    EXPECT_EQ(emptySlot.code, 3);
    EXPECT_EQ(emptySlot.message, "no fill");
    EXPECT_EQ(emptySlot.request_id, "r");
    EXPECT_EQ(emptySlot.slot_id, std::nullopt);
    // Plain text as the url is not taken as a picture address; the field stays without a value.
    const ZamplusInfo urlText = ZamplusInfo::fromJson({{"slot", Json::array({{{"url", "http://x/a.png"}}})}});
    EXPECT_EQ(urlText.url, std::nullopt);
    EXPECT_EQ(urlText.clk, std::nullopt);

    // Only the first advertisement counts, and of its address lists only the first element. The
    // second advertisement has a picture of its own to show that it does not replace the first.
    const AdinallInfo two = AdinallInfo::fromJson(
        {{"adId", 5},
         {"ads", Json::array({{{"imgurl", "http://a/1.png"},
                               {"clickurl", Json::array({"http://a/c1", "http://a/c2"})},
                               {"thclkurl", Json::array({"http://a/t1", "http://a/t2"})},
                               {"imgtracking", "http://a/show"}},
                              {{"imgurl", "http://a/2.png"}}})}});
    EXPECT_EQ(two.adId, "5");
    EXPECT_EQ(two.imgurl, "http://a/1.png");
    EXPECT_EQ(two.clickurl, "http://a/c1");
    EXPECT_EQ(two.thclkurl, "http://a/t1");
    EXPECT_EQ(two.imgtracking, "http://a/show");
    // Here imgtracking is a list, whereas above it was plain text; both forms are read. The
    // leading 7 is skipped, so the result is the first text and not the first element.
    const AdinallInfo trackingList = AdinallInfo::fromJson(
        {{"ads", Json::array({{{"imgtracking", Json::array({7, "http://a/s1", "http://a/s2"})}}})}});
    EXPECT_EQ(trackingList.imgtracking, "http://a/s1");
    EXPECT_EQ(AdinallInfo::fromJson({{"ads", Json::array({Json::object()})}}).imgtracking, std::nullopt);
    EXPECT_EQ(AdinallInfo::fromJson({{"ads", "none"}}).imgurl, std::nullopt);
}

// ---- manager ------------------------------------------------------------------------------------

TEST_F(AdvertisingTest, EachVendorFillsTheEntity) {
    // The three rows must end in the same kind of entity, though only the first has its addresses
    // in the list itself. For the other two, the manager first has to ask the outside network
    // named by the entry.
    struct Case {
        const char* name;
        Json entry;
        std::string picture, click;
        std::vector<std::string> display, clickTracking;
    } cases[] = {
        {"own",
         sim::ownAdvertisement("spring"),
         "https://img.velmora.test/ads/spring.png",
         "https://www.velmora.test/ads/spring",
         {"https://img.velmora.test/track/show/spring", "https://img.velmora.test/track/show3rd/spring"},
         {"https://img.velmora.test/track/click/spring"}},
        {"zamplus",
         sim::zamplusAdvertisement("slot-7"),
         "http://rtb.zamplus.test/creative/slot-7.png",
         "http://rtb.zamplus.test/landing/slot-7",
         {"http://rtb.zamplus.test/track/imp?slot=slot-7"},
         {"http://rtb.zamplus.test/track/clk?slot=slot-7"}},
        {"adinall",
         sim::adinallAdvertisement("ad-42"),
         "http://api.adinall.test/creative/ad-42.png",
         "http://api.adinall.test/landing/ad-42",
         {"http://api.adinall.test/track/show?adid=ad-42"},
         {"http://api.adinall.test/track/click?adid=ad-42"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first entry counts.
        serveList(Json::array({c.entry, sim::ownAdvertisement("second")}));
        // The journal is emptied for each row, so the checks for no second picture and no tracking
        // see this row's requests only.
        sim().journal().clear();
        auto entity = fetchAd();
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->displayUrl, c.picture);
        EXPECT_EQ(entity->clickUrl, c.click);
        EXPECT_EQ(entity->displayTrackUrls, c.display);
        EXPECT_EQ(entity->clickTrackUrls, c.clickTracking);
        // The picture is dereferenced next, so the test has to stop here if there is none.
        ASSERT_TRUE(entity->image);
        EXPECT_EQ(entity->image->pixelWidth(), 720);
        // The second entry must not even be downloaded, not just be missing from the result.
        EXPECT_EQ(hits("img.velmora.test", "/ads/second.png"), 0u);
        // Nothing is tracked before the advertisement is shown.
        EXPECT_TRUE(sim().journal().matching("GET", "/track/*").empty());
    }
}

TEST_F(AdvertisingTest, TrackingSendsEachWebAddressOnceAndDropsOtherSchemes) {
    VLMAdvertiseEntity entity;
    // Of these five addresses only the https and the http one may go out; the empty one and the
    // two with other schemes are dropped. The click list below mixes an ftp address with a valid
    // one in the same way.
    entity.displayTrackUrls =
        std::vector<std::string>{"", "https://img.velmora.test/track/show/a", "javascript:alert(1)",
                                 "file:///etc/passwd", "http://api.adinall.test/track/show?adid=b"};
    entity.clickTrackUrls =
        std::vector<std::string>{"ftp://img.velmora.test/track/x", "https://img.velmora.test/track/click/a"};
    auto manager = VLMAdvertiseManager::create();
    manager->showAd(entity);
    ASSERT_TRUE(loop().runUntil([&] { return sim().journal().size() >= 2; }, 10s));
    // The wait above ends as soon as two requests are seen. Running on for a while gives an
    // unwanted third one the chance to show up before the exact count is checked.
    settle();
    EXPECT_EQ(hits("img.velmora.test", "/track/show/a"), 1u);
    EXPECT_EQ(hits("api.adinall.test", "/track/show"), 1u);
    EXPECT_EQ(sim().journal().size(), 2u);
    manager->clickAd(entity);
    ASSERT_TRUE(loop().runUntil([&] { return sim().journal().size() >= 3; }, 10s));
    settle();
    EXPECT_EQ(hits("img.velmora.test", "/track/click/a"), 1u);
    // Two requests from showing plus one from clicking make three, so the click did not send the
    // display addresses again.
    EXPECT_EQ(sim().journal().size(), 3u);
    // Empty lists send nothing.
    manager->showAd(VLMAdvertiseEntity{});
    settle();
    EXPECT_EQ(sim().journal().size(), 3u);
}

TEST_F(AdvertisingTest, BadAnswersEndInNoAdvertisementOrOneWithoutPicture) {
    // The entity flag follows one rule: an answer without a first entry gives null, while any
    // first entry gives an entity, even if its picture cannot be had. In every row the entity must
    // come without an image.
    struct Case {
        const char* name;
        Json list;
        std::function<void(sim::Simulator&)> shape;
        bool entity;
    } cases[] = {
        {"empty list", Json::array(), {}, false},
        {"list is an object", Json{{"url", "x"}}, {}, false},
        {"first entry no object", Json::array({42, sim::ownAdvertisement()}), {}, true},
        {"own ad without url", Json::array({{{"url", ""}, {"href", "https://www.velmora.test/"}}}), {}, true},
        {"picture does not decode", Json::array({sim::ownAdvertisement("broken")}), {}, true},
        {"picture address javascript", Json::array({{{"url", "javascript:alert(1)"}}}), {}, true},
        {"picture address file", Json::array({{{"url", "file:///etc/hosts"}}}), {}, true},
        {"zamplus answers text", Json::array({sim::zamplusAdvertisement()}),
         [](sim::Simulator& s) {
             // Routes stay in place for the following rows because the simulator is not restarted
             // in this test. Each row that asks an outside network therefore sets its own answer.
             s.route(sim::kZamplusHost, "POST", "/rtb", [](const sim::Request&) {
                 return sim::Response::text("<html>busy</html>", "text/html");
             });
         },
         true},
        {"zamplus url is text", Json::array({sim::zamplusAdvertisement()}),
         [](sim::Simulator& s) {
             s.route(sim::kZamplusHost, "POST", "/rtb", [](const sim::Request&) {
                 return sim::Response::json(
                     {{"slot", Json::array({{{"url", "http://rtb.zamplus.test/a.png"}}})}});
             });
         },
         true},
        {"adinall answers an array", Json::array({sim::adinallAdvertisement()}),
         [](sim::Simulator& s) {
             s.route(sim::kAdinallHost, "GET", "/api.m", [](const sim::Request&) {
                 return sim::Response::json(Json::array({1, 2}));
             });
         },
         true},
        {"adinall wrong types", Json::array({sim::adinallAdvertisement()}),
         [](sim::Simulator& s) {
             s.route(sim::kAdinallHost, "GET", "/api.m", [](const sim::Request&) {
                 // Every field has the wrong type: a list for the picture, plain text for the
                 // click address and a number for its tracking.
                 return sim::Response::json(
                     {{"ads",
                       Json::array({{{"imgurl", Json::array()}, {"clickurl", "x"}, {"thclkurl", 5}}})}});
             });
         },
         true},
        {"adinall fails", Json::array({sim::adinallAdvertisement()}),
         [](sim::Simulator& s) {
             s.route(sim::kAdinallHost, "GET", "/api.m",
                     [](const sim::Request&) { return sim::Response::text("down", "text/plain", 503); });
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveList(c.list);
        // Rows written with {} hold an empty std::function, and calling one would throw.
        if (c.shape) c.shape(sim());
        auto entity = fetchAd();
        // Failures must be reported as well, and only once, so that a caller waiting for the
        // advertisement can go on.
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(entity != nullptr, c.entity);
        if (entity) {
            EXPECT_FALSE(entity->image);
        }
    }
    // No local file was ever read as a picture.
    EXPECT_TRUE(sim().journal().matching("GET", "/etc/*").empty());
}

TEST_F(AdvertisingTest, TimeOutAnswersNothingAndDropsTheLateAnswer) {
    serveList(Json::array({sim::ownAdvertisement()}));
    // Holds back every answer far longer than the manager waits, so that its own time limit has to
    // end the call.
    sim().setResponseDelay(std::chrono::hours(1));
    auto manager = VLMAdvertiseManager::create();
    int calls = 0;
    // Starts as a real object, so that the null check further down proves the callback delivered
    // null and did not simply leave the variable alone.
    VLMAdvertiseEntityPtr entity = std::make_shared<VLMAdvertiseEntity>();
    manager->getAd([&](VLMAdvertiseEntityPtr e) {
        entity = std::move(e);
        ++calls;
    });
    // Makes sure the list request is on its way before the time is counted. With 9,990 ms and then
    // 20 ms more, the two checks lie just before and just after ten seconds.
    ASSERT_TRUE(loop().runUntil([&] { return sim().journal().size() == 1; }, 10s));
    loop().runFor(std::chrono::milliseconds(9990));
    EXPECT_EQ(calls, 0);
    loop().runFor(20ms);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(entity);
    EXPECT_TRUE(manager->timedup);
    // The delay goes first, so that the picture request which follows the list is not held back in
    // turn; releaseWaits() then lets the waiting list answer through.
    sim().setResponseDelay(plat::Seconds(0));
    sim().releaseWaits();
    // The list and the picture still arrive; nothing more is delivered.
    ASSERT_TRUE(loop().runUntil([&] { return sim().journal().size() >= 2; }, 10s));
    // The late answers need time to be worked through, since a second delivery would come only
    // after the picture has arrived.
    settle();
    EXPECT_EQ(calls, 1);
}

TEST_F(AdvertisingTest, CachedPictureIsDeliveredOnceFromItsFirstCompletion) {
    serveList(Json::array({sim::ownAdvertisement("cached")}));
    // This fetch puts the picture into the cache, and its download is the first of the two hits
    // counted below.
    ASSERT_TRUE(fetchAd());
    std::vector<plat::ImageSource> sources;
    int calls = 0;
    auto manager = VLMAdvertiseManager::create();
    manager->getImageFromURL("https://img.velmora.test/ads/cached.png", [&](plat::ImagePtr image) {
        EXPECT_TRUE(image);
        ++calls;
    });
    // The cached copy answers at once; the refresh goes out but is not delivered again.
    EXPECT_EQ(calls, 1);
    // The second hit is the refresh of the cached picture. It must really go out, and the count of
    // calls must still be one after it has been answered.
    ASSERT_TRUE(loop().runUntil([&] { return hits("img.velmora.test", "/ads/cached.png") == 2; }, 10s));
    settle();
    EXPECT_EQ(calls, 1);
}

}  // namespace
