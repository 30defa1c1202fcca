#include "platform/web/WebPageTiles.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/core/Clock.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/web/WebDocument.h"

namespace plat {

// A tile's pages are all faulted in by the one call that maps them: on a virtual machine a fault taken while
// drawing costs about ten microseconds a page (2 ms a tile of a phone's width), the mapping's own a tenth.
WebPageTiles::Pixels::Pixels(std::size_t bytes)
    : memory(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0)),
      bytes(bytes) {
    if (memory == MAP_FAILED) throw std::bad_alloc();
}

WebPageTiles::Pixels::~Pixels() {
    munmap(memory, bytes);
}

WebPageTiles::Bitmap::Bitmap(int width, int height, double scale)
    : pixels(std::size_t(width) * std::size_t(height) * 4),
      context(static_cast<std::uint32_t*>(pixels.memory), width, height, width * 4, scale) {}

WebPageTiles::WebPageTiles() = default;
WebPageTiles::~WebPageTiles() = default;

Rect WebPageTiles::rectOf(Key key) const {
    return {double(key.first) * width_, double(key.second) * kTileHeight, width_, kTileHeight};
}

void WebPageTiles::clear() {
    while (!tiles_.empty()) letGo(tiles_.begin());
}

void WebPageTiles::letGo(std::map<Key, Tile>::iterator it) {
    if (it->second.bitmap) spare_.push_back(std::move(it->second.bitmap));
    tiles_.erase(it);
}

std::size_t WebPageTiles::bytesOf(const GraphicsContext& bitmap) {
    return std::size_t(bitmap.bytesPerRow()) * std::size_t(bitmap.pixelHeight());
}

// Of the tiles out of view that have a bitmap, the one whose middle is furthest from the screen's.
std::map<WebPageTiles::Key, WebPageTiles::Tile>::iterator WebPageTiles::furthest() {
    auto found = tiles_.end();
    double most = -1;
    for (auto it = tiles_.begin(); it != tiles_.end(); ++it) {
        if (!it->second.bitmap || inView_.contains(it->first)) continue;
        const Rect r = rectOf(it->first);
        const double distance = std::hypot(r.midX() - visible_.midX(), r.midY() - visible_.midY());
        if (distance > most) most = distance, found = it;
    }
    return found;
}

std::unique_ptr<WebPageTiles::Bitmap> WebPageTiles::takeFurthest() {
    auto it = furthest();
    if (it == tiles_.end()) return nullptr;
    auto bitmap = std::move(it->second.bitmap);
    tiles_.erase(it);
    return bitmap;
}

std::unique_ptr<WebPageTiles::Bitmap> WebPageTiles::make() {
    auto bitmap = std::make_unique<Bitmap>(std::max(1, int(std::ceil(width_ * scale_))),
                                           std::max(1, int(std::ceil(kTileHeight * scale_))), scale_);
    bytes_ += bytesOf(bitmap->context);
    ++frame_.bitmapsMade;
    return bitmap;
}

bool WebPageTiles::drawOn(WebDocument& document, Key key, Tile& tile, const Rect* screen) {
    if (tile.bitmap && tile.left.empty()) return true;
    const Rect area = rectOf(key);
    for (;;) {
        auto piece = tile.left.begin();
        if (screen)
            piece = std::find_if(tile.left.begin(), tile.left.end(),
                                 [&](const Piece& p) { return p.area.intersects(*screen); });
        if (tile.bitmap && piece == tile.left.end()) return true;
        // A spare bitmap first; at the bound, that of the tile furthest from the screen; else one made anew.
        const bool makes =
            !tile.bitmap && spare_.empty() && (bytes_ < kMaxBytes || furthest() == tiles_.end());
        // A frame that has spent its bound goes no further: a part begun would walk the page to its first
        // step and stop there. A bitmap made anew (a couple of milliseconds) is foreseen within it.
        if (document.frameSpent(makes ? dearestMake_ : std::chrono::nanoseconds{})) return false;
        if (!tile.bitmap) {
            const auto started = makes ? threadCpuTime() : std::chrono::nanoseconds{};
            if (makes) {
                tile.bitmap = make();
            } else if (!spare_.empty()) {
                tile.bitmap = std::move(spare_.back());
                spare_.pop_back();
            } else {
                tile.bitmap = takeFurthest();
            }
            tile.bitmap->context.reset();
            if (makes) dearestMake_ = std::max(threadCpuTime() - started, dearestMake_ * 7 / 8);
            tile.left = {Piece{area, area.y()}};
            piece = tile.left.begin();
        }
        // What the screen shows of an area not begun is drawn first, the rest of it left for later: the
        // rows above and below it, whole across (a part cut across as well costs a walk of its own, and a
        // text cut by it is drawn twice).
        if (screen && piece->top == piece->area.y() && piece->from == 0 &&
            (piece->area.y() < screen->y() || piece->area.maxY() > screen->maxY())) {
            const Rect whole = piece->area;
            const double top = std::max(whole.y(), screen->y()),
                         bottom = std::min(whole.maxY(), screen->maxY());
            const auto at = piece - tile.left.begin();
            *piece = Piece{{whole.x(), top, whole.width(), bottom - top}, top};
            if (top > whole.y())
                tile.left.push_back(Piece{{whole.x(), whole.y(), whole.width(), top - whole.y()}, whole.y()});
            if (bottom < whole.maxY())
                tile.left.push_back(Piece{{whole.x(), bottom, whole.width(), whole.maxY() - bottom}, bottom});
            piece = tile.left.begin() + at;
        }
        // What lies below the text a part stopped before is drawn afresh, its own steps few: steps of the
        // whole area again would walk all that is drawn above it.
        const Rect band{piece->area.x(), piece->top, piece->area.width(), piece->area.maxY() - piece->top};
        GraphicsContext& bitmap = tile.bitmap->context;
        bitmap.save();
        bitmap.translate(-area.x(), -area.y());
        if (piece->from == 0 && piece->top > piece->area.y()) bitmap.clearRect(band);
        bitmap.clipToRect(band);
        WebDocument::Part part = document.drawPart(bitmap, band, piece->from);
        bitmap.restore();
        tile.pictures.insert(part.pictures.begin(), part.pictures.end());
        frame_.tilesDrawn.push_back(band);
        if (!part.stoppedAt) {
            tile.left.erase(piece);
            continue;
        }
        // Whole points, whole pixels: the band's edge is cleared and drawn again exactly.
        const double stoppedTop = std::floor(part.stoppedTop);
        if (stoppedTop > piece->top && stoppedTop < piece->area.maxY()) {
            piece->top = stoppedTop;
            piece->from = 0;
        } else {
            piece->from = *part.stoppedAt;
        }
        return false;
    }
}

bool WebPageTiles::draw(WebDocument& document, GraphicsContext& context, const Rect& visible) {
    frame_ = Frame{};
    const WebDocument::Changes changes = document.takeChanges();
    const double width = std::max(1.0, std::ceil(visible.width()));
    const double scale = context.deviceScale();
    if (&document != document_ || changes.all || width != width_ || scale != scale_) {
        clear();
        document_ = &document;
        if (width != width_ || scale != scale_) {
            // Bitmaps of another size are of no use.
            for (const auto& bitmap : spare_) bytes_ -= bytesOf(bitmap->context);
            spare_.clear();
        }
        width_ = width;
        scale_ = scale;
    }
    for (const std::string& picture : changes.pictures)
        for (auto& [key, tile] : tiles_)
            if (tile.pictures.contains(picture) && tile.bitmap) {
                tile.left = {Piece{rectOf(key), rectOf(key).y()}};
                tile.bitmap->context.reset();
                tile.pictures.clear();
            }
    const Size content = document.contentSize();
    // The page's background reaches the screen's edges however short the page, as a whole draw's did.
    const Rect page = Rect{0, 0, std::max(content.width, width_), content.height}.unionWith(visible);
    // The tiles meeting an area of the page, in order down it.
    auto keysOf = [&](const Rect& area) {
        std::vector<Key> keys;
        const Rect within = area.intersection(page);
        if (within.width() <= 0 || within.height() <= 0) return keys;
        const long left = long(std::floor(within.minX() / width_)),
                   right = long(std::ceil(within.maxX() / width_));
        const long top = long(std::floor(within.minY() / kTileHeight));
        const long bottom = long(std::ceil(within.maxY() / kTileHeight));
        for (long row = top; row < bottom; ++row)
            for (long column = left; column < right; ++column) keys.emplace_back(column, row);
        return keys;
    };
    const std::vector<Key> shown = keysOf(visible);
    const bool moved = visible.origin != visible_.origin || visible.size != visible_.size;
    visible_ = visible;
    inView_ = std::set<Key>(shown.begin(), shown.end());
    document.beginFrame();
    // Whole points, whole pixels: what a tile's parts meet at is drawn exactly.
    const Rect screen{std::floor(visible.x()), std::floor(visible.y()),
                      std::ceil(visible.maxX()) - std::floor(visible.x()),
                      std::ceil(visible.maxY()) - std::floor(visible.y())};
    bool whole = true;
    for (const Key& key : shown) whole = drawOn(document, key, tiles_[key], &screen) && whole;
    // The rest of those in view and those around the screen, nearest first, while the view moves and the
    // frame's bound leaves room: a still screen draws nothing more.
    if (whole && moved) {
        std::vector<Key> around = keysOf({visible.x() - width_, visible.y() - kTileHeight,
                                          visible.width() + 2 * width_, visible.height() + 2 * kTileHeight});
        const double centreX = visible.midX(), centreY = visible.midY();
        auto distance = [&](const Key& key) {
            const Rect r = rectOf(key);
            return std::hypot(r.midX() - centreX, r.midY() - centreY);
        };
        std::sort(around.begin(), around.end(),
                  [&](const Key& a, const Key& b) { return distance(a) < distance(b); });
        for (const Key& key : around)
            if (!drawOn(document, key, tiles_[key], nullptr)) break;
    }
    document.endFrame();
    for (const Key& key : shown) {
        const Tile& tile = tiles_[key];
        if (tile.bitmap) context.drawBitmapOf(tile.bitmap->context, rectOf(key).origin);
    }
    // Past the bound (tiles in view over it, or a new frame's), the spare bitmaps go, then the furthest
    // tiles.
    while (bytes_ > kMaxBytes && !spare_.empty()) {
        bytes_ -= bytesOf(spare_.back()->context);
        spare_.pop_back();
    }
    for (auto it = furthest(); bytes_ > kMaxBytes && it != tiles_.end(); it = furthest()) {
        bytes_ -= bytesOf(it->second.bitmap->context);
        tiles_.erase(it);
    }
    frame_.tilesKept = tiles_.size();
    frame_.bytes = bytes_;
    return !whole;
}

}  // namespace plat
