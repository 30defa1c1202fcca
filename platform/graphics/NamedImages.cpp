/*
 * Turns a name into an image by looking it up in a JSON catalogue that is read once, on first
 * need. An icon entry is drawn as one glyph of an icon font with Cairo and Pango. A picture entry
 * is read from a file, and an SVG goes through librsvg unless a PNG drawn from the same contents,
 * size and scale is found on disk. NamedImages::image drives this: it checks its tables under
 * mutex_, makes the image with the lock released, then takes the lock again to record the result.
 * Methods ending in Locked expect the caller to hold mutex_. A change of scale raises a generation
 * counter, so work begun at the old scale is not recorded.
 */
#include "platform/graphics/NamedImages.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "platform/core/Files.h"
#include "platform/core/LazyLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedInstance.h"
#include "platform/graphics/CairoText.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// Accepts "#RRGGBB" or "#RRGGBBAA" and gives nullopt for anything else. The last pair becomes the
// opacity: "#ff000080" is red with alpha 128 / 255, about 0.5, and without that pair the colour is
// opaque.
std::optional<Color> parseColor(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string text = value.get<std::string>();
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    // Checked before the conversion because std::stoi throws on a pair such as "zz" and would
    // quietly read "1g" as 1.
    if (text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) return std::nullopt;
    auto byte = [&](std::size_t at) { return std::stoi(text.substr(at, 2), nullptr, 16); };
    return Color::rgb(byte(1), byte(3), byte(5), text.size() == 9 ? byte(7) / 255.0 : 1.0);
}

// A box size: a number (square) or [width, height], each above 0 and at most the screen's height.
std::optional<Size> parseSize(const Json& value) {
    auto ok = [](double v) { return v > 0 && v <= Screen::kHeight; };
    if (value.is_number() && ok(value.get<double>())) return Size{value.get<double>(), value.get<double>()};
    if (value.is_array() && value.size() == 2 && value[0].is_number() && value[1].is_number() &&
        ok(value[0].get<double>()) && ok(value[1].get<double>()))
        return Size{value[0].get<double>(), value[1].get<double>()};
    return std::nullopt;
}

// Encodes one code point in one to four bytes: the lead byte carries the top bits and each
// following byte six more. U+F123 takes the three-byte branch and becomes EF 84 A3.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The pixels of an ARGB32 surface as an image of `scale`.
std::shared_ptr<Image> imageOfSurface(cairo_surface_t* surface, double scale) {
    // Cairo may still hold pending drawing, so it must be flushed before the pixels are read
    // directly.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The copy is packed, while a Cairo row may be padded beyond width * 4 bytes. That is why rows
    // are copied one at a time, stepping by the stride in the source and by the width in the
    // target.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels[static_cast<std::size_t>(y) * w], data + static_cast<std::size_t>(y) * stride,
                    static_cast<std::size_t>(w) * 4);
    return std::make_shared<Image>(w, h, scale, std::move(pixels));
}

// A picture's drawing is read with Cairo's reader rather than the general decoder: drawings are read
// at every launch, and libpng with Cairo's premultiplication reads a large one several times faster.
// Null when the bytes are no readable PNG.
std::shared_ptr<Image> imageOfPng(std::string_view png, double scale) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            // The closure is this function's own view of the bytes. Each call copies from its
            // front and shortens it, so the next call goes on where this one stopped; too few
            // bytes left is reported as a read error, which ends up in the surface's status.
            auto& rest = *static_cast<std::string_view*>(closure);
            if (rest.size() < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, rest.data(), length);
            rest.remove_prefix(length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    std::shared_ptr<Image> image;
    const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    // Both accepted formats use four bytes a pixel, which imageOfSurface relies on when it copies
    // rows. A surface in any other format, or one in an error state, leaves the result null.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
        (opaque || cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32)) {
        // An opaque picture is written without alpha; its pixels' top byte is not promised.
        if (opaque) {
            cairo_surface_flush(surface);
            unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
                // Sets alpha to 255 so that the pixels can be taken as ARGB32, where a stray top
                // byte would read as transparency.
                for (int x = 0; x < w; ++x) row[x] |= 0xff000000u;
            }
            // Tells Cairo that the pixels were changed behind its back, as its direct access rules
            // require.
            cairo_surface_mark_dirty(surface);
        }
        image = imageOfSurface(surface, scale);
    }
    cairo_surface_destroy(surface);
    return image;
}

// Owns a transparent drawing surface and its context for as long as one image is being drawn.
// Sizes are given in points and the context is scaled, so callers draw in points too. Pixel sizes
// round up and are at least 1: 10.3 points at scale 2 are 20.6, so 21 pixels.
struct Canvas {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    Canvas(Size size, double scale) {
        surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, int(std::ceil(size.width * scale))),
                                       std::max(1, int(std::ceil(size.height * scale))));
        cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
    }
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // A copy would make two destructors release the same surface and context.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
};

// librsvg, opened the first time a picture must be drawn rather than linked: loading it was a visible
// part of every launch, and pictures come from their shipped or kept drawings.
struct Rsvg final : LazySymbols {
    Rsvg() : LazySymbols("librsvg-2.so.2") {}
    // decltype takes the signature from the librsvg header without using the function itself, so
    // calls are type-checked while the program needs no link to the library.
    Function<decltype(&rsvg_handle_new_from_file)> newFromFile{this, "rsvg_handle_new_from_file"};
    Function<decltype(&rsvg_handle_get_intrinsic_size_in_pixels)> intrinsicSizeInPixels{
        this, "rsvg_handle_get_intrinsic_size_in_pixels"};
    Function<decltype(&rsvg_handle_render_document)> renderDocument{this, "rsvg_handle_render_document"};
};

// Null when librsvg cannot be opened (logged once).
const Rsvg* rsvg() {
    // Images are made without the NamedImages lock, so two threads can arrive here together; the
    // language guarantees that a local static is constructed once even then.
    static Rsvg library;
    return library.load() ? &library : nullptr;
}

// 64-bit FNV-1a: enough to tell one version of a picture from another, and nothing to start up.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ull) {
    // Passing an earlier result as the starting hash continues it, so two chained calls equal one
    // call over the joined bytes. The bytes are read as unsigned because a negative char would be
    // sign-extended and disturb the upper bits.
    for (const unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

void roundedRect(cairo_t* cr, double w, double h, double r) {
    // A radius beyond half the shorter side would make the corners overlap. A radius of 0 gives
    // plain square corners.
    r = std::min({r, w / 2, h / 2});
    // Without a new sub-path, Cairo would join any current point to the start of the first arc
    // with a line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
    cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
    cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace

NamedImages& NamedImages::shared() {
    return sharedInstance<NamedImages>();
}

std::string NamedImages::catalogueKey(const std::string& name) {
    std::string key = name;
    for (const char* ext : {".png", ".jpg", ".jpeg", ".gif", ".svg"}) {
        const std::size_t n = std::strlen(ext);
        if (key.size() > n && key.compare(key.size() - n, n, ext) == 0) {
            key.erase(key.size() - n);
            break;
        }
    }
    for (const char* suffix : {"@2x", "@3x"})
        if (key.size() > 3 && key.compare(key.size() - 3, 3, suffix) == 0) key.erase(key.size() - 3);
    return key;
}

// A scale that is not above 0, or equals the current one, changes nothing. A new one forgets the
// images made so far and the names that failed, so both are tried afresh; callers still holding an
// old image keep it alive.
void NamedImages::setScale(double scale) {
    std::lock_guard lock(mutex_);
    if (scale > 0 && scale != scale_) {
        scale_ = scale;
        // Lets image() notice, once it has the lock again, that what it was making belongs to the
        // earlier scale.
        ++generation_;
        made_.clear();
        unmakeable_.clear();
        kept_.clear();
        keptBytes_ = 0;
    }
}

double NamedImages::scale() const {
    std::lock_guard lock(mutex_);
    return scale_ > 0 ? scale_ : Screen::kScale;
}

// True on the first call with a given name and false on later ones, which lets a caller report a
// missing image once. The name is taken as given, not reduced to its catalogue key.
bool NamedImages::firstTimeMissing(const std::string& name) {
    std::lock_guard lock(mutex_);
    return missing_.insert(name).second;
}

void NamedImages::loadLocked() {
    if (loaded_) return;
    // Set before the reading, so a missing or malformed catalogue is reported once and not read
    // again at each request.
    loaded_ = true;
    dir_ = Paths::resourcesDir() / "images";
    keptPicturesDir_ = Paths::cachesDir() / "Pictures";
    const fs::path file = dir_ / "icons.json";
    auto text = readFile(file);
    if (!text) {
        LOG_ERROR("no image catalogue at {}", file.string());
        return;
    }
    // With exceptions turned off, a syntax error yields a discarded value, which the object check
    // below rejects.
    Json catalogue = Json::parse(*text, nullptr, false);
    if (!catalogue.is_object()) {
        LOG_ERROR("the image catalogue {} is not a JSON object", file.string());
        return;
    }
    if (auto font = catalogue.find("font"); font != catalogue.end() && font->is_object()) {
        fontFamily_ = font->value("family", "");
        codepointsFile_ = font->value("codepoints", "");
    }
    if (auto icons = catalogue.find("icons"); icons != catalogue.end() && icons->is_object()) icons_ = *icons;
    if (auto pictures = catalogue.find("pictures"); pictures != catalogue.end() && pictures->is_object())
        pictures_ = *pictures;
}

// Icons come first, then pictures. A name in both sections is listed twice, though image() would
// use the icon.
std::vector<std::string> NamedImages::names() {
    std::lock_guard lock(mutex_);
    loadLocked();
    std::vector<std::string> all;
    for (const auto& [name, entry] : icons_.items()) all.push_back(name);
    for (const auto& [name, entry] : pictures_.items()) all.push_back(name);
    return all;
}

// Collects `"name": F123` pairs, where a name is made of lower-case letters, digits and hyphens.
// Text that does not fit is skipped without an error, and when a name occurs twice the later value
// wins.
std::map<std::string, char32_t> NamedImages::glyphCodepoints(std::string_view text) {
    // A plain scan: a regular expression over the whole list was a noticeable part of launch.
    std::map<std::string, char32_t> glyphs;
    const auto isName = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; };
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    const auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::size_t at = 0;
    while ((at = text.find('"', at)) != std::string_view::npos) {
        // Steps past the quote before anything can reject the entry, so each round moves forward
        // and the loop must end.
        const std::size_t nameStart = ++at;
        while (at < text.size() && isName(text[at])) ++at;
        // Rejects empty names and names with other characters. The search resumes from where the
        // scan stopped, so a closing quote may be tried as an opening one; the checks that follow
        // turn it down.
        if (at == nameStart || at >= text.size() || text[at] != '"') continue;
        const std::string_view name = text.substr(nameStart, at - nameStart);
        std::size_t p = at + 1;
        while (p < text.size() && isSpace(text[p])) ++p;
        if (p >= text.size() || text[p] != ':') continue;
        ++p;
        while (p < text.size() && isSpace(text[p])) ++p;
        // Builds the value digit by digit: F123 gives ((15 * 16 + 1) * 16 + 2) * 16 + 3 = 61731. A
        // very long run of digits merely wraps the unsigned value, and the count then discards it.
        char32_t value = 0;
        std::size_t digits = 0;
        for (; p < text.size() && hexValue(text[p]) >= 0; ++p, ++digits)
            value = value * 16 + static_cast<char32_t>(hexValue(text[p]));
        // Four to six digits: anything longer is no code point.
        if (digits < 4 || digits > 6) continue;
        glyphs[std::string(name)] = value;
        at = p;
    }
    return glyphs;
}

// Reads the glyph list at the first lookup. The map is created before the file is read, so a
// failed read leaves it empty: the error is logged once and later lookups find nothing.
std::optional<char32_t> NamedImages::codepointLocked(const std::string& glyph) {
    if (!codepoints_) {
        // The icon font's package lists its glyphs as `"name": F123,` lines of a Sass map.
        codepoints_.emplace();
        auto text = readFile(codepointsFile_);
        if (!text) {
            LOG_ERROR("cannot read the icon font's glyph list {}", codepointsFile_.string());
        } else {
            *codepoints_ = glyphCodepoints(*text);
        }
    }
    auto it = codepoints_->find(glyph);
    if (it == codepoints_->end()) return std::nullopt;
    return it->second;
}

// Results are stored under the name as requested, not its catalogue key, because the image carries
// that name. "gear" and "gear.png" therefore share an entry but are made separately. An unknown or
// unmakeable name gives null.
ImagePtr NamedImages::image(const std::string& name) {
    const std::string key = catalogueKey(name);
    std::unique_lock lock(mutex_);
    loadLocked();
    // After a wait everything is checked again: the other thread may have succeeded or failed, the
    // scale may have changed, or the wake-up may have been for another name. The loop is left by
    // break when this thread is to make the image.
    for (;;) {
        if (auto it = made_.find(name); it != made_.end()) {
            // made_ does not keep images alive, so an entry can outlive its image. Such an entry
            // is dropped and the image is made again.
            if (ImagePtr alive = it->second.lock()) {
                keepLocked(alive);
                return alive;
            }
            made_.erase(it);
        }
        if (unmakeable_.count(name)) return nullptr;
        if (!making_.count(name)) break;
        madeOne_.wait(lock);
    }
    // These point into the loaded catalogue and are used after the lock is released. That holds
    // because loadLocked fills the sections once and they are not changed afterwards.
    const Json* icon = nullptr;
    const Json* picture = nullptr;
    if (auto found = icons_.find(key); found != icons_.end())
        icon = &*found;
    else if (auto found = pictures_.find(key); found != pictures_.end())
        picture = &*found;
    else
        return nullptr;
    std::optional<char32_t> codepoint;
    // Looked up while the lock is held, since the first lookup fills the shared glyph map. An
    // entry that is no object is left for makeIcon to report.
    if (icon && icon->is_object()) codepoint = codepointLocked(icon->value("glyph", ""));
    const double scale = scale_ > 0 ? scale_ : Screen::kScale;
    // Scale and generation are copied under the same lock, so they belong together whatever
    // setScale does meanwhile.
    const unsigned generation = generation_;
    // From here other threads asking for this name wait, so the name must be erased again and the
    // waiters woken, whether or not an image results.
    making_.insert(name);

    // Made without the lock: a thread making one image never keeps another waiting for a different one.
    lock.unlock();
    // Filled in by drawPicture when it has drawn an SVG anew. It stays empty for icons and for
    // pictures read from a file.
    std::filesystem::path keepAt;
    std::shared_ptr<Image> made =
        icon ? makeIcon(key, *icon, codepoint, scale) : makePicture(key, *picture, scale, keepAt);
    // Set before the image is put in made_, while no other thread can see it.
    if (made) made->name_ = name;
    lock.lock();
    making_.erase(name);
    // Threads waiting for different names share this condition variable, so waking just one could
    // wake the wrong one.
    madeOne_.notify_all();
    // If the scale changed meanwhile, the result goes to this caller alone and is neither stored
    // nor counted as a failure. Waiting threads find no entry and make the image at the new scale.
    if (generation == generation_) {
        if (!made) {
            unmakeable_.insert(name);  // tried and logged once
        } else {
            made_[name] = made;
            keepLocked(made);
        }
    }
    lock.unlock();
    // A lost or half-written copy is drawn again, so the write need not wait for the disk.
    if (made && !keepAt.empty() && !writeFileAtomically(keepAt, made->pngData(), 0600, Durability::Unsynced))
        LOG_WARN("image catalogue: cannot keep the drawn picture {}", keepAt.string());
    return made;
}

// Keeps recently used images alive, newest at the front, within a budget of kKeptBytes. An image
// counts four bytes a pixel, so 1000 by 500 pixels cost 2,000,000.
void NamedImages::keepLocked(const ImagePtr& image) {
    const auto bytes = [](const ImagePtr& i) { return std::size_t(i->pixelWidth()) * i->pixelHeight() * 4; };
    // An image already in the list is taken out along with its bytes first, so that moving it to
    // the front does not count it twice.
    if (auto it = std::find(kept_.begin(), kept_.end(), image); it != kept_.end()) {
        kept_.erase(it);
        keptBytes_ -= bytes(image);
    }
    // A single large image would push out many small ones. It is left to its users, and made_
    // still finds it while one of them holds it.
    if (bytes(image) > kKeptImageBytes) return;
    kept_.push_front(image);
    keptBytes_ += bytes(image);
    while (keptBytes_ > kKeptBytes) {
        // The bytes must be subtracted before the entry goes, as its size is read from the image.
        keptBytes_ -= bytes(kept_.back());
        kept_.pop_back();
    }
    // Names whose images are gone, swept each time the list has doubled.
    if (made_.size() >= sweepAt_) {
        std::erase_if(made_, [](const auto& entry) { return entry.second.expired(); });
        // With 300 names left the next sweep comes at 600, and with 40 left at 128, so the cost of
        // sweeping stays small next to the number of names added.
        sweepAt_ = std::max<std::size_t>(128, 2 * made_.size());
    }
}

// Runs without the lock, which is why the code point and the scale are handed in. Faults in the
// entry are logged before a glyph the font list lacks, and each gives null.
std::shared_ptr<Image> NamedImages::makeIcon(const std::string& name, const Json& entry,
                                             std::optional<char32_t> codepoint, double scale) const {
    if (!entry.is_object()) {
        LOG_ERROR("image catalogue: the icon {} is not an object", name);
        return nullptr;
    }
    const auto box = parseSize(entry.value("size", Json()));
    const auto color = parseColor(entry.value("color", Json()));
    const std::string glyph = entry.value("glyph", "");
    if (!box || !color || glyph.empty()) {
        LOG_ERROR("image catalogue: the icon {} needs a glyph, a size and a colour", name);
        return nullptr;
    }
    if (!codepoint) {
        LOG_ERROR("image catalogue: the icon font has no glyph {} (for {})", glyph, name);
        return nullptr;
    }
    // The glyph is as large as the shorter side of its box unless the entry gives a positive size:
    // a 48 by 32 box gives 32.
    double glyphSize = std::min(box->width, box->height);
    if (auto it = entry.find("glyphSize"); it != entry.end() && it->is_number() && it->get<double>() > 0)
        glyphSize = it->get<double>();
    const double rotate = entry.value("rotate", 0.0);

    Canvas canvas(*box, scale);
    cairo_t* cr = canvas.cr;
    // No tile is painted when the background is absent or not a valid colour. A shape other than
    // "circle" or "square" gets rounded corners of 22% of the shorter side, so 8.8 points for a
    // 40-point square.
    if (auto tile = parseColor(entry.value("background", Json()))) {
        const std::string shape = entry.value("shape", "rounded");
        if (shape == "circle")
            cairo_arc(cr, box->width / 2, box->height / 2, std::min(box->width, box->height) / 2, 0,
                      2 * M_PI);
        else
            roundedRect(cr, box->width, box->height,
                        shape == "square" ? 0 : std::min(box->width, box->height) * 0.22);
        cairo_set_source_rgba(cr, tile->red, tile->green, tile->blue, tile->alpha);
        cairo_fill(cr);
    }
    TextStyle style;
    style.font = Font::named(fontFamily_, glyphSize);
    PangoLayout* layout = detail::makeLayout(cr, AttributedString(utf8(*codepoint)), style, 0, 0);
    // Pango puts a placeholder box where no font has the glyph. Counting unknown glyphs catches
    // this, so that the box never becomes the icon.
    const bool drawable = pango_layout_get_unknown_glyphs_count(layout) == 0;
    if (drawable) {
        PangoRectangle ink;
        pango_layout_get_extents(layout, &ink, nullptr);
        // Pango measures in units of 1 / PANGO_SCALE. The ink rectangle is what is really painted,
        // unlike the logical one, whose side bearings and line height would put the icon off
        // centre.
        const double inkX = ink.x / double(PANGO_SCALE), inkY = ink.y / double(PANGO_SCALE);
        const double inkW = ink.width / double(PANGO_SCALE), inkH = ink.height / double(PANGO_SCALE);
        // Centred on its drawn shape, then turned about the centre of the box.
        cairo_translate(cr, box->width / 2, box->height / 2);
        // The origin is already the centre of the box, so the glyph turns in place. The catalogue
        // gives degrees and Cairo takes radians, with positive angles turning clockwise on a
        // surface whose y axis points down.
        cairo_rotate(cr, rotate * M_PI / 180);
        // Moves the layout's origin so that the ink's middle falls on the centre. Ink starting at
        // 2 and 20 wide puts the origin at -12, and the ink then spans -10 to 10.
        cairo_move_to(cr, -inkX - inkW / 2, -inkY - inkH / 2);
        cairo_set_source_rgba(cr, color->red, color->green, color->blue, color->alpha);
        pango_cairo_show_layout(cr, layout);
    }
    // Released before the failure is handled, so both ways out give the layout back.
    g_object_unref(layout);
    if (!drawable) {
        LOG_ERROR("image catalogue: the font \"{}\" cannot draw the glyph {} (for {})", fontFamily_, glyph,
                  name);
        return nullptr;
    }
    return imageOfSurface(canvas.surface, scale);
}

std::shared_ptr<Image> NamedImages::makePicture(const std::string& name, const Json& entry, double scale,
                                                fs::path& keepAt) const {
    // A picture is its file name, or an object with "file" and optionally "size" in points.
    std::string file;
    std::optional<Size> size;
    if (entry.is_string()) {
        file = entry.get<std::string>();
    } else if (entry.is_object()) {
        file = entry.value("file", "");
        size = parseSize(entry.value("size", Json()));
    }
    // Refuses an absolute path and any path with a ".." component, even "a/../b.svg", which would
    // stay inside the folder. A name such as "a..b.svg" passes, because whole components are
    // compared.
    const fs::path relative(file);
    if (file.empty() || relative.is_absolute() ||
        std::any_of(relative.begin(), relative.end(), [](const fs::path& p) { return p == ".."; })) {
        LOG_ERROR("image catalogue: the picture {} names no file inside the images folder", name);
        return nullptr;
    }
    const fs::path path = dir_ / relative;
    // Other formats are decoded as they are: neither the entry's size nor the scale is applied to
    // them. The comparison is case-sensitive, so ".SVG" is also treated as one of these.
    if (path.extension() != ".svg") {
        auto image = Image::fromFile(path);
        if (!image) {
            LOG_ERROR("image catalogue: cannot read the picture {}", path.string());
            return nullptr;
        }
        // A separate copy, on which image() can set the name without touching the object fromFile
        // returned.
        return std::make_shared<Image>(*image);
    }
    return drawPicture(path, size, scale, keepAt);
}

std::shared_ptr<Image> NamedImages::drawPicture(const fs::path& path, std::optional<Size> size, double scale,
                                                fs::path& keepAt) const {
    // Drawn once per version of the file, size and scale, then read from the PNG kept in the caches.
    int error = 0;
    const auto svg = readFile(path, &error);
    if (!svg) {
        LOG_ERROR("image catalogue: cannot read the picture {}: {}", path.string(), std::strerror(error));
        return nullptr;
    }
    // The hash runs over the SVG's bytes and goes on through the size and scale. A change in any
    // of them gives a new file name, so an outdated drawing is not looked up.
    const std::uint64_t key =
        fnv1a(fmt::format("|{}|{}", size ? fmt::format("{}x{}", size->width, size->height) : "none", scale),
              fnv1a(*svg));
    // The hash is padded to 16 hex digits: a picture gear.svg with the key 0xab would be
    // gear-00000000000000ab.png.
    const std::string drawing = fmt::format("{}-{:016x}.png", path.stem().string(), key);
    const fs::path kept = keptPicturesDir_ / drawing;
    // The drawing kept by an earlier launch, or the one shipped beside the catalogue.
    for (const fs::path& made : {kept, dir_ / "drawn" / drawing}) {
        auto png = readFile(made);
        // A drawing that is not there is normal and passes without a log line; the warning below
        // is for one that was read but cannot be used.
        if (!png) continue;
        auto image = imageOfPng(*png, scale);
        // The size a catalogue entry gives tells a drawing of another size; one without a size is as
        // large as the file says, which only drawing tells.
        const auto pixels = [&](double points) { return std::max(1, int(std::ceil(points * scale))); };
        // The expected pixels must be rounded exactly as Canvas rounds them, or good drawings
        // would be rejected and drawn again. A 24-point square at scale 2 must be 48 by 48.
        if (image && (!size || (image->pixelWidth() == pixels(size->width) &&
                                image->pixelHeight() == pixels(size->height))))
            return image;
        LOG_WARN("image catalogue: the drawn picture {} cannot be read; drawing it again", made.string());
    }

    const Rsvg* library = rsvg();
    if (!library) return nullptr;  // logged once when it was opened
    GError* gerror = nullptr;
    RsvgHandle* handle = library->newFromFile(path.c_str(), &gerror);
    if (!handle) {
        LOG_ERROR("image catalogue: cannot read the picture {}: {}", path.string(),
                  gerror ? gerror->message : "");
        if (gerror) g_error_free(gerror);
        return nullptr;
    }
    if (!size) {
        double w = 0, h = 0;
        // The file's own pixel size is taken as points, so a drawing 100 wide comes out 200 pixels
        // wide at scale 2. When librsvg cannot tell the size, it stays unset and the picture fails
        // below.
        if (library->intrinsicSizeInPixels(handle, &w, &h) && w > 0 && h > 0) size = Size{w, h};
    }
    std::shared_ptr<Image> image;
    if (!size) {
        LOG_ERROR("image catalogue: the picture {} has no size", path.string());
    } else {
        Canvas canvas(*size, scale);
        // The viewport is in points because the canvas context already applies the scale;
        // multiplying here as well would enlarge the drawing twice.
        RsvgRectangle viewport{0, 0, size->width, size->height};
        if (library->renderDocument(handle, canvas.cr, &viewport, &gerror)) {
            image = imageOfSurface(canvas.surface, scale);
        } else {
            LOG_ERROR("image catalogue: cannot draw the picture {}: {}", path.string(),
                      gerror ? gerror->message : "");
            if (gerror) g_error_free(gerror);
        }
    }
    g_object_unref(handle);
    // Set for a fresh drawing alone, so image() writes that one to the caches while a drawing
    // found on disk is not written again.
    if (image) keepAt = kept;
    return image;
}

}  // namespace plat
