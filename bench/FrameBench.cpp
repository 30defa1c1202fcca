// Frames of whole screens at scale 2: the first frame of a freshly built screen, and one frame after
// the first (what every further frame of a still screen costs).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/FrameScenes.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

namespace {

const char* const kScenes[] = {"table", "collection", "gallery", "shell-cards", "shell-widgets"};

// A screen's first frame, drawn by a renderer that has drawn another screen before (as a window's
// does), so the bitmap is there and everything the screen makes once is counted.
void BM_FirstFrame(benchmark::State& state) {
    const char* name = kScenes[state.range(0)];
    state.SetLabel(name);
    plat::Renderer renderer(plat::Screen::kScale);
    renderer.render(*bench::makeScene(name).root);
    for (auto _ : state) {
        auto scene = bench::makeScene(name);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(renderer.render(*scene.root).pixelBytes());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_NextFrame(benchmark::State& state) {
    const char* name = kScenes[state.range(0)];
    state.SetLabel(name);
    auto scene = bench::makeScene(name);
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
