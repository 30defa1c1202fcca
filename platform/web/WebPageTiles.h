#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/GraphicsContext.h"

namespace plat {

class WebDocument;

// What a page's frames drew, kept as bitmaps, so that a frame draws only what it had not drawn before: tiles
// as wide as the view and kTileHeight points high, each drawn once and then copied onto every frame that
// shows it, as browsers raster a page. A tile the frame's bound stops (WebDocument::drawPart) is drawn on
// by the next frames from where it stopped and shown meanwhile as far as it is drawn. The rows the screen
// shows of the tiles in view are drawn first, in order down the screen; then, while the view moves and the
// bound leaves room, the rest of them and the tiles within a tile of the screen, nearest first, so that a
// scroll finds them drawn. A layout, a new view width or a new scale lets every tile go; a picture given or
// let go, the tiles that met it. Main loop only.
class WebPageTiles {
public:
    static constexpr double kTileHeight = 128;
    // The bitmaps kept past those in view: a phone's screen at three pixels a point (1125 by 2001 pixels)
    // takes about 10 MB of tiles, and this keeps it and a screen's worth around it, so that a fling back and
    // forth draws nothing twice, in little more than what one frame's bitmap of a large screen takes. The
    // tiles in view are kept whatever they take; the others go furthest first. Bitmaps of tiles let go are
    // kept within the same bound for new tiles.
    static constexpr std::size_t kMaxBytes = 24u << 20;

    WebPageTiles();
    ~WebPageTiles();
    WebPageTiles(const WebPageTiles&) = delete;
    WebPageTiles& operator=(const WebPageTiles&) = delete;

    // Draws the part `visible` of the page (document coordinates, which the context's transform maps);
    // returns whether some of it waits for a later frame.
    bool draw(WebDocument& document, GraphicsContext& context, const Rect& visible);
    // Lets every tile go (a new page).
    void clear();

    // What the last frame drew (document coordinates, a rectangle for each part of a tile drawn) and what the
    // tiles hold: the tiles, the bytes of their bitmaps and of the spare ones, and how many bitmaps were
    // made anew. For tests.
    struct Frame {
        std::vector<Rect> tilesDrawn;
        std::size_t tilesKept = 0, bytes = 0, bitmapsMade = 0;
    };
    const Frame& lastFrame() const { return frame_; }

private:
    // A tile's pixels, a mapping of their own, and what draws on them.
    struct Pixels {
        explicit Pixels(std::size_t bytes);
        ~Pixels();
        Pixels(const Pixels&) = delete;
        Pixels& operator=(const Pixels&) = delete;
        void* memory;
        std::size_t bytes;
    };
    struct Bitmap {
        Bitmap(int width, int height, double scale);
        Pixels pixels;
        GraphicsContext context;
    };
    // An area of a tile still to draw (document coordinates) and where its next part starts: the top of
    // what is left of it and the step within that.
    struct Piece {
        Rect area;
        double top = 0;
        std::size_t from = 0;
    };
    struct Tile {
        std::unique_ptr<Bitmap> bitmap;
        // What is left to draw on the bitmap: none once whole.
        std::vector<Piece> left;
        // The pictures its parts met: one given or let go draws it again.
        std::set<std::string> pictures;
    };
    using Key = std::pair<long, long>;  // column, row
    Rect rectOf(Key key) const;
    // Draws on the tile from where it stopped, if the frame's bound lets it, only what meets `screen` when
    // given; whether that is all drawn.
    bool drawOn(WebDocument& document, Key key, Tile& tile, const Rect* screen);
    static std::size_t bytesOf(const GraphicsContext& bitmap);
    std::map<Key, Tile>::iterator furthest();
    std::unique_ptr<Bitmap> takeFurthest();
    std::unique_ptr<Bitmap> make();
    // Lets a tile go, its bitmap kept spare.
    void letGo(std::map<Key, Tile>::iterator it);

    std::map<Key, Tile> tiles_;
    std::vector<std::unique_ptr<Bitmap>> spare_;
    // The area the last frame showed and its tiles.
    Rect visible_;
    std::set<Key> inView_;
    double width_ = 0, scale_ = 0;
    const WebDocument* document_ = nullptr;
    std::size_t bytes_ = 0;
    // The thread's processor time the dearest recent bitmap took, made and cleared: each made since takes an
    // eighth off it, so one made on a busy moment does not hold every later frame short.
    std::chrono::nanoseconds dearestMake_{};
    Frame frame_;
};

}  // namespace plat
