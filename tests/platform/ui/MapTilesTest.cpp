#include "platform/ui/MapTiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/BuildSettings.h"
#include "platform/ui/MapView.h"
#include "platform/ui/Renderer.h"
#include "tests/platform/ui/UiFixture.h"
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

}  // namespace
