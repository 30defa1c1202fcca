// Frames of whole screens at scale 2: the first frame of a freshly built screen, and one frame after
// the first (what every further frame of a still screen costs).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Screen.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"
#include "tools/snapshot/Scenes.h"

namespace {

const char* const kScenes[] = {"table", "collection", "gallery", "shell-cards", "shell-widgets"};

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

}  // namespace

// Medians of five runs; a first frame needs a fresh screen each time, so fewer of them.
BENCHMARK(BM_FirstFrame)
    ->DenseRange(0, 4)
    ->UseManualTime()
    ->Iterations(40)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextFrame)
    ->DenseRange(0, 4)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
