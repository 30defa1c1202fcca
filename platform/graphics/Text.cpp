#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/graphics/CairoText.h"
#include "platform/graphics/FontChoice.h"
#include "platform/graphics/TextAdvances.h"

namespace plat {
namespace detail {
namespace {

cairo_t* measuringContext() {
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    static cairo_t* cr = cairo_create(surface);
    return cr;
}

guint16 channel(double v) {
    return static_cast<guint16>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 65535));
}

}  // namespace

namespace {

// Unhinted metrics so that a text measures the same at every scale.
void setUpContext(PangoContext* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 72);
}

void fillLayout(PangoLayout* layout, const AttributedString& text, const TextStyle& style, double width,
                double height);

}  // namespace

PangoLayout* makeLayout(cairo_t* cr, const AttributedString& text, const TextStyle& style, double width,
                        double height) {
    if (!cr) cr = measuringContext();
    PangoLayout* layout = pango_cairo_create_layout(cr);
    setUpContext(pango_layout_get_context(layout));
    pango_layout_context_changed(layout);
    fillLayout(layout, text, style, width, height);
    return layout;
}

namespace {

void fillLayout(PangoLayout* layout, const AttributedString& text, const TextStyle& style, double width,
                double height) {
    PangoFontDescription* desc = describeFont(style.font);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.string().c_str(), static_cast<int>(text.string().size()));

    PangoAttrList* attrs = pango_attr_list_new();
    std::vector<std::pair<std::size_t, std::size_t>> ownFont;  // byte ranges of runs with a font of their own
    for (const auto& run : text.runs()) {
        guint start = static_cast<guint>(text.byteOffset(run.location));
        guint end = static_cast<guint>(text.byteOffset(run.location + run.length));
        auto add = [&](PangoAttribute* a) {
            a->start_index = start;
            a->end_index = end;
            pango_attr_list_insert(attrs, a);
        };
        const auto& a = run.attributes;
        if (a.font) {
            PangoFontDescription* d = describeFont(*a.font);
            add(pango_attr_font_desc_new(d));
            pango_font_description_free(d);
            ownFont.emplace_back(start, end);
        }
        if (a.foregroundColor) {
            add(pango_attr_foreground_new(channel(a.foregroundColor->red), channel(a.foregroundColor->green),
                                          channel(a.foregroundColor->blue)));
            add(pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(a.foregroundColor->alpha))));
        }
        if (a.backgroundColor) {
            add(pango_attr_background_new(channel(a.backgroundColor->red), channel(a.backgroundColor->green),
                                          channel(a.backgroundColor->blue)));
            add(pango_attr_background_alpha_new(std::max<guint16>(1, channel(a.backgroundColor->alpha))));
        }
        if (a.underline != UnderlineStyle::None)
            add(pango_attr_underline_new(a.underline == UnderlineStyle::Double ? PANGO_UNDERLINE_DOUBLE
                                                                               : PANGO_UNDERLINE_SINGLE));
        if (a.strikethrough) add(pango_attr_strikethrough_new(TRUE));
        if (a.kern != 0) add(pango_attr_letter_spacing_new(static_cast<int>(a.kern * PANGO_SCALE)));
    }
    routeAroundBlankGlyphs(text.string(), attrs);
    keepClustersInOneFont(pango_layout_get_context(layout), pango_layout_get_font_description(layout),
                          text.string().data(), text.string().size(), attrs, [&](std::size_t at) {
                              return std::any_of(ownFont.begin(), ownFont.end(), [at](const auto& range) {
                                  return at >= range.first && at < range.second;
                              });
                          });
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);

    switch (style.alignment) {
        case TextAlignment::Center:
            pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
            break;
        case TextAlignment::Right:
            pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
            break;
        case TextAlignment::Justified:
            pango_layout_set_justify(layout, TRUE);
            break;
        default:
            pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
            break;
    }

    bool truncating = style.lineBreakMode == LineBreakMode::TruncatingHead ||
                      style.lineBreakMode == LineBreakMode::TruncatingMiddle ||
                      style.lineBreakMode == LineBreakMode::TruncatingTail;
    if (width > 0) {
        pango_layout_set_width(layout, static_cast<int>(std::floor(width * PANGO_SCALE)));
        pango_layout_set_wrap(
            layout, style.lineBreakMode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        // Pango ellipsizes to one line unless given a height: with no line limit and no height
        // there is nothing to truncate.
        if (truncating && (style.numberOfLines > 0 || height > 0)) {
            pango_layout_set_ellipsize(
                layout, style.lineBreakMode == LineBreakMode::TruncatingHead     ? PANGO_ELLIPSIZE_START
                        : style.lineBreakMode == LineBreakMode::TruncatingMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                 : PANGO_ELLIPSIZE_END);
            if (style.numberOfLines > 0)
                pango_layout_set_height(layout, -style.numberOfLines);
            else if (height > 0)
                pango_layout_set_height(layout, static_cast<int>(height * PANGO_SCALE));
        }
    }
}

struct LayoutKey {
    AttributedString text;
    Font font;
    TextAlignment alignment;
    LineBreakMode lineBreakMode;
    int numberOfLines;
    double width, height;
    double xx, yx, xy, yy;
    TextPieces pieces;
    bool operator==(const LayoutKey&) const = default;
};

// What tells keys apart in practice: the characters, the font and the box. Runs' attributes and the
// rest are left to the comparison of whole keys that follows a match.
std::size_t hashOf(const LayoutKey& key) {
    std::size_t h = std::hash<std::string>{}(key.text.string());
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(key.text.runs().size());
    mix(std::hash<std::string>{}(key.font.family));
    mix(std::hash<double>{}(key.font.pointSize));
    mix(std::size_t(key.font.bold) | std::size_t(key.font.italic) << 1 | std::size_t(key.alignment) << 2 |
        std::size_t(key.lineBreakMode) << 8);
    mix(std::hash<int>{}(key.numberOfLines));
    for (double v : {key.width, key.height, key.xx, key.yx, key.xy, key.yy}) mix(std::hash<double>{}(v));
    mix(key.pieces.size());
    if (!key.pieces.empty()) mix(std::hash<double>{}(key.pieces.back().x));
    return h;
}

// What a kept layout holds in the heap, as measured (glibc, the release build, layouts of Latin, Chinese
// and Devanagari words and of letters piling thirty marks): about 1.1 KB for the layout, its line and
// attributes, 40 bytes a glyph and 240 bytes a run. Text piling marks that no font holds all of comes
// apart into a run for each change of font, and so takes four times as much as its glyphs alone.
constexpr std::size_t kLeastLayoutBytes = 1100;
std::size_t layoutBytes(PangoLayout* layout) {
    std::size_t glyphs = 0, runs = 0;
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next)
        for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run; run = run->next, ++runs)
            glyphs += static_cast<std::size_t>(static_cast<PangoGlyphItem*>(run->data)->glyphs->num_glyphs);
    return kLeastLayoutBytes + 40 * glyphs + 240 * runs;
}

// Per thread, so that no layout or context is ever used by two threads; each transform's layouts share
// one context, so a kept layout costs only its lines.
struct KeptLayouts {
    struct Context {
        double xx, yx, xy, yy;
        PangoContext* context;
    };
    struct Entry {
        LayoutKey key;
        std::size_t hash;
        PangoLayout* layout;
        std::size_t bytes;
        // The last frame that used it.
        std::uint64_t frame;
        KeptInk ink{};
    };
    std::vector<Context> contexts;
    // Most recent first; labels on screen redraw a few texts at a time, pages word by word. A frame asks
    // for many of them, so they are found by the key's hash rather than by walking the list.
    std::list<Entry> recent;
    std::unordered_multimap<std::size_t, std::list<Entry>::iterator> byHash;
    // A layout made while the frame's own fill the bound: used once, not kept.
    std::optional<Entry> spare;
    std::size_t keptBytes = 0;
    std::size_t freshBytes = 0;
    std::size_t inkBytes = 0;
    std::uint64_t frame = 1;
    bool inFrame = false;

    KeptLayouts() = default;
    KeptLayouts(const KeptLayouts&) = delete;
    KeptLayouts& operator=(const KeptLayouts&) = delete;
    ~KeptLayouts() {
        for (auto& entry : recent) {
            dropInk(entry);
            g_object_unref(entry.layout);
        }
        dropSpare();
        for (auto& c : contexts) g_object_unref(c.context);
    }

    bool usedThisFrame(const Entry& entry) const { return inFrame && entry.frame == frame; }

    // The entry of a key, made the most recently used unless only `looking`.
    Entry* find(const LayoutKey& key, std::size_t hash, bool looking = false) {
        auto [first, last] = byHash.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if (!(it->second->key == key)) continue;
            if (looking) return &*it->second;
            recent.splice(recent.begin(), recent, it->second);
            recent.front().frame = frame;
            return &recent.front();
        }
        return nullptr;
    }

    // Whether a layout made now would be kept: the frame's own are the most recent, so the least recently
    // used is the frame's only when all are. A text drawn at once is at most a few KB, its layout 64 KB.
    bool hasRoom() const {
        return recent.empty() || keptBytes + (64u << 10) <= kKeptLayoutBytes || !usedThisFrame(recent.back());
    }

    void dropInk(Entry& entry) {
        if (!entry.ink.mask) return;
        inkBytes -= inkBytesOf(entry.ink);
        cairo_surface_destroy(entry.ink.mask);
        entry.ink = KeptInk{};
    }

    void dropSpare() {
        if (!spare) return;
        dropInk(*spare);
        g_object_unref(spare->layout);
        spare.reset();
    }

    static std::size_t inkBytesOf(const KeptInk& ink) {
        return static_cast<std::size_t>(cairo_image_surface_get_stride(ink.mask)) *
               static_cast<std::size_t>(cairo_image_surface_get_height(ink.mask));
    }

    // Room for `bytes` of ink, made by letting the least recently used texts' ink go, never the ink this
    // frame drew.
    bool makeRoomForInk(std::size_t bytes, const Entry& keeping) {
        if (bytes > kKeptInkBytes / 8) return false;
        for (auto it = recent.rbegin();
             it != recent.rend() && inkBytes + bytes > kKeptInkBytes && !usedThisFrame(*it); ++it)
            if (&*it != &keeping) dropInk(*it);
        return inkBytes + bytes <= kKeptInkBytes;
    }

    // Keeps a new layout, letting the least recently used go, never one this frame used: while the
    // frame's own fill the bound, the new one is used once and not kept.
    Entry& keep(LayoutKey key, std::size_t hash, PangoLayout* layout) {
        const std::size_t bytes = layoutBytes(layout) + key.pieces.size() * sizeof(TextPiece);
        // Buckets for as many layouts as the bound can hold, at once: grown as it fills, the table would
        // be rehashed whole in the frame that passed each size (6 ms of a frame at 30,000 words).
        if (byHash.bucket_count() < kKeptLayoutBytes / kLeastLayoutBytes)
            byHash.reserve(kKeptLayoutBytes / kLeastLayoutBytes);
        while (!recent.empty() && keptBytes + bytes > kKeptLayoutBytes && !usedThisFrame(recent.back())) {
            Entry& oldest = recent.back();
            keptBytes -= oldest.bytes;
            dropInk(oldest);
            auto [first, last] = byHash.equal_range(oldest.hash);
            for (auto it = first; it != last; ++it)
                if (&*it->second == &oldest) {
                    byHash.erase(it);
                    break;
                }
            g_object_unref(oldest.layout);
            recent.pop_back();
        }
        if (keptBytes + bytes > kKeptLayoutBytes && !recent.empty()) {
            dropSpare();
            spare.emplace(Entry{std::move(key), hash, layout, bytes, frame});
            return *spare;
        }
        keptBytes += bytes;
        recent.push_front({std::move(key), hash, layout, bytes, frame});
        byHash.emplace(hash, recent.begin());
        return recent.front();
    }

    PangoContext* contextFor(cairo_t* cr, const cairo_matrix_t& m) {
        for (const auto& c : contexts)
            if (c.xx == m.xx && c.yx == m.yx && c.xy == m.xy && c.yy == m.yy) return c.context;
        PangoContext* context = pango_cairo_create_context(cr);
        setUpContext(context);
        // A handful of scales are ever drawn at; past that the oldest goes (its layouts keep it alive).
        if (contexts.size() >= 8) {
            g_object_unref(contexts.front().context);
            contexts.erase(contexts.begin());
        }
        contexts.push_back({m.xx, m.yx, m.xy, m.yy, context});
        return context;
    }
};

KeptLayouts& keptLayouts() {
    thread_local KeptLayouts kept;
    return kept;
}

}  // namespace

std::size_t freshlyLaidOutBytes() {
    return keptLayouts().freshBytes;
}

void beginTextFrame() {
    KeptLayouts& kept = keptLayouts();
    ++kept.frame;
    kept.inFrame = true;
}

void endTextFrame() {
    keptLayouts().inFrame = false;
}

bool keptLayoutsHaveRoom() {
    return keptLayouts().hasRoom();
}

namespace {

LayoutKey keyOf(cairo_t* cr, const AttributedString& text, const TextStyle& style, double width,
                double height, const TextPieces& pieces) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const bool truncating = style.lineBreakMode == LineBreakMode::TruncatingHead ||
                            style.lineBreakMode == LineBreakMode::TruncatingMiddle ||
                            style.lineBreakMode == LineBreakMode::TruncatingTail;
    // The box's height shapes the layout only where it limits a truncated text's lines.
    const bool heightCounts = width > 0 && truncating && style.numberOfLines <= 0 && height > 0;
    return LayoutKey{text,
                     style.font,
                     style.alignment,
                     style.lineBreakMode,
                     style.numberOfLines,
                     width > 0 ? std::floor(width * PANGO_SCALE) : 0,
                     heightCounts ? height : 0,
                     m.xx,
                     m.yx,
                     m.xy,
                     m.yy,
                     pieces};
}

// Moves each piece's glyphs to its place by widening the glyph before it: the glyphs' widths are what
// Pango draws and measures positions by.
void placePieces(PangoLayout* layout, const TextPieces& pieces) {
    if (pieces.empty() || pango_layout_get_line_count(layout) != 1) return;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    std::size_t next = 0;
    int x = 0;
    PangoGlyphGeometry* before = nullptr;
    for (GSList* run = line->runs; run; run = run->next) {
        auto* item = static_cast<PangoGlyphItem*>(run->data);
        PangoGlyphString* glyphs = item->glyphs;
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const auto at = static_cast<std::size_t>(item->item->offset + glyphs->log_clusters[i]);
            if (next < pieces.size() && at >= pieces[next].at) {
                const int place = static_cast<int>(std::lround(pieces[next].x * PANGO_SCALE));
                if (before) {
                    before->width += place - x;
                    x = place;
                }
                while (next < pieces.size() && at >= pieces[next].at) ++next;
            }
            before = &glyphs->glyphs[i].geometry;
            x += before->width;
        }
    }
}

}  // namespace

namespace {

// The kept entry of a text, laid out and kept first when it is new.
KeptLayouts::Entry& keptEntry(cairo_t* cr, const AttributedString& text, const TextStyle& style, double width,
                              double height, const TextPieces& pieces = {}) {
    LayoutKey key = keyOf(cr, text, style, width, height, pieces);
    KeptLayouts& kept = keptLayouts();
    const std::size_t hash = hashOf(key);
    if (auto* found = kept.find(key, hash)) return *found;
    PangoLayout* layout = pango_layout_new(kept.contextFor(cr, {key.xx, key.yx, key.xy, key.yy, 0, 0}));
    fillLayout(layout, text, style, width, height);
    placePieces(layout, pieces);
    kept.freshBytes += text.string().size();
    return kept.keep(std::move(key), hash, layout);
}

}  // namespace

PangoLayout* keptLayout(cairo_t* cr, const AttributedString& text, const TextStyle& style, double width,
                        double height, const TextPieces& pieces) {
    if (!cr) cr = measuringContext();
    return static_cast<PangoLayout*>(g_object_ref(keptEntry(cr, text, style, width, height, pieces).layout));
}

bool isLayoutKept(cairo_t* cr, const AttributedString& text, const TextStyle& style, double width,
                  double height, const TextPieces& pieces) {
    if (!cr) cr = measuringContext();
    const LayoutKey key = keyOf(cr, text, style, width, height, pieces);
    return keptLayouts().find(key, hashOf(key), true) != nullptr;
}

std::size_t keptInkBytes() {
    return keptLayouts().inkBytes;
}

void releaseKeptInk() {
    KeptLayouts& kept = keptLayouts();
    for (auto& entry : kept.recent) kept.dropInk(entry);
}

bool pilesMarks(std::string_view text) {
    constexpr int kMarksInARow = 8;
    int inARow = 0;
    const char* const end = text.data() + text.size();
    for (const char* p = text.data(); p < end; p = g_utf8_next_char(p)) {
        if (static_cast<unsigned char>(*p) < 0xCC) {
            inARow = 0;
            continue;
        }
        inARow = g_unichar_ismark(g_utf8_get_char_validated(p, end - p)) ? inARow + 1 : 0;
        if (inARow >= kMarksInARow) return true;
    }
    return false;
}

KeptInk keptInk(cairo_t* cr, const AttributedString& text, const TextStyle& style, double width,
                double height) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // A mask is painted in one colour: text whose runs carry their own is drawn as glyphs.
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0 || !text.runs().empty() ||
        !pilesMarks(text.string()))
        return {};
    KeptLayouts& kept = keptLayouts();
    KeptLayouts::Entry* const entry = &keptEntry(cr, text, style, width, height);
    PangoLayout* const layout = entry->layout;
    if (!entry->ink.mask) {
        PangoRectangle ink;
        pango_layout_get_extents(layout, &ink, nullptr);
        // Device pixels around the ink, a pixel to spare on each side for antialiasing.
        const int left = static_cast<int>(std::floor(ink.x / double(PANGO_SCALE) * m.xx)) - 1;
        const int top = static_cast<int>(std::floor(ink.y / double(PANGO_SCALE) * m.yy)) - 1;
        const int right = static_cast<int>(std::ceil((ink.x + ink.width) / double(PANGO_SCALE) * m.xx)) + 1;
        const int bottom = static_cast<int>(std::ceil((ink.y + ink.height) / double(PANGO_SCALE) * m.yy)) + 1;
        if (right <= left || bottom <= top) return {};
        const std::size_t bytes =
            static_cast<std::size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_A8, right - left)) *
            static_cast<std::size_t>(bottom - top);
        if (!kept.makeRoomForInk(bytes, *entry)) return {};
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, right - left, bottom - top);
        if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(mask);
            return {};
        }
        cairo_t* inkCr = cairo_create(mask);
        cairo_translate(inkCr, -left, -top);
        cairo_scale(inkCr, m.xx, m.yy);
        pango_cairo_show_layout(inkCr, layout);
        cairo_destroy(inkCr);
        cairo_surface_flush(mask);
        entry->ink = KeptInk{mask, left, top};
        kept.inkBytes += bytes;
    }
    return entry->ink;
}

double heightOfLines(PangoLayout* layout, int lines) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    int count = pango_layout_get_line_count(layout);
    if (lines <= 0 || lines >= count) return logical.height / double(PANGO_SCALE);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int bottom = 0;
    for (int i = 0; i < lines; ++i) {
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(iter, &y0, &y1);
        bottom = y1;
        if (!pango_layout_iter_next_line(iter)) break;
    }
    pango_layout_iter_free(iter);
    return bottom / double(PANGO_SCALE);
}

}  // namespace detail

Size measureText(const AttributedString& text, const TextStyle& style, Size constraint) {
    if (text.empty()) return {0, 0};
    PangoLayout* layout = detail::keptLayout(nullptr, text, style, constraint.width, constraint.height);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    double w = logical.width / double(PANGO_SCALE);
    double h = detail::heightOfLines(layout, style.numberOfLines);
    g_object_unref(layout);
    if (constraint.width > 0) w = std::fmin(w, constraint.width);
    if (constraint.height > 0) h = std::fmin(h, constraint.height);
    return {std::ceil(w), std::ceil(h)};
}

double Font::lineHeight() const {
    TextStyle style;
    style.font = *this;
    return measureText(AttributedString("Ag"), style).height;
}

namespace {

// Characters whose width does not depend on their neighbours beyond kerning: Latin, Greek, Cyrillic,
// general punctuation, CJK symbols, kana, Han and full-width forms, less marks, controls and format
// characters.
bool advanceStandsAlone(gunichar c) {
    const bool simpleRange = (c >= 0x20 && c < 0x250) || (c >= 0x370 && c < 0x530) ||
                             (c >= 0x2000 && c < 0x2070) || (c >= 0x20A0 && c < 0x2100) ||
                             (c >= 0x3000 && c < 0x3100) || (c >= 0x3400 && c < 0x4DC0) ||
                             (c >= 0x4E00 && c < 0xA000) || (c >= 0xFF01 && c < 0xFFF0);
    if (!simpleRange) return false;
    switch (g_unichar_type(c)) {
        case G_UNICODE_CONTROL:
        case G_UNICODE_FORMAT:
        case G_UNICODE_UNASSIGNED:
        case G_UNICODE_SURROGATE:
        case G_UNICODE_PRIVATE_USE:
        case G_UNICODE_NON_SPACING_MARK:
        case G_UNICODE_SPACING_MARK:
        case G_UNICODE_ENCLOSING_MARK:
            return false;
        default:
            return true;
    }
}

}  // namespace

struct TextAdvances::Impl {
    std::mutex mutex;
    PangoLayout* layout = nullptr;
    int ascii[128];  // Pango units, -1 until measured
    std::unordered_map<gunichar, int> others;

    Impl() { std::fill(std::begin(ascii), std::end(ascii), -1); }

    int layoutWidth(const char* text, std::size_t bytes) {
        pango_layout_set_text(layout, text, static_cast<int>(bytes));
        // As text drawn is laid out, so that it measures what it draws.
        PangoAttrList* attrs = pango_attr_list_new();
        detail::keepClustersInOneFont(pango_layout_get_context(layout),
                                      pango_layout_get_font_description(layout), text, bytes, attrs);
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        return logical.width;
    }
    int advance(gunichar c, const char* at, std::size_t bytes) {
        if (c < 128) {
            if (ascii[c] < 0) ascii[c] = layoutWidth(at, bytes);
            return ascii[c];
        }
        auto known = others.find(c);
        if (known == others.end()) known = others.emplace(c, layoutWidth(at, bytes)).first;
        return known->second;
    }
};

TextAdvances::TextAdvances(const Font& font) : impl_(std::make_unique<Impl>()) {
    TextStyle style;
    style.font = font;
    style.numberOfLines = 0;
    impl_->layout = detail::makeLayout(nullptr, AttributedString("x"), style, 0, 0);
}

TextAdvances::~TextAdvances() {
    if (impl_->layout) g_object_unref(impl_->layout);
}

std::shared_ptr<TextAdvances> TextAdvances::forFont(const Font& font) {
    static std::mutex mutex;
    static std::map<std::tuple<std::string, double, bool, bool>, std::shared_ptr<TextAdvances>> made;
    std::lock_guard lock(mutex);
    // Pages choose their families and sizes: the styles kept are bounded (those in use stay alive).
    constexpr std::size_t kMaxStyles = 256;
    if (made.size() >= kMaxStyles) made.clear();
    auto& kept = made[{font.family, font.pointSize, font.bold, font.italic}];
    if (!kept) kept = std::make_shared<TextAdvances>(font);
    return kept;
}

double TextAdvances::width(std::string_view text) {
    Impl& d = *impl_;
    std::lock_guard lock(d.mutex);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    long long units = 0;
    for (const char* p = begin; p < end;) {
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || c == 0 ||
            !advanceStandsAlone(c))
            return d.layoutWidth(begin, text.size()) / double(PANGO_SCALE);
        const char* next = g_utf8_next_char(p);
        units += d.advance(c, p, static_cast<std::size_t>(next - p));
        p = next;
    }
    return units / double(PANGO_SCALE);
}

}  // namespace plat
