// What a page's text costs the web view, against litehtml with its plain container (bench/PangoContainer.h:
// runs measured and drawn by laying them out with Pango in the same fonts), for six pages: 2 MB of
// Chinese paragraphs (from a block of 3,500 ideographs, about as many as everyday writing uses); a 2 MB
// run of ideographs joined by word joiners, where no line may break; a 1 MB ASCII word; one letter
// followed by 2 MB of combining marks (one cluster); 2 MB of letters each carrying 100 to 500 marks,
// one run and in words of one to six letters; and at 8 and 11 px, those words and short Latin words, the
// words of marks also with no font holding the marks (a fontconfig file of the run's own leaving out every
// font that has U+0363); and words of emoji at 8 px, of Ethiopic syllables at 8 px with no font holding them
// (each drawn as a box of its code), and of Latin at 2 px. Per page and side: its build (parse, layout at a
// phone's width, first frame) in time and in heap bytes held over the text's bytes; later frames, each a jump
// elsewhere in the page (every line new to the frame), then a fast fling (40 points a frame), then a slow
// scroll (1 point a frame, from a screen whole), in time, in heap bytes they add and in the resident peak
// during them. Each run is a fresh process with the application's allocator
// settings; the sides take turns (the pages of marks are the web view's alone: litehtml's side shapes each
// cluster whole every frame, seconds a frame).
// Targets (the web view's side): every later frame within 16 ms, a page's build holding at most ten
// times its text's bytes, later frames adding no more heap than the kept text's and tiles' bounds (nothing
// that grows with the text), a jump's screen whole within a few frames (8), and a still screen shaping
// nothing and asking for no frame. Times are printed as wall clock and this thread's CPU time, beside the
// load; a frame is judged by its CPU time (the wall clock of a loaded machine counts other processes' work
// too), its wall clock's verdict printed beside it. Usage: velmora_web_text_bench [runs] | --smoke (--smoke:
// pages of 64 KB, one run, not judged)
//        velmora_web_text_bench
//        --page=chinese|nobreak|word|words|emoji|unfonted|marks|stacked|stackedwords|paragraph|unwrapped
//            --side=ours|litehtml --kb=K [--px=N] [--no-mark-font]
//            (one run; paragraph: the Chinese in one paragraph, unwrapped: in one line that never wraps)
#include <litehtml/litehtml.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/PangoContainer.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Shutdown.h"
#include "platform/graphics/CairoText.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/WebDocument.h"
#include "platform/web/WebPageTiles.h"
#include "platform/web/WebView.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 375, kHeight = 667;
constexpr double kScale = 2.0;
constexpr int kLaterFrames = 12;
// A fast fling: 40 points a frame, from the middle of the page on (its first frame, a jump, not counted).
constexpr int kScrollFrames = 30;
constexpr double kScrollStep = 40;
// A slow scroll: a point a frame.
constexpr int kCrawlFrames = 30;
// A jump's screen is to be whole within this many frames; past kMaxFrames it is given up on.
constexpr int kFewFrames = 8;
constexpr int kMaxFrames = 256;
// The heap later frames may add: the kept layouts and their ink, the page's tiles, and room for litehtml's
// own.
constexpr double kFrameHeapBytes = double(plat::detail::kKeptLayoutBytes + plat::detail::kKeptInkBytes) +
                                   double(plat::WebPageTiles::kMaxBytes) + double(16u << 20);

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

std::string utf8(char32_t c) {
    if (c >= 0x10000)
        return {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}

// The first Ethiopic syllable, which the run's fontconfig file leaves every font holding out of.
constexpr char32_t kUnfonted = 0x1200;

// A combining mark of the block U+0300 to U+036F (all but the grapheme joiner), two bytes.
std::string mark(unsigned random) {
    unsigned c = 0x300 + random % 0x6F;
    if (c >= 0x34F) ++c;
    return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
}

struct Page {
    std::string html;
    std::size_t textBytes = 0;
};

Page makePage(const std::string& kind, std::size_t bytes, int px = 0) {
    Page page;
    std::string text;
    unsigned state = 20261216u;
    auto random = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    // Everyday Chinese writes with about 3,500 characters; these are a block of as many.
    auto han = [&] { return utf8(0x4E01 + random() % 3500); };
    if (kind == "chinese") {
        // Paragraphs of sentences with the punctuation that must not start or end a line.
        static const char* const kClosing[] = {"，", "。", "、", "？", "！", "）", "」"};
        std::string html;
        while (page.textBytes < bytes) {
            std::string paragraph;
            for (int sentence = 0; sentence < 8; ++sentence) {
                if (sentence % 3 == 1) paragraph += "（";
                for (int i = 0; i < 6 + static_cast<int>(random() % 14); ++i) paragraph += han();
                paragraph += sentence % 3 == 1 ? "）" : kClosing[random() % 5];
            }
            page.textBytes += paragraph.size();
            html += "<p>" + paragraph + "</p>\n";
        }
        page.html = html;
    } else if (kind == "paragraph" || kind == "unwrapped") {
        // One paragraph of it all, or one line that never wraps.
        while (text.size() < bytes) text += han() + (random() % 9 ? "" : "，");
        page.textBytes = text.size();
        page.html = (kind == "paragraph" ? "<p>" : "<p style=\"white-space:nowrap\">") + text + "</p>";
    } else if (kind == "nobreak") {
        const std::string joiner = "\xE2\x81\xA0";  // U+2060 WORD JOINER
        while (text.size() < bytes) text += (text.empty() ? "" : joiner) + han();
        page.textBytes = text.size();
        page.html = "<p>" + text + "</p>";
    } else if (kind == "marks") {
        // One letter and then nothing but combining marks: one cluster of the whole run.
        text = "a";
        while (text.size() < bytes) text += mark(random());
        page.textBytes = text.size();
        page.html = "<p>" + text + "</p>";
    } else if (kind == "stacked" || kind == "stackedwords") {
        // Letters each carrying 100 to 500 marks: one run, or words of one to six of them.
        while (text.size() < bytes) {
            for (int letter = 1 + static_cast<int>(random() % 6); letter > 0; --letter) {
                text += static_cast<char>('a' + random() % 26);
                for (int i = 100 + static_cast<int>(random() % 400); i > 0; --i) text += mark(random());
            }
            if (kind == "stackedwords") text += ' ';
        }
        page.textBytes = text.size();
        page.html = "<p>" + text + "</p>";
    } else if (kind == "emoji" || kind == "unfonted") {
        // Words of one to six emoji (the block of faces and gestures), or of Ethiopic syllables.
        while (text.size() < bytes) {
            for (int letter = 1 + static_cast<int>(random() % 6); letter > 0; --letter)
                text += kind == "emoji" ? utf8(0x1F600 + random() % 80) : utf8(kUnfonted + random() % 0x158);
            text += ' ';
        }
        page.textBytes = text.size();
        page.html = "<p>" + text + "</p>";
    } else if (kind == "words") {
        // Short Latin words, hardly any twice.
        while (text.size() < bytes) {
            for (int letter = 1 + static_cast<int>(random() % 6); letter > 0; --letter)
                text += static_cast<char>('a' + random() % 26);
            text += ' ';
        }
        page.textBytes = text.size();
        page.html = "<p>" + text + "</p>";
    } else {
        while (text.size() < bytes) text += static_cast<char>('a' + random() % 26);
        page.textBytes = text.size();
        page.html = "<p>" + text + "</p>";
    }
    const std::string body = px > 0 ? "<body style=\"font-size:" + std::to_string(px) + "px\">" : "<body>";
    page.html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>" + body + page.html + "</body></html>";
    return page;
}

// Where the later frames look: spread over the page's height and, for a page wider than the screen,
// its width.
std::vector<std::pair<double, double>> laterOffsets(double width, double height) {
    std::vector<std::pair<double, double>> offsets;
    for (int i = 1; i <= kLaterFrames; ++i) {
        const double f = i / double(kLaterFrames + 1);
        offsets.emplace_back(std::max(0.0, (width - kWidth) * f), std::max(0.0, (height - kHeight) * f));
    }
    return offsets;
}

// This thread's CPU time: on a busy machine the wall clock also counts the waits for a core.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Run {
    double buildSeconds = 0, buildCpu = 0;
    double buildBytes = 0;
    double worstFrameMs = 0, worstFrameCpuMs = 0;
    double frameBytes = 0;
    double worstScrollMs = 0, worstScrollCpuMs = 0;
    double worstCrawlMs = 0, worstCrawlCpuMs = 0;
    // The resident peak over the later frames above what was resident before them.
    double framePeakBytes = 0;
    // The most frames a jump took until its screen was whole (text of letters piling marks new to a
    // frame, past the page's bound, waits for the next ones).
    double framesToWhole = 1;
    // A still screen's frame once whole: bytes it shaped, and whether it asked for another.
    double stillShaped = 0, stillAsks = 0;
};

// Resident bytes now, and the peak since the last restart of the peak.
std::pair<double, double> resident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    double now = 0, peak = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) now = std::atof(line.c_str() + 6) * 1024;
        if (line.rfind("VmHWM:", 0) == 0) peak = std::atof(line.c_str() + 6) * 1024;
    }
    return {now, peak};
}

double restartResidentPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
    return resident().first;
}

// Where the scrolled frames look: down the page, or along it when it is one wide line.
std::vector<std::pair<double, double>> scrollOffsets(double width, double height) {
    std::vector<std::pair<double, double>> offsets;
    const bool along = width > 2 * kWidth && height < 2 * kHeight;
    for (int i = 0; i < kScrollFrames; ++i) {
        const double step = i * kScrollStep;
        offsets.emplace_back(along ? width / 2 + step : 0, along ? 0 : height / 2 + step);
    }
    return offsets;
}

// Where the slow scroll looks: a point a frame, from a third of the way down the page (or along its line).
std::vector<std::pair<double, double>> crawlOffsets(double width, double height) {
    std::vector<std::pair<double, double>> offsets;
    const bool along = width > 2 * kWidth && height < 2 * kHeight;
    for (int i = 0; i < kCrawlFrames; ++i)
        offsets.emplace_back(along ? width / 3 + i : 0, along ? 0 : height / 3 + i);
    return offsets;
}

Run runOurs(const Page& page) {
    plat::GraphicsContext frame({kWidth, kHeight}, kScale);
    auto webView = std::make_shared<plat::WebView>(plat::Rect{0, 0, kWidth, kHeight});
    webView->layoutIfNeeded();
    // The fonts opened before anything is counted.
    webView->loadHTMLString("<p>x \xE4\xB8\x80</p>", std::nullopt);
    webView->layoutIfNeeded();
    plat::renderView(*webView, frame);
    Run run;
    const std::size_t heapStart = heapInUse();
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    webView->loadHTMLString(page.html, std::nullopt);
    webView->layoutIfNeeded();
    frame.reset();
    plat::renderView(*webView, frame);
    run.buildSeconds = seconds(Clock::now() - start);
    run.buildCpu = cpuSeconds() - cpuStart;
    const std::size_t heapBuilt = heapInUse();
    run.buildBytes = double(heapBuilt) - double(heapStart);
    const plat::Size content = webView->scrollView()->contentSize();
    const double residentBefore = restartResidentPeak();
    // A jump's frame and those after it until the screen is whole, each timed when `counted` (the
    // jump a fling starts from is not one of the later frames).
    auto jump = [&](double x, double y, bool counted) {
        webView->scrollView()->setContentOffset({x, y});
        for (int frames = 1; frames <= kMaxFrames; ++frames) {
            const auto frameStart = Clock::now();
            const double frameCpu = cpuSeconds();
            frame.reset();
            plat::renderView(*webView, frame);
            if (counted) {
                run.worstFrameMs = std::max(run.worstFrameMs, seconds(Clock::now() - frameStart) * 1e3);
                run.worstFrameCpuMs = std::max(run.worstFrameCpuMs, (cpuSeconds() - frameCpu) * 1e3);
            }
            plat::RunLoop::main().runPending();
            if (!plat::treeNeedsDisplay(*webView)) {
                if (counted) run.framesToWhole = std::max(run.framesToWhole, double(frames));
                return;
            }
        }
        if (counted) run.framesToWhole = kMaxFrames + 1;
    };
    for (auto [x, y] : laterOffsets(content.width, content.height)) jump(x, y, true);
    run.frameBytes = double(heapInUse()) - double(heapBuilt);
    run.framePeakBytes = resident().second - residentBefore;
    // The last jump's screen, still.
    const std::size_t shapedBefore = plat::detail::freshlyLaidOutBytes();
    frame.reset();
    plat::renderView(*webView, frame);
    plat::RunLoop::main().runPending();
    run.stillShaped = double(plat::detail::freshlyLaidOutBytes() - shapedBefore);
    run.stillAsks = plat::treeNeedsDisplay(*webView) ? 1 : 0;
    const auto flung = scrollOffsets(content.width, content.height);
    jump(flung[0].first, flung[0].second, false);
    for (auto [x, y] : std::vector(flung.begin() + 1, flung.end())) {
        const auto frameStart = Clock::now();
        const double frameCpu = cpuSeconds();
        webView->scrollView()->setContentOffset({x, y});
        frame.reset();
        plat::renderView(*webView, frame);
        run.worstScrollMs = std::max(run.worstScrollMs, seconds(Clock::now() - frameStart) * 1e3);
        run.worstScrollCpuMs = std::max(run.worstScrollCpuMs, (cpuSeconds() - frameCpu) * 1e3);
        plat::RunLoop::main().runPending();
    }
    const auto crawled = crawlOffsets(content.width, content.height);
    jump(crawled[0].first, crawled[0].second, false);
    for (auto [x, y] : std::vector(crawled.begin() + 1, crawled.end())) {
        const auto frameStart = Clock::now();
        const double frameCpu = cpuSeconds();
        webView->scrollView()->setContentOffset({x, y});
        frame.reset();
        plat::renderView(*webView, frame);
        run.worstCrawlMs = std::max(run.worstCrawlMs, seconds(Clock::now() - frameStart) * 1e3);
        run.worstCrawlCpuMs = std::max(run.worstCrawlCpuMs, (cpuSeconds() - frameCpu) * 1e3);
        plat::RunLoop::main().runPending();
    }
    if (webView->laidOutText().empty()) std::abort();
    return run;
}

Run runLitehtml(const Page& page) {
    litehtml::context context;
    context.load_master_stylesheet(plat::WebDocument::defaultStyleSheet());
    PangoContainer container(litehtml::position(0, 0, kWidth, kHeight));
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kWidth * kScale), int(kHeight * kScale));
    cairo_t* cr = cairo_create(surface);
    container.drawOn(cr);
    auto drawAt = [&](const std::shared_ptr<litehtml::document>& doc, int x, int y) {
        cairo_identity_matrix(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_scale(cr, kScale, kScale);
        cairo_translate(cr, -x, -y);
        const litehtml::position clip(x, y, kWidth, kHeight);
        doc->draw(0, 0, 0, &clip);
        cairo_surface_flush(surface);
    };
    {
        auto opening = litehtml::document::createFromUTF8("<p>x \xE4\xB8\x80</p>", &container, &context);
        opening->render(kWidth);
        drawAt(opening, 0, 0);
    }
    Run run;
    const std::size_t heapStart = heapInUse();
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    auto doc = litehtml::document::createFromUTF8(page.html.c_str(), &container, &context);
    doc->render(kWidth);
    drawAt(doc, 0, 0);
    run.buildSeconds = seconds(Clock::now() - start);
    run.buildCpu = cpuSeconds() - cpuStart;
    const std::size_t heapBuilt = heapInUse();
    run.buildBytes = double(heapBuilt) - double(heapStart);
    const double residentBefore = restartResidentPeak();
    for (auto [x, y] : laterOffsets(std::max(doc->width(), kWidth), doc->height())) {
        const auto frameStart = Clock::now();
        const double frameCpu = cpuSeconds();
        drawAt(doc, int(x), int(y));
        run.worstFrameMs = std::max(run.worstFrameMs, seconds(Clock::now() - frameStart) * 1e3);
        run.worstFrameCpuMs = std::max(run.worstFrameCpuMs, (cpuSeconds() - frameCpu) * 1e3);
    }
    run.frameBytes = double(heapInUse()) - double(heapBuilt);
    run.framePeakBytes = resident().second - residentBefore;
    const auto flung = scrollOffsets(std::max(doc->width(), kWidth), doc->height());
    drawAt(doc, int(flung[0].first), int(flung[0].second));
    for (auto [x, y] : std::vector(flung.begin() + 1, flung.end())) {
        const auto frameStart = Clock::now();
        const double frameCpu = cpuSeconds();
        drawAt(doc, int(x), int(y));
        run.worstScrollMs = std::max(run.worstScrollMs, seconds(Clock::now() - frameStart) * 1e3);
        run.worstScrollCpuMs = std::max(run.worstScrollCpuMs, (cpuSeconds() - frameCpu) * 1e3);
    }
    const auto crawled = crawlOffsets(std::max(doc->width(), kWidth), doc->height());
    drawAt(doc, int(crawled[0].first), int(crawled[0].second));
    for (auto [x, y] : std::vector(crawled.begin() + 1, crawled.end())) {
        const auto frameStart = Clock::now();
        const double frameCpu = cpuSeconds();
        drawAt(doc, int(x), int(y));
        run.worstCrawlMs = std::max(run.worstCrawlMs, seconds(Clock::now() - frameStart) * 1e3);
        run.worstCrawlCpuMs = std::max(run.worstCrawlCpuMs, (cpuSeconds() - frameCpu) * 1e3);
    }
    if (doc->height() <= 0) std::abort();
    doc.reset();
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return run;
}

Run runInFreshProcess(const std::string& page, const std::string& side, std::size_t kilobytes, int px,
                      bool noMarkFont) {
    namespace fs = std::filesystem;
    const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() + "' --page=" + page +
                                " --side=" + side + " --kb=" + std::to_string(kilobytes) +
                                " --px=" + std::to_string(px) + (noMarkFont ? " --no-mark-font" : "");
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    Run r;
    if (!pipe ||
        std::fscanf(pipe.get(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &r.buildSeconds, &r.buildCpu,
                    &r.buildBytes, &r.worstFrameMs, &r.worstFrameCpuMs, &r.frameBytes, &r.worstScrollMs,
                    &r.worstScrollCpuMs, &r.framePeakBytes, &r.framesToWhole) != 10 ||
        std::fscanf(pipe.get(), "%lf %lf %lf %lf", &r.stillShaped, &r.stillAsks, &r.worstCrawlMs,
                    &r.worstCrawlCpuMs) != 4) {
        std::fprintf(stderr, "%s failed\n", command.c_str());
        std::exit(3);
    }
    return r;
}

struct Range {
    double min = 0, max = 0;
};

template <class F>
Range rangeOf(const std::vector<Run>& runs, F value) {
    Range r{value(runs.front()), value(runs.front())};
    for (const Run& run : runs) r.min = std::min(r.min, value(run)), r.max = std::max(r.max, value(run));
    return r;
}

void printSide(const char* side, const std::vector<Run>& runs, std::size_t textBytes) {
    const Range build = rangeOf(runs, [](const Run& r) { return r.buildSeconds * 1e3; });
    const Range buildCpu = rangeOf(runs, [](const Run& r) { return r.buildCpu * 1e3; });
    const Range bytes = rangeOf(runs, [&](const Run& r) { return r.buildBytes / double(textBytes); });
    const Range frame = rangeOf(runs, [](const Run& r) { return r.worstFrameMs; });
    const Range frameCpu = rangeOf(runs, [](const Run& r) { return r.worstFrameCpuMs; });
    const Range grown = rangeOf(runs, [](const Run& r) { return r.frameBytes / 1e6; });
    const Range peak = rangeOf(runs, [](const Run& r) { return r.framePeakBytes / 1e6; });
    const Range scroll = rangeOf(runs, [](const Run& r) { return r.worstScrollMs; });
    const Range scrollCpu = rangeOf(runs, [](const Run& r) { return r.worstScrollCpuMs; });
    const Range crawl = rangeOf(runs, [](const Run& r) { return r.worstCrawlMs; });
    const Range crawlCpu = rangeOf(runs, [](const Run& r) { return r.worstCrawlCpuMs; });
    const Range whole = rangeOf(runs, [](const Run& r) { return r.framesToWhole; });
    const Range still = rangeOf(runs, [](const Run& r) { return r.stillShaped; });
    const Range asks = rangeOf(runs, [](const Run& r) { return r.stillAsks; });
    std::printf("  %s\n", side);
    std::printf("    build: %.0f to %.0f ms (CPU time %.0f to %.0f ms), heap %.1f to %.1f times the text\n",
                build.min, build.max, buildCpu.min, buildCpu.max, bytes.min, bytes.max);
    std::printf(
        "    a later frame elsewhere in the page, the worst of %d jumps and the frames completing them (at "
        "most %.0f to %.0f a jump, %d meaning never): %.1f to %.1f ms (CPU time %.1f to %.1f ms), heap %+.1f "
        "to %+.1f MB over "
        "them, resident peak %+.1f to %+.1f MB during them\n",
        kLaterFrames, whole.min, whole.max, kMaxFrames + 1, frame.min, frame.max, frameCpu.min, frameCpu.max,
        grown.min, grown.max, peak.min, peak.max);
    std::printf(
        "    scrolled %.0f points a frame, the worst of %d: %.1f to %.1f ms (CPU time %.1f to %.1f ms)\n",
        kScrollStep, kScrollFrames - 1, scroll.min, scroll.max, scrollCpu.min, scrollCpu.max);
    std::printf("    scrolled 1 point a frame, the worst of %d: %.1f to %.1f ms (CPU time %.1f to %.1f ms)\n",
                kCrawlFrames - 1, crawl.min, crawl.max, crawlCpu.min, crawlCpu.max);
    // litehtml's side draws each frame whole and asks for none.
    if (std::string(side) == "web view")
        std::printf("    the last jump's screen still: %.0f to %.0f bytes shaped, %s\n", still.min, still.max,
                    asks.max > 0 ? "asking for another frame" : "asking for no frame");
}

std::string load() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// A fontconfig file of the run's own: the machine's fonts less every one that has `code` (U+0363, a mark of
// the block the pages use, so that no font holds all of a letter's marks; or the first Ethiopic syllable).
void hideFontsWith(const std::string& home, char32_t code) {
    const std::string path = home + "/fonts.conf";
    std::ofstream(path)
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
           "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
           "  <selectfont><rejectfont><pattern><patelt name=\"charset\"><charset><int>"
        << unsigned(code)
        << "</int></charset></patelt></pattern></rejectfont></selectfont>\n"
           "</fontconfig>\n";
    setenv("FONTCONFIG_FILE", path.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    // This thread runs the main loop, whichever thread posts to it first.
    plat::RunLoop::main().claimMainThread();
    // The allocator settings of app/main.cpp, for both sides.
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    namespace fs = std::filesystem;
    std::string page, side;
    std::size_t kilobytes = 0;
    int px = 0;
    bool smoke = false, noMarkFont = false;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--smoke")
            smoke = true;
        else if (arg.rfind("--page=", 0) == 0)
            page = arg.substr(7);
        else if (arg.rfind("--side=", 0) == 0)
            side = arg.substr(7);
        else if (arg.rfind("--px=", 0) == 0)
            px = std::atoi(arg.c_str() + 5);
        else if (arg == "--no-mark-font")
            noMarkFont = true;
        else if (arg.rfind("--kb=", 0) == 0)
            kilobytes = static_cast<std::size_t>(std::atoi(arg.c_str() + 5));
        else
            runs = std::max(1, std::atoi(arg.c_str()));
    }
    std::string home = (fs::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (!mkdtemp(home.data())) return 1;
    setenv("VELMORA_HOME", home.c_str(), 1);
    int result = 0;
    if (!page.empty()) {
        if (noMarkFont) hideFontsWith(home, 0x363);
        if (page == "unfonted") hideFontsWith(home, kUnfonted);
        const Page p = makePage(page, kilobytes * 1024, px);
        const Run r = side == "ours" ? runOurs(p) : runLitehtml(p);
        std::printf("%.9f %.9f %.0f %.6f %.6f %.0f %.6f %.6f %.0f %.0f\n", r.buildSeconds, r.buildCpu,
                    r.buildBytes, r.worstFrameMs, r.worstFrameCpuMs, r.frameBytes, r.worstScrollMs,
                    r.worstScrollCpuMs, r.framePeakBytes, r.framesToWhole);
        std::printf("%.0f %.0f %.6f %.6f\n", r.stillShaped, r.stillAsks, r.worstCrawlMs, r.worstCrawlCpuMs);
    } else {
        if (smoke) runs = 1;
        struct Case {
            const char* page;
            const char* what;
            std::size_t kilobytes;
            // litehtml's side shapes a cluster of marks whole each frame, seconds a frame: left out.
            bool compared = true;
            int px = 0;
            bool noMarkFont = false;
        };
        const Case cases[] = {
            {"chinese", "Chinese paragraphs", 2048},
            {"nobreak", "ideographs joined by word joiners, no break", 2048},
            {"word", "one ASCII word", 1024},
            {"marks", "one letter and combining marks", 2048, false},
            {"stacked", "a run of letters each carrying 100 to 500 marks", 2048, false},
            {"stackedwords", "words of one to six such letters", 2048, false},
            {"stackedwords", "words of such letters at 11 px", 2048, false, 11},
            {"stackedwords", "words of such letters at 8 px", 2048, false, 8},
            {"stackedwords", "words of such letters at 8 px, no font holding the marks", 2048, false, 8,
             true},
            {"stackedwords", "words of such letters, no font holding the marks", 2048, false, 0, true},
            {"words", "short Latin words at 11 px", 512, true, 11},
            {"words", "short Latin words at 8 px", 512, true, 8},
            {"words", "short Latin words at 2 px", 512, true, 2},
            {"emoji", "words of emoji at 8 px", 512, true, 8},
            {"unfonted", "words of a script no font holds (Ethiopic) at 8 px", 512, true, 8}};
        bool met = true;
        for (const Case& c : cases) {
            const std::size_t kb = smoke ? 64 : c.kilobytes;
            std::vector<Run> ours, library;
            const std::string loadBefore = load();
            for (int i = 0; i < runs; ++i) {
                if (c.compared && i % 2)
                    library.push_back(runInFreshProcess(c.page, "litehtml", kb, c.px, c.noMarkFont));
                ours.push_back(runInFreshProcess(c.page, "ours", kb, c.px, c.noMarkFont));
                if (c.compared && i % 2 == 0)
                    library.push_back(runInFreshProcess(c.page, "litehtml", kb, c.px, c.noMarkFont));
            }
            const std::size_t textBytes = makePage(c.page, kb * 1024).textBytes;
            std::printf("%s, %zu KB of text (range of %d runs; load %s before, %s after)\n", c.what,
                        textBytes / 1024, runs, loadBefore.c_str(), load().c_str());
            printSide("web view", ours, textBytes);
            if (c.compared) printSide("litehtml, plain Pango container", library, textBytes);
            if (!smoke) {
                auto worst = [&](double Run::*field) {
                    return rangeOf(ours, [&](const Run& r) { return r.*field; }).max;
                };
                auto verdict = [](bool met) { return met ? "met" : "missed"; };
                const double bytes =
                    rangeOf(ours, [&](const Run& r) { return r.buildBytes / textBytes; }).max;
                const bool heapMet = worst(&Run::frameBytes) <= kFrameHeapBytes;
                const bool wholeMet = worst(&Run::framesToWhole) <= kFewFrames;
                const bool stillMet = worst(&Run::stillShaped) == 0 && worst(&Run::stillAsks) == 0;
                std::printf(
                    "  web view within 16 ms a frame by CPU time: elsewhere %s (wall clock %s), scrolled %s "
                    "(wall clock %s), a point a frame %s (wall clock %s); "
                    "build's heap within 10 times the text: %s; heap later frames add within %.0f MB: "
                    "%s; "
                    "a jump whole within %d frames: %s; a still screen shapes nothing and asks for no "
                    "frame: %s\n",
                    verdict(worst(&Run::worstFrameCpuMs) <= 16), verdict(worst(&Run::worstFrameMs) <= 16),
                    verdict(worst(&Run::worstScrollCpuMs) <= 16), verdict(worst(&Run::worstScrollMs) <= 16),
                    verdict(worst(&Run::worstCrawlCpuMs) <= 16), verdict(worst(&Run::worstCrawlMs) <= 16),
                    verdict(bytes <= 10), kFrameHeapBytes / 1e6, verdict(heapMet), kFewFrames,
                    verdict(wholeMet), verdict(stillMet));
                met = met && worst(&Run::worstFrameCpuMs) <= 16 && worst(&Run::worstScrollCpuMs) <= 16 &&
                      worst(&Run::worstCrawlCpuMs) <= 16 && bytes <= 10 && heapMet && wholeMet && stillMet;
            }
        }
        result = smoke || met ? 0 : 1;
    }
    plat::shutdown();
    fs::remove_all(home);
    return result;
}
