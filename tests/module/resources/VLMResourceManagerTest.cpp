/*
 * Runs the shared resource manager against a simulated web service and checks what it leaves on
 * disk, in the image cache and in the service's journal of requests. The fixture publishes 40
 * hotspots with a date stamp before each test, and its helpers run the event loop until a callback
 * has come, turning asynchronous calls into plain return values. Stored data and stamp work
 * together: the stamp goes out as If-Modified-Since, and a 304 leaves the stored files as they
 * are. Further tests cover the statistics archive, the problem report and pictures fetched by
 * address.
 */
#include "module/resources/VLMResourceManager.h"

#include <filesystem>

#include "module/account/VLMUUIDManager.h"
#include "module/webservice/VLMWebserviceManagerV2.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/graphics/Image.h"
#include "platform/storage/ImageCache.h"
#include "platform/storage/Zip.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/ResourceEndpoints.h"
#include "tools/sim/WebService.h"

namespace {

using namespace std::chrono_literals;

namespace fs = std::filesystem;
// Sent by the service as Last-Modified and compared as text, both in the stamp kept by the manager
// and in the requests it sends.
constexpr const char* kStamp = "Tue, 01 Mar 2016 08:00:00 GMT";
constexpr const char* kNewerStamp = "Wed, 02 Mar 2016 08:00:00 GMT";

class VLMResourceManagerTest : public vtest::SimFixture {
protected:
    void SetUp() override {
        // The base comes first: the simulated service has to be up before hotspots can be
        // published on it.
        SimFixture::SetUp();
        resources().publishHotspots(40, kStamp);
    }
    VLMResourceManager& manager() { return VLMResourceManager::sharedManager(); }
    sim::ResourceState& resources() { return sim::resourceState(sim().webService()); }

    // The fields stand in the order of the callback's arguments, which download() fills in by
    // position.
    struct Download {
        bool success = false, updated = false, saved = false;
    };
    Download download() {
        // Stays empty until the callback comes, so an answer of three times false still ends the
        // wait.
        std::optional<Download> result;
        manager().downloadWifiInfo([&](bool s, bool u, bool v) { result = Download{s, u, v}; });
        EXPECT_TRUE(loop().runUntil([&] { return result.has_value(); }, 10s));
        return result.value_or(Download{});
    }
    // A check that does not answer in time gives nullopt, which equals neither true nor false in
    // the comparisons of the tests.
    std::optional<bool> check() {
        std::optional<bool> result;
        manager().checkWifiUpdate([&](bool needed) { result = needed; });
        EXPECT_TRUE(loop().runUntil([&] { return result.has_value(); }, 10s));
        return result;
    }
    std::optional<std::vector<VLMWiFiInfo>> stored() {
        // The list may itself be nullopt as a proper answer, so the end of the wait needs a flag
        // of its own.
        bool done = false;
        std::optional<std::vector<VLMWiFiInfo>> list;
        manager().retrieveWifiInfoFromLocalStorage([&](auto l) {
            list = std::move(l);
            done = true;
        });
        EXPECT_TRUE(loop().runUntil([&] { return done; }, 10s));
        return list;
    }
    std::vector<sim::Request> wifiRequests(const std::string& method) {
        return sim().journal().matching(method, "/app/wifi.json");
    }
    void expectMatchesGenerated(const std::vector<VLMWiFiInfo>& list) {
        // The expected entries come from the service's current state, so this also fits after a
        // test has published others. They must be in the same order.
        auto hotspots = resources().hotspots();
        ASSERT_EQ(list.size(), hotspots.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].indentifier, hotspots[i].id);
            EXPECT_EQ(list[i].name, hotspots[i].name);
            EXPECT_EQ(list[i].address, hotspots[i].address);
            EXPECT_EQ(list[i].longitude, hotspots[i].longitude);
            EXPECT_EQ(list[i].latitude, hotspots[i].latitude);
        }
    }
};

TEST_F(VLMResourceManagerTest, FirstDownloadStoresTheFileAndItsStamp) {
    EXPECT_FALSE(manager().retrieveWifiLastModifiedDate());
    // Becomes true just if the callback runs inside the call and brings no list: the loop is not
    // run between the two lines.
    bool calledAtOnce = false;
    manager().retrieveWifiInfoFromLocalStorage([&](auto list) { calledAtOnce = !list.has_value(); });
    EXPECT_TRUE(calledAtOnce);

    auto result = download();
    EXPECT_TRUE(result.success && result.updated && result.saved);
    auto get = wifiRequests("GET").at(0);
    EXPECT_EQ(get.scheme, "https");
    // With nothing stored the request has to be unconditional, or a 304 could leave the manager
    // without data.
    EXPECT_EQ(get.header("If-Modified-Since"), "");
    EXPECT_EQ(manager().retrieveWifiLastModifiedDate(), kStamp);
    auto list = stored();
    ASSERT_TRUE(list);
    expectMatchesGenerated(*list);
}

TEST_F(VLMResourceManagerTest, UpdateCheckAndConditionalDownload) {
    // Without a stored file the check needs no request.
    EXPECT_EQ(check(), true);
    EXPECT_TRUE(wifiRequests("HEAD").empty());
    EXPECT_TRUE(manager().wifiNeedUpdate);
    ASSERT_TRUE(download().success);

    // The bytes are kept to show below that a 304 to the download rewrites nothing.
    const auto before = plat::readFile(VLMResourceManager::wifiInfoFile());
    EXPECT_EQ(check(), false);  // 304
    EXPECT_EQ(wifiRequests("HEAD").back().header("If-Modified-Since"), kStamp);
    EXPECT_FALSE(manager().wifiNeedUpdate);
    EXPECT_TRUE(manager().checkDate);

    auto unchanged = download();  // 304 to the GET
    // An unchanged file is reported like a failure, with all three flags false.
    EXPECT_FALSE(unchanged.success || unchanged.updated || unchanged.saved);
    EXPECT_EQ(wifiRequests("GET").back().header("If-Modified-Since"), kStamp);
    EXPECT_EQ(plat::readFile(VLMResourceManager::wifiInfoFile()), before);

    // The newer stamp no longer matches the stored one, so the service answers with the data again
    // instead of a 304.
    resources().publishHotspots(60, kNewerStamp, 7);
    EXPECT_EQ(check(), true);
    ASSERT_TRUE(download().saved);
    EXPECT_EQ(manager().retrieveWifiLastModifiedDate(), kNewerStamp);
    auto list = stored();
    ASSERT_TRUE(list);
    expectMatchesGenerated(*list);
}

TEST_F(VLMResourceManagerTest, FailedCheckReportsNoUpdate) {
    ASSERT_TRUE(download().success);
    sim().webService().serveHtmlError("GET", "app/wifi.json", 500);
    EXPECT_EQ(check(), false);
    EXPECT_FALSE(manager().wifiNeedUpdate);
}

TEST_F(VLMResourceManagerTest, DamagedOrLostFilesCanAlwaysBeDownloadedAgain) {
    struct Damage {
        const char* what;
        std::function<void()> apply;
        // True when reading back gives no list at all; false when it gives an empty one, as for
        // text that is not JSON.
        bool readsNil;
    };
    const Damage damages[] = {
        {"not JSON",
         [] { plat::writeFileAtomically(VLMResourceManager::wifiInfoFile(), "{\"features\":[{"); }, false},
        {"not UTF-8",
         [] { plat::writeFileAtomically(VLMResourceManager::wifiInfoFile(), "{\"x\":\"\xFF\"}"); }, true},
        {"not UTF-8 after a control character",
         [] { plat::writeFileAtomically(VLMResourceManager::wifiInfoFile(), "{\"x\":\"\n\xFF\"}"); }, true},
        {"data file lost", [] { fs::remove(VLMResourceManager::wifiInfoFile()); }, true},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Data and stamp both go, so each row starts with a first download. Removing a file that
        // is not there is no error.
        std::filesystem::remove(VLMResourceManager::wifiInfoFile());
        std::filesystem::remove(VLMResourceManager::wifiLastModifiedFile());
        ASSERT_TRUE(download().success);
        ASSERT_EQ(manager().retrieveWifiLastModifiedDate(), kStamp);
        damage.apply();
        auto list = stored();
        if (damage.readsNil) {
            EXPECT_FALSE(list);
        } else {
            ASSERT_TRUE(list);
            EXPECT_TRUE(list->empty());
        }
        // The stamp is still the current one, and going by it alone would bring a 304 and the
        // answer false. The damaged data must decide.
        EXPECT_EQ(check(), true);
        sim().journal().clear();
        auto again = download();
        EXPECT_TRUE(again.success && again.saved);
        EXPECT_EQ(manager().retrieveWifiLastModifiedDate(), kStamp);
        auto restored = stored();
        ASSERT_TRUE(restored);
        expectMatchesGenerated(*restored);
    }
}

TEST_F(VLMResourceManagerTest, AnswersThatAreNotStoredLeaveTheFilesAlone) {
    ASSERT_TRUE(download().success);
    const auto data = plat::readFile(VLMResourceManager::wifiInfoFile());
    struct Answer {
        const char* what;
        std::function<void()> serve;
    };
    // The first answer is valid JSON with status 200 but an array where an object is needed; the
    // second is a plain error. Neither may touch the files.
    const Answer answers[] = {
        {"an array",
         [&] {
             sim().webService().serveJson("app/wifi.json", plat::Json::array({1, 2}));
         }},
        {"an error", [&] { sim().webService().serveError("GET", "app/wifi.json", "busy", 503); }},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.what);
        answer.serve();
        auto result = download();
        EXPECT_FALSE(result.success || result.updated || result.saved);
        EXPECT_EQ(plat::readFile(VLMResourceManager::wifiInfoFile()), data);
        EXPECT_EQ(manager().retrieveWifiLastModifiedDate(), kStamp);
    }
}

TEST_F(VLMResourceManagerTest, AnswerWithoutLastModifiedKeepsTheOldStamp) {
    ASSERT_TRUE(download().success);
    // Just the data file goes. The old stamp stays, and the answer served below carries none to
    // replace it.
    fs::remove(VLMResourceManager::wifiInfoFile());
    plat::Json collection = {{"features", plat::Json::array()}, {"extra", {{"kept", true}}}};
    sim().webService().serveJson("app/wifi.json", collection);
    auto result = download();
    EXPECT_TRUE(result.success && result.updated && result.saved);
    EXPECT_EQ(manager().retrieveWifiLastModifiedDate(), kStamp);
    // The answer is stored whole: "extra", which is no part of a hotspot list, is in the file too.
    EXPECT_EQ(plat::readFile(VLMResourceManager::wifiInfoFile()), collection.dump());
}

TEST_F(VLMResourceManagerTest, DataFileWriteFailureWritesNoStamp) {
    manager();  // makes the wifi folder
    // A folder with something in it now stands at the data file's path, so the file cannot be put
    // there.
    fs::create_directories(VLMResourceManager::wifiInfoFile() / "blocker");
    auto result = download();
    // The three flags are independent: the data arrived and was new, and just the saving failed.
    EXPECT_TRUE(result.success);
    EXPECT_TRUE(result.updated);
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(manager().retrieveWifiLastModifiedDate());
}

TEST_F(VLMResourceManagerTest, StatArchiveHoldsTheLastDataOnly) {
    EXPECT_EQ(manager().stateFileSize(), 0u);
    EXPECT_FALSE(manager().readStatZipFile());
    // No data means no archive: the call reports false and leaves no file behind.
    EXPECT_FALSE(manager().createStatFile(std::nullopt));
    EXPECT_FALSE(fs::exists(VLMResourceManager::statZipFile()));
    ASSERT_TRUE(manager().createStatFile(std::string("first")));
    // The second call replaces the archive of the first; the check below finds a single
    // "stat.json" holding "second".
    ASSERT_TRUE(manager().createStatFile(std::string("second")));
    EXPECT_GT(manager().stateFileSize(), 0u);
    auto bytes = manager().readStatZipFile();
    ASSERT_TRUE(bytes);
    auto entries = plat::readZipArchive(*bytes);
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries, (std::vector<plat::ZipEntry>{{"stat.json", "second"}}));
    manager().deleteStatZipFile();
    EXPECT_EQ(manager().stateFileSize(), 0u);
    // Deleting once more, with no archive left, has to be harmless.
    manager().deleteStatZipFile();
}

TEST_F(VLMResourceManagerTest, ProblemReportHoldsTheLogFilesOfTheMoment) {
    plat::log::shutdown();  // the test's own log file would join the archive
    const fs::path logs = manager().defaultLogsDirectory();
    fs::remove_all(logs);
    // A missing logs folder still gives an archive, one without entries.
    auto empty = manager().createZipFile();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(plat::readZipArchive(*empty)->empty());

    plat::writeFileAtomically(logs / "velmora 1.log", "one");
    plat::writeFileAtomically(logs / "old" / ".hidden.log", "two");
    fs::create_directories(logs / "empty folder");
    auto report = manager().createZipFile();
    ASSERT_TRUE(report);
    auto entries = plat::readZipArchive(*report);
    ASSERT_TRUE(entries);
    std::map<std::string, std::string> byName;
    // Gathered by name, as the order of the entries in the archive is not part of the check.
    for (auto& e : *entries) byName[e.name] = e.bytes;
    // Entries bear the bare file name with the space as %20; "old" is left out of the name, hidden
    // files are taken along, and the empty folder adds nothing.
    EXPECT_EQ(byName,
              (std::map<std::string, std::string>{{"velmora%201.log", "one"}, {".hidden.log", "two"}}));
    EXPECT_EQ(plat::readFile(*manager().defaultPRTDirectory() / "prt.zip"), report);

    // The archive is built anew from the folder at each call, so the removed log must be gone and
    // one entry remains.
    fs::remove(logs / "velmora 1.log");
    auto later = plat::readZipArchive(*manager().createZipFile());
    ASSERT_TRUE(later);
    EXPECT_EQ(later->size(), 1u);
}

TEST_F(VLMResourceManagerTest, RegistersTheImageFormatsAndForgetsPicturesOfPeople) {
    auto& cache = plat::ImageCache::sharedImageCache();
    plat::ImageCacheFormat avatar{kVLMCacheImageFormatAvatar, 1.0, 0};
    cache.registerImageFormat(avatar);
    // Put in before manager() is first called in this test, because that call is what has to drop
    // it.
    cache.setImage("face", "k", kVLMCacheImageFormatAvatar);
    manager();
    EXPECT_FALSE(cache.imageForKey("k", kVLMCacheImageFormatAvatar));
    auto api = cache.formatWithName(kVLMAPICacheImage);
    ASSERT_TRUE(api);
    // 10 x 1024 x 1024.
    EXPECT_EQ(api->diskCapacity, 10485760u);
    EXPECT_EQ(api->compressionQuality, 1.0);
    ASSERT_TRUE(cache.formatWithName(kVLMCacheImageFormatOriginal));
}

TEST_F(VLMResourceManagerTest, CachedImagesAreRevalidatedWithTheirStamp) {
    const std::string png = plat::Image::withColor(plat::Color::blackColor())->pngData();
    ASSERT_FALSE(png.empty());
    // The picture is captured by value, as the handler is kept by the service and called later. It
    // answers 304 to a request bearing the stamp and otherwise sends the picture with that stamp.
    sim().webService().serve("GET", "img/a.png", [png](const sim::Request& request) {
        if (request.header("If-Modified-Since") == kStamp) return sim::Response::text("", "", 304);
        sim::Response r = sim::Response::text(png, "image/png");
        r.headers.emplace("Last-Modified", kStamp);
        return r;
    });
    int failures = 0;
    std::optional<bool> updated;
    manager().getCachedImageWithURL("img/a.png", nullptr, [&] { ++failures; });
    // Checked without running the loop: with nothing cached, the failure callback comes before the
    // call returns.
    EXPECT_EQ(failures, 1);
    manager().updateCachedImageWithURL(
        "img/a.png", [&](bool u) { updated = u; }, [&] { ++failures; });
    ASSERT_TRUE(loop().runUntil([&] { return updated.has_value(); }, 10s));
    EXPECT_TRUE(*updated);
    std::string image;
    manager().getCachedImageWithURL(
        "img/a.png", [&](const plat::Data& d) { image = d; }, nullptr);
    EXPECT_EQ(image, png);
    // Now the service answers 304, and an unchanged picture is reported through the failure
    // callback, taking the count from 1 to 2. No update callback is given this time.
    manager().updateCachedImageWithURL("img/a.png", nullptr, [&] { ++failures; });
    ASSERT_TRUE(loop().runUntil([&] { return failures == 2; }, 10s));
    EXPECT_EQ(sim().journal().last("GET").header("If-Modified-Since"), kStamp);
    // Pictures are asked for over http, unlike the hotspot file, whose GET in the first test goes
    // over https.
    EXPECT_EQ(sim().journal().last("GET").scheme, "http");
}

}  // namespace
