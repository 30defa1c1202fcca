// Time to first paint of a 200 KB page in the web view (page bytes given, so no network: build,
// layout at a phone's width and the first frame drawn) against litehtml's own layout of the same page
// with a container that measures text by counting characters and draws nothing. The ratio is what
// our text measuring (Pango), drawing (Cairo) and view tree add to the library's own work.
// Usage: velmora_web_bench [runs] | --smoke   (--smoke: a 20 KB page once, the target not judged)
#include <litehtml/litehtml.h>
#include <time.h>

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
#include "platform/text/Utf8.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/WebDocument.h"
#include "platform/ui/WebView.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 375, kHeight = 667;

// A news page of about 200 KB: a style block, headings, paragraphs of Latin and Chinese text with
// links and emphasis, lists and tables. No Latin word comes twice (each spells its own number in
// syllables), so that no measurement is reused within the page; the Chinese text is drawn from a few
// hundred common characters.
class PageText {
public:
    std::string word() {
        static const char* const kSyllables[] = {"ka",  "lo",  "mer", "sin", "tu",  "vex", "dor", "pla",
                                                 "rin", "sto", "ne",  "qua", "bri", "fen", "gol", "hy"};
        std::string w;
        unsigned n = next_++;
        for (int digits = 0; digits < 3 || n; ++digits, n /= 16) w += kSyllables[n % 16];
        if (random() % 7 == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
        return w;
    }
    std::string sentence(int words) {
        std::string text;
        for (int i = 0; i < words; ++i) text += (i ? " " : "") + word();
        return text + ". ";
    }
    std::string chinese(int characters) {
        static const std::string kHan =
            "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说"
            "产"
            "种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点"
            "从业"
            "本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又"
            "么利"
            "比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入"
            "常文"
            "总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西"
            "被干"
            "做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认"
            "六共"
            "权收证改清己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才"
            "科张"
            "信马节话米整空元况今集温传土许步群广石记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商"
            "非验"
            "连断深难近矿千周委素技备半办青省列习响约支般史感劳便团往酸历市克何除消构府称太准精值号率族维划选"
            "标写"
            "存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁价"
            "严龙";
        std::string text;
        const std::size_t count = kHan.size() / 3;
        for (int i = 0; i < characters; ++i) text += kHan.substr(random() % count * 3, 3);
        return text + "。";
    }

private:
    unsigned random() {
        state_ = state_ * 1103515245u + 12345u;
        return state_ >> 8;
    }
    unsigned next_ = 0;
    unsigned state_ = 20260515u;
};

std::string makePage(std::size_t target) {
    std::string html = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Bench</title><style>
body { font-family: sans-serif; margin: 8px; color: #333; }
h2 { color: #1d8fe1; border-bottom: 1px solid #ddd; }
.card { border: 1px solid #ccc; border-radius: 4px; padding: 6px; margin: 6px 0; background: #fafafa; }
.meta { color: #888; font-size: 12px; }
table { border-collapse: collapse; width: 100%; } td { border: 1px solid #ddd; padding: 2px; }
</style></head><body>)";
    PageText text;
    for (int i = 0; html.size() < target; ++i) {
        html += "<h2>" + text.word() + " " + text.word() + " " + std::to_string(i) +
                "</h2><div class=\"card\"><p class=\"meta\">" + text.word() + " " +
                std::to_string(i % 28 + 1) + " " + text.word() + "</p><p>";
        html += text.sentence(24);
        html +=
            "<a href=\"/article/" + std::to_string(i) + "\">" + text.word() + " " + text.word() + "</a> <em>";
        html += text.chinese(40);
        html += "</em></p><ul><li>" + text.word() + ": " + std::to_string(100 + i) + "</li><li><b>" +
                text.chinese(20) + "</b></li><li>" + text.sentence(16) + "</li></ul>";
        html += "<table><tr><td>" + text.word() + "</td><td>" + text.word() + "</td><td>" + text.word() +
                "</td></tr><tr><td>" + std::to_string(i) + "</td><td>" + std::to_string(i * 3 % 40) +
                "</td><td>" + text.word() + "</td></tr></table></div>";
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
        return static_cast<int>(plat::utf8Length(text)) * static_cast<int>(font) / 2;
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

// This thread's CPU time: on a busy machine the wall clock also counts the waits for a core.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

struct Times {
    double wall = 0, cpu = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    const int runs = smoke ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::string home = (fs::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (!mkdtemp(home.data())) return 1;
    setenv("VELMORA_HOME", home.c_str(), 1);

    const std::string page = makePage((smoke ? 20 : 200) * 1024);
    litehtml::context context;
    context.load_master_stylesheet(plat::WebDocument::defaultStyleSheet());
    plat::GraphicsContext frame({kWidth, kHeight}, 2.0);

    auto webViewFirstPaint = [&] {
        auto webView = std::make_shared<plat::WebView>(plat::Rect{0, 0, kWidth, kHeight});
        webView->layoutIfNeeded();
        const auto start = Clock::now();
        const double cpuStart = cpuSeconds();
        webView->loadHTMLString(page, std::nullopt);
        webView->layoutIfNeeded();
        frame.reset();
        plat::renderView(*webView, frame);
        const Times times{seconds(Clock::now() - start), cpuSeconds() - cpuStart};
        if (webView->laidOutText().empty()) std::abort();
        return times;
    };
    auto nullLayout = [&] {
        NullContainer container;
        const auto start = Clock::now();
        const double cpuStart = cpuSeconds();
        auto doc = litehtml::document::createFromUTF8(page.c_str(), &container, &context);
        doc->render(kWidth);
        const Times times{seconds(Clock::now() - start), cpuSeconds() - cpuStart};
        if (doc->height() <= 0) std::abort();
        return times;
    };

    webViewFirstPaint();  // fonts and caches warm, as in a running application
    nullLayout();
    std::vector<double> ours, library, oursCpu, libraryCpu;
    for (int i = 0; i < runs; ++i) {
        const Times o = webViewFirstPaint();
        const Times l = nullLayout();
        ours.push_back(o.wall), oursCpu.push_back(o.cpu);
        library.push_back(l.wall), libraryCpu.push_back(l.cpu);
    }
    const double a = median(ours), b = median(library);
    std::printf("page: %zu bytes, %d runs, medians (wall clock, then the thread's CPU time)\n", page.size(),
                runs);
    std::printf("web view, time to first paint:    %8.1f ms %8.1f ms\n", a * 1000, median(oursCpu) * 1000);
    std::printf("litehtml layout, null container:  %8.1f ms %8.1f ms\n", b * 1000, median(libraryCpu) * 1000);
    std::printf("ratio (web view / litehtml alone): %.2f, CPU time %.2f\n", a / b,
                median(oursCpu) / median(libraryCpu));
    const bool met = a / b <= 1.2;
    if (!smoke) std::printf("target: at most 1.2: %s\n", met ? "met" : "missed");
    plat::shutdown();
    fs::remove_all(home);
    return smoke || met ? 0 : 1;
}
