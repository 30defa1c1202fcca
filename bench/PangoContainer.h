// litehtml's plain container for the web benchmarks: text measured through Pango in the fonts the web
// view uses (the same family list, absolute pixel sizes, unhinted metrics at 72 dpi), one layout per
// font, a run measured by laying it out; a run drawn by laying it out on the Cairo context given with
// `drawOn`, nothing else drawn. The library's side, against which the web view is judged.
#pragma once

#include <litehtml/litehtml.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

// Answers litehtml's font, measuring and drawing callbacks with one Pango layout per font handle.
// `create_font` sets up a layout and files it under a number; `text_width` and `draw_text` look
// that number up and put their own text into the same layout, so a run is drawn with the settings
// it was measured with. Because measuring rewrites a shared layout, an instance must not be used
// from two threads at once. `drawOn` has to come before drawing, since `draw_text` does nothing
// while there is no target.
class PangoContainer : public litehtml::document_container {
public:
    // The 1 x 1 surface only backs the context that layouts are created from; text is never
    // painted on it.
    explicit PangoContainer(litehtml::position client) : client_(client) {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cr_ = cairo_create(surface_);
    }
    // Releases the layouts litehtml did not hand back through `delete_font`. `target_` is left
    // alone because it belongs to the caller.
    ~PangoContainer() {
        for (auto& [id, layout] : fonts_) g_object_unref(layout);
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    // A copy would release the same layouts, context and surface a second time.
    PangoContainer(const PangoContainer&) = delete;
    PangoContainer& operator=(const PangoContainer&) = delete;

    // Where draw_text draws; the hdc litehtml passes is not used.
    void drawOn(cairo_t* target) { target_ = target; }

    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override {
        PangoLayout* layout = pango_cairo_create_layout(cr_);
        // Borrowed from the layout, so it is not released here. Each layout made this way has its
        // own context, so the settings below affect this font alone.
        PangoContext* context = pango_layout_get_context(layout);
        cairo_font_options_t* options = cairo_font_options_create();
        // Keeps advances fractional; rounding to whole pixels is left to `text_width`.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context, 72);
        // The context was changed after the layout was made, so the layout must drop anything
        // worked out from the old settings.
        pango_layout_context_changed(layout);
        PangoFontDescription* desc = pango_font_description_new();
        // `families_` never returns an empty string, so the list cannot start with a comma.
        const std::string families = families_(faceName) + ",WenQuanYi Micro Hei,sans-serif";
        pango_font_description_set_family(desc, families.c_str());
        // Pango takes sizes in units of 1/PANGO_SCALE: 16 px becomes 16 * 1024 = 16384. A size of
        // 0 is raised to 1.
        pango_font_description_set_absolute_size(desc, std::clamp(size, 1, 400) * PANGO_SCALE);
        // Only two weights are used: 500 gives normal, 600 gives bold.
        pango_font_description_set_weight(desc, weight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(
            desc, italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(layout, desc);
        pango_font_description_free(desc);
        // The ink height of a lone "x" serves as the x-height, while the same layout supplies the
        // baseline and line height.
        pango_layout_set_text(layout, "x", 1);
        PangoRectangle ink, logical;
        pango_layout_get_extents(layout, &ink, &logical);
        if (fm) {
            // The ascent is cut down and the height rounded up, with the descent taking the rest
            // so that the two add up to the height: a baseline at 14.8 px and a height of 18.2 px
            // give 14, 19 and 5.
            fm->ascent = pango_layout_get_baseline(layout) / PANGO_SCALE;
            fm->height = static_cast<int>(std::ceil(logical.height / double(PANGO_SCALE)));
            fm->descent = std::max(0, fm->height - fm->ascent);
            fm->x_height = std::max(1, static_cast<int>(std::lround(ink.height / double(PANGO_SCALE))));
            fm->draw_spaces = decoration != litehtml::font_decoration_none;
        }
        // Numbers start at 1 and are not reused after deletion, so a stale handle finds nothing
        // instead of another font.
        const litehtml::uint_ptr id = ++lastFont_;
        fonts_.emplace(id, layout);
        return id;
    }
    void delete_font(litehtml::uint_ptr font) override {
        auto it = fonts_.find(font);
        if (it == fonts_.end()) return;
        g_object_unref(it->second);
        fonts_.erase(it);
    }
    // Uses the logical width, so spaces count, and rounds up so the box is not narrower than the
    // text: 10300 units are 10.06 px, returned as 11. An unknown font or null text measures 0.
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override {
        auto it = fonts_.find(font);
        if (it == fonts_.end() || !text) return 0;
        pango_layout_set_text(it->second, text, -1);
        PangoRectangle logical;
        pango_layout_get_extents(it->second, nullptr, &logical);
        return static_cast<int>(std::ceil(logical.width / double(PANGO_SCALE)));
    }
    void draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                   litehtml::web_color color, const litehtml::position& pos) override {
        auto it = fonts_.find(font);
        if (!target_ || it == fonts_.end() || !text) return;
        pango_layout_set_text(it->second, text, -1);
        cairo_set_source_rgba(target_, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
                              color.alpha / 255.0);
        // Pango places the layout's top left corner at the current point, so `pos.y` is used
        // without adding the ascent.
        cairo_move_to(target_, pos.x, pos.y);
        pango_cairo_show_layout(target_, it->second);
    }
    // Multiplying first keeps the fraction until the final cut: 10 pt gives 960 / 72 = 13, whereas
    // 96 / 72 alone would truncate to 1.
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
    void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
    void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& sz) override {
        sz.width = sz.height = 0;
    }
    void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
    void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&,
                      bool) override {}
    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t*) override {}
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
    void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
    void del_clip() override {}
    void get_client_rect(litehtml::position& client) const override { client = client_; }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        // Null leaves litehtml to create its own element for the tag.
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = client_.width;
        media.height = media.device_height = client_.height;
        media.color = 8;
        media.color_index = 256;
        media.monochrome = 0;
        // Agrees with the 96 pixels per inch in `pt_to_px`.
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "zh";
        culture = "CN";
    }

private:
    // A CSS font-family list as Pango takes it: quotes and white space around the names dropped.
    static std::string families_(const char* faceName) {
        std::string families, one;
        // The loop has no end condition because the terminating null is handled like a comma,
        // which flushes the last name before the break. A null `faceName` is read as an empty
        // list.
        for (const char* p = faceName ? faceName : "";; ++p) {
            if (*p && *p != ',') {
                if (*p != '"' && *p != '\'') one += *p;
                continue;
            }
            const auto first = one.find_first_not_of(" \t\r\n");
            // Blank names are skipped: `"Foo Bar" , , serif` becomes `Foo Bar,serif`.
            if (first != std::string::npos) {
                if (!families.empty()) families += ",";
                families += one.substr(first, one.find_last_not_of(" \t\r\n") - first + 1);
            }
            one.clear();
            if (!*p) break;
        }
        return families.empty() ? "sans-serif" : families;
    }

    litehtml::position client_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    // Borrowed: the caller must keep it alive for as long as text may be drawn.
    cairo_t* target_ = nullptr;
    // Holds the one reference to each layout, given up in `delete_font` or the destructor.
    std::unordered_map<litehtml::uint_ptr, PangoLayout*> fonts_;
    litehtml::uint_ptr lastFont_ = 0;
};
