/*
 * Checks the two kinds of statistics VLMStatisticsManager collects, using a simulated web service.
 * Connection events are created as pending, added to a batch that is kept as JSON text in the user
 * defaults under a date key, and posted by pushEvents. Tile clicks go into a separate batch, which
 * endMetro writes to a file and pushMetro uploads as a zip archive. One setting governs the
 * sending of both. The manager trims stored batches when it is first built, so tests of its start
 * reset the shared instances and then call manager().
 */
#include "module/statistics/VLMStatisticsManager.h"

#include <algorithm>

#include "module/account/VLMUUIDManager.h"
#include "module/common/DateFormatting.h"
#include "module/common/VLMSettingConfig.h"
#include "module/common/VLMVersion.h"
#include "module/resources/VLMResourceManager.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedInstance.h"
#include "platform/net/NetworkStatus.h"
#include "platform/storage/UserDefaults.h"
#include "platform/storage/Zip.h"
#include "platform/system/Device.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/ResourceEndpoints.h"
#include "tools/sim/WebService.h"

namespace {

using namespace std::chrono_literals;

// Logging in is left to the tests that send something; the others run without an account.
class VLMStatisticsManagerTest : public vtest::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // This wall time is 2016-04-30 07:06:40 UTC, the date that appears in the batch key and in
        // the event times.
        clock().setWall(1462000000.0);
        plat::NetworkStatus::sharedInstance().setOverride(
            {plat::kReachabilityWifi, "Velmora", "10.20.30.40"});
    }
    // The first call after a reset builds the manager, so a bare manager() statement in a test
    // stands for a start of the application.
    VLMStatisticsManager& manager() { return VLMStatisticsManager::sharedManager(); }
    sim::ResourceState& resources() { return sim::resourceState(sim().webService()); }
    // Finishes on success and on failure alike, so that a refused login does not use up the 10 s
    // wait.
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
    void setStatisticsAllowed(bool allowed) {
        VLMSettingConfig::setValue(allowed ? 1 : 0, kVLMSettingKeyStatSend);
    }
    // Waits until the simulator has `count` requests to `path`.
    bool waitForRequests(const std::string& path, std::size_t count) {
        // Passes with more requests than asked for, so a test that cares about the exact number
        // has to check it separately. A request in the journal does not yet mean that its response
        // was handled.
        return loop().runUntil([&] { return sim().journal().matching("POST", path).size() >= count; }, 10s);
    }
    // Gives null if nothing was ever stored, but an empty object once stored batches were removed.
    // Comparing with Json::object() therefore tells the two apart.
    plat::Json storedStats() {
        return plat::UserDefaults::standard().dictionaryForKey(kVLMStatKey).value_or(nullptr);
    }
    plat::Json expectedEvent(const std::string& type, bool successful, std::int64_t duration,
                             plat::Date time) {
        // The time passed in has to be that of the event's creation, not of its adding. The nested
        // braces of ssidList make an array holding one object.
        return {{"time", standardStringFromDate(time)},
                {"type", type},
                {"ip", "10.20.30.40"},
                {"successful", successful},
                {"portalRedirectingDuration", 0},
                {"duration", duration},
                {"ssidList", {{{"name", "Velmora"}}}}};
    }
};

TEST_F(VLMStatisticsManagerTest, EventsAreStoredPerBatchAndUploadedOnce) {
    logIn();
    // A created event counts as pending until it is added, and can be filled in through the
    // pointer in the meantime.
    auto password = manager().createEventWithType("getPassword");
    EXPECT_EQ(manager().getAllPendingEvents().size(), 1u);
    password->successful = true;
    manager().addEvent(password);
    // The clock has not moved since the password event was created, so this one time serves for
    // both expected events.
    const plat::Date loginTime = plat::Date::now();
    auto login = manager().createEventWithType("wsLogin");
    login->duration = 1500;
    // The order is longitude, latitude, altitude, accuracy, as the expected location below shows.
    login->location = VLMLocationObject{131.5, 27.2, 4, 10};
    // Two seconds pass between creating and adding, yet the uploaded event keeps its creation time
    // and the duration of 1500 set by hand.
    clock().advance(plat::Seconds(2));
    manager().addEvent(login);
    EXPECT_TRUE(manager().getAllPendingEvents().empty());

    const plat::Json stored = storedStats();
    // Both events went into one batch and so share one key. That key holds the time before the
    // two-second advance, so adding the later event did not change it.
    ASSERT_EQ(stored.size(), 1u);
    const std::string key = VLMStatisticsManager::keyForDate(plat::Date(1462000000.0));
    EXPECT_EQ(key, "2016-04-30 07:06:40 +0000");
    ASSERT_TRUE(stored.contains(key));
    // The stored text is the whole batch, its identity included.
    EXPECT_EQ(plat::Json::parse(stored[key].get<std::string>())["identity"],
              *VLMUUIDManager::sharedInstance().getUUIDString());

    // The store is emptied at once, before the loop has run and any response can have arrived.
    manager().pushEvents();
    EXPECT_EQ(storedStats(), plat::Json::object());
    ASSERT_TRUE(waitForRequests("/api/feedback/app", 1));
    // Waits a second time because the request is in the journal before the simulator is sure to
    // have taken the batch.
    ASSERT_TRUE(loop().runUntil([&] { return resources().eventBatches().size() == 1; }, 10s));
    EXPECT_EQ(sim().journal().matching("POST", "/api/feedback/app").at(0).scheme, "https");
    // Only the login event was given a location, so the password event is expected without that
    // field.
    plat::Json loginEvent = expectedEvent("wsLogin", false, 1500, loginTime);
    loginEvent["location"] = {
        {"longitude", 131.5}, {"latitude", 27.2}, {"altitude", 4.0}, {"accuracy", 10.0}};
    const plat::Json expected = {{"identity", *VLMUUIDManager::sharedInstance().getUUIDString()},
                                 {"os", "iOS"},
                                 {"type", "smartPhone"},
                                 {"version", VLMVersion::version()},
                                 {"logs", {expectedEvent("getPassword", true, 0, loginTime), loginEvent}}};
    EXPECT_EQ(nlohmann::json(resources().eventBatches().at(0)), nlohmann::json(expected));

    // The next event opens a new batch under a new key.
    clock().advance(plat::Seconds(60));
    // After the push the old batch is closed: 60 s later a single event forms a batch of its own,
    // with one log entry.
    manager().addEvent(manager().createEventWithType("getPassword"));
    const plat::Json next = storedStats();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_FALSE(next.contains(key));
    EXPECT_EQ(plat::Json::parse(next.begin().value().get<std::string>())["logs"].size(), 1u);
}

TEST_F(VLMStatisticsManagerTest, EventsWithoutNetworkFactsLeaveThemOut) {
    // No network name and an empty address. The "ip" field is then left out, while ssidList still
    // holds one entry, an empty object.
    plat::NetworkStatus::sharedInstance().setOverride({plat::kReachabilityCellular, std::nullopt, ""});
    auto event = VLMEventObject();
    const plat::Json d = event.toDictionary();
    EXPECT_FALSE(d.contains("ip"));
    EXPECT_EQ(d["ssidList"], plat::Json::array({plat::Json::object()}));
    EXPECT_EQ(d["successful"], false);
}

// Only the phone idiom gives "smartPhone"; everything else, an unspecified idiom included, counts
// as "tablet".
TEST_F(VLMStatisticsManagerTest, BatchTypeFollowsTheDeviceIdiom) {
    const struct {
        plat::UserInterfaceIdiom idiom;
        const char* type;
    } cases[] = {
        {plat::UserInterfaceIdiom::Phone, "smartPhone"},
        {plat::UserInterfaceIdiom::Pad, "tablet"},
        {plat::UserInterfaceIdiom::Unspecified, "tablet"},
    };
    for (const auto& c : cases) {
        plat::Device::current().setUserInterfaceIdiom(c.idiom);
        EXPECT_EQ(VLMStatisticObject().toDictionary()["type"], c.type) << static_cast<int>(c.idiom);
    }
}

TEST_F(VLMStatisticsManagerTest, SwitchedOffDropsEverythingUnsent) {
    logIn();
    setStatisticsAllowed(false);
    // The setting does not stop the recording: the event is still stored, and it is the push that
    // discards it unsent.
    manager().addEvent(manager().createEventWithType("getPassword"));
    EXPECT_EQ(storedStats().size(), 1u);
    manager().pushEvents();
    EXPECT_EQ(storedStats(), plat::Json::object());
    // Puts content into the tile click file directly, without a batch, so that pushMetro has
    // something to discard.
    ASSERT_TRUE(VLMResourceManager::sharedManager().createStatFile(std::string("{}")));
    manager().pushMetro();
    EXPECT_EQ(VLMResourceManager::sharedManager().stateFileSize(), 0u);
    loop().runFor(1s);
    // The pattern covers both the event and the archive endpoint; the second of loop time before
    // it gives a wrong request the chance to appear.
    EXPECT_TRUE(sim().journal().matching("POST", "/api/feedback/*").empty());
}

// A start with five or fewer stored batches keeps them as they were stored.
TEST_F(VLMStatisticsManagerTest, StartWithFiveBatchesOrFewerWritesNothing) {
    // Neither the key "other" nor the text "not json" is valid, so a start that parsed or tidied
    // the entries would change them.
    const std::string key = VLMStatisticsManager::keyForDate(plat::Date(1462000000.0));
    const plat::Json stats = {{key, R"({"identity": "DEV-1234", "os": "iOS", "logs": []})"},
                              {"other", "not json"}};
    plat::UserDefaults::standard().setObject(stats, kVLMStatKey);
    plat::UserDefaults::standard().synchronize();
    // The file is read after a synchronize, so it already holds the batches and can be compared
    // byte for byte later.
    const auto before = plat::readFile(plat::Paths::userDefaultsFile());
    ASSERT_TRUE(before);
    plat::resetSharedInstances();
    manager();
    EXPECT_EQ(storedStats(), stats);
    // Forces out anything the start might have changed in memory; without this the file could
    // match although a write was waiting.
    plat::UserDefaults::standard().synchronize();
    EXPECT_EQ(plat::readFile(plat::Paths::userDefaultsFile()), before);
}

// Every stored text that is not empty is sent once, as the JSON it decodes to; one that is not JSON
// goes without a body.
TEST_F(VLMStatisticsManagerTest, EveryStoredTextIsSentOnce) {
    logIn();
    // Fills the store directly with one valid text, one that is not JSON and one that is empty.
    // Two requests are expected, because the empty text is dropped without being sent.
    manager().savedStats = {{"a", R"({"os": "iOS", "logs": []})"}, {"b", "not json"}, {"c", ""}};
    manager().pushEvents();
    EXPECT_EQ(storedStats(), plat::Json::object());
    ASSERT_TRUE(waitForRequests("/api/feedback/app", 2));
    // Two requests are already there; settling gives a third one time to arrive before the count
    // is checked.
    settle();
    std::vector<std::string> bodies;
    for (const auto& request : sim().journal().matching("POST", "/api/feedback/app"))
        bodies.push_back(request.body);
    // The sending order is not relied on. Sorting puts the empty body, which belongs to "not
    // json", in front of the JSON one.
    std::sort(bodies.begin(), bodies.end());
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], "");
    EXPECT_EQ(plat::Json::parse(bodies[1]), plat::Json({{"os", "iOS"}, {"logs", plat::Json::array()}}));
}

TEST_F(VLMStatisticsManagerTest, StartKeepsTheFiveOldestBatches) {
    struct Case {
        int stored;
        bool rewritten;
    };
    // With 7 dated batches plus the undated key, 8 entries are stored and only days 0 to 4
    // survive; days 5 and 6 and the undated key go. With 5 the undated key is taken out
    // beforehand, so the limit is not exceeded.
    for (const Case c : {Case{7, true}, Case{5, false}}) {
        SCOPED_TRACE(c.stored);
        plat::Json stats = plat::Json::object();
        for (int i = 0; i < c.stored; ++i)
            stats[VLMStatisticsManager::keyForDate(plat::Date(1462000000.0 + 86400.0 * i))] = "{}";
        stats["not a date"] = "{}";
        if (!c.rewritten) stats.erase("not a date");
        plat::UserDefaults::standard().setObject(stats, kVLMStatKey);
        plat::resetSharedInstances();
        // Stored again after the reset, so that the new manager finds the batches even if the
        // reset dropped defaults not yet written out.
        plat::UserDefaults::standard().setObject(stats, kVLMStatKey);
        manager();
        const plat::Json kept = storedStats();
        ASSERT_EQ(kept.size(), c.rewritten ? 5u : static_cast<std::size_t>(c.stored));
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(
                kept.contains(VLMStatisticsManager::keyForDate(plat::Date(1462000000.0 + 86400.0 * i))));
        // Without this the next case would reuse the manager already built, and its start would
        // not be tested.
        plat::resetSharedInstances();
    }
}

TEST_F(VLMStatisticsManagerTest, TileClickArchiveUploadsAtMostEvery1800Seconds) {
    logIn();
    manager().endMetro();  // no batch: nothing written
    EXPECT_EQ(VLMResourceManager::sharedManager().stateFileSize(), 0u);
    // This empty push does not start the 1800 s interval, as the real one below goes out straight
    // away.
    manager().pushMetro();  // nothing to send
    // Opens the batch at 1462000000; ending it after the 5 s advance gives the expected "end" of
    // 1462000005.
    manager().startMetro();
    manager().addMetroEvent(
        VLMMetroEventObject::initWithCategory("news", 1, 2, 3, 4, "r1", plat::Date::now()));
    clock().advance(plat::Seconds(5));
    manager().endMetro();
    manager().pushMetro();
    ASSERT_TRUE(loop().runUntil([&] { return resources().operationUploads().size() == 1; }, 10s));
    const auto upload = resources().operationUploads().at(0);
    EXPECT_EQ(upload.fileName, "stat.zip");
    EXPECT_EQ(upload.contentType, "application/zip");
    auto entries = plat::readZipArchive(upload.bytes);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->at(0).name, "stat.json");
    const plat::Json batch = plat::Json::parse(entries->at(0).bytes);
    // The oslevel is copied from the batch itself, so its value is not checked, but a batch
    // without the field would still fail the comparison.
    const plat::Json expected = {{"start", standardStringFromDate(plat::Date(1462000000.0))},
                                 {"end", standardStringFromDate(plat::Date(1462000005.0))},
                                 {"os", "iOS"},
                                 {"oslevel", batch.value("oslevel", "")},
                                 {"version", VLMVersion::version()},
                                 {"content",
                                  {{{"category", "news"},
                                    {"x", 1},
                                    {"y", 2},
                                    {"w", 3},
                                    {"h", 4},
                                    {"rid", "r1"},
                                    {"clickTime", standardStringFromDate(plat::Date(1462000000.0))}}}}};
    EXPECT_EQ(nlohmann::json(batch), nlohmann::json(expected));
    // The file is emptied when the upload completes. Running the pending work afterwards lets the
    // completion finish, and the endMetro below needs the batch that it opens.
    ASSERT_TRUE(
        loop().runUntil([&] { return VLMResourceManager::sharedManager().stateFileSize() == 0; }, 10s));
    loop().runPending();

    // The completion opened an empty batch.
    manager().endMetro();
    // An advance of exactly 1800 s is not enough to upload again; the interval has to be exceeded,
    // which the extra second below does.
    clock().advance(plat::Seconds(1800));
    manager().pushMetro();
    loop().runFor(1s);
    EXPECT_EQ(sim().journal().matching("POST", "/api/feedback/operations").size(), 1u);
    clock().advance(plat::Seconds(1));
    manager().pushMetro();
    ASSERT_TRUE(loop().runUntil([&] { return resources().operationUploads().size() == 2; }, 10s));
    auto second = plat::readZipArchive(resources().operationUploads().at(1).bytes);
    ASSERT_TRUE(second);
    // A batch without clicks is uploaded all the same, with an empty content list.
    EXPECT_EQ(plat::Json::parse(second->at(0).bytes)["content"], plat::Json::array());
}

// Clicks are added without startMetro or endMetro. The first 100 send nothing; the next one
// triggers the upload by itself and is part of it, hence 101 entries.
TEST_F(VLMStatisticsManagerTest, TheHundredAndFirstClickUploads) {
    logIn();
    for (int i = 0; i < 100; ++i)
        manager().addMetroEvent(VLMMetroEventObject::initWithCategory("c", i, 0, 1, 1, {}, {}));
    loop().runFor(1s);
    EXPECT_TRUE(sim().journal().matching("POST", "/api/feedback/operations").empty());
    manager().addMetroEvent(VLMMetroEventObject::initWithCategory("c", 100, 0, 1, 1, {}, {}));
    ASSERT_TRUE(loop().runUntil([&] { return resources().operationUploads().size() == 1; }, 10s));
    auto entries = plat::readZipArchive(resources().operationUploads().at(0).bytes);
    ASSERT_TRUE(entries);
    EXPECT_EQ(plat::Json::parse(entries->at(0).bytes)["content"].size(), 101u);
}

// The identity travels in the batch and the user name in the login request. The log is searched
// only after the batch was sent and the loop has run on for a second, so it covers the sending as
// well.
TEST_F(VLMStatisticsManagerTest, SecretsNeverReachTheLog) {
    logIn();
    manager().addEvent(manager().createEventWithType("wsLogin"));
    manager().pushEvents();
    ASSERT_TRUE(waitForRequests("/api/feedback/app", 1));
    loop().runFor(1s);
    const std::string log = allLogText();
    EXPECT_EQ(log.find(*VLMUUIDManager::sharedInstance().getUUIDString()), std::string::npos);
    EXPECT_EQ(log.find("13800000000"), std::string::npos);
}

}  // namespace
