/*
 * Runs the TLStatistics kit against a simulated web service and checks the document it uploads. A
 * test starts the kit with an app key, records events and page views through static calls, and
 * posts the application's resign notification, which sends the record as a zipped JSON file. The
 * fixture fixes the wall clock, the network and a login beforehand, so timestamps and network
 * fields can be compared exactly. Uploads finish on the event loop, so a test has to run the loop
 * before it looks at the simulator or at the kit's state.
 */
#include "module/statistics/TLStatistics.h"

#include "module/account/VLMUUIDManager.h"
#include "module/common/VLMSettingConfig.h"
#include "module/common/VLMVersion.h"
#include "module/statistics/TLDeviceInformation.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "platform/net/NetworkStatus.h"
#include "platform/storage/Zip.h"
#include "platform/system/Application.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/ResourceEndpoints.h"
#include "tools/sim/WebService.h"

namespace {

using namespace std::chrono_literals;

// Wall time in seconds at the start of each test; a whole number, so the millisecond stamps
// derived from it are exact.
constexpr double kStart = 1462000000.0;

class TLStatisticsTest : public vtest::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        clock().setWall(kStart);
        // The network name given here comes back as SSID in the uploaded document. The tests use
        // the same word as app key, so equal values there belong to different fields.
        plat::NetworkStatus::sharedInstance().setOverride(
            {plat::kReachabilityWifi, "Velmora", "10.20.30.40"});
        logIn();
    }
    // Both callbacks set the flag, so the wait shows that the request finished, not that it was
    // accepted. A failed assertion leaves only this helper, not the test that called it.
    void logIn() {
        bool done = false;
        VLMWebserviceManagerV2::sharedInstance().requestWithMethod(
            {.method = VLMRequestMethod::POST,
             .URLString = "api/account/login",
             .parameters = plat::Json{{"username", "13800000000"}},
             .httpType = VLMHttpType::TLS},
            [&](auto&, auto&) { done = true; }, [&](auto&, auto&) { done = true; });
        ASSERT_TRUE(loop().runUntil([&] { return done; }, 10s));
    }
    sim::ResourceState& resources() { return sim::resourceState(sim().webService()); }
    // Converts seconds to the document's integer milliseconds: kStart + 1 becomes 1462000001000,
    // which needs 64 bits.
    static std::int64_t ms(double seconds) { return static_cast<std::int64_t>(seconds * 1000.0); }
    // Resigning is what makes the kit upload; it also adds an app_tobackground stamp to the
    // record.
    void resign() {
        plat::NotificationCenter::defaultCenter().post(plat::kApplicationWillResignActiveNotification);
    }
    void becomeActive() {
        plat::NotificationCenter::defaultCenter().post(plat::kApplicationDidBecomeActiveNotification);
    }
    // Runs the loop until the kit has seen the completion of its latest upload.
    void waitForUploadCompletion() {
        auto kit = TLStatistics::existingInstance();
        ASSERT_TRUE(kit);
        // The kit sets lastPushDate when an upload completes, failed ones included, so clearing it
        // and waiting for a new value detects the completion. Call this after resign() and before
        // the loop runs again; if the completion had already been handled, the wait would run into
        // its 10 s limit.
        kit->lastPushDate.reset();
        ASSERT_TRUE(loop().runUntil([&] { return kit->lastPushDate.has_value(); }, 10s));
    }
    // Counts requests as they were sent, so rejected uploads are included, unlike in
    // operationUploads().
    std::size_t uploadRequests() {
        return sim().journal().matching("POST", "/api/feedback/operations").size();
    }
    // The document of the n-th accepted upload.
    plat::Json uploadedDocument(std::size_t n) {
        // Counting starts at 0, so n = 1 waits for two uploads. The expectation does not leave the
        // function, hence the size check before indexing. After a timeout or a bad archive the
        // result is null, which callers check before they read fields.
        EXPECT_TRUE(loop().runUntil([&] { return resources().operationUploads().size() > n; }, 10s));
        auto uploads = resources().operationUploads();
        if (uploads.size() <= n) return nullptr;
        EXPECT_EQ(uploads[n].fileName, "statistics.zip");
        EXPECT_EQ(uploads[n].contentType, "application/zip");
        auto entries = plat::readZipArchive(uploads[n].bytes);
        if (!entries || entries->size() != 1 || entries->at(0).name != "statistics.json") {
            ADD_FAILURE() << "not a statistics archive";
            return nullptr;
        }
        return plat::Json::parse(entries->at(0).bytes);
    }
};

// Timeline in seconds after kStart: start at 0, foreground at 1, "home" begun at 1 and again at 2,
// ended at 4 together with the plain events, "timed" from 4 to 5, resignation at 5.
TEST_F(TLStatisticsTest, UploadsTheRecordAtResignation) {
    TLStatistics::startWithAppkey(std::string("Velmora"));
    TLStatistics::setUser("13800000000");
    clock().advance(plat::Seconds(1));
    becomeActive();
    TLStatistics::beginLogPageView("home");
    clock().advance(plat::Seconds(1));
    TLStatistics::beginLogPageView("home");  // begun again: timed from here
    clock().advance(plat::Seconds(2));
    TLStatistics::endLogPageView("home");
    // Ending a page that was not begun adds nothing: the expected pageview list holds "home"
    // alone.
    TLStatistics::endLogPageView("never begun");
    TLStatistics::event("tap");
    // An empty label leaves event_para an empty object, as absent attributes do; a label with text
    // is stored under the key "label".
    TLStatistics::event("label", "");
    TLStatistics::event("labelled", "x");
    TLStatistics::event("card", std::optional<plat::Json>(plat::Json{{"id", "7"}}));
    TLStatistics::event("nil attributes", std::optional<plat::Json>());
    TLStatistics::beginEvent("timed");
    clock().advance(plat::Seconds(1));
    TLStatistics::endEvent("timed");
    TLStatistics::endEvent("not begun");
    resign();
    waitForUploadCompletion();

    const double t = kStart;
    // Events without a duration carry event_end 0; only the begun and ended one has both stamps.
    // With no position known the coordinates are zeros as text, and with no cellular technology
    // the name is "(null)". Empty lists are written as Json::array(), because bare braces would
    // make a null.
    const plat::Json expected = {
        {"general",
         {{"device",
           {{"type", "iOS"},
            {"model", TLDeviceInformation::getPlatformModel()},
            {"osversion", TLDeviceInformation::getSystemName() + " " + TLDeviceInformation::getIOSVersion()},
            {"UDID", ""},
            {"UUID", *VLMUUIDManager::sharedInstance().getUUIDString()},
            {"IDFA", ""},
            {"mac", ""},
            {"jailBroken", TLDeviceInformation::getJailBrokenState()}}},
          {"app", {{"appKey", "Velmora"}, {"version", VLMVersion::version()}, {"channel", "App Store"}}},
          {"info",
           {{"user", "13800000000"},
            {"SSID", "Velmora"},
            {"cellular", "(null)"},
            {"location", {{"latitude", "0.000000"}, {"longitude", "0.000000"}}}}}}},
        {"behavior",
         {{"app_start", {ms(t)}},
          {"app_stop", plat::Json::array()},
          {"app_toforeground", {ms(t + 1)}},
          {"app_tobackground", {ms(t + 5)}}}},
        {"eventlist",
         {{{"event_name", "tap"},
           {"event_para", plat::Json::object()},
           {"event_start", ms(t + 4)},
           {"event_end", 0}},
          {{"event_name", "label"},
           {"event_para", plat::Json::object()},
           {"event_start", ms(t + 4)},
           {"event_end", 0}},
          {{"event_name", "labelled"},
           {"event_para", {{"label", "x"}}},
           {"event_start", ms(t + 4)},
           {"event_end", 0}},
          {{"event_name", "card"},
           {"event_para", {{"id", "7"}}},
           {"event_start", ms(t + 4)},
           {"event_end", 0}},
          {{"event_name", "nil attributes"},
           {"event_para", plat::Json::object()},
           {"event_start", ms(t + 4)},
           {"event_end", 0}},
          {{"event_name", "timed"},
           {"event_para", plat::Json::object()},
           {"event_start", ms(t + 4)},
           {"event_end", ms(t + 5)}}}},
        {"pageview", {{{"view_name", "home"}, {"view_start", ms(t + 2)}, {"view_stop", ms(t + 4)}}}},
        {"custom", plat::Json::array()}};
    // nlohmann::json sorts object keys, so the order in which the kit writes its fields does not
    // matter.
    EXPECT_EQ(nlohmann::json(uploadedDocument(0)), nlohmann::json(expected));
    EXPECT_EQ(sim().journal().matching("POST", "/api/feedback/operations").at(0).scheme, "https");
    // The archive in the caches directory is gone once the completion has been handled, which is
    // why the test waited for it above.
    EXPECT_FALSE(std::filesystem::exists(plat::Paths::cachesDir() / "statistics.zip"));
}

TEST_F(TLStatisticsTest, UploadsAtMostEveryThreeHundredSeconds) {
    // An empty channel falls back to "App Store", as checked on the second document.
    TLStatistics::startWithAppkey("Velmora", 7, std::string(""));
    resign();
    waitForUploadCompletion();
    ASSERT_FALSE(uploadedDocument(0).is_null());
    TLStatistics::event("within");
    clock().advance(plat::Seconds(299));
    // At 299 s the resignation is still recorded but not uploaded. The loop then runs for a
    // second, so that a wrongly sent request would have time to show up.
    resign();
    loop().runFor(1s);
    EXPECT_EQ(uploadRequests(), 1u);
    clock().advance(plat::Seconds(2));  // 301 s after the first upload's completion
    resign();
    const plat::Json second = uploadedDocument(1);
    ASSERT_FALSE(second.is_null());
    EXPECT_EQ(second["general"]["app"]["channel"], "App Store");
    // The start stamp left with the first upload, so it is not repeated. The two background stamps
    // are those of the held resignation and of the one that uploads.
    EXPECT_EQ(second["behavior"]["app_start"], plat::Json::array());
    EXPECT_EQ(second["behavior"]["app_tobackground"].size(), 2u);
    ASSERT_EQ(second["eventlist"].size(), 1u);
    EXPECT_EQ(second["eventlist"][0]["event_name"], "within");
}

TEST_F(TLStatisticsTest, WhatIsRecordedDuringAnUploadGoesIntoTheNext) {
    TLStatistics::startWithAppkey(std::string("Velmora"));
    TLStatistics::event("before");
    resign();  // the upload is in flight
    TLStatistics::event("during");
    // The loop has not run since the first resignation, so no completion has set lastPushDate and
    // the 300 s limit does not hold this upload back.
    resign();  // a second upload while the first runs sends only what is new
    ASSERT_TRUE(loop().runUntil([&] { return resources().operationUploads().size() == 2; }, 10s));
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 2; ++i) {
        const plat::Json document = uploadedDocument(i);
        for (const auto& e : document["eventlist"]) names.push_back(e["event_name"]);
    }
    // The uploads may arrive in either order, so the names are sorted. Comparing the whole list
    // also shows that no event was sent twice.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"before", "during"}));
}

// A rejected upload is not kept for a retry: its events are dropped, its archive is deleted and
// lastPushDate is set as after a success.
TEST_F(TLStatisticsTest, FailedUploadStillEmptiesTheRecord) {
    sim().webService().serveError("POST", "api/feedback/operations", "down", 500);
    TLStatistics::startWithAppkey(std::string("Velmora"));
    TLStatistics::event("lost");
    resign();
    waitForUploadCompletion();
    EXPECT_EQ(uploadRequests(), 1u);
    auto kit = TLStatistics::existingInstance();
    ASSERT_TRUE(kit);
    EXPECT_TRUE(kit->info.eventList.empty());
    EXPECT_TRUE(kit->lastPushDate);
    EXPECT_FALSE(std::filesystem::exists(plat::Paths::cachesDir() / "statistics.zip"));
}

TEST_F(TLStatisticsTest, NothingIsRecordedBeforeTheStart) {
    // Without an app key no instance is created, so the static calls below find nothing to record
    // into and the resignation sends nothing.
    TLStatistics::startWithAppkey(std::optional<std::string>());
    TLStatistics::event("ignored");
    TLStatistics::beginLogPageView("ignored");
    resign();
    loop().runFor(1s);
    EXPECT_FALSE(TLStatistics::existingInstance());
    EXPECT_EQ(uploadRequests(), 0u);
}

TEST_F(TLStatisticsTest, LocationComesFromTheRecordOrTheLastFix) {
    // Supplies the position that the simulated fix reports. Locating needs both the authorization
    // and the activation below.
    plat::BuildSettings::shared().set("location",
                                      {{"latitude", 27.2}, {"longitude", 131.4}, {"accuracy", 5}});
    TLStatistics::startWithAppkey(std::string("Velmora"));
    TLStatistics::enableSystemAuthorization();
    becomeActive();
    ASSERT_TRUE(loop().runUntil([] { return !TLDeviceLocationManager::sharedInstance().isLocating(); }, 10s));
    auto kit = TLStatistics::existingInstance();
    EXPECT_EQ(kit->info.dictionaryForLocation(),
              (plat::Json{{"latitude", "27.200000"}, {"longitude", "131.400000"}}));
    // A position set by hand takes precedence over the last fix. Both are formatted with six
    // decimals, so 1.5 becomes "1.500000".
    TLStatistics::setLatitude(1.5, 2.25);
    EXPECT_EQ(kit->info.dictionaryForLocation(),
              (plat::Json{{"latitude", "1.500000"}, {"longitude", "2.250000"}}));
}

TEST_F(TLStatisticsTest, CellularNames) {
    // Several technologies share the name "3G", a missing one gives "(null)", and one the mapping
    // does not know is returned unchanged.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "(null)"},
        {"CTRadioAccessTechnologyLTE", "LTE"},
        {"CTRadioAccessTechnologyeHRPD", "3G"},
        {"CTRadioAccessTechnologyCDMAEVDORevB", "3G"},
        {"CTRadioAccessTechnologyEdge", "Edge"},
        {"CTRadioAccessTechnologyNR", "CTRadioAccessTechnologyNR"},
    };
    for (const auto& [technology, name] : cases)
        EXPECT_EQ(TLDeviceInformation::cellularNameForTechnology(technology), name);
}

TEST_F(TLStatisticsTest, TheDocumentNeverReachesTheLog) {
    TLStatistics::startWithAppkey(std::string("Velmora"));
    TLStatistics::setUser("13912345678");
    resign();
    // The user and the UUID are both part of this document, so their absence from the log means
    // something only after it was really uploaded. The extra second lets the completion log as
    // well.
    ASSERT_FALSE(uploadedDocument(0).is_null());
    loop().runFor(1s);
    const std::string log = allLogText();
    EXPECT_EQ(log.find("13912345678"), std::string::npos);
    EXPECT_EQ(log.find(*VLMUUIDManager::sharedInstance().getUUIDString()), std::string::npos);
}

// The connection events' upload setting is theirs alone: switched off, the kit still uploads.
TEST_F(TLStatisticsTest, ConnectionEventsSettingDoesNotHoldTheUpload) {
    // Switched off before the kit starts, so that starting, recording and uploading all run with
    // the setting off.
    VLMSettingConfig::setValue(false, kVLMSettingKeyStatSend);
    TLStatistics::startWithAppkey(std::string("Velmora"));
    TLStatistics::event("sent");
    resign();
    const plat::Json document = uploadedDocument(0);
    ASSERT_FALSE(document.is_null());
    ASSERT_EQ(document["eventlist"].size(), 1u);
    EXPECT_EQ(document["eventlist"][0]["event_name"], "sent");
}

}  // namespace
