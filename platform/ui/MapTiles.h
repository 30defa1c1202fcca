#pragma once

#include <compare>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageBytes.h"
#include "platform/net/Url.h"

namespace plat {

class HttpSession;
struct HttpRequest;
class View;

// One raster tile of the map's plane: column x and row y of the 2^z x 2^z tiles at zoom level z.
struct MapTileKey {
    int z = 0;
    long x = 0, y = 0;
    auto operator<=>(const MapTileKey&) const = default;
};

// The raster tiles under the map views, from the tile source the settings name: "mapTileURL", an
// address with {z}, {x} and {y} in it, of 256-pixel PNG or JPEG tiles in the Web Mercator plane. They
// load through a session of their own on the shared cookies and URL cache, asking for images, and
// follow the pictures' rules: an answer is read as it arrives and cut once past what a 256-pixel tile
// (or the smaller picture its head declares) can take (ArrivingImageFile), a head of no picture or of
// more than kMaxTileSide either way is refused before any decode, and a tile refused stays out of the
// URL cache.
// At most kMaxLoads tiles load at once, from the request to the end of their decode, more only for a
// host that loads fewer than another (fairToStart: a slow tile host never holds up the tiles of
// another); the others wait, the newest wish first, the oldest dropped past kMaxWaiting. Their files,
// arriving or waiting for a decode, are held within a total of pictures' files of their own
// (HeldImageFiles, kMaxHeldImageFileBytes): a tile is asked for once the room of a tile's largest file
// fits, in its host's turn, and its room shrinks to the length its answer declares; one of a host
// holding beyond its fair share gives its room back for another host's tile and waits again.
// Each tile wished for is waited for once, by each view at most once, and its address is made once,
// when its load starts or, while kMaxLoads load, when its host is looked at. Tiles decode on the pixel
// budget's queue; the decoded tiles are kept up to kKeptTiles, the least recently drawn going first (never
// one drawn in the newest frame). Main loop only.
class MapTiles {
public:
    static MapTiles& shared();

    static constexpr int kTileSize = 256;
    // Larger tiles (a high-density source's) are read scaled down to kTileSize.
    static constexpr int kMaxTileSide = 2 * kTileSize;
    static constexpr int kMaxZoom = 20;
    static constexpr std::size_t kKeptTiles = 40;  // 256 KB each decoded
    static constexpr std::size_t kMaxLoads = 6;
    static constexpr std::size_t kMaxWaiting = 64;
    // Longer than servers take: such a template gives no address.
    static constexpr std::size_t kMaxAddressBytes = 8192;

    // Whether the settings name a tile source.
    static bool hasSource();
    // The tile's address; nothing when the settings name no tile source or it makes too long an address.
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
    // The views waiting, counted once for each tile they wait for.
    std::size_t waitingViews() const;
    // The addresses made so far, one for each load started.
    std::size_t addressesMade() const { return addressesMade_; }
    // The room their files take. For tests.
    HeldImageFiles& heldFiles() { return *files_; }
    // No tile is loading or waiting to.
    bool idle() const { return loading_.empty() && waiting_.empty(); }
    static constexpr double kRetryAfter = 30;

    MapTiles();
    ~MapTiles();
    MapTiles(const MapTiles&) = delete;
    MapTiles& operator=(const MapTiles&) = delete;

private:
    struct Kept {
        ImagePtr image;
        unsigned frame = 0;
    };
    using Waiters = std::vector<std::weak_ptr<View>>;
    struct Wish {
        Waiters waiters;
        std::optional<Url> url;  // once made
    };
    struct Load {
        Waiters waiters;
        std::string host;
        Url url;
    };
    class Answers;
    void startLoads();
    // From the answers: the tile's file, or nothing when it failed or was refused.
    void answered(const MapTileKey& key, std::shared_ptr<const std::string> file,
                  std::shared_ptr<HeldImageFiles::Room> room, const HttpRequest& request);
    void failed(const MapTileKey& key);
    // Its room went to another host's tile: it waits again, its address kept.
    void askAgain(const MapTileKey& key);
    void arrived(const MapTileKey& key, ImagePtr image);
    void keep(const MapTileKey& key, ImagePtr image);

    std::map<MapTileKey, Kept> kept_;
    std::map<MapTileKey, Load> loading_;
    std::deque<MapTileKey> waiting_;
    std::map<MapTileKey, Wish> waiters_;  // of the waiting ones
    std::map<MapTileKey, double> failedAt_;
    unsigned frame_ = 0;
    std::size_t addressesMade_ = 0;
    std::shared_ptr<Answers> answers_;
    std::shared_ptr<HttpSession> session_;
    std::shared_ptr<HeldImageFiles> files_;
    // Decodes queued for a loader that is gone are dropped.
    std::shared_ptr<int> owner_ = std::make_shared<int>(0);
};

}  // namespace plat
