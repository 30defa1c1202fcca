// Time to first paint of a 200 KB page in the web view (page bytes given, so no network: build,
// layout at a phone's width and the first frame drawn) against litehtml's own layout of the same page
// with a container on Pango and Cairo that measures every run of text with a Pango layout in the same
// fonts. The ratio is what our text measuring, drawing and view tree add to the library's own work.
// Two figures: the first paint of a page new to the process (a fresh process per page and side, the
// fonts opened beforehand on a one-line page, every word and most Chinese characters of the page never
// measured before), and a paint of a page already painted in the process (caches warm). Both sides
// run with the application's allocator settings.
// Then a page of photos of real sizes served over loopback by the simulator, scrolled a screen a second
// from the moment it is laid out while its photos arrive and decode: the main loop's work per frame
// (its posted work, the pictures' placing, and the frame drawn), in the main thread's processor time
// beside the wall clock and the machine's load, and the time from a photo's box coming into view to its
// photo being drawn (targets: frames within 16 ms of processor time, every photo drawn, within a second).
// Also pages whose selectors litehtml alone would match for minutes or in the square of a list's length
// (:nth-child() and its kin, tens of thousands of selectors, thousands of chains, rounds of @import),
// each against the same page under one plain class rule; the last round's hostile pages against the same
// page without their style element, their honest rule read back from the built page; honest pages of
// 2,000 to 20,000 elements under a framework's sheet against the same pages without it; attribute tests
// over long values and style elements of hundreds of thousands of selectors, loaded in a web view in a
// fresh process each, against their twins under class rules or with the rules linked; and the weights
// of the selectors' count against measured time, each against the other kinds (--selectors: these rows
// only).
// Usage: velmora_web_bench [pages] | --smoke | --selectors[=TEXT]  (--smoke: a 20 KB page, one of each, not
//        judged; TEXT: only the selector rows whose name holds it)
//        velmora_web_bench --first-paint=ours|litehtml --page=N --kb=K   (one fresh-process run)
//        velmora_web_bench --photos [count]   (the photos alone)
//        velmora_web_bench --style-load=ROW --twin=0|1 [--smoke]   (one fresh-process load)
#include <litehtml/litehtml.h>
#include <malloc.h>
#include <pango/pangocairo.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/PangoContainer.h"
#include "bench/Verdict.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Shutdown.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/web/WebDocument.h"
#include "platform/web/WebSelectors.h"
#include "platform/web/WebView.h"
#include "tests/platform/web/PhonePhotos.h"
#include "tools/sim/Simulator.h"
#include "tools/sim/StylePages.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 375, kHeight = 667;

// The one Chinese character of the page that opens the fonts; the pages never use it.
constexpr char32_t kOpeningHan = 0x4E00;

// Text for a news page. No Latin word comes twice (each spells its own number in syllables, from a
// range of its own for each page), so no measurement is reused within the page; the Chinese text is
// drawn from the whole block of unified ideographs (about 21,000), so most of a page's characters
// are new to a fresh process.
class PageText {
public:
    explicit PageText(unsigned page) : next_(page * 1000000u), state_(20260515u + page * 7919u) {}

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
        std::string text;
        for (int i = 0; i < characters; ++i)
            text += utf8(kOpeningHan + 1 + random() % (0x9FA5 - kOpeningHan));
        return text + "。";
    }

private:
    static std::string utf8(char32_t c) {
        return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
    }
    unsigned random() {
        state_ = state_ * 1103515245u + 12345u;
        return state_ >> 8;
    }
    unsigned next_;
    unsigned state_;
};

std::string makePage(unsigned page, std::size_t target) {
    std::string html = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Bench</title><style>
body { font-family: sans-serif; margin: 8px; color: #333; }
h2 { color: #1d8fe1; border-bottom: 1px solid #ddd; }
.card { border: 1px solid #ccc; border-radius: 4px; padding: 6px; margin: 6px 0; background: #fafafa; }
.meta { color: #888; font-size: 12px; }
table { border-collapse: collapse; width: 100%; } td { border: 1px solid #ddd; padding: 2px; }
</style></head><body>)";
    PageText text(page);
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

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// This thread's CPU time: on a busy machine the wall clock also counts the waits for a core.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Times {
    double wall = 0, cpu = 0;
};

// Both sides, each paint or layout on a document of its own.
class Sides {
public:
    Sides() : frame_({kWidth, kHeight}, 2.0) {
        context_.load_master_stylesheet(plat::WebDocument::defaultStyleSheet());
    }

    Times ours(const std::string& page) {
        auto webView = std::make_shared<plat::WebView>(plat::Rect{0, 0, kWidth, kHeight});
        webView->layoutIfNeeded();
        const auto start = Clock::now();
        const double cpuStart = cpuSeconds();
        webView->loadHTMLString(page, std::nullopt);
        webView->layoutIfNeeded();
        // Painted whole: a frame shapes a bounded text and asks for the next while some waits.
        for (int frames = 0; frames < 16 && (frames == 0 || plat::treeNeedsDisplay(*webView)); ++frames) {
            frame_.reset();
            plat::renderView(*webView, frame_);
            plat::RunLoop::main().runPending();
        }
        const Times times{seconds(Clock::now() - start), cpuSeconds() - cpuStart};
        if (webView->laidOutText().empty()) std::abort();
        return times;
    }

    Times litehtml(const std::string& page) {
        PangoContainer container(litehtml::position(0, 0, kWidth, kHeight));
        const auto start = Clock::now();
        const double cpuStart = cpuSeconds();
        auto doc = litehtml::document::createFromUTF8(page.c_str(), &container, &context_);
        doc->render(kWidth);
        const Times times{seconds(Clock::now() - start), cpuSeconds() - cpuStart};
        if (doc->height() <= 0) std::abort();
        return times;
    }

private:
    litehtml::context context_;
    plat::GraphicsContext frame_;
};

// One line with the Latin and the CJK face, so that opening the fonts is not timed.
std::string openingPage() {
    return "<!DOCTYPE html><html><body><p>x \xE4\xB8\x80</p></body></html>";
}

// One first paint in this fresh process: the fonts opened on a one-line page, then page `page` timed.
int firstPaint(const std::string& side, unsigned page, std::size_t kilobytes) {
    const std::string html = makePage(page, kilobytes * 1024);
    Sides sides;
    const bool ours = side == "ours";
    if (!ours && side != "litehtml") return 2;
    const Times t = ours ? (sides.ours(openingPage()), sides.ours(html))
                         : (sides.litehtml(openingPage()), sides.litehtml(html));
    std::printf("%.9f %.9f\n", t.wall, t.cpu);
    return 0;
}

Times firstPaintInFreshProcess(const std::string& side, unsigned page, std::size_t kilobytes) {
    namespace fs = std::filesystem;
    const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() +
                                "' --first-paint=" + side + " --page=" + std::to_string(page) +
                                " --kb=" + std::to_string(kilobytes);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    Times t{-1, -1};
    if (!pipe || std::fscanf(pipe.get(), "%lf %lf", &t.wall, &t.cpu) != 2) {
        std::fprintf(stderr, "%s failed\n", command.c_str());
        std::exit(3);
    }
    return t;
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return {values.front(), n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values.back()};
}

void print(const char* what, const std::vector<double>& values) {
    const Spread s = spreadOf(values);
    std::printf("  %-34s %8.1f / %8.1f / %8.1f ms\n", what, s.min * 1e3, s.median * 1e3, s.max * 1e3);
}

bool judge(const char* what, const std::vector<Times>& ours, const std::vector<Times>& library, bool smoke) {
    std::vector<double> ow, oc, lw, lc, ratios;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        ow.push_back(ours[i].wall), oc.push_back(ours[i].cpu);
        lw.push_back(library[i].wall), lc.push_back(library[i].cpu);
        ratios.push_back(ours[i].wall / library[i].wall);
    }
    std::printf("%s (min / median / max of %zu)\n", what, ours.size());
    print("web view, first paint, wall clock", ow);
    print("web view, first paint, CPU time", oc);
    print("litehtml + Pango layout, wall clock", lw);
    print("litehtml + Pango layout, CPU time", lc);
    const double ratio = spreadOf(ow).median / spreadOf(lw).median;
    const Spread r = spreadOf(ratios);
    std::printf("  ratio of the medians %.2f (CPU time %.2f); of each pair %.2f / %.2f / %.2f\n", ratio,
                spreadOf(oc).median / spreadOf(lc).median, r.min, r.median, r.max);
    const bool met = ratio <= 1.2;
    std::printf("  target at most 1.2: %s\n", bench::verdictWord(met, !smoke).c_str());
    return smoke || met;
}

// ---- selectors: a page's build and layout at a phone's width, median of some runs, wall clock and CPU.
void buildAndLayoutOnce(const std::string& html, const std::map<std::string, std::string>& sheets) {
    auto document =
        plat::WebDocument::build(html, plat::Url::parse("http://pages.velmora.test/p.html"), sheets);
    document->layout(kWidth, kHeight);
}

// One run of `work`: wall clock and the main thread's CPU time, in seconds.
std::pair<double, double> timed(const std::function<void()>& work) {
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    work();
    return {std::chrono::duration<double>(Clock::now() - start).count(), cpuSeconds() - cpuStart};
}

// The two sides of a row run in turns, so that a load changing during the row weighs on both alike,
// each once first untimed: the heap then holds what either takes (selectorRows keeps it between runs),
// so that neither side pays for pages the other had already faulted in.
std::pair<Times, Times> inTurns(const std::function<void()>& with, const std::function<void()>& without,
                                int runs) {
    with();
    without();
    std::vector<double> walls[2], cpus[2];
    for (int i = 0; i < runs; ++i)
        for (int side = 0; side < 2; ++side) {
            const auto [wall, cpu] = timed(side == 0 ? with : without);
            walls[side].push_back(wall);
            cpus[side].push_back(cpu);
        }
    return {{spreadOf(walls[0]).median, spreadOf(cpus[0]).median},
            {spreadOf(walls[1]).median, spreadOf(cpus[1]).median}};
}

std::pair<Times, Times> pagesInTurns(const std::string& with, const std::string& without,
                                     const std::map<std::string, std::string>& sheets, int runs) {
    return inTurns([&] { buildAndLayoutOnce(with, sheets); }, [&] { buildAndLayoutOnce(without, {}); }, runs);
}

Times buildAndLayout(const std::string& html, const std::map<std::string, std::string>& sheets, int runs) {
    std::vector<double> walls, cpus;
    for (int i = 0; i < runs; ++i) {
        const auto [wall, cpu] = timed([&] { buildAndLayoutOnce(html, sheets); });
        walls.push_back(wall);
        cpus.push_back(cpu);
    }
    return {spreadOf(walls).median, spreadOf(cpus).median};
}

std::string loadAverage() {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen("/proc/loadavg", "r"), std::fclose);
    char line[128] = {};
    if (!file || !std::fgets(line, sizeof line, file.get())) return "?";
    std::string text(line);
    return text.substr(0, text.find(' ', text.find(' ', text.find(' ') + 1) + 1));
}

// A long list of `count` sibling elements, each of a word, under `rules`, then a last line.
std::string listPage(const std::string& rules, int count, const std::string& tag = "p",
                     const std::string& head = "") {
    std::string html = "<html><head><style>" + head + rules + "</style></head><body><div>";
    for (int i = 0; i < count; ++i)
        html += "<" + tag + " class=\"c" + std::to_string(i % 7) + "\">w" + std::to_string(i % 97) + "</" +
                tag + ">";
    return html + "</div><div>Shown</div></body></html>";
}

struct SelectorRow {
    std::string name;
    // The rules, and the tag of the list.
    std::function<std::string(int count)> rules;
    std::string tag = "p";
    // Selectors it leaves out, as it should.
    bool hostile = false;
};

std::vector<SelectorRow> selectorPageRows() {
    std::vector<SelectorRow> rows;
    for (const char* rule : {"p:last-of-type", "p:nth-of-type(2n+1)", "p:nth-last-of-type(2n+1)",
                             "p:last-child", "p:nth-child(2n+1)"})
        rows.push_back({rule, [rule](int) { return std::string(rule) + "{margin-left:1px}"; }});
    rows.push_back({"thirty span:nth-child(kn+1)",
                    [](int) {
                        std::string r;
                        for (int k = 2; k < 32; ++k)
                            r += "span:nth-child(" + std::to_string(k) + "n+1){color:red}";
                        return r;
                    },
                    "span"});
    rows.push_back({"forty span:nth-last-of-type(kn+1)",
                    [](int) {
                        std::string r;
                        for (int k = 2; k < 42; ++k)
                            r += "span:nth-last-of-type(" + std::to_string(k) + "n+1){color:red}";
                        return r;
                    },
                    "span"});
    rows.push_back({"60,000 .cN in comma lists", [](int) {
                        std::string r;
                        for (int i = 0; i < 60000; i += 100) {
                            for (int j = i; j < i + 100; ++j) r += (j > i ? ",.c" : ".c") + std::to_string(j);
                            r += "{color:red}";
                        }
                        return r;
                    }});
    rows.push_back({"2,000 b.cN p",
                    [](int) {
                        std::string r;
                        for (int i = 0; i < 2000; ++i) r += "b.c" + std::to_string(i) + " p{color:red}";
                        return r;
                    },
                    "p", true});
    return rows;
}

// A page's sheets in rounds of @import, as the web view takes them: the rounds found from the page's
// outline and the sheets alone, the page built once when all are in.
std::unique_ptr<plat::WebDocument> importRounds(const std::string& html,
                                                const std::map<std::string, std::string>& chain) {
    const auto base = plat::Url::parse("http://pages.velmora.test/p.html");
    std::map<std::string, std::string> sheets;
    const auto outline = plat::WebDocument::outline(html, base);
    for (auto missing = plat::WebDocument::missingStyleSheetsOf(outline, sheets); !missing.empty();
         missing = plat::WebDocument::missingStyleSheetsOf(outline, sheets))
        for (const auto& url : missing) sheets[url.absoluteString()] = chain.at(url.absoluteString());
    auto document = plat::WebDocument::build(html, base, sheets);
    document->layout(kWidth, kHeight);
    return document;
}

bool judgeRow(const std::string& name, Times with, Times without, double factor, double slack, bool shown,
              bool kept, bool smoke) {
    const bool ok = shown && kept && with.wall <= factor * without.wall + slack;
    std::printf("  %-44s %8.1f (cpu %8.1f) / %8.1f (cpu %8.1f) ms%s%s  %s\n", name.c_str(), with.wall * 1e3,
                with.cpu * 1e3, without.wall * 1e3, without.cpu * 1e3, shown ? "" : ", TEXT NOT SHOWN",
                kept ? "" : ", RULES NOT KEPT", bench::verdictWord(ok, !smoke).c_str());
    return smoke || ok;
}

// Rows whose name holds it (--selectors=TEXT), for a profile of one kind; all when empty.
std::string selectorRowsWanted;
bool wanted(const std::string& name) {
    return name.find(selectorRowsWanted) != std::string::npos;
}

// ---- style loaded in a web view: a page and its sheet served by the simulator over loopback, loaded
// as a person's tap loads it, the main loop run as the window's host runs it (its posted work, then a
// frame while one is wanted), in a fresh process per load so that each side starts from the same state:
// the main thread's CPU time of the load, the longest turn of the loop, and the process's peak resident
// memory during the load.

// A row's page and, for its twin, the same page with the costly part written plainly or linked.
struct StyleLoadPage {
    std::string html;
    std::string sheet;  // served as style.css beside the page
};

constexpr const char* kStyleHost = "pages.velmora.test";

std::string zeroPadded(int n, int digits) {
    std::string text = std::to_string(n);
    return std::string(std::size_t(std::max(0, digits - int(text.size()))), '0') + text;
}

// Rules of `count` selectors made by `selector`, `perRule` to a rule.
std::string groupedRules(int count, int perRule, const std::function<std::string(int)>& selector,
                         const std::string& declarations) {
    std::string rules;
    for (int i = 0; i < count; ++i) {
        rules += selector(i);
        rules += (i % perRule == perRule - 1 || i == count - 1) ? "{" + declarations + "}\n" : ",";
    }
    return rules;
}

StyleLoadPage styleLoadPage(const std::string& row, bool twin, bool smoke) {
    const std::string end = "<div>End</div></body></html>";
    if (row == "class*=") {
        // A framework-like page: each element's class list of 200 bytes, a column class among utilities.
        const int elements = smoke ? 1000 : 10000, rules = smoke ? 50 : 500;
        std::string html = "<html><head><style>";
        for (int n = 0; n < rules; ++n)
            html += (twin ? ".col-x" + zeroPadded(n, 3) : "[class*=\"col-x" + zeroPadded(n, 3) + "\"]") +
                    "{margin-left:1px}\n";
        html += "</style></head><body>";
        const char* const utilities[] = {"d-flex",
                                         "align-items-center",
                                         "justify-content-between",
                                         "p-2",
                                         "mb-3",
                                         "text-muted",
                                         "bg-light",
                                         "border",
                                         "rounded-3",
                                         "shadow-sm",
                                         "flex-wrap",
                                         "gap-2",
                                         "position-relative",
                                         "overflow-hidden",
                                         "text-truncate"};
        for (int i = 0; i < elements; ++i) {
            std::string classes = "col-x" + zeroPadded(i % rules, 3);
            for (int u = i; classes.size() < 200; ++u) classes += std::string(" ") + utilities[u % 15];
            classes.resize(200);
            html += "<div class=\"" + classes + "\">w" + std::to_string(i % 97) + "</div>";
        }
        return {html + end, ""};
    }
    if (row == "data-x*=") {
        // Twenty elements whose attribute holds 100 KB of words, one rule matching each (its word at
        // the end).
        const int elements = smoke ? 2 : 20, rules = smoke ? 300 : 3000;
        const std::size_t bytes = smoke ? 10 * 1024 : 100 * 1024;
        std::string value;
        // Words of the rules' letter and a digit: each a start of a rule's text that fails a byte on.
        for (unsigned i = 0; value.size() < bytes; ++i) value += "q" + std::to_string(i * 7 % 10) + " ";
        value.resize(bytes);
        std::string html = "<html><head><style>";
        for (int n = 0; n < rules; ++n)
            html += (twin ? ".q" + zeroPadded(n, 4) : "[data-x*=\"q" + zeroPadded(n, 4) + "\"]") +
                    "{margin-left:1px}\n";
        html += "</style></head><body>";
        for (int i = 0; i < elements; ++i) {
            const std::string token = "q" + zeroPadded(i * (rules / elements), 4);
            html += "<div class=\"" + token + "\" data-x=\"" + value + token + "\">w</div>";
        }
        return {html + end, ""};
    }
    // A page of many selectors in a style element, or the same rules in a linked sheet. The rules give
    // the page's paragraphs a height of their own, which the layout shows if they are kept.
    const bool manyShort = row == "600,000 short selectors";
    const int selectors = manyShort ? (smoke ? 6000 : 600000) : (smoke ? 4000 : 400000);
    const std::string sheet =
        manyShort
            ? groupedRules(
                  selectors, 1000, [](int i) { return ".k" + std::to_string(i % 10000); }, "height:50px")
            : groupedRules(
                  selectors, 100, [](int i) { return "p.s" + std::to_string(i); }, "height:50px");
    std::string body = "<body>";
    for (int i = 0; i < 200; ++i)
        body += "<p class=\"k" + std::to_string(i) + " s" + std::to_string(i) + "\">line " +
                std::to_string(i) + "</p>";
    std::string head = "<html><head><style>.box{height:123px}</style>";
    const std::string link = "<link rel=\"stylesheet\" href=\"style.css\">",
                      inPage = "<style>" + sheet + "</style>";
    head += twin ? link : inPage;
    head += "</head>";
    std::string html = head + body + "<div class=\"box\">box</div>";
    // The page of short selectors at its size, the rest of it a paragraph of words, the same paragraph on
    // both sides so that only where the rules stand tells them apart.
    if (manyShort && !smoke) {
        const std::size_t pageWithoutWords =
            html.size() + end.size() + (twin ? inPage.size() - link.size() : 0);
        if (pageWithoutWords + 8 < 4180000) {
            std::string words = "<p>";
            for (int i = 0; pageWithoutWords + words.size() + 4 < 4180000; ++i)
                words += "word" + std::to_string(i % 1000) + " ";
            html += words + "</p>";
        }
    }
    return {html + end, twin ? sheet : std::string()};
}

struct StyleLoad {
    double cpu = 0, longestTurnCpu = 0, longestTurnWall = 0;
    double peakMB = 0, height = 0;
    std::size_t textBytes = 0;
    bool shown = false;
};

// The process's peak resident memory since the last restart of it, in MB (2^20 bytes).
double peakResidentMB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

// A web view shown in a window of the phone's size, as the application shows one.
std::pair<std::shared_ptr<plat::Window>, std::shared_ptr<plat::WebView>> openWebView() {
    auto window = std::make_shared<plat::Window>();
    window->setFrame({0, 0, kWidth, kHeight});
    window->makeKeyAndVisible();
    auto webView = std::make_shared<plat::WebView>(plat::Rect{0, 0, kWidth, kHeight});
    window->addSubview(webView);
    webView->layoutIfNeeded();
    return {window, webView};
}

// One load in this fresh process: the web view opened on a one-line page (fonts, the session), then the
// row's page loaded and measured.
int styleLoad(const std::string& row, bool twin, bool smoke) {
    const StyleLoadPage page = styleLoadPage(row, twin, smoke);
    sim::Simulator simulator;
    const plat::Json settings = simulator.settings();
    for (const auto& [key, value] : settings.items()) plat::BuildSettings::shared().set(key, value);
    simulator.route(kStyleHost, "GET", "/page.html",
                    [&](const sim::Request&) { return sim::Response::text(page.html, "text/html"); });
    simulator.route(kStyleHost, "GET", "/style.css",
                    [&](const sim::Request&) { return sim::Response::text(page.sheet, "text/css"); });
    auto opened = openWebView();
    auto& webView = opened.second;
    plat::GraphicsContext frame({kWidth, kHeight}, 2.0);
    plat::RunLoop& loop = plat::RunLoop::main();
    StyleLoad result;
    // Each run of posted work and each frame is a turn, as in the window's host; the loop sleeps while
    // none is due, until the page has loaded and its screen is drawn whole.
    auto run = [&](double guardSeconds) {
        const auto start = Clock::now();
        for (;;) {
            bool worked = false;
            for (int kind = 0; kind < 2; ++kind) {
                if (kind == 1 && !plat::treeNeedsDisplay(*webView)) continue;
                const auto begin = Clock::now();
                const double cpuBegin = cpuSeconds();
                if (kind == 0) {
                    worked = loop.runPending() > 0;
                } else {
                    frame.reset();
                    plat::renderView(*webView, frame);
                    worked = true;
                }
                result.longestTurnCpu = std::max(result.longestTurnCpu, cpuSeconds() - cpuBegin);
                result.longestTurnWall = std::max(result.longestTurnWall, seconds(Clock::now() - begin));
            }
            if (!worked && !webView->isLoading()) return true;
            if (seconds(Clock::now() - start) > guardSeconds) return false;
            if (!worked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    webView->loadHTMLString(openingPage(), std::nullopt);
    if (!run(60)) return 3;
    result = {};
    std::ofstream("/proc/self/clear_refs") << "5";
    const double cpuStart = cpuSeconds();
    webView->loadRequest(
        plat::HttpRequest(*plat::Url::parse(std::string("http://") + kStyleHost + "/page.html")));
    if (!run(300)) return 3;
    result.cpu = cpuSeconds() - cpuStart;
    result.peakMB = peakResidentMB();
    const std::string text = webView->laidOutText();
    result.shown = text.find("End") != std::string::npos;
    result.textBytes = text.size();
    result.height = webView->scrollView()->contentSize().height;
    std::printf("%.9f %.9f %.9f %.3f %.1f %zu %d\n", result.cpu, result.longestTurnCpu,
                result.longestTurnWall, result.peakMB, result.height, result.textBytes, result.shown ? 1 : 0);
    webView->removeFromSuperview();
    webView.reset();
    loop.runUntilIdle(plat::Seconds(30));
    return 0;
}

StyleLoad styleLoadInFreshProcess(const std::string& row, bool twin, bool smoke) {
    namespace fs = std::filesystem;
    const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() + "' '--style-load=" + row +
                                "' --twin=" + (twin ? "1" : "0") + (smoke ? " --smoke" : "");
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    StyleLoad s;
    int shown = 0;
    if (!pipe || std::fscanf(pipe.get(), "%lf %lf %lf %lf %lf %zu %d", &s.cpu, &s.longestTurnCpu,
                             &s.longestTurnWall, &s.peakMB, &s.height, &s.textBytes, &shown) != 7) {
        std::fprintf(stderr, "%s failed\n", command.c_str());
        std::exit(3);
    }
    s.shown = shown != 0;
    return s;
}

struct StyleLoadRow {
    std::string row;   // the page, as --style-load names it
    std::string what;  // and as the row says it
    bool memory;       // peak memory judged too
};

// Each row against its twin, in turns, a fresh process per load; medians of the runs.
bool styleLoadRows(bool smoke, int runs) {
    const std::vector<StyleLoadRow> rows = {
        {"class*=", "10,000 elements, 200-byte class lists, 500 [class*=\"col-xN\"] / .col-xN", false},
        {"data-x*=", "3,000 [data-x*=...] over twenty 100 KB values / class rules", false},
        {"400,000 selectors", "400,000 selectors in a style element / a linked sheet", true},
        {"600,000 short selectors", "600,000 short selectors, a 4.18 MB page / a linked sheet", true},
    };
    bool met = true, printed = false;
    for (const auto& row : rows) {
        if (!wanted(row.row) && !wanted(row.what)) continue;
        if (!printed)
            std::printf(
                " style loaded in a web view over loopback, a fresh process per load, median of %d: main "
                "thread's CPU s, longest turn of the main loop ms (CPU / wall), peak resident MB; the page / "
                "its twin (target: CPU within 1.5 times the twin's + 0.5 s; peak within 1.5 times + 32 MB "
                "where named; the text shown; laid out as the twin)\n",
                runs);
        printed = true;
        std::vector<StyleLoad> sides[2];
        for (int i = 0; i < runs; ++i)
            for (int side = 0; side < 2; ++side) {
                const bool twin = (side + i) % 2 == 1;
                sides[twin ? 1 : 0].push_back(styleLoadInFreshProcess(row.row, twin, smoke));
            }
        auto median = [](const std::vector<StyleLoad>& loads, double StyleLoad::*field) {
            std::vector<double> values;
            for (const auto& load : loads) values.push_back(load.*field);
            return spreadOf(values).median;
        };
        const double cpu[2] = {median(sides[0], &StyleLoad::cpu), median(sides[1], &StyleLoad::cpu)};
        const double peak[2] = {median(sides[0], &StyleLoad::peakMB), median(sides[1], &StyleLoad::peakMB)};
        bool shown = true, alike = true;
        for (int side = 0; side < 2; ++side)
            for (const auto& load : sides[side]) {
                shown = shown && load.shown;
                alike = alike && load.textBytes == sides[0][0].textBytes &&
                        std::abs(load.height - sides[0][0].height) < 1;
            }
        const bool timely = cpu[0] <= 1.5 * cpu[1] + 0.5;
        const bool small = !row.memory || peak[0] <= 1.5 * peak[1] + 32;
        const bool ok = timely && small && shown && alike;
        std::printf(
            "  %s\n    CPU %.2f / %.2f s, longest turn %.0f / %.0f ms (wall %.0f / %.0f), peak %.0f / "
            "%.0f MB%s%s%s  %s\n",
            row.what.c_str(), cpu[0], cpu[1], median(sides[0], &StyleLoad::longestTurnCpu) * 1e3,
            median(sides[1], &StyleLoad::longestTurnCpu) * 1e3,
            median(sides[0], &StyleLoad::longestTurnWall) * 1e3,
            median(sides[1], &StyleLoad::longestTurnWall) * 1e3, peak[0], peak[1],
            row.memory ? "" : " (not judged)", shown ? "" : ", TEXT NOT SHOWN",
            alike ? "" : ", NOT LAID OUT AS ITS TWIN", bench::verdictWord(ok, !smoke).c_str());
        met = met && (smoke || ok);
    }
    return smoke || met;
}

bool selectorRows(bool smoke) {
    const int runs = smoke ? 1 : 3;
    // The heap is kept between runs, whatever their size, for both sides of every row alike.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    bool met = true;
    std::printf(
        "selectors: build and layout, median of %d, wall (cpu) ms, with the rules / with one plain class "
        "rule; load %s\n",
        runs, loadAverage().c_str());
    const auto base = plat::Url::parse("http://pages.velmora.test/p.html");
    const std::vector<int> sizes = smoke ? std::vector<int>{2000} : std::vector<int>{10000, 20000, 40000};
    std::printf(
        " long pages (target: within 1.5 times the plain page + 100 ms, text shown, none left out "
        "but by the hostile rows)\n");
    for (const auto& row : selectorPageRows()) {
        for (int count : sizes) {
            if (!wanted(row.name + " x" + std::to_string(count))) continue;
            const std::string html = listPage(row.rules(count), count, row.tag);
            const std::string plain = listPage(row.tag + ".c0{margin-left:1px}", count, row.tag);
            auto document = plat::WebDocument::build(html, base);
            document->layout(kWidth, kHeight);
            const bool shown = document->laidOutText().find("Shown") != std::string::npos;
            const bool kept = row.hostile || document->styleWork().selectorsLeftOut == 0;
            const auto [with, without] = pagesInTurns(html, plain, {}, runs);
            met = judgeRow(row.name + " x" + std::to_string(count), with, without, 1.5, 0.1, shown, kept,
                           smoke) &&
                  met;
        }
    }
    std::printf(
        " four rounds of @import before p:last-of-type (target: within 1.5 times none, the text shown, the "
        "last round's rule kept)\n");
    // The last round's sheet pads the body, which the built page's height shows (less the margin the
    // padding keeps from collapsing).
    constexpr int kLastRoundPadding = 100;
    for (int count : sizes) {
        if (!wanted("@import x" + std::to_string(count))) continue;
        std::map<std::string, std::string> chain;
        for (int i = 1; i <= 4; ++i)
            chain["http://pages.velmora.test/r" + std::to_string(i) + ".css"] =
                (i < 4 ? "@import \"r" + std::to_string(i + 1) + ".css\";"
                       : "body{padding-top:" + std::to_string(kLastRoundPadding) + "px}") +
                ".r" + std::to_string(i) + "{color:red}";
        const std::string rule = "p:last-of-type{margin-left:1px}";
        const std::string html = listPage(rule, count, "p", "@import \"r1.css\";");
        const std::string without = listPage(rule, count);
        const auto document = importRounds(html, chain);
        auto bare = plat::WebDocument::build(without, base);
        bare->layout(kWidth, kHeight);
        const bool shown = document->laidOutText().find("Shown") != std::string::npos;
        const bool kept =
            document->leftOutStyleSheets().empty() &&
            document->contentSize().height >= bare->contentSize().height + kLastRoundPadding / 2;
        const auto times =
            inTurns([&] { importRounds(html, chain); }, [&] { buildAndLayoutOnce(without, {}); }, runs);
        met = judgeRow("x" + std::to_string(count), times.first, times.second, 1.5, 0, shown, kept, smoke) &&
              met;
    }
    std::printf(
        " the last round's hostile pages (target: within the page without the sheet + 100 ms, the text "
        "shown, the honest rule beside the costly ones kept)\n");
    for (const auto& page : sim::costlySelectorPages()) {
        if (!wanted(page.name)) continue;
        auto document = plat::WebDocument::build(page.html, base);
        document->layout(kWidth, kHeight);
        auto bare = plat::WebDocument::build(page.withoutSheet, base);
        bare->layout(kWidth, kHeight);
        const bool shown = document->laidOutText().find(sim::kCostlyPageShown) != std::string::npos;
        // The honest box is its height under the rule, a line high without it.
        const bool kept =
            document->contentSize().height >= bare->contentSize().height + sim::kCostlyPageBoxHeight - 20;
        const auto [with, without] = pagesInTurns(page.html, page.withoutSheet, {}, runs);
        met = judgeRow(page.name, with, without, 1, 0.1, shown, kept, smoke) && met;
    }
    std::printf(
        " framework pages (target: within twice the page without the sheet, the sheet kept, the layout "
        "as litehtml's own matching gives)\n");
    const std::string sheet = "http://pages.velmora.test/framework.css";
    const std::map<std::string, std::string> withSheet{{sheet, sim::frameworkSheet()}};
    for (int elements : {2000, 6000, 12000, 20000}) {
        if (smoke && elements > 2000) break;
        if (!wanted(std::to_string(elements) + " elements")) continue;
        const std::string html = sim::frameworkPage(elements, sheet);
        auto document = plat::WebDocument::build(html, base, withSheet);
        const bool kept =
            document->leftOutStyleSheets().empty() && document->styleWork().selectorsLeftOut == 0;
        document->layout(kWidth, kHeight);
        const bool shown = document->laidOutText().find("End") != std::string::npos;
        const auto [with, without] = pagesInTurns(html, html, withSheet, runs);
        met =
            judgeRow(std::to_string(elements) + " elements", with, without, 2, 0, shown, kept, smoke) && met;
    }
    met = styleLoadRows(smoke, runs) && met;
    // The count's weights against the time a test takes: rules of one kind tried on every <p> of a
    // page, the build's least CPU time less the plain page's, over the tests made. Each kind's weight
    // is judged against a unit measured apart from it: the median of the other kinds' cost for each
    // unit of their weights.
    const auto weights = plat::selectorTestWeights();
    bool anyWanted = false;
    for (const auto& w : weights) anyWanted = anyWanted || wanted(w.kind);
    if (!anyWanted) return smoke || met;
    const int weighed = smoke ? 2000 : 20000;
    // One <p> each rule matches, so that none is found matching nothing and failed at one comparison.
    auto weighedPage = [&](const std::string& rules) {
        std::string html = listPage(rules, weighed);
        html.insert(html.find("<div>Shown"), "<p data-none=\"1\" class=\"c\">x</p>");
        return html;
    };
    const std::string plain = weighedPage("");
    // The least CPU time of a few builds: what the load adds to a build is no part of its tests.
    auto leastCpu = [&](const std::string& html) {
        double least = 1e9;
        for (int i = 0; i < (smoke ? 1 : 7); ++i) least = std::min(least, buildAndLayout(html, {}, 1).cpu);
        return least;
    };
    buildAndLayout(plain, {}, 1);
    const double plainCpu = leastCpu(plain);
    std::printf(
        " weights of the count (target: each within half to twice the time measured, in units of the "
        "other kinds' median cost for each unit of weight)\n");
    std::vector<double> perTest;
    for (const auto& w : weights) {
        // About four million tests of a compound in all.
        int rules = std::max<int>(4, static_cast<int>(4000000 / (weighed * w.weight)));
        // Their matches kept well within the page's total, which would leave the sheet out.
        if (w.matchesEach)
            rules = std::min<int>(rules,
                                  static_cast<int>(plat::WebDocument::kMaxStyleSheetMatches / (2 * weighed)));
        std::string r;
        for (int i = 0; i < rules; ++i)
            r += std::string(w.example) + "{margin-left:" + std::to_string(i) + "px}";
        const double cpu = leastCpu(weighedPage(r)) - plainCpu;
        perTest.push_back(std::max(cpu, 1e-9) / (double(rules) * weighed));
    }
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const auto& w = weights[i];
        if (!wanted(w.kind)) continue;
        std::vector<double> others;
        for (std::size_t j = 0; j < weights.size(); ++j)
            if (j != i) others.push_back(perTest[j] / double(weights[j].weight));
        if (others.empty()) continue;
        const double unit = spreadOf(others).median;
        const double measured = perTest[i] / unit;
        const bool ok = measured <= 2 * double(w.weight) && measured >= 0.5 * double(w.weight);
        std::printf("  %-24s %-28s weight %3llu, measured %6.1f (%.1f ns a test, unit %.1f ns)  %s\n", w.kind,
                    w.example, static_cast<unsigned long long>(w.weight), measured, perTest[i] * 1e9,
                    unit * 1e9, bench::verdictWord(ok, !smoke).c_str());
        met = met && (smoke || ok);
    }
    return smoke || met;
}

// ---- a page of photos scrolled while they arrive and decode

struct PhotoKind {
    int width, height, grain;
};

struct PhotoScroll {
    std::vector<double> frames;         // the main loop's work per frame, seconds of the wall clock
    std::vector<double> frameCpu;       // the same frames in the main thread's processor time
    std::vector<double> inViewToDrawn;  // per photo that came into view
    int neverDrawn = 0;
    std::size_t bytes = 0;  // of the photos' files
};

PhotoScroll scrollPhotos(int count, const std::vector<PhotoKind>& kinds) {
    constexpr const char* kHost = "snaps.velmora.test";
    sim::Simulator simulator;
    const plat::Json settings = simulator.settings();
    for (const auto& [key, value] : settings.items()) plat::BuildSettings::shared().set(key, value);
    std::vector<std::shared_ptr<const std::string>> files;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        files.push_back(std::make_shared<const std::string>(
            vtest::phonePhoto(kinds[i].width, kinds[i].height, kinds[i].grain, unsigned(i))));
    PhotoScroll result;
    std::string page = "<html><body style=\"margin:0 16px\">";
    std::vector<double> tops;
    double bottom = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t kind = std::size_t(i) % kinds.size();
        const std::string path = "/photos/" + std::to_string(i) + ".jpg";
        simulator.route(kHost, "GET", path, [file = files[kind]](const sim::Request&) {
            return sim::Response::text(*file, "image/jpeg");
        });
        result.bytes += files[kind]->size();
        page += std::string("<img style=\"display:block;width:100%\" src=\"http://") + kHost + path + "\">";
        tops.push_back(bottom);
        bottom += std::floor(343.0 * kinds[kind].height / kinds[kind].width);
    }
    tops.push_back(bottom);
    simulator.route(kHost, "GET", "/photos.html", [page = page + "</body></html>"](const sim::Request&) {
        return sim::Response::text(page, "text/html");
    });

    auto opened = openWebView();
    auto& webView = opened.second;
    plat::GraphicsContext frame({kWidth, kHeight}, 2.0);
    plat::RunLoop& loop = plat::RunLoop::main();
    webView->loadRequest(
        plat::HttpRequest(*plat::Url::parse(std::string("http://") + kHost + "/photos.html")));
    auto scroll = webView->scrollView();
    // From the moment the page is laid out at its photos' heights.
    if (!loop.runUntil([&] { return scroll->contentSize().height >= bottom; }, plat::Seconds(60))) {
        std::fprintf(stderr, "the page of photos was not laid out\n");
        std::exit(3);
    }
    const double speed = kHeight;  // points a second
    const auto tick = std::chrono::microseconds(16667);
    std::vector<std::optional<Clock::time_point>> cameIntoView(static_cast<std::size_t>(count));
    std::vector<bool> drawn(std::size_t(count), false);
    const auto start = Clock::now();
    auto threadTime = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    };
    for (auto next = start;; next += tick) {
        const auto begin = Clock::now();
        const double cpuBegin = threadTime();
        const double y = std::min(seconds(begin - start) * speed, scroll->maximumContentOffset().y);
        scroll->setContentOffset({0, y});
        loop.runPending();
        frame.reset();
        plat::renderView(*webView, frame);
        const auto end = Clock::now();
        result.frames.push_back(seconds(end - begin));
        result.frameCpu.push_back(threadTime() - cpuBegin);
        bool waiting = false;  // a photo in view not drawn yet
        for (int i = 0; i < count; ++i) {
            const std::size_t at = std::size_t(i);
            if (drawn[at] || tops[at + 1] <= y || tops[at] >= y + kHeight) continue;
            if (!cameIntoView[at]) cameIntoView[at] = begin;
            if (webView->imageForAddress(*plat::Url::parse(std::string("http://") + kHost + "/photos/" +
                                                           std::to_string(i) + ".jpg"))) {
                drawn[at] = true;
                result.inViewToDrawn.push_back(seconds(end - *cameIntoView[at]));
            } else {
                waiting = true;
            }
        }
        // The last screen is waited on until its photos are drawn, a bounded time that only a photo
        // that never comes reaches.
        if (y >= scroll->maximumContentOffset().y && (!waiting || seconds(end - start) > bottom / speed + 30))
            break;
        std::this_thread::sleep_until(next + tick);
    }
    for (int i = 0; i < count; ++i)
        if (cameIntoView[std::size_t(i)] && !drawn[std::size_t(i)]) ++result.neverDrawn;
    webView->removeFromSuperview();
    webView.reset();
    loop.runUntilIdle(plat::Seconds(30));
    return result;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

bool judgePhotos(int count, bool smoke) {
    const std::vector<PhotoKind> kinds =
        smoke ? std::vector<PhotoKind>{{839, 629, 80}}
              : std::vector<PhotoKind>{
                    {839, 629, 80}, {1000, 750, 80}, {1500, 2000, 64}, {2000, 1500, 48}, {4000, 3000, 42}};
    const PhotoScroll r = scrollPhotos(count, kinds);
    std::printf("a page of %d photos (%.1f MB of files, %s) scrolled a screen a second over loopback:\n",
                count, double(r.bytes) / (1 << 20), smoke ? "839 x 629" : "839 x 629 to 4000 x 3000");
    double load = 0;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) load = 0;
        std::fclose(file);
    }
    std::printf(
        "  frames: %zu, main loop's work per frame (processor time / wall clock, load %.1f on %u cores):\n",
        r.frames.size(), load, std::thread::hardware_concurrency());
    std::printf("    median %.1f / %.1f, p95 %.1f / %.1f, p99 %.1f / %.1f, max %.1f / %.1f ms\n",
                percentile(r.frameCpu, 0.5) * 1e3, percentile(r.frames, 0.5) * 1e3,
                percentile(r.frameCpu, 0.95) * 1e3, percentile(r.frames, 0.95) * 1e3,
                percentile(r.frameCpu, 0.99) * 1e3, percentile(r.frames, 0.99) * 1e3,
                percentile(r.frameCpu, 1) * 1e3, percentile(r.frames, 1) * 1e3);
    auto over = [](const std::vector<double>& frames) {
        return long(std::count_if(frames.begin(), frames.end(), [](double f) { return f > 0.016; }));
    };
    const long late = over(r.frameCpu);
    std::printf("  frames over 16 ms: %ld of processor time, %ld of the wall clock\n", late, over(r.frames));
    std::printf("  into view to drawn (%zu photos): median %.0f / p95 %.0f / max %.0f ms; never drawn: %d\n",
                r.inViewToDrawn.size(), percentile(r.inViewToDrawn, 0.5) * 1e3,
                percentile(r.inViewToDrawn, 0.95) * 1e3, percentile(r.inViewToDrawn, 1) * 1e3, r.neverDrawn);
    const bool frames = late == 0, drawn = r.neverDrawn == 0, soon = percentile(r.inViewToDrawn, 1) <= 1.0;
    std::printf("  every frame's work within 16 ms of processor time: %s\n",
                bench::verdictWord(frames, !smoke).c_str());
    std::printf("  every photo that came into view drawn: %s\n", bench::verdictWord(drawn, !smoke).c_str());
    std::printf("  every photo drawn within a second of coming into view: %s\n",
                bench::verdictWord(soon, !smoke).c_str());
    return smoke || (frames && drawn && soon);
}

}  // namespace

int main(int argc, char** argv) {
    // This thread runs the main loop, whichever thread posts to it first.
    plat::RunLoop::main().claimMainThread();
    // The allocator settings of app/main.cpp, for both sides.
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    namespace fs = std::filesystem;
    std::string side;
    unsigned page = 0;
    std::size_t kilobytes = 200;
    bool smoke = false;
    bool photosAlone = false, selectorsAlone = false;
    std::string styleLoadRow;
    bool twin = false;
    int pages = 7, photos = 40;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--smoke")
            smoke = true;
        else if (arg == "--selectors")
            selectorsAlone = true;
        else if (arg.rfind("--selectors=", 0) == 0)
            selectorsAlone = true, selectorRowsWanted = arg.substr(12);
        else if (arg.rfind("--style-load=", 0) == 0)
            styleLoadRow = arg.substr(13);
        else if (arg.rfind("--twin=", 0) == 0)
            twin = arg.substr(7) == "1";
        else if (arg.rfind("--first-paint=", 0) == 0)
            side = arg.substr(14);
        else if (arg.rfind("--page=", 0) == 0)
            page = static_cast<unsigned>(std::atoi(arg.c_str() + 7));
        else if (arg.rfind("--kb=", 0) == 0)
            kilobytes = static_cast<std::size_t>(std::atoi(arg.c_str() + 5));
        else if (arg == "--photos")
            photosAlone = true;
        else if (photosAlone)
            photos = std::max(1, std::atoi(arg.c_str()));
        else
            pages = std::max(1, std::atoi(arg.c_str()));
    }
    std::string home = (fs::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (!mkdtemp(home.data())) return 1;
    setenv("VELMORA_HOME", home.c_str(), 1);
    int result = 0;
    if (!styleLoadRow.empty()) {
        result = styleLoad(styleLoadRow, twin, smoke);
    } else if (selectorsAlone) {
        result = selectorRows(smoke) ? 0 : 1;
    } else if (!side.empty()) {
        result = firstPaint(side, page, kilobytes);
    } else if (photosAlone) {
        result = judgePhotos(photos, false) ? 0 : 1;
    } else {
        if (smoke) pages = 1, kilobytes = 20;
        // First paints: a fresh process per page and side, the sides in turn.
        std::vector<Times> oursFresh, libraryFresh;
        for (int i = 0; i < pages; ++i) {
            const unsigned p = static_cast<unsigned>(i + 1);
            if (i % 2) {
                libraryFresh.push_back(firstPaintInFreshProcess("litehtml", p, kilobytes));
                oursFresh.push_back(firstPaintInFreshProcess("ours", p, kilobytes));
            } else {
                oursFresh.push_back(firstPaintInFreshProcess("ours", p, kilobytes));
                libraryFresh.push_back(firstPaintInFreshProcess("litehtml", p, kilobytes));
            }
        }
        // Warm: one page painted again and again in this process, after one paint of it each.
        const std::string html = makePage(0, kilobytes * 1024);
        Sides sides;
        sides.ours(html);
        sides.litehtml(html);
        std::vector<Times> oursWarm, libraryWarm;
        const int runs = smoke ? 1 : 9;
        for (int i = 0; i < runs; ++i) {
            oursWarm.push_back(sides.ours(html));
            libraryWarm.push_back(sides.litehtml(html));
        }
        std::printf(
            "pages of %zu KB: Latin words never repeated, Chinese from U+4E01..U+9FA5, tables, lists\n",
            html.size() / 1024);
        const bool fresh =
            judge("first paint of a page new to the process, a fresh process per page and side", oursFresh,
                  libraryFresh, smoke);
        const bool warm =
            judge("the same page again in one process, caches warm", oursWarm, libraryWarm, smoke);
        const bool selectors = selectorRows(smoke);
        const bool scrolled = judgePhotos(smoke ? 8 : photos, smoke);
        result = smoke || (fresh && warm && selectors && scrolled) ? 0 : 1;
    }
    plat::shutdown();
    fs::remove_all(home);
    return result;
}
