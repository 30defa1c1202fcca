#pragma once

#include <compare>
#include <cstddef>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/net/Url.h"

namespace plat {

class View;

// One raster tile of the map's plane: column x and row y of the 2^z x 2^z tiles at zoom level z.
struct MapTileKey {
    int z = 0;
    long x = 0, y = 0;
    auto operator<=>(const MapTileKey&) const = default;
};

// The raster tiles under the map views, from the tile source the settings name: "mapTileURL", an
// address with {z}, {x} and {y} in it, of 256-pixel PNG or JPEG tiles in the Web Mercator plane. They
// load through the shared HTTP session (so the URL cache keeps their files) and decode on the pixel
// budget's queue; the decoded tiles are kept up to kKeptTiles, the least recently drawn going first
// (never one drawn in the newest frame), and loads beyond kMaxLoads wait, the oldest wishes dropped
// past kMaxWaiting. Main loop only.
class MapTiles {
public:
    static MapTiles& shared();

    static constexpr int kTileSize = 256;
    static constexpr int kMaxZoom = 20;
    static constexpr std::size_t kKeptTiles = 40;  // 256 KB each decoded
    static constexpr std::size_t kMaxLoads = 6;
    static constexpr std::size_t kMaxWaiting = 64;

    // The tile's address; nothing when the settings name no tile source.
    static std::optional<Url> urlFor(const MapTileKey& key);
    // The settings' "mapTileAttribution": what the tile source asks to be shown with its tiles.
    static std::string attribution();

    // The tile when it is loaded, marked as drawn in `frame`.
    ImagePtr tile(const MapTileKey& key, unsigned frame);
    // Asks for a tile not loaded; `waiter` is drawn again when it arrives. A tile that failed is not
    // asked for again until kRetryAfter has passed on the main loop's clock.
    void want(const MapTileKey& key, const std::weak_ptr<View>& waiter);
    // A number for each frame drawn with tiles.
    unsigned nextFrame() { return ++frame_; }

    std::size_t keptTiles() const { return kept_.size(); }
    std::size_t loadsInFlight() const { return loading_.size(); }
    // No tile is loading or waiting to.
    bool idle() const { return loading_.empty() && waiting_.empty(); }
    static constexpr double kRetryAfter = 30;

    MapTiles();

private:
    struct Kept {
        ImagePtr image;
        unsigned frame = 0;
    };
    void startLoads();
    void arrived(const MapTileKey& key, ImagePtr image);
    void keep(const MapTileKey& key, ImagePtr image);

    std::map<MapTileKey, Kept> kept_;
    std::map<MapTileKey, std::vector<std::weak_ptr<View>>> loading_;
    std::deque<MapTileKey> waiting_;
    std::map<MapTileKey, std::vector<std::weak_ptr<View>>> waiters_;  // of the waiting ones
    std::map<MapTileKey, double> failedAt_;
    unsigned frame_ = 0;
    // Decodes queued for a loader that is gone are dropped.
    std::shared_ptr<int> owner_ = std::make_shared<int>(0);
};

}  // namespace plat
