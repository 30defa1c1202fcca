// Frames of whole screens at scale 2. First, each screen's very first frame in a fresh process (no
// picture, text or shadow of it made before; the UI kit's screens also with their building, which
// decodes their pictures) beside its later frames, for the UI kit's screens and the application's: the
// hotspot map far and near, the FM player, the city dashboard and a portal page. Then, in this process:
// the first frame of a screen built again after one like it was drawn, one frame after the first (what
// every further frame of a still screen costs), frame after frame of the hotspot map with its cluster
// markers over the simulator's tiles (loaded once the first frame asked for them) with the spread of
// the frame times and the target (the 90th percentile of the frame times under 5 ms), the frames
// while new markers bounce in, and the blur under a bottom bar.
// Usage: velmora_frame_bench [--smoke] [--first-frame-runs=N] [benchmark flags]   (--smoke: a frame or
// two of each, the first frames of three screens; the verdicts printed, not judged)
#include <benchmark/benchmark.h>

#include <time.h>
#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Verdict.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Screen.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "tools/snapshot/CityScenes.h"
#include "tools/snapshot/FmScenes.h"
#include "tools/snapshot/HotspotScenes.h"
#include "tools/snapshot/MapTilesLoaded.h"
#include "tools/snapshot/PortalScenes.h"
#include "tools/snapshot/Scenes.h"
#include "ui/common/NavigationBarStyle.h"
#include "ui/wifi/VLMWifiLocationViewController.h"
#include "ui/wifi/VLMWifiMapViewController.h"

namespace {

const char* const kScenes[] = {"table", "collection", "gallery", "shell-cards", "shell-widgets"};
const char* const kMapScenes[] = {"hotspot-map-far", "hotspot-map-near"};
constexpr double kMapFrameBudgetMs = 5;

bool gSmoke = false;

struct Spread {
    double min = 0, median = 0, p90 = 0, max = 0;
};
struct MapFrames {
    std::string name;
    double firstMs = 0;
    Spread wall, cpu;  // ms
};

Spread spreadOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 9 / 10)],
            times.back()};
}

// This thread's CPU time: on a busy machine the wall clock also counts the waits for a core.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
std::vector<MapFrames> gMapFrames;

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A temporary home, fresh singletons and a still (manual) clock, once per process.
void prepareFrameEnvironment() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    namespace fs = std::filesystem;
    static std::string home = (fs::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (!mkdtemp(home.data())) std::abort();
    setenv("VELMORA_HOME", home.c_str(), 1);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(home, ec);
    });
    plat::resetSharedInstances();
    plat::RunLoop::main().reset();
    plat::RunLoop::main().setClock(std::make_shared<plat::ManualClock>());
    // Loading the fonts happens once per process, not in anybody's first frame.
    plat::measureText("城市 Velmora", plat::Font::systemFont(14));
}

scenes::Scene makeScene(const std::string& name) {
    prepareFrameEnvironment();
    auto scene = scenes::makeScene(name);
    if (!scene.root) std::abort();
    return scene;
}

// A screen's first frame, drawn by a renderer that has drawn another screen before (as a window's
// does), so the bitmap is there and everything the screen makes once is counted.
void BM_FirstFrame(benchmark::State& state) {
    const char* name = kScenes[state.range(0)];
    state.SetLabel(name);
    plat::Renderer renderer(plat::Screen::kScale);
    renderer.render(*makeScene(name).root);
    for (auto _ : state) {
        auto scene = makeScene(name);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(renderer.render(*scene.root).pixelBytes());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_NextFrame(benchmark::State& state) {
    const char* name = kScenes[state.range(0)];
    state.SetLabel(name);
    auto scene = makeScene(name);
    plat::Renderer renderer(plat::Screen::kScale);
    renderer.render(*scene.root);
    for (auto _ : state) benchmark::DoNotOptimize(renderer.render(*scene.root).pixelBytes());
}

// What a translucent bar adds to every frame: the screen's strip under a bottom bar blurred in place.
void BM_BackdropBlur(benchmark::State& state) {
    plat::GraphicsContext ctx(plat::Screen::bounds().size, plat::Screen::kScale, true);
    for (double y = 0; y < plat::Screen::kHeight; y += 8) {
        ctx.setFillColor(plat::Color::rgb(static_cast<int>(y) % 255, 120, 200));
        ctx.fillRect({0, y, plat::Screen::kWidth, 4});
    }
    const plat::Rect bar{0, plat::Screen::kHeight - 49, plat::Screen::kWidth, 49};
    for (auto _ : state) {
        ctx.blurBeneath(bar, plat::Toolbar::kBackdropBlurRadius);
        benchmark::DoNotOptimize(ctx.pixelBytes());
    }
}

// The map settled at its zoom level, then drawn frame after frame; the first frame (which makes what
// the markers keep) is reported apart.
void BM_MapFrame(benchmark::State& state) {
    const char* name = kMapScenes[state.range(0)];
    state.SetLabel(name);
    prepareFrameEnvironment();
    vlm_styleNavigationBars();
    auto scene = makeHotspotScene(name);
    if (!scene.root) std::abort();
    plat::Renderer renderer(plat::Screen::kScale);
    MapFrames frames;
    frames.name = name;
    auto start = std::chrono::steady_clock::now();
    renderer.render(*scene.root);
    frames.firstMs = millisecondsSince(start);
    // The frames measured draw the tiles the first one asked for.
    if (!scenes::loadMapTiles(*scene.root)) std::abort();
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        benchmark::DoNotOptimize(renderer.render(*scene.root).pixelBytes());
        cpu.push_back(threadCpuMs() - cpuStart);
        wall.push_back(millisecondsSince(start));
        state.SetIterationTime(wall.back() / 1000);
    }
    frames.wall = spreadOf(wall);
    frames.cpu = spreadOf(cpu);
    state.counters["first_ms"] = frames.firstMs;
    state.counters["p90_ms"] = frames.wall.p90;
    state.counters["max_ms"] = frames.wall.max;
    gMapFrames.push_back(frames);
}

// The map zoomed out a level and back, in turns: once each new clustering has landed, the frames
// (sixty a second on the still clock) while its markers bounce in. Reported, not judged.
void BM_MapBounceFrames(benchmark::State& state) {
    prepareFrameEnvironment();
    vlm_styleNavigationBars();
    auto scene = makeHotspotScene("hotspot-map-near");
    if (!scene.root || scene.keep.size() < 2) std::abort();
    auto finder = std::static_pointer_cast<VLMWifiLocationViewController>(scene.keep[1]);
    auto& map = *finder->mapViewController;
    auto& loop = plat::RunLoop::main();
    plat::Renderer renderer(plat::Screen::kScale);
    renderer.render(*scene.root);
    MapFrames frames;
    frames.name = "hotspot-map-bounce";
    frames.firstMs = -1;  // none of its own
    std::vector<double> wall, cpu;
    int zoom = 13;
    for (auto _ : state) {
        zoom = zoom == 13 ? 12 : 13;
        const auto generation = map.clusterGeneration();
        map.mapView->setZoomLevel(zoom);
        loop.runFor(std::chrono::milliseconds(400));
        if (!loop.runUntil([&] { return map.clusterGeneration() != generation; }, std::chrono::seconds(20)))
            std::abort();
        if (!scenes::loadMapTiles(*scene.root)) std::abort();
        double spent = 0;
        for (int i = 0; i < 45; ++i) {
            loop.runFor(std::chrono::microseconds(16667));
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuMs();
            benchmark::DoNotOptimize(renderer.render(*scene.root).pixelBytes());
            cpu.push_back(threadCpuMs() - cpuStart);
            wall.push_back(millisecondsSince(start));
            spent += wall.back();
        }
        state.SetIterationTime(spent / 1000 / 45);
    }
    frames.wall = spreadOf(wall);
    frames.cpu = spreadOf(cpu);
    gMapFrames.push_back(frames);
}

// --- A screen's very first frame, a fresh process each ---------------------------------------------

const char* const kFreshScenes[] = {"table",          "collection",      "gallery",          "shell-cards",
                                    "shell-widgets",  "hotspot-map-far", "hotspot-map-near", "fm-player",
                                    "city-dashboard", "portal-page"};
constexpr int kLaterFrames = 30;
// A smoke run takes one screen of each way of building it: the UI kit's, the hotspot map's and the
// simulator-fed writers'.
bool isSmokeScene(const std::string& name) {
    return name == "table" || name == "hotspot-map-far" || name == "portal-page";
}

struct FreshFrames {
    double builtAndFirstMs = -1;  // the UI kit's screens: built (pictures decoded) and drawn
    double firstMs = -1;
    double laterMs = -1;  // the median of the frames after the first
};

// A blank view of the same size is drawn first: a window that has drawn before has its surface made
// and the drawing library awake, and neither belongs to the screen.
FreshFrames drawFresh(plat::View& view) {
    view.layoutIfNeeded();
    plat::Renderer renderer(plat::Screen::kScale);
    plat::View blank(view.bounds());
    renderer.render(blank);
    FreshFrames frames;
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(renderer.render(view).pixelBytes());
    frames.firstMs = millisecondsSince(start);
    std::vector<double> later;
    for (int i = 0; i < (gSmoke ? 1 : kLaterFrames); ++i) {
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(renderer.render(view).pixelBytes());
        later.push_back(millisecondsSince(start));
    }
    frames.laterMs = spreadOf(later).median;
    return frames;
}

FreshFrames gWriterFrames;

bool isWrittenScene(const std::string& name) {
    return scenes::isFmScene(name) || scenes::isCityScene(name) || scenes::isPortalScene(name);
}

// In the fresh process: builds the screen, draws it and prints its frame times as one JSON line.
int firstFrameChild(const std::string& name) {
    FreshFrames frames;
    if (isWrittenScene(name)) {
        vlm_styleNavigationBars();
        const bool written = scenes::isFmScene(name)     ? scenes::writeFmScene(name, "unused.png")
                             : scenes::isCityScene(name) ? scenes::writeCityScene(name, "unused.png")
                                                         : scenes::writePortalScene(name, "unused.png");
        if (!written || gWriterFrames.firstMs < 0) return 1;
        frames = gWriterFrames;
    } else if (name.rfind("hotspot-", 0) == 0) {
        prepareFrameEnvironment();
        vlm_styleNavigationBars();
        auto scene = makeHotspotScene(name);
        if (!scene.root) return 1;
        frames = drawFresh(*scene.root);
    } else {
        prepareFrameEnvironment();
        const auto start = std::chrono::steady_clock::now();
        auto scene = scenes::makeScene(name);
        const double builtMs = millisecondsSince(start);
        if (!scene.root) return 1;
        frames = drawFresh(*scene.root);
        frames.builtAndFirstMs = builtMs + frames.firstMs;
    }
    std::printf("{\"first\": %.4f, \"later\": %.4f, \"builtAndFirst\": %.4f}\n", frames.firstMs,
                frames.laterMs, frames.builtAndFirstMs);
    return 0;
}

std::string triple(const std::vector<double>& values) {
    if (values.empty()) return "-";
    const Spread s = spreadOf(values);
    char text[64];
    std::snprintf(text, sizeof text, "%6.1f / %6.1f / %6.1f", s.min, s.median, s.max);
    return text;
}

// Every screen `runs` times, a fresh process each, the screens in turn. False when one did not draw.
bool reportFreshFrames(int runs) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    struct Times {
        std::vector<double> first, later, builtAndFirst;
    };
    std::vector<Times> times(std::size(kFreshScenes));
    bool drawn = true;
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < std::size(kFreshScenes); ++i) {
            if (gSmoke && !isSmokeScene(kFreshScenes[i])) continue;
            const std::string command = "'" + self + "' --first-frame=" + kFreshScenes[i] + " 2>/dev/null";
            std::string output;
            if (FILE* pipe = popen(command.c_str(), "r")) {
                char buffer[512];
                while (std::fgets(buffer, sizeof buffer, pipe)) output = buffer;  // the last line
                if (pclose(pipe) != 0) output.clear();
            }
            const plat::Json answer = plat::Json::parse(output, nullptr, false);
            if (!answer.is_object() || !answer.contains("first")) {
                std::printf("  %s: no frame drawn\n", kFreshScenes[i]);
                drawn = false;
                continue;
            }
            times[i].first.push_back(answer["first"].get<double>());
            times[i].later.push_back(answer["later"].get<double>());
            if (answer.value("builtAndFirst", -1.0) >= 0)
                times[i].builtAndFirst.push_back(answer["builtAndFirst"].get<double>());
        }
    }
    std::printf(
        "first frame of a screen in a fresh process at scale %g (ms, min / median / max of %d;\n"
        "later: the median of the %d frames after it, median of the runs)\n",
        plat::Screen::kScale, runs, gSmoke ? 1 : kLaterFrames);
    std::printf("  %-17s %-26s %-8s %s\n", "screen", "first frame", "later", "built and first frame");
    for (std::size_t i = 0; i < std::size(kFreshScenes); ++i) {
        if (gSmoke && !isSmokeScene(kFreshScenes[i])) continue;
        const Times& t = times[i];
        std::printf("  %-17s %-26s %6.2f   %s\n", kFreshScenes[i], triple(t.first).c_str(),
                    t.later.empty() ? 0.0 : spreadOf(t.later).median, triple(t.builtAndFirst).c_str());
    }
    std::fflush(stdout);
    return drawn;
}

void registerBenchmarks() {
    // Medians of five runs; a first frame needs a fresh screen each time, so fewer of them.
    const int repetitions = gSmoke ? 1 : 5;
    benchmark::RegisterBenchmark("BM_FirstFrame", BM_FirstFrame)
        ->DenseRange(0, 4)
        ->UseManualTime()
        ->Iterations(gSmoke ? 1 : 40)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(!gSmoke)
        ->Unit(benchmark::kMillisecond);
    auto* next = benchmark::RegisterBenchmark("BM_NextFrame", BM_NextFrame)
                     ->DenseRange(0, 4)
                     ->Repetitions(repetitions)
                     ->ReportAggregatesOnly(!gSmoke)
                     ->Unit(benchmark::kMillisecond);
    if (gSmoke) next->Iterations(1);
    auto* backdrop = benchmark::RegisterBenchmark("BM_BackdropBlur", BM_BackdropBlur)
                         ->Repetitions(repetitions)
                         ->ReportAggregatesOnly(!gSmoke)
                         ->Unit(benchmark::kMicrosecond);
    if (gSmoke) backdrop->Iterations(1);
    benchmark::RegisterBenchmark("BM_MapFrame", BM_MapFrame)
        ->DenseRange(0, 1)
        ->UseManualTime()
        ->Iterations(gSmoke ? 2 : 300)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_MapBounceFrames", BM_MapBounceFrames)
        ->UseManualTime()
        ->Iterations(gSmoke ? 1 : 8)
        ->Unit(benchmark::kMillisecond);
}

// Prints the map's frame times and judges each scene against the budget (the bounce is not held to it).
void reportMapFrames(bench::Verdicts& verdicts) {
    std::printf(
        "map frames at scale %g (ms): first, then min / median / p90 / max of the wall clock and\n"
        "of the thread's CPU time\n",
        plat::Screen::kScale);
    for (const auto& f : gMapFrames) {
        const std::string first = f.firstMs < 0 ? "-" : std::to_string(f.firstMs).substr(0, 5);
        std::printf("  %-18s %7s   wall %6.2f / %6.2f / %6.2f / %6.2f   cpu %6.2f / %6.2f / %6.2f / %6.2f\n",
                    f.name.c_str(), first.c_str(), f.wall.min, f.wall.median, f.wall.p90, f.wall.max,
                    f.cpu.min, f.cpu.median, f.cpu.p90, f.cpu.max);
    }
    for (const auto& f : gMapFrames) {
        if (f.name == "hotspot-map-bounce") continue;
        char what[160];
        std::snprintf(what, sizeof what,
                      "%s: the 90th percentile of the frames under %g ms by the wall clock (%.2f)",
                      f.name.c_str(), kMapFrameBudgetMs, f.wall.p90);
        verdicts.check(f.wall.p90 < kMapFrameBudgetMs, what);
    }
}

}  // namespace

// The snapshot tool's writers draw the application's screens fed by the simulator into a PNG at the
// end: the link sends that call here (bench/CMakeLists.txt), which times the frames instead.
extern "C" bool VELMORA_WRAPPED_WRITE_SNAPSHOT(plat::View& view, const std::filesystem::path&, double) {
    gWriterFrames = drawFresh(view);
    return true;
}

int main(int argc, char** argv) {
    // This thread runs the main loop, whichever thread posts to it first.
    plat::RunLoop::main().claimMainThread();
    const std::string firstFrame = "--first-frame=", runsFlag = "--first-frame-runs=";
    if (argc == 2 && std::string(argv[1]).rfind(firstFrame, 0) == 0)
        return firstFrameChild(std::string(argv[1]).substr(firstFrame.size()));
    int freshRuns = 5;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            gSmoke = true;
        else if (std::string(argv[i]).rfind(runsFlag, 0) == 0)
            freshRuns = std::max(1, std::atoi(argv[i] + runsFlag.size()));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::Verdicts verdicts(!gSmoke);
    const bool drawn = reportFreshFrames(gSmoke ? 1 : freshRuns);
    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reportMapFrames(verdicts);
    const int judged = verdicts.finish();
    return drawn ? judged : 1;
}
