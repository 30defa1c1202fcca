// Time to first paint of a 200 KB page in the web view (page bytes given, so no network: build,
// layout at a phone's width and the first frame drawn) against litehtml's own layout of the same page
// with a container that measures text by counting characters and draws nothing. The ratio is what
// our text measuring (Pango), drawing (Cairo) and view tree add to the library's own work.
// Usage: velmora_web_bench [runs]
#include <litehtml/litehtml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Shutdown.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/WebDocument.h"
#include "platform/ui/WebView.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 375, kHeight = 667;

// A news page of about 200 KB: a style block, headings, paragraphs of Latin and Chinese text with
// links and emphasis, lists and tables.
std::string makePage(std::size_t target) {
    std::string html = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Bench</title><style>
body { font-family: sans-serif; margin: 8px; color: #333; }
h2 { color: #1d8fe1; border-bottom: 1px solid #ddd; }
.card { border: 1px solid #ccc; border-radius: 4px; padding: 6px; margin: 6px 0; background: #fafafa; }
.meta { color: #888; font-size: 12px; }
table { border-collapse: collapse; width: 100%; } td { border: 1px solid #ddd; padding: 2px; }
</style></head><body>)";
    const char* latin =
        "The free public Wi-Fi of the city now reaches the harbour, the old town and the night buses; "
        "people sign in once and stay online as they walk from one hotspot to the next. ";
    const char* chinese =
        "城市免费无线网络已覆盖港口、老城区和夜间公交，市民登录一次即可在热点之间保持在线。";
    for (int i = 0; html.size() < target; ++i) {
        html += "<h2>Section " + std::to_string(i) + "</h2><div class=\"card\"><p class=\"meta\">Posted " +
                std::to_string(i % 28 + 1) + " May</p><p>";
        html += latin;
        html += "<a href=\"/article/" + std::to_string(i) + "\">Read more</a> <em>";
        html += chinese;
        html += "</em></p><ul><li>Hotspots: " + std::to_string(100 + i) + "</li><li><b>" + chinese +
                "</b></li><li>" + latin + "</li></ul>";
        html += "<table><tr><td>Line</td><td>Stops</td><td>Online</td></tr><tr><td>" + std::to_string(i) +
                "</td><td>" + std::to_string(i * 3 % 40) + "</td><td>yes</td></tr></table></div>";
    }
    return html + "</body></html>";
}

// litehtml's layout alone: fonts are numbers, text is measured by counting characters.
class NullContainer : public litehtml::document_container {
public:
    litehtml::uint_ptr create_font(const litehtml::tchar_t*, int size, int, litehtml::font_style,
                                   unsigned int, litehtml::font_metrics* fm) override {
        if (fm) {
            fm->ascent = size;
            fm->descent = size / 4;
            fm->height = size + size / 4;
            fm->x_height = size / 2;
            fm->draw_spaces = false;
        }
        return static_cast<litehtml::uint_ptr>(size);
    }
    void delete_font(litehtml::uint_ptr) override {}
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override {
        int chars = 0;
        for (const char* p = text; *p; ++p)
            if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++chars;
        return chars * static_cast<int>(font) / 2;
    }
    void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr, litehtml::web_color,
                   const litehtml::position&) override {}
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
    void get_client_rect(litehtml::position& client) const override { client = {0, 0, kWidth, kHeight}; }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = kWidth;
        media.height = media.device_height = kHeight;
        media.color = 8;
        media.color_index = 256;
        media.monochrome = 0;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "zh";
        culture = "CN";
    }
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::string home = (fs::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (!mkdtemp(home.data())) return 1;
    setenv("VELMORA_HOME", home.c_str(), 1);

    const std::string page = makePage(200 * 1024);
    litehtml::context context;
    context.load_master_stylesheet(plat::WebDocument::defaultStyleSheet());
    plat::GraphicsContext frame({kWidth, kHeight}, 2.0);

    auto webViewFirstPaint = [&] {
        auto webView = std::make_shared<plat::WebView>(plat::Rect{0, 0, kWidth, kHeight});
        webView->layoutIfNeeded();
        const auto start = Clock::now();
        webView->loadHTMLString(page, std::nullopt);
        webView->layoutIfNeeded();
        frame.reset();
        plat::renderView(*webView, frame);
        const auto end = Clock::now();
        if (webView->laidOutText().empty()) std::abort();
        return seconds(end - start);
    };
    auto nullLayout = [&] {
        NullContainer container;
        const auto start = Clock::now();
        auto doc = litehtml::document::createFromUTF8(page.c_str(), &container, &context);
        doc->render(kWidth);
        const auto end = Clock::now();
        if (doc->height() <= 0) std::abort();
        return seconds(end - start);
    };

    webViewFirstPaint();  // fonts and caches warm, as in a running application
    nullLayout();
    std::vector<double> ours, library;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(webViewFirstPaint());
        library.push_back(nullLayout());
    }
    const double a = median(ours), b = median(library);
    std::printf("page: %zu bytes, %d runs, medians\n", page.size(), runs);
    std::printf("web view, time to first paint:    %8.1f ms\n", a * 1000);
    std::printf("litehtml layout, null container:  %8.1f ms\n", b * 1000);
    std::printf("ratio (web view / litehtml alone): %.2f\n", a / b);
    plat::shutdown();
    fs::remove_all(home);
    return 0;
}
