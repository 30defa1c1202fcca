/*
 * Draws square PNG map tiles of the simulated city with Cairo and serves them by zoom, column and
 * row. A request's path is parsed and range-checked, then looked up in a bounded store shared
 * between threads; a miss is drawn and kept. Each drawing goes through a projection object that
 * turns latitude and longitude into that tile's own pixels, and paints from the bottom up: sea,
 * land, blocks, parks, rivers, streets, borders, then the names. Sizes, visibility and label spots
 * follow from zoom and street indices, not from the tile, so neighbouring tiles meet without
 * breaks.
 */
#include "tools/sim/MapTiles.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <list>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/core/BuildSettings.h"
#include "platform/text/AsciiText.h"
#include "tools/sim/CityMap.h"
#include "tools/sim/Gazetteer.h"
#include "tools/sim/RouteService.h"
#include "tools/sim/Simulator.h"

namespace sim {

namespace {

using citymap::Place;
constexpr double kPi = 3.14159265358979323846;
constexpr const char* kFont = "WenQuanYi Micro Hei";

struct Rgb {
    double r, g, b;
};
constexpr Rgb kSea{0.667, 0.827, 0.882};
constexpr Rgb kRiver{0.494, 0.737, 0.886};
constexpr Rgb kLand{0.949, 0.937, 0.914};
constexpr Rgb kBlock{0.918, 0.902, 0.871};
constexpr Rgb kPark{0.776, 0.894, 0.690};
constexpr Rgb kStreet{1, 1, 1};
constexpr Rgb kStreetEdge{0.820, 0.796, 0.757};
constexpr Rgb kMainStreet{0.988, 0.882, 0.596};
constexpr Rgb kMainStreetEdge{0.851, 0.690, 0.380};
constexpr Rgb kBorder{0.584, 0.451, 0.706};
constexpr Rgb kStreetText{0.30, 0.30, 0.30};
constexpr Rgb kWaterText{0.200, 0.420, 0.620};
constexpr Rgb kParkText{0.200, 0.460, 0.200};
constexpr Rgb kDistrictText{0.450, 0.340, 0.560};

void setColour(cairo_t* cr, Rgb c, double alpha = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// One tile's drawing: places to the tile's pixels (kept small, as Cairo's fixed point would lose
// the far pixels of the deep levels).
class Tile {
public:
    // The world map is 2^z tiles wide and high, so at zoom 3 `world_` is eight tile sizes.
    Tile(int z, int x, int y) : z_(z), x_(x), y_(y), world_(kMapTileSize * std::ldexp(1.0, z)) {}

    // Longitude -180 falls on the world's left edge and 180 on its right; the tile's own left edge
    // is then taken off. Places outside the tile give negative values or values past kMapTileSize,
    // which Cairo clips.
    double px(double longitude) const { return (longitude + 180) / 360 * world_ - x_ * kMapTileSize; }
    // Web Mercator: the equator lies at half the world's height and pixel rows grow southwards, so
    // a more northern place has a smaller result.
    double py(double latitude) const {
        const double phi = latitude * kPi / 180;
        return (1 - std::asinh(std::tan(phi)) / kPi) / 2 * world_ - y_ * kMapTileSize;
    }
    double longitudeAt(double pixelX) const { return (pixelX + x_ * kMapTileSize) / world_ * 360 - 180; }
    // The inverse of py, with sinh and atan undoing asinh and tan; longitudeAt undoes px in the
    // same way. streetRanges needs both to learn which area a tile covers.
    double latitudeAt(double pixelY) const {
        const double n = kPi * (1 - 2 * (pixelY + y_ * kMapTileSize) / world_);
        return std::atan(std::sinh(n)) * 180 / kPi;
    }
    // Pixels per metre in the city.
    double pixelsPerMetre() const { return world_ / (40075016.686 * std::cos(27.23 * kPi / 180)); }
    int zoom() const { return z_; }

private:
    int z_, x_, y_;
    double world_;
};

// Only adds an open line to the current path. The caller strokes it, or closes and fills it as
// drawTile does with the coast.
void pathOf(cairo_t* cr, const Tile& t, const std::vector<Place>& places) {
    bool first = true;
    for (const auto& p : places) {
        if (first)
            cairo_move_to(cr, t.px(p.longitude), t.py(p.latitude));
        else
            cairo_line_to(cr, t.px(p.longitude), t.py(p.latitude));
        first = false;
    }
}

// Text centred on a point, turned by `angle`, with a light halo so that it reads over anything.
void label(cairo_t* cr, const std::string& text, double x, double y, double size, Rgb colour,
           double angle = 0, bool bold = false) {
    // The save and the restore at the end keep the font, rotation, line width and colour from
    // reaching the drawing that follows.
    cairo_save(cr);
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    // Centres the inked box, not the pen position: with a width of 40 and a bearing of 2 the text
    // starts at -22, so its ink runs from -20 to 20.
    cairo_move_to(cr, -extents.width / 2 - extents.x_bearing, -extents.height / 2 - extents.y_bearing);
    cairo_text_path(cr, text.c_str());
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    // A stroke lies half on each side of the outline, so at size 12 the halo is 3 wide and shows
    // 1.5 pixels outside the letters. The fill then covers the inner half.
    cairo_set_line_width(cr, size / 4);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Keeps the path, which the fill below uses again.
    cairo_stroke_preserve(cr);
    setColour(cr, colour);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Chinese written down a north-south street: one character under another.
void verticalLabel(cairo_t* cr, const std::string& text, double x, double y, double size, Rgb colour) {
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size();) {
        // The lead byte of a UTF-8 character tells its length; these Chinese characters take three
        // bytes. The index moves on by at least one byte each time, so the loop ends even on
        // malformed text.
        std::size_t n = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            n = 4;
        else if (lead >= 0xE0)
            n = 3;
        else if (lead >= 0xC0)
            n = 2;
        characters.push_back(text.substr(i, n));
        i += n;
    }
    const double step = size * 1.1;
    // Puts the middle of the column at `y`: three characters of size 10 are 11 apart and stand at
    // y - 11, y and y + 11.
    double at = y - step * (static_cast<double>(characters.size()) - 1) / 2;
    for (const auto& c : characters) {
        label(cr, c, x, at, size, colour);
        at += step;
    }
}

// Streets run from south to north and west to east with both ends included. Blocks and street
// pieces lie between an index and the next, so loops over them stop before the upper end.
struct Ranges {
    long south, north, west, east;  // street indices the tile's area (and a margin) reaches
};

Ranges streetRanges(const Tile& t, double marginPixels) {
    // Pixel rows grow downwards, so the tile's lower edge gives the southern latitude. The margin
    // brings in streets and names centred just outside whose strokes or letters still reach into
    // the tile.
    const double lat0 = t.latitudeAt(kMapTileSize + marginPixels), lat1 = t.latitudeAt(-marginPixels);
    const double lon0 = t.longitudeAt(-marginPixels), lon1 = t.longitudeAt(kMapTileSize + marginPixels);
    return {static_cast<long>(std::floor(lat0 / Streets::kStreetSpacingLat)),
            static_cast<long>(std::ceil(lat1 / Streets::kStreetSpacingLat)),
            static_cast<long>(std::floor(lon0 / Streets::kStreetSpacingLon)),
            static_cast<long>(std::ceil(lon1 / Streets::kStreetSpacingLon))};
}

// Street widths in pixels by zoom level: nothing where the level shows no such street.
double streetWidth(int zoom, bool main) {
    if (main) {
        if (zoom < 11) return 0;
        if (zoom == 11) return 1.5;
        // Grows by 1.6 a level up to the cap: 6.4 pixels at zoom 13, about 16.4 at 15, and 18 from
        // 16 on.
        return std::min(18.0, 2.5 * std::pow(1.6, zoom - 11));
    }
    if (zoom < 13) return 0;
    // Two pixels at zoom 13, 3.4 at 14, about 9.8 at 16, and the cap of 14 from 17 on.
    return std::min(14.0, 2.0 * std::pow(1.7, zoom - 13));
}

// Far out only every other main road is drawn.
bool streetShown(long index, bool main, int zoom) {
    if (citymap::isMainStreet(index) != main) return false;
    // Up to zoom 11 only streets whose index is a multiple of 8 pass.
    return zoom > 11 || ((index % 8) + 8) % 8 == 0;
}

bool blockIsPark(long i, long j) {
    return citymap::parkOfBlock(i, j) != nullptr;
}

// A street's piece between two crossings, when it is on land and does not run inside a park.
bool eastWestPieceShown(long i, long j) {
    // The piece's midpoint decides for the whole piece, so one that crosses the coast is drawn in
    // full or left out in full.
    const Place middle{citymap::eastWestLatitude(i),
                       (citymap::northSouthLongitude(j) + citymap::northSouthLongitude(j + 1)) / 2};
    // Blocks i - 1 and i lie on either side of street i. The null test matters: two blocks without
    // a park would otherwise compare equal and hide an ordinary street. A street between two
    // different parks stays.
    const auto* below = citymap::parkOfBlock(i - 1, j);
    return citymap::onLand(middle) && !(below && below == citymap::parkOfBlock(i, j));
}
// The street's index comes first here too, so the arguments are j, i, the reverse of
// eastWestPieceShown's order.
bool northSouthPieceShown(long j, long i) {
    const Place middle{(citymap::eastWestLatitude(i) + citymap::eastWestLatitude(i + 1)) / 2,
                       citymap::northSouthLongitude(j)};
    const auto* west = citymap::parkOfBlock(i, j - 1);
    return citymap::onLand(middle) && !(west && west == citymap::parkOfBlock(i, j));
}

void drawStreets(cairo_t* cr, const Tile& t, const Ranges& r, bool main, bool edges) {
    const double width = streetWidth(t.zoom(), main);
    // A width of 0 means this zoom does not show the class at all. Edges are left off up to zoom
    // 11, where the streets are thin lines.
    if (width <= 0 || (edges && t.zoom() <= 11)) return;
    // Round caps close the notch where two pieces meet at a corner.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Two pixels more than the street itself, so one pixel of edge shows on each side once the
    // street is painted over it.
    cairo_set_line_width(cr, edges ? width + 2 : width);
    setColour(cr, edges ? (main ? kMainStreetEdge : kStreetEdge) : (main ? kMainStreet : kStreet));
    for (long i = r.south; i <= r.north; ++i) {
        if (!streetShown(i, main, t.zoom())) continue;
        const double y = t.py(citymap::eastWestLatitude(i));
        // Piece j runs from street j to j + 1, hence the open upper end, while the streets
        // themselves are counted with both ends.
        for (long j = r.west; j < r.east; ++j) {
            if (!eastWestPieceShown(i, j)) continue;
            cairo_move_to(cr, t.px(citymap::northSouthLongitude(j)), y);
            cairo_line_to(cr, t.px(citymap::northSouthLongitude(j + 1)), y);
        }
    }
    for (long j = r.west; j <= r.east; ++j) {
        if (!streetShown(j, main, t.zoom())) continue;
        const double x = t.px(citymap::northSouthLongitude(j));
        for (long i = r.south; i < r.north; ++i) {
            if (!northSouthPieceShown(j, i)) continue;
            cairo_move_to(cr, x, t.py(citymap::eastWestLatitude(i)));
            cairo_line_to(cr, x, t.py(citymap::eastWestLatitude(i + 1)));
        }
    }
    cairo_stroke(cr);
}

void drawStreetNames(cairo_t* cr, const Tile& t, const Ranges& r) {
    const int z = t.zoom();
    if (z < 13) return;
    const double size = z >= 16 ? 13 : 11;
    // Names go on every few blocks, more often the nearer the view.
    const long every = z >= 15 ? 2 : 4;
    for (long i = r.south; i <= r.north; ++i) {
        const bool main = citymap::isMainStreet(i);
        // Main streets are named from zoom 13, the others from 15.
        if (!main && z < 15) continue;
        const std::string name = Streets::eastWestName(citymap::eastWestLatitude(i));
        for (long j = r.west; j < r.east; ++j) {
            // The double remainder keeps the result non-negative: with `every` at 4, j = -3 gives
            // 1 and is named, where a bare % would give -3. Choosing by street index, not by
            // position in the tile, lets a name cut by a tile's edge continue in the next tile.
            if (((j % every) + every) % every != 1 || !eastWestPieceShown(i, j)) continue;
            const double x =
                (t.px(citymap::northSouthLongitude(j)) + t.px(citymap::northSouthLongitude(j + 1))) / 2;
            label(cr, name, x, t.py(citymap::eastWestLatitude(i)), size, kStreetText);
        }
    }
    for (long j = r.west; j <= r.east; ++j) {
        const bool main = citymap::isMainStreet(j);
        if (!main && z < 15) continue;
        const std::string name = Streets::northSouthName(citymap::northSouthLongitude(j));
        for (long i = r.south; i < r.north; ++i) {
            // `3 % every` is 3 when names are four blocks apart and 1 when they are two apart; a
            // bare 3 could not match in the second case.
            if (((i % every) + every) % every != 3 % every || !northSouthPieceShown(j, i)) continue;
            const double y =
                (t.py(citymap::eastWestLatitude(i)) + t.py(citymap::eastWestLatitude(i + 1))) / 2;
            verticalLabel(cr, name, t.px(citymap::northSouthLongitude(j)), y, size, kStreetText);
        }
    }
}

// Called twice by drawTile: first for the areas, beneath rivers and streets, and later with
// `names` set, so that the text lies over them.
void drawParks(cairo_t* cr, const Tile& t, bool names) {
    for (const auto& park : citymap::parks()) {
        const double x0 = t.px(citymap::northSouthLongitude(park.west)),
                     x1 = t.px(citymap::northSouthLongitude(park.east));
        const double y0 = t.py(citymap::eastWestLatitude(park.north)),
                     y1 = t.py(citymap::eastWestLatitude(park.south));
        // A park up to 200 pixels outside is still handled, since its name may reach into this
        // tile.
        if (x1 < -200 || x0 > kMapTileSize + 200 || y1 < -200 || y0 > kMapTileSize + 200) continue;
        if (!names) {
            setColour(cr, kPark);
            cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
            cairo_fill(cr);
            if (park.lake) {
                // The unit circle is stretched into an ellipse 64% of the park's width and 52% of
                // its height. The path keeps its shape after the restore, so only the fill is left
                // to do.
                cairo_save(cr);
                cairo_translate(cr, (x0 + x1) / 2, (y0 + y1) / 2);
                cairo_scale(cr, (x1 - x0) * 0.32, (y1 - y0) * 0.26);
                cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
                cairo_restore(cr);
                setColour(cr, kRiver);
                cairo_fill(cr);
            }
        } else if (t.zoom() >= 13) {
            // Beside a lake the name moves towards the southern edge. In a park 100 pixels high
            // the lake spans 24 to 76 and the name is centred at 88.
            label(cr, park.name, (x0 + x1) / 2, park.lake ? y1 - (y1 - y0) * 0.12 : (y0 + y1) / 2,
                  t.zoom() >= 15 ? 14 : 12, kParkText);
        }
    }
}

void drawRivers(cairo_t* cr, const Tile& t) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColour(cr, kRiver);
    for (const auto& river : citymap::rivers()) {
        // Never thinner than the streets around it.
        const double least = t.zoom() <= 9 ? 1.5 : river.width >= 100 ? 6 : 4;
        // The river's width is in metres, scaled to the zoom, but not below the least width in
        // pixels.
        cairo_set_line_width(cr, std::max(least, river.width * t.pixelsPerMetre()));
        pathOf(cr, t, river.course);
        cairo_stroke(cr);
    }
}

void drawRiverNames(cairo_t* cr, const Tile& t) {
    const int z = t.zoom();
    if (z < 11) return;
    for (const auto& river : citymap::rivers()) {
        const std::string name = river.name;
        // Far out one name per river, on its longest piece; nearer, one on every piece long enough.
        std::size_t longest = 0;
        double most = 0;
        // Written as k + 1 < size so that an empty course does not wrap the unsigned size. On
        // equal lengths the first piece wins.
        for (std::size_t k = 0; k + 1 < river.course.size(); ++k) {
            const Place a = river.course[k], b = river.course[k + 1];
            const double length =
                std::hypot(t.px(b.longitude) - t.px(a.longitude), t.py(b.latitude) - t.py(a.latitude));
            if (length > most) most = length, longest = k;
        }
        for (std::size_t k = 0; k + 1 < river.course.size(); ++k) {
            if (z < 13 && k != longest) continue;
            const Place a = river.course[k], b = river.course[k + 1];
            const double ax = t.px(a.longitude), ay = t.py(a.latitude), bx = t.px(b.longitude),
                         by = t.py(b.latitude);
            // From zoom 13 a piece shorter than 70 pixels has no room for the name; as lengths
            // double with each level, it may get one further in.
            if (z >= 13 && std::hypot(bx - ax, by - ay) < 70) continue;
            // Turned by half a circle where needed so that the name does not stand on its head: a
            // piece drawn at 170 degrees is labelled at -10.
            double angle = std::atan2(by - ay, bx - ax);
            if (angle > kPi / 2) angle -= kPi;
            if (angle < -kPi / 2) angle += kPi;
            label(cr, name, (ax + bx) / 2, (ay + by) / 2, z >= 14 ? 14 : 12, kWaterText, angle, true);
        }
    }
}

// Called twice like drawParks: the dashed borders first, the names in the last step of the
// drawing.
void drawDistricts(cairo_t* cr, const Tile& t, bool names) {
    const int z = t.zoom();
    if (!names) {
        if (z < 9) return;
        const double dash[] = {6, 4};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_set_line_width(cr, z >= 13 ? 2.5 : 1.5);
        setColour(cr, kBorder, 0.8);
        for (const auto& border : citymap::districtBorders()) {
            pathOf(cr, t, border);
            cairo_stroke(cr);
        }
        // The dash pattern stays in the context, and without this reset the halos that label
        // strokes afterwards would be dashed.
        cairo_set_dash(cr, nullptr, 0, 0);
        return;
    }
    if (z < 10 || z > 14) return;
    for (int d = 0; d < static_cast<int>(std::size(gazetteer::kDistricts)); ++d) {
        const Place p = citymap::districtLabelPlace(d);
        label(cr, std::string(gazetteer::kDistricts[d]) + "区", t.px(p.longitude), t.py(p.latitude),
              z >= 12 ? 20 : 15, kDistrictText, 0, true);
    }
}

// Cairo hands over the PNG in pieces, so each call appends to the string passed as `closure`.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string drawTile(int z, int x, int y) {
    const Tile t(z, x, y);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kMapTileSize, kMapTileSize);
    cairo_t* cr = cairo_create(surface);
    setColour(cr, kSea);
    cairo_paint(cr);
    setColour(cr, kLand);
    pathOf(cr, t, citymap::coast());
    cairo_close_path(cr);
    cairo_fill(cr);

    // Street blocks are drawn only where they are far enough apart to be told from each other.
    const Ranges r = streetRanges(t, 48);
    // Caps the street loops at fewer than 200 indices each way. Far out a tile spans many more
    // streets, and going through every pair would be slow.
    const bool fine = r.north - r.south < 200 && r.east - r.west < 200;
    if (z >= 14 && fine) {
        setColour(cr, kBlock);
        // Blocks keep clear of the widest street plus 3 pixels, whichever street borders them: at
        // zoom 14 that is 10.24 / 2 + 3, about 8.1.
        const double inset = streetWidth(z, true) / 2 + 3;
        for (long i = r.south; i < r.north; ++i)
            for (long j = r.west; j < r.east; ++j) {
                if (blockIsPark(i, j)) continue;
                const double x0 = t.px(citymap::northSouthLongitude(j)) + inset,
                             x1 = t.px(citymap::northSouthLongitude(j + 1)) - inset;
                const double y0 = t.py(citymap::eastWestLatitude(i + 1)) + inset,
                             y1 = t.py(citymap::eastWestLatitude(i)) - inset;
                const Place middle{
                    (citymap::eastWestLatitude(i) + citymap::eastWestLatitude(i + 1)) / 2,
                    (citymap::northSouthLongitude(j) + citymap::northSouthLongitude(j + 1)) / 2};
                // A block narrower than twice the inset would turn inside out, so it is skipped,
                // as is one whose middle is not on land.
                if (x1 > x0 && y1 > y0 && citymap::onLand(middle))
                    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
            }
        cairo_fill(cr);
    }
    drawParks(cr, t, false);
    drawRivers(cr, t);
    if (fine) {
        // All edges of a class go before its fills, so the fills open the crossings. Main streets
        // come after the others and run through them unbroken.
        drawStreets(cr, t, r, false, true);
        drawStreets(cr, t, r, false, false);
        drawStreets(cr, t, r, true, true);
        drawStreets(cr, t, r, true, false);
    }
    drawDistricts(cr, t, false);
    if (fine) drawStreetNames(cr, t, r);
    drawRiverNames(cr, t);
    drawParks(cr, t, true);
    drawDistricts(cr, t, true);

    // The surface holds its own reference and outlives the context; it is released once the PNG
    // has been written.
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(surface, appendBytes, &png);
    cairo_surface_destroy(surface);
    return png;
}

// Takes off the scheme, then everything from the first '/', '?' or '#', then the port, and
// lowercases the rest: "HOST:8080/{z}/{x}" gives "host".
std::string hostOf(const std::string& address) {
    std::string rest = address.substr(address.find("://") == std::string::npos ? 0 : address.find("://") + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    return plat::asciiLowercase(rest.substr(0, rest.find(':')));
}

// The tiles drawn last, as the same few are asked for again and again.
class Drawn {
public:
    std::string tile(int z, int x, int y) {
        const auto key = std::make_tuple(z, x, y);
        {
            std::lock_guard lock(mutex_);
            if (auto it = tiles_.find(key); it != tiles_.end()) return it->second;
        }
        // Drawn without the lock, so a slow tile does not hold up the others. Two threads may then
        // draw the same tile; the first to store it wins and the other returns its own copy.
        std::string png = drawTile(z, x, y);
        std::lock_guard lock(mutex_);
        // The key joins `order_` only when it was new in `tiles_`, which keeps the two holding the
        // same keys. The tile stored earliest is dropped first; a hit does not renew its place.
        if (tiles_.emplace(key, png).second) {
            order_.push_back(key);
            if (order_.size() > kKept) {
                tiles_.erase(order_.front());
                order_.pop_front();
            }
        }
        return png;
    }

private:
    static constexpr std::size_t kKept = 512;
    std::mutex mutex_;
    std::map<std::tuple<int, int, int>, std::string> tiles_;
    std::list<std::tuple<int, int, int>> order_;
};

}  // namespace

std::optional<std::string> mapTilePng(int z, int x, int y) {
    // Checked before the shift below, which needs a sensible zoom. At zoom 3 there are 8 columns
    // and rows, so 0 to 7 are accepted.
    if (z < kMapTileMinZoom || z > kMapTileMaxZoom) return std::nullopt;
    const long n = 1L << z;
    if (x < 0 || y < 0 || x >= n || y >= n) return std::nullopt;
    static Drawn drawn;
    return drawn.tile(z, x, y);
}

void installMapTiles(Simulator& simulator) {
    const std::string host = hostOf(plat::BuildSettings::shared().string(
        "mapTileURL", "https://tiles.velmora-maps.test/{z}/{x}/{y}.png"));
    simulator.route(host, "GET", "*", [](const Request& request) {
        int z = 0, x = 0, y = 0, end = 0;
        const std::string& path = request.path;
        // %n is not counted in the result but records how far the match went. "/3/1/2.png" sets
        // `end` to 10, its full length; with another ending `end` stays 0, and with trailing text
        // it falls short, so both get a 404.
        if (std::sscanf(path.c_str(), "/%d/%d/%d.png%n", &z, &x, &y, &end) != 3 ||
            end != static_cast<int>(path.size()))
            return Response::text("no such tile", "text/plain", 404);
        auto png = mapTilePng(z, x, y);
        if (!png) return Response::text("no such tile", "text/plain", 404);
        Response response = Response::text(std::move(*png), "image/png");
        // 604800 seconds are seven days.
        response.headers.emplace("Cache-Control", "max-age=604800");
        return response;
    });
}

}  // namespace sim
