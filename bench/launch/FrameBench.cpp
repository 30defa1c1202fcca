// One frame of the main screen at scale 2, as the window draws it: the application launched with its
// delegate against the simulator (in process) on a manual clock until the launch flow is over, then
// every visible window laid out and drawn into the kept bitmap; the first of those frames (the main
// screen never drawn before, its bitmap made) is reported as first_frame_ms. And the check, made on
// every turn of the window's loop, whether a frame is due.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/AppDelegateFactory.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenFrames.h"
#include "tools/sim/Simulator.h"

namespace {

namespace fs = std::filesystem;

double gFirstFrameMs = 0;

plat::ScreenFrames& mainScreen() {
    static plat::ScreenFrames* frames = [] {
        std::string pattern = (fs::temp_directory_path() / "velmora-frame-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        setenv("VELMORA_HOME", pattern.c_str(), 1);
        unsetenv("VELMORA_SETTINGS");
        static auto simulator = std::make_unique<sim::Simulator>();
        const plat::Json settings = simulator->settings();
        for (const auto& [key, value] : settings.items()) plat::BuildSettings::shared().set(key, value);
        plat::log::configure();
        auto& loop = plat::RunLoop::main();
        loop.setClock(std::make_shared<plat::ManualClock>());

        auto& app = plat::Application::sharedApplication();
        app.setDelegate(makeApplicationDelegate());
        app.finishLaunching(plat::Json::object());
        app.transitionTo(plat::ApplicationCore::State::Active);
        // Ten seconds of the launch flow, each step until the simulator's answers have come back.
        for (int i = 0; i < 100; ++i) {
            loop.runFor(plat::Seconds(0.1));
            loop.runUntilIdle(plat::Seconds(10));
        }
        const auto start = std::chrono::steady_clock::now();
        auto* made = new plat::ScreenFrames(2);
        made->draw();
        gFirstFrameMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return made;
    }();
    return *frames;
}

void DrawOneFrameOfTheMainScreen(benchmark::State& state) {
    auto& frames = mainScreen();
    for (auto _ : state) frames.draw();
    state.counters["first_frame_ms"] = gFirstFrameMs;
}
BENCHMARK(DrawOneFrameOfTheMainScreen)->Unit(benchmark::kMillisecond);

void CheckWhetherAFrameIsDue(benchmark::State& state) {
    auto& frames = mainScreen();
    for (auto _ : state) benchmark::DoNotOptimize(frames.timeUntilNextFrame());
}
BENCHMARK(CheckWhetherAFrameIsDue)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
