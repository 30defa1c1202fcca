/*
 * Builds the font description a layout starts from, then adds family attributes where the choice
 * of a font per character would go wrong. One pass sends single characters past a family that
 * draws them blank; the other finds letters followed by combining marks and names one font for the
 * whole cluster. What is learnt about the fonts is kept in static tables behind mutexes, so
 * repeated text costs lookups rather than font queries. The attribute ranges are byte offsets into
 * the UTF-8 text, the end exclusive.
 */
#include "platform/graphics/FontChoice.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace plat::detail {
namespace {

constexpr const char* kCjkFamily = "WenQuanYi Micro Hei";

// The CJK family claims a few symbols (℃, Ⅴ, pinyin tone vowels) that it draws as empty glyphs, and
// Pango takes the claim; those code points are sent past it to the Latin family.
bool cjkFamilyDrawsBlank(gunichar c) {
    // Spaces have no ink by nature and would pass the empty glyph test below, so they leave here,
    // and ASCII with them.
    if (c < 0x80 || g_unichar_isspace(c)) return false;
    switch (g_unichar_type(c)) {
        case G_UNICODE_CONTROL:
        case G_UNICODE_FORMAT:
        case G_UNICODE_NON_SPACING_MARK:
        case G_UNICODE_OTHER_LETTER:  // Han and kana: the family's own
            return false;
        default:
            break;
    }
    static std::mutex mutex;
    static std::unordered_map<gunichar, bool> blank;
    // Loaded once and kept for good. The size hardly matters, since the glyphs are tested for
    // having no extent at all.
    static PangoFont* font = [] {
        PangoFontDescription* desc = pango_font_description_from_string(kCjkFamily);
        pango_font_description_set_absolute_size(desc, 16 * PANGO_SCALE);
        PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        PangoFont* loaded = pango_font_map_load_font(pango_cairo_font_map_get_default(), context, desc);
        g_object_unref(context);
        pango_font_description_free(desc);
        return loaded;
    }();
    if (!font) return false;
    std::lock_guard lock(mutex);
    auto found = blank.find(c);
    if (found != blank.end()) return found->second;
    hb_font_t* hb = pango_font_get_hb_font(font);
    hb_codepoint_t glyph = 0;
    hb_glyph_extents_t extents{};
    // A character the family lacks counts as not blank: no glyph is claimed for it, so ordinary
    // fallback already goes on to the next family.
    const bool empty = hb && hb_font_get_nominal_glyph(hb, c, &glyph) &&
                       hb_font_get_glyph_extents(hb, glyph, &extents) && extents.width == 0 &&
                       extents.height == 0;
    blank.emplace(c, empty);
    return empty;
}

// Which of a fontset's first 64 fonts have a character, a bit for each in the fontset's order, kept per
// character: a page of letters each carrying thirty marks asks for the same few characters many times.
class FontsetCoverage {
public:
    static std::shared_ptr<FontsetCoverage> of(PangoFontset* fontset) {
        static std::mutex mutex;
        static std::vector<std::shared_ptr<FontsetCoverage>> kept;
        std::lock_guard lock(mutex);
        // Comparing addresses is enough because a kept entry holds a reference to its fontset, so
        // the address cannot be reused while the entry lives. An entry dropped for room survives
        // as long as a caller still holds its shared pointer.
        for (const auto& c : kept)
            if (c->fontset_ == fontset) return c;
        // A handful of styles are in use at once.
        if (kept.size() >= 8) kept.erase(kept.begin());
        kept.push_back(std::shared_ptr<FontsetCoverage>(new FontsetCoverage(fontset)));
        return kept.back();
    }
    ~FontsetCoverage() {
        for (PangoFont* font : fonts_) g_object_unref(font);
        g_object_unref(fontset_);
    }
    FontsetCoverage(const FontsetCoverage&) = delete;
    FontsetCoverage& operator=(const FontsetCoverage&) = delete;

    std::uint64_t fontsWith(gunichar c) {
        std::lock_guard lock(mutex_);
        auto known = masks_.find(c);
        if (known != masks_.end()) return known->second;
        std::uint64_t mask = 0;
        // Bit i stands for fonts_[i]; with at most 64 fonts collected the shift stays within the
        // 64 bits.
        for (std::size_t i = 0; i < fonts_.size(); ++i)
            if (pango_font_has_char(fonts_[i], c)) mask |= std::uint64_t(1) << i;
        // Bounded by the characters a page uses, which are few; a page of every character starts over.
        if (masks_.size() >= 65536) masks_.clear();
        masks_.emplace(c, mask);
        return mask;
    }
    // The index must come from a bit set in a mask of fontsWith; it is not checked.
    const std::string& family(int index) const { return families_[static_cast<std::size_t>(index)]; }

private:
    explicit FontsetCoverage(PangoFontset* fontset)
        : fontset_(static_cast<PangoFontset*>(g_object_ref(fontset))) {
        pango_fontset_foreach(
            fontset,
            [](PangoFontset*, PangoFont* font, gpointer data) -> gboolean {
                auto* self = static_cast<FontsetCoverage*>(data);
                self->fonts_.push_back(static_cast<PangoFont*>(g_object_ref(font)));
                PangoFontDescription* desc = pango_font_describe(font);
                const char* family = pango_font_description_get_family(desc);
                // Added in step with fonts_, so that one index serves both lists. The name is
                // copied because it belongs to the description freed next.
                self->families_.push_back(family ? family : "");
                pango_font_description_free(desc);
                // Returning true ends the walk, which caps the list at one font for each bit of
                // the mask.
                return self->fonts_.size() >= 64;
            },
            this);
    }

    PangoFontset* fontset_;
    std::vector<PangoFont*> fonts_;
    std::vector<std::string> families_;
    std::mutex mutex_;
    std::unordered_map<gunichar, std::uint64_t> masks_;
};

}  // namespace

PangoFontDescription* describeFont(const Font& font) {
    PangoFontDescription* desc = pango_font_description_new();
    std::string family = font.family + "," + kCjkFamily + ",sans-serif";
    pango_font_description_set_family(desc, family.c_str());
    // An absolute size is not scaled by the font map's resolution, so a point is one user unit: 17
    // points become 17 * 1024 = 17408 Pango units.
    pango_font_description_set_absolute_size(desc, font.pointSize * PANGO_SCALE);
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

void routeAroundBlankGlyphs(const std::string& text, PangoAttrList* attrs) {
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
        if (static_cast<unsigned char>(*p) < 0x80) continue;
        // The two values tested below stand for an invalid and a cut-off sequence; such bytes get
        // no attribute.
        const gunichar c = g_utf8_get_char_validated(p, -1);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !cjkFamilyDrawsBlank(c))
            continue;
        PangoAttribute* a = pango_attr_family_new("DejaVu Sans,sans-serif");
        // The range covers this one character: ℃ takes three bytes, so at offset 2 it runs from 2
        // to 5. The list takes ownership of the attribute on insertion.
        a->start_index = static_cast<guint>(p - text.c_str());
        a->end_index = static_cast<guint>(g_utf8_next_char(p) - text.c_str());
        pango_attr_list_insert(attrs, a);
    }
}

void keepClustersInOneFont(PangoContext* context, const PangoFontDescription* desc, const char* text,
                           std::size_t bytes, PangoAttrList* attrs,
                           const std::function<bool(std::size_t)>& skip) {
    const char* const end = text + bytes;
    // Marks are two bytes or more: text without such bytes has none.
    if (std::none_of(text, end, [](char c) { return static_cast<unsigned char>(c) >= 0xCC; })) return;
    // The loop below decodes without checking, which is defined for valid UTF-8 alone.
    if (!g_utf8_validate(text, static_cast<gssize>(bytes), nullptr)) return;
    std::shared_ptr<FontsetCoverage> coverage;
    PangoAttribute* last = nullptr;
    int lastFont = -1;
    // The latest attribute is held back from the list so that its end can still grow while
    // neighbouring clusters choose the same font.
    auto flush = [&] {
        if (last) pango_attr_list_insert(attrs, last);
        last = nullptr;
    };
    for (const char* p = text; p < end;) {
        const char* const start = p;
        const gunichar base = g_utf8_get_char(p);
        p = g_utf8_next_char(p);
        // A cluster is a character that is not a mark with at least one mark after it. Anything
        // else moves on by one character, and so do the marks of a skipped letter, which then
        // count as bases that are marks.
        if (p >= end || g_unichar_ismark(base) || !g_unichar_ismark(g_utf8_get_char(p)) ||
            (skip && skip(static_cast<std::size_t>(start - text))))
            continue;
        // Loading a fontset is costly, so it waits for the first cluster. Nothing is pending in
        // `last` at that point, so returning without one loses no attribute.
        if (!coverage) {
            PangoFontset* fontset =
                pango_context_load_fontset(context, desc, pango_context_get_language(context));
            if (!fontset) return;
            coverage = FontsetCoverage::of(fontset);
            g_object_unref(fontset);
        }
        // From here `all` is narrowed to the fonts that have the letter and all its marks. Nothing
        // is added when no font has the letter, when the letter's own font survives the narrowing,
        // or when no font is left.
        const std::uint64_t own = coverage->fontsWith(base);
        std::uint64_t all = own;
        for (; p < end; p = g_utf8_next_char(p)) {
            const gunichar c = g_utf8_get_char(p);
            if (!g_unichar_ismark(c)) break;
            all &= coverage->fontsWith(c);
        }
        // The letter's own font is the first that has it.
        if (own == 0 || (all & own & (~own + 1)) != 0 || all == 0) continue;
        // A letter in fonts 1 and 2 gives own = 0b0110; marks in fonts 2 and 3 leave all = 0b0100.
        // The letter's own font, bit 0b0010, is not among them, so font 2, the lowest bit left, is
        // named for the cluster.
        const int font = std::countr_zero(all);
        // Letters side by side in one font stay one run.
        if (last && lastFont == font && last->end_index == static_cast<guint>(start - text)) {
            last->end_index = static_cast<guint>(p - text);
            continue;
        }
        flush();
        last = pango_attr_family_new(coverage->family(font).c_str());
        lastFont = font;
        last->start_index = static_cast<guint>(start - text);
        last->end_index = static_cast<guint>(p - text);
    }
    flush();
}

}  // namespace plat::detail
