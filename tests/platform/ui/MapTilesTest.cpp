#include "platform/ui/MapTiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/BuildSettings.h"
#include "platform/core/DispatchQueue.h"
#include "platform/graphics/ImageBytes.h"
#include "platform/graphics/PixelBudget.h"
#include "platform/net/UrlCache.h"
#include "platform/ui/MapView.h"
#include "platform/ui/Renderer.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/CaseName.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/SimFixture.h"

namespace {

using namespace std::chrono_literals;
using plat::MapTileKey;
using plat::MapView;

constexpr const char* kTileHost = "tiles.velmora-maps.test";

class MapTilesTest : public vtest::WithWindow<vtest::SimFixture> {
protected:
    void SetUp() override {
        WithWindow::SetUp();
        map = std::make_shared<MapView>(plat::Rect{0, 0, 375, 667});
        window->addSubview(map);
        map->setCenterCoordinate({27.2304, 131.4737});
        map->setZoomLevel(13);
        window->layoutIfNeeded();
    }
    void TearDown() override {
        map.reset();
        WithWindow::TearDown();
    }
    // A frame, then every tile it asked for loaded, then the frame drawn again.
    void drawLoaded() {
        plat::renderView(*map, 1);
        settle();
        plat::renderView(*map, 1);
    }
    std::set<int> drawnLevels() const {
        std::set<int> levels;
        for (const auto& t : map->drawnTiles()) levels.insert(t.drawnLevel);
        return levels;
    }
    std::size_t tileRequests(const std::string& path) {
        std::size_t n = 0;
        for (const auto& r : sim().journal().matching("GET", path))
            if (r.host == kTileHost) ++n;
        return n;
    }
    // The tile at zoom z under a coordinate.
    static MapTileKey tileUnder(plat::LocationCoordinate c, int z) {
        const plat::MapPoint p = plat::mapPointForCoordinate(c);
        const double size = plat::kMapWorldSize / std::ldexp(1.0, z);
        return {z, static_cast<long>(p.x / size), static_cast<long>(p.y / size)};
    }

    std::shared_ptr<MapView> map;
};

TEST_F(MapTilesTest, TheSimulatorsTilesLoadAndAreDrawnUnderTheMarkers) {
    auto marker =
        std::make_shared<plat::PointAnnotation>(plat::LocationCoordinate{27.2235, 131.4710}, "热点");
    map->addAnnotation(marker);
    // Before any tile has come, the whole map is grid.
    plat::renderView(*map, 1);
    EXPECT_TRUE(map->drawnTiles().empty());
    const std::size_t places = map->missingTiles().size();
    ASSERT_GE(places, 6u);

    settle();
    plat::renderView(*map, 1);
    EXPECT_TRUE(map->missingTiles().empty());
    EXPECT_EQ(map->drawnTiles().size(), places);
    EXPECT_EQ(drawnLevels(), std::set<int>{13});
    // Each through the network once, as the settings' template addresses it.
    EXPECT_EQ(tileRequests("/13/*"), places);
    const auto under = tileUnder(marker->coordinate(), 13);
    EXPECT_TRUE(std::any_of(map->drawnTiles().begin(), map->drawnTiles().end(),
                            [&](const MapView::DrawnTile& t) { return t.key == under; }));
    // The marker's view lies over the tiles: the map draws them below its subviews.
    EXPECT_TRUE(map->viewForAnnotation(marker));
}

TEST_F(MapTilesTest, AnotherZoomShowsTheLoadedLevelScaledUntilItsOwnTilesCome) {
    drawLoaded();
    map->setZoomLevel(14);
    plat::renderView(*map, 1);
    // No grid: the level above stands in, scaled up.
    EXPECT_TRUE(map->missingTiles().empty());
    EXPECT_EQ(drawnLevels(), std::set<int>{13});
    settle();
    plat::renderView(*map, 1);
    EXPECT_TRUE(map->missingTiles().empty());
    EXPECT_EQ(drawnLevels(), std::set<int>{14});

    // Far out and back in: the tiles held stay bounded, and the level shown is always drawn whole.
    for (double zoom : {11.0, 12.4, 15.6, 16.0, 17.0, 13.0}) {
        map->setZoomLevel(zoom);
        drawLoaded();
        EXPECT_TRUE(map->missingTiles().empty()) << zoom;
        EXPECT_EQ(drawnLevels(), std::set<int>{static_cast<int>(std::lround(zoom))}) << zoom;
        EXPECT_LE(plat::MapTiles::shared().keptTiles(), plat::MapTiles::kKeptTiles);
    }
}

TEST_F(MapTilesTest, TilesLoadAndDrawWhileTheMapIsDragged) {
    drawLoaded();
    const std::size_t before = tileRequests("/13/*");
    touches->touchDown({300, 600});
    touches->touchMove({250, 500});
    touches->touchMove({20, 100});
    plat::renderView(*map, 1);
    // Newly uncovered places are wanted while the finger is still down, and drawn once they came.
    EXPECT_FALSE(map->missingTiles().empty());
    settle();
    plat::renderView(*map, 1);
    EXPECT_TRUE(map->missingTiles().empty());
    EXPECT_EQ(drawnLevels(), std::set<int>{13});
    EXPECT_GT(tileRequests("/13/*"), before);
    touches->touchUp({20, 100});
}

TEST_F(MapTilesTest, TheGridIsDrawnOnlyWhereATileIsMissing) {
    const MapTileKey lost = tileUnder(map->centerCoordinate(), 13);
    sim().route(kTileHost, "GET", "/13/" + std::to_string(lost.x) + "/" + std::to_string(lost.y) + ".png",
                [](const sim::Request&) { return sim::Response::text("gone", "text/plain", 404); });
    drawLoaded();
    EXPECT_EQ(map->missingTiles(), std::vector<MapTileKey>{lost});
    EXPECT_FALSE(map->drawnTiles().empty());
    // A failed tile is not asked for again frame after frame.
    const std::size_t asked = tileRequests("/13/*");
    drawLoaded();
    EXPECT_EQ(tileRequests("/13/*"), asked);
}

TEST_F(MapTilesTest, WithoutATileSourceTheMapIsGridAndAsksNothing) {
    plat::BuildSettings::shared().set("mapTileURL", "");
    drawLoaded();
    EXPECT_TRUE(map->drawnTiles().empty());
    EXPECT_FALSE(map->missingTiles().empty());
    EXPECT_EQ(tileRequests("*"), 0u);
}

// How the tile source answers the tiles of one view.
enum class Served {
    SimulatorTiles,
    HighDensityTiles,  // 512 x 512
    HangingThenLetGo,
    TotalHeldThenFreed,  // the tiles' held total full, then with room for one tile's file
    SixteenMegabytesDeclaring256,
    Png8192Squared,
    WebPage,
    TemplateOf100000Fields,
};

struct TileCase {
    const char* name;
    Served served;
    bool drawn;  // every tile of the view is drawn, and kept by the URL cache; else none is, nor kept
    friend void PrintTo(const TileCase& c, std::ostream* os) { *os << c.name; }
};

class MapTileAnswersTest : public MapTilesTest, public ::testing::WithParamInterface<TileCase> {
protected:
    void SetUp() override {
        MapTilesTest::SetUp();
        // More tiles than load at once.
        map->setFrame({0, 0, 700, 900});
        map->layoutIfNeeded();
    }
    void TearDown() override {
        letDecode();
        *hanging_ = false;
        sim().releaseWaits();
        heldByOthers_.clear();
        forked_.reset();
        MapTilesTest::TearDown();
    }
    void routeTiles(std::string body, std::string type) {
        sim().route(kTileHost, "GET", "*",
                    [body = std::move(body), type = std::move(type)](const sim::Request&) {
                        return sim::Response::text(body, type);
                    });
    }
    void serve(Served served) {
        switch (served) {
            case Served::SimulatorTiles:
                break;
            case Served::HighDensityTiles:
                routeTiles(vtest::pngOfZeros(512, 512, false, 2), "image/png");
                break;
            case Served::HangingThenLetGo:
                // Each answer stops after the file's first bytes until the test lets it go.
                sim().route(
                    kTileHost, "GET", "*",
                    [hanging = hanging_, png = vtest::pngOfZeros(256, 256, false, 1)](const sim::Request&) {
                        auto answer = sim::Response::text(png, "image/png");
                        if (*hanging) answer.heldFrom = 8;
                        return answer;
                    });
                break;
            case Served::TotalHeldThenFreed: {
                plat::HeldImageFiles& files = plat::MapTiles::shared().heldFiles();
                const std::size_t tile = plat::imageFileBytesFitting({256, 256});
                heldByOthers_ = {files.take(files.totalBytes() - tile), files.take(tile)};
                ASSERT_TRUE(heldByOthers_[0] && heldByOthers_[1]);
                break;
            }
            case Served::SixteenMegabytesDeclaring256: {
                const std::string head =
                    "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n" +
                    vtest::pngHead(256, 256);
                forked_ = std::make_unique<vtest::ForkedServer>(head, (std::size_t{16} << 20) - head.size());
                ASSERT_GT(forked_->port(), 0);
                plat::BuildSettings::shared().set(
                    "mapTileURL", "http://127.0.0.1:" + std::to_string(forked_->port()) + "/{z}/{x}/{y}.png");
                break;
            }
            case Served::Png8192Squared:
                // 257 KB that take a second of decoding each.
                routeTiles(vtest::pngOfZeros(8192, 8192, false, 257), "image/png");
                break;
            case Served::WebPage:
                routeTiles("<html><body>Sign in to the hotspot first.</body></html>", "text/html");
                break;
            case Served::TemplateOf100000Fields: {
                std::string pattern = std::string("https://") + kTileHost + "/{z}/{x}/{y}.png?v=";
                for (int i = 0; i < 100000; ++i) pattern += "{x}";
                plat::BuildSettings::shared().set("mapTileURL", pattern);
                break;
            }
        }
    }
    // Holds the decoding queue: a tile that reaches the decoder waits there.
    void holdDecoding() {
        auto released = std::make_shared<std::promise<void>>();
        decodeHeld_ = released;
        plat::PixelBudget::decodingQueue()->async([wait = released->get_future().share()] { wait.wait(); });
    }
    void letDecode() {
        if (decodeHeld_) decodeHeld_->set_value();
        decodeHeld_.reset();
    }
    bool stored(const MapTileKey& key) {
        const auto url = plat::MapTiles::urlFor(key);
        return url && plat::UrlCache::shared()->cachedResponse(plat::HttpRequest(*url)).has_value();
    }

    std::shared_ptr<std::atomic<bool>> hanging_ = std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<vtest::ForkedServer> forked_;
    std::vector<std::shared_ptr<plat::HeldImageFiles::Room>> heldByOthers_;

private:
    std::shared_ptr<std::promise<void>> decodeHeld_;
};

// A view's tiles, answered honestly or as a hostile hotspot would, over many frames: each tile is asked
// for once, waited for once and its address made once, whatever the frames; an answer that fits no
// 256-pixel tile is cut or refused from its head without reaching the decoder and stays out of the URL
// cache, which no page answering a tile enters either. The files held stay within the tiles' total,
// and tiles whose total is full wait for it and all load. Before, sixteen-megabyte tiles cost 134 MB, an
// 8192-pixel one a second of decoding each, and the waiting views and the addresses grew every frame.
TEST_P(MapTileAnswersTest, EveryTileIsAskedOnceAndOnlyATileIsKept) {
    const TileCase& c = GetParam();
    serve(c.served);
    const bool hostile = !c.drawn;
    if (hostile) holdDecoding();
    plat::MapTiles& tiles = plat::MapTiles::shared();
    constexpr int kFrames = 300;
    std::vector<MapTileKey> places;
    const std::size_t grown = vtest::residentGrowth([&] {
        plat::renderView(*map, 1);
        places = map->missingTiles();
        for (int i = 0; i < kFrames; ++i) {
            loop().runPending();
            plat::renderView(*map, 1);
        }
        EXPECT_LE(tiles.waitingViews(), places.size());
        EXPECT_LE(tiles.addressesMade(), places.size());
        if (c.served == Served::HangingThenLetGo) {
            EXPECT_TRUE(map->drawnTiles().empty());
            ASSERT_TRUE(sim().journal().waitFor(
                [](const std::vector<sim::Request>& all) { return all.size() >= plat::MapTiles::kMaxLoads; },
                plat::Seconds(30)));
            *hanging_ = false;
            sim().releaseWaits();
        }
        if (c.served == Served::TotalHeldThenFreed) {
            // They wait for their rooms, unasked, and then load one at a time.
            EXPECT_TRUE(map->drawnTiles().empty());
            EXPECT_EQ(tiles.heldFiles().waiting(), plat::MapTiles::kMaxLoads);
            EXPECT_EQ(tileRequests("*"), 0u);
            heldByOthers_.pop_back();
        }
        ASSERT_TRUE(loop().runUntil([&] { return tiles.idle(); }, 30s)) << "a tile is still loading";
    });
    ASSERT_GE(places.size(), plat::MapTiles::kMaxLoads + 1);
    if (hostile) {
        EXPECT_EQ(plat::PixelBudget::waitingDecodes(), 0u) << "a tile reached the decoder";
        letDecode();
    }
    settle();
    plat::renderView(*map, 1);
    EXPECT_EQ(tiles.waitingViews(), 0u);
    // Their files were counted within their total, and are given back.
    heldByOthers_.clear();
    EXPECT_LE(tiles.heldFiles().peakBytes(), tiles.heldFiles().totalBytes());
    if (tileRequests("*") > 0) {
        EXPECT_GT(tiles.heldFiles().peakBytes(), 0u);
    }
    EXPECT_EQ(tiles.heldFiles().heldBytes(), 0u);
    EXPECT_EQ(tileRequests("*"), c.served == Served::TemplateOf100000Fields || forked_ ? 0 : places.size());
    // The frames take about 8 MB; six cut answers and their transfers' copies 9 MB.
    if (hostile) {
        EXPECT_LT(grown, std::size_t{24} << 20);
    }
    if (c.drawn) {
        EXPECT_TRUE(map->missingTiles().empty());
        EXPECT_EQ(map->drawnTiles().size(), places.size());
        EXPECT_EQ(drawnLevels(), std::set<int>{13});
        for (const auto& t : map->drawnTiles()) EXPECT_TRUE(stored(t.key)) << t.key.x << "," << t.key.y;
    } else {
        EXPECT_TRUE(map->drawnTiles().empty());
        EXPECT_EQ(map->missingTiles().size(), places.size());
        for (const auto& key : places) EXPECT_FALSE(stored(key)) << key.x << "," << key.y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MapTileAnswersTest,
    ::testing::Values(TileCase{"simulator tiles", Served::SimulatorTiles, true},
                      TileCase{"high density tiles", Served::HighDensityTiles, true},
                      TileCase{"hanging then let go", Served::HangingThenLetGo, true},
                      TileCase{"held total full then freed", Served::TotalHeldThenFreed, true},
                      TileCase{"16 MB declaring 256", Served::SixteenMegabytesDeclaring256, false},
                      TileCase{"PNG of 8192 squared", Served::Png8192Squared, false},
                      TileCase{"web page", Served::WebPage, false},
                      TileCase{"template of 100000 fields", Served::TemplateOf100000Fields, false}),
    vtest::CaseName());

// Tiles of one or two tile hosts sending a little and then a byte a second, and then a tile of another
// host (the tile source changed): it loads about as fast as alone, beside the slow ones' loads, which
// stay within the tiles' total. Before, it waited for their 30-second time-outs, and with two slow hosts
// it waited whatever each host loaded.
TEST_F(MapTilesTest, ATileOfAnotherHostLoadsBesideASlowTileHost) {
    struct Case {
        const char* name;
        int slowTiles;  // of each slow host
        int slowHosts;
    };
    const std::size_t sent = 200 * 1024;
    const std::size_t room = plat::imageFileBytesFitting({256, 256});
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n" + vtest::pngHead(256, 256);
    plat::MapTiles& tiles = plat::MapTiles::shared();
    const std::string honestSource = plat::BuildSettings::shared().string("mapTileURL");
    const plat::Json simulated = plat::BuildSettings::shared().value("connectTo");
    int row = 0;
    for (const Case& c : {Case{"alone", 0, 1}, Case{"six slow tiles", 6, 1}, Case{"twelve slow tiles", 12, 1},
                          Case{"six slow tiles of each of two hosts", 6, 2},
                          Case{"twelve slow tiles of each of two hosts", 12, 2}}) {
        SCOPED_TRACE(c.name);
        ++row;
        std::vector<std::unique_ptr<vtest::ForkedServer>> slow;
        plat::Json connectTo = plat::Json::array();
        for (int host = 0; host < c.slowHosts; ++host) {
            slow.push_back(std::make_unique<vtest::ForkedServer>(
                std::vector<vtest::ServedAnswer>{{"", head, sent - head.size(), true}}));
            ASSERT_GT(slow.back()->port(), 0);
            connectTo.push_back("slowtiles" + std::to_string(host) +
                                ".velmora.test:80:127.0.0.1:" + std::to_string(slow.back()->port()));
        }
        for (const auto& entry : simulated) connectTo.push_back(entry);
        plat::BuildSettings::shared().set("connectTo", connectTo);
        for (int host = 0; host < c.slowHosts; ++host) {
            plat::BuildSettings::shared().set(
                "mapTileURL", "http://slowtiles" + std::to_string(host) + ".velmora.test/{z}/{x}/{y}.png");
            for (int i = 0; i < c.slowTiles; ++i) tiles.want({13, 1000L * row + i, 1000L + host}, map);
        }
        const std::size_t loads =
            std::min<std::size_t>(c.slowTiles, plat::MapTiles::kMaxLoads) * std::size_t(c.slowHosts);
        // Every slow load started; their rooms take what they may of the total.
        ASSERT_TRUE(loop().runUntil(
            [&] {
                const std::size_t held = tiles.heldFiles().heldBytes();
                return tiles.loadsInFlight() == loads &&
                       (held == loads * room || held + room > tiles.heldFiles().totalBytes());
            },
            30s));

        plat::BuildSettings::shared().set("mapTileURL", honestSource);
        const MapTileKey honest{13, 1000L * row + 500, 2000};
        const auto asked = std::chrono::steady_clock::now();
        tiles.want(honest, map);
        EXPECT_TRUE(loop().runUntil([&] { return tiles.tile(honest, tiles.nextFrame()) != nullptr; }, 15s))
            << "it waited for the slow tile host";
        std::printf("figure: %s: the honest tile after %.2f s\n", c.name,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
        EXPECT_LE(tiles.heldFiles().peakBytes(), tiles.heldFiles().totalBytes());

        // The slow hosts go; their tiles end.
        slow.clear();
        ASSERT_TRUE(loop().runUntil([&] { return tiles.idle(); }, 30s)) << "a tile is still loading";
        EXPECT_EQ(tiles.heldFiles().heldBytes(), 0u);
    }
}

}  // namespace
