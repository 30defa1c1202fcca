#include "platform/web/WebPageTiles.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/web/WebDocument.h"

namespace plat {

WebPageTiles::WebPageTiles() = default;
WebPageTiles::~WebPageTiles() = default;

Rect WebPageTiles::rectOf(Key key) const {
    return {double(key.first) * width_, double(key.second) * kTileHeight, width_, kTileHeight};
}

void WebPageTiles::clear() {
    tiles_.clear();
    bytes_ = 0;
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

std::unique_ptr<GraphicsContext> WebPageTiles::takeFurthest() {
    auto it = furthest();
    if (it == tiles_.end()) return nullptr;
    auto bitmap = std::move(it->second.bitmap);
    tiles_.erase(it);
    return bitmap;
}

bool WebPageTiles::drawOn(WebDocument& document, Key key, Tile& tile) {
    if (tile.whole) return true;
    if (!tile.bitmap) {
        // At the bound, the bitmap of the tile furthest from the screen is drawn on anew.
        tile.bitmap = bytes_ >= kMaxBytes ? takeFurthest() : nullptr;
        if (tile.bitmap) {
            tile.bitmap->reset();
        } else {
            tile.bitmap = std::make_unique<GraphicsContext>(Size{width_, kTileHeight}, scale_);
            bytes_ += bytesOf(*tile.bitmap);
        }
    }
    const Rect area = rectOf(key);
    // What lies below the text a part stopped before is drawn afresh, its own steps few: steps of the whole
    // tile again would walk all that is drawn above it.
    const double top = std::max(area.y(), tile.top);
    const Rect band{area.x(), top, area.width(), area.maxY() - top};
    GraphicsContext& bitmap = *tile.bitmap;
    bitmap.save();
    bitmap.translate(-area.x(), -area.y());
    if (tile.from == 0 && top > area.y()) bitmap.clearRect(band);
    bitmap.clipToRect(band);
    WebDocument::Part part = document.drawPart(bitmap, band, tile.from);
    bitmap.restore();
    tile.pictures.insert(part.pictures.begin(), part.pictures.end());
    frame_.tilesDrawn.push_back(area);
    tile.whole = !part.stoppedAt;
    if (part.stoppedAt) {
        // Whole points, whole pixels: the band's edge is cleared and drawn again exactly.
        const double stoppedTop = std::floor(part.stoppedTop);
        if (stoppedTop > top && stoppedTop < area.maxY()) {
            tile.top = stoppedTop;
            tile.from = 0;
        } else {
            tile.from = *part.stoppedAt;
        }
    }
    return tile.whole;
}

bool WebPageTiles::draw(WebDocument& document, GraphicsContext& context, const Rect& visible) {
    frame_ = Frame{};
    const WebDocument::Changes changes = document.takeChanges();
    const double width = std::max(1.0, std::ceil(visible.width()));
    const double scale = context.deviceScale();
    if (&document != document_ || changes.all || width != width_ || scale != scale_) {
        clear();
        document_ = &document;
        width_ = width;
        scale_ = scale;
    }
    for (const std::string& picture : changes.pictures)
        for (auto& [key, tile] : tiles_)
            if (tile.pictures.contains(picture)) {
                tile.whole = false;
                tile.from = 0;
                tile.top = 0;
                if (tile.bitmap) tile.bitmap->reset();
                tile.pictures.clear();
            }
    const Size content = document.contentSize();
    const Rect page{0, 0, std::max(content.width, width_), content.height};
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
    bool whole = true;
    for (const Key& key : shown) whole = drawOn(document, key, tiles_[key]) && whole;
    // Those around the screen, nearest first, while the view moves and the frame's bound leaves room: a
    // still screen draws nothing more.
    if (whole && moved) {
        std::vector<Key> around;
        for (const Key& key : keysOf({visible.x() - width_, visible.y() - kTileHeight,
                                      visible.width() + 2 * width_, visible.height() + 2 * kTileHeight}))
            if (!inView_.contains(key)) around.push_back(key);
        const double centreX = visible.midX(), centreY = visible.midY();
        auto distance = [&](const Key& key) {
            const Rect r = rectOf(key);
            return std::hypot(r.midX() - centreX, r.midY() - centreY);
        };
        std::sort(around.begin(), around.end(),
                  [&](const Key& a, const Key& b) { return distance(a) < distance(b); });
        for (const Key& key : around)
            if (!drawOn(document, key, tiles_[key])) break;
    }
    document.endFrame();
    for (const Key& key : shown) {
        const Tile& tile = tiles_[key];
        if (tile.bitmap) context.drawBitmapOf(*tile.bitmap, rectOf(key).origin);
    }
    // Past the bound (tiles in view over it, or a new frame's), the furthest go.
    for (auto it = furthest(); bytes_ > kMaxBytes && it != tiles_.end(); it = furthest()) {
        bytes_ -= bytesOf(*it->second.bitmap);
        tiles_.erase(it);
    }
    frame_.tilesKept = tiles_.size();
    frame_.bytes = bytes_;
    return !whole;
}

}  // namespace plat
