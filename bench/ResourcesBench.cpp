// The hotspot data file read into entries by the program's reader and by a plain simdjson On-Demand
// walk (10,000, 100,000 and 500,000 hotspots), the usage-statistics archive and the first named image
// (catalogue, glyph list, one icon). Every run opens with the hotspot comparison: both readers and
// Node's JSON.parse plus a walk, timed in the same run, with their ratios, peak heap and peak resident
// memory (--compare=N[,N...] runs it alone). Both C++ sides run with the allocator settings the
// application makes at its start (two arenas, blocks of 128 KB and more mapped and unmapped each time),
// and the first read is timed apart: a fresh process each, ours and Node's in turn. --smoke compares
// once without Node and judges nothing (a check that the benchmark still runs).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Verdict.h"
#include "bench/HotspotSimdjsonWalk.h"

#include "module/resources/VLMGeoJSONSerialization.h"
#include "module/statistics/TLStatisticsInfo.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/NamedImages.h"
#include "platform/storage/Zip.h"
#include "tools/sim/ResourceEndpoints.h"

// --- Heap accounting: live and peak bytes of the allocations made while a read is measured --------
// Off outside those reads, so that timed reads allocate as the application does.

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};

void* allocate(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    if (gCounting.load(std::memory_order_relaxed)) {
        const auto bytes = static_cast<long long>(malloc_usable_size(p));
        const long long live = gLive.fetch_add(bytes) + bytes;
        long long peak = gPeak.load();
        while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
        }
    }
    return p;
}

void release(void* p) noexcept {
    if (!p) return;
    if (gCounting.load(std::memory_order_relaxed))
        gLive.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
}  // namespace

// The nothrow forms are replaced too: the parser allocates its buffers with them.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}

namespace {
namespace fs = std::filesystem;

fs::path benchFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        setenv("VELMORA_HOME", pattern.c_str(), 1);
        return fs::path(pattern);
    }();
    return folder;
}

fs::path hotspotFile(std::size_t count) {
    const fs::path path = benchFolder() / ("info-" + std::to_string(count) + ".dat");
    if (!fs::exists(path)) plat::writeFileAtomically(path, sim::hotspotGeoJSON(sim::generateHotspots(count)));
    return path;
}

// What the resource manager does with the stored file.
std::size_t readEntries(const fs::path& path) {
    auto list = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionFile(path);
    return list ? list->size() : 0;
}

std::size_t walkEntries(const fs::path& path) {
    return simdjsonWalkHotspotFile(path).size();
}

void BM_ReadHotspotFile(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const fs::path path = hotspotFile(count);
    const auto fileSize = static_cast<double>(fs::file_size(path));
    for (auto _ : state) benchmark::DoNotOptimize(readEntries(path));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fileSize));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.counters["file_MB"] = fileSize / 1e6;
}
BENCHMARK(BM_ReadHotspotFile)->Arg(10000)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);

void BM_SimdjsonWalkHotspotFile(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const fs::path path = hotspotFile(count);
    const auto fileSize = static_cast<double>(fs::file_size(path));
    for (auto _ : state) benchmark::DoNotOptimize(walkEntries(path));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fileSize));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_SimdjsonWalkHotspotFile)->Arg(10000)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);

void BM_BuildStatisticsArchive(benchmark::State& state) {
    benchFolder();
    TLStatisticsInfo info;
    info.appKey = "Velmora";
    info.channel = "App Store";
    const auto entries = static_cast<int>(state.range(0));
    for (int i = 0; i < entries; ++i) {
        info.app_toforeground.push_back(plat::Date(1462000000.0 + i));
        TLEventInfo event;
        event.event_name = "card" + std::to_string(i % 20);
        event.event_start = plat::Date(1462000000.0 + i);
        event.event_para = {{"id", std::to_string(i)}};
        info.eventList.push_back(event);
        TLViewAccessTime view;
        view.event_name = "page" + std::to_string(i % 30);
        view.event_start = plat::Date(1462000000.0 + i);
        view.event_end = plat::Date(1462000003.0 + i);
        info.pageView.push_back(view);
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto archive = plat::zipArchive({{"statistics.json", info.dictionaryData()}});
        bytes = archive ? archive->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["archive_kB"] = static_cast<double>(bytes) / 1e3;
}
BENCHMARK(BM_BuildStatisticsArchive)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The first image asked for by name in a process: the catalogue read, the icon font's glyph list
// indexed and one icon drawn.
void BM_FirstNamedImage(benchmark::State& state) {
    for (auto _ : state) {
        plat::NamedImages images;
        benchmark::DoNotOptimize(images.image("icon_home_normal"));
    }
}
BENCHMARK(BM_FirstNamedImage)->Unit(benchmark::kMillisecond);

// --- Hotspot comparison ----------------------------------------------------------------------------

long long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atoll(line.c_str() + std::char_traits<char>::length(field));
    return 0;
}

struct Peaks {
    double heap = 0;      // bytes allocated at the peak, beyond what was live before
    double resident = 0;  // bytes resident at the peak, beyond what was resident before
    double kept = 0;      // bytes still allocated afterwards (buffers kept for the next read)
};

Peaks peaksOf(const std::function<std::size_t()>& read) {
    std::ofstream("/proc/self/clear_refs") << "5";  // restarts the resident high-water mark
    const long long residentBefore = statusKilobytes("VmRSS:");
    const long long base = gLive.load();
    gPeak.store(base);
    gCounting = true;
    benchmark::DoNotOptimize(read());
    gCounting = false;
    Peaks p;
    p.heap = static_cast<double>(gPeak.load() - base);
    p.resident = static_cast<double>(statusKilobytes("VmHWM:") - residentBefore) * 1024;
    p.kept = static_cast<double>(gLive.load() - base);
    return p;
}

struct Times {
    double wall = 0;
    // Of every thread of the process (the reader's prefaulting thread too, joined before a read
    // returns), as Node's is of all of its threads: what other processes on a busy machine do not inflate.
    double cpu = 0;
};

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

Times timeOf(const std::function<std::size_t()>& read) {
    const double cpu = processSeconds();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(read());
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            processSeconds() - cpu};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The first read of a process, the one the application pays at launch: `--first-read=<file>` makes
// this program read the file once and print its times.
int firstRead(const fs::path& path) {
    // The entries are kept past the clock, as the application keeps them (Node's are not freed either).
    std::optional<std::vector<VLMWiFiInfo>> list;
    const Times t = timeOf([&] {
        list = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionFile(path);
        return list ? list->size() : 0;
    });
    const std::size_t entries = list ? list->size() : 0;
    std::printf("{\"median\": %.9f, \"cpuMedian\": %.9f, \"entries\": %zu}\n", t.wall, t.cpu, entries);
    return entries ? 0 : 1;
}

// The JSON line a command prints (ours with --first-read, Node's walk), discarded when it fails.
plat::Json runJsonCommand(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    plat::Json json = plat::Json::parse(output, nullptr, false);
    if (json.is_discarded() || !json.contains("median")) return plat::Json();
    return json;
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(const std::vector<double>& values) {
    if (values.empty()) return {};
    return {*std::min_element(values.begin(), values.end()), median(values),
            *std::max_element(values.begin(), values.end())};
}

bool report(const char* what, bool met) {
    std::printf("    %-6s %s\n", met ? "met" : "missed", what);
    return met;
}

bool gSmoke = false;

// One file size: the first read of each reader (which sizes its parser), then both readers in turn
// `rounds` times, then Node. Returns whether the targets are met.
bool compareReaders(std::size_t count, int rounds) {
    const fs::path path = hotspotFile(count);
    const double fileSize = static_cast<double>(fs::file_size(path));
    const auto ours = [&] { return readEntries(path); };
    const auto walk = [&] { return walkEntries(path); };

    const Peaks oursFirst = peaksOf(ours);
    const Peaks walkFirst = peaksOf(walk);
    const auto list = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionFile(path);
    const bool sameEntries = list && *list == simdjsonWalkHotspotFile(path) && list->size() == count;
    const Peaks oursLater = peaksOf(ours);
    const Peaks walkLater = peaksOf(walk);

    // In turns, each reader first every other round.
    std::vector<double> oursWall, walkWall, oursCpu, walkCpu;
    for (int i = 0; i < rounds; ++i) {
        Times o, w;
        if (i % 2) {
            o = timeOf(ours);
            w = timeOf(walk);
        } else {
            w = timeOf(walk);
            o = timeOf(ours);
        }
        oursWall.push_back(o.wall);
        walkWall.push_back(w.wall);
        oursCpu.push_back(o.cpu);
        walkCpu.push_back(w.cpu);
    }
    const double oursTime = median(oursWall);
    const double walkTime = median(walkWall);
    const double oursCpuTime = median(oursCpu);
    const double walkCpuTime = median(walkCpu);

    const std::string nodeCommand = "node '" VELMORA_NODE_WALK_SCRIPT "' '" + path.string() + "' ";
    const plat::Json node = gSmoke ? plat::Json() : runJsonCommand(nodeCommand + std::to_string(rounds));
    const bool nodeAnswered = node.is_object();
    const double nodeTime = nodeAnswered ? node["median"].get<double>() : 0;
    const double nodeCpuTime = nodeAnswered ? node.value("cpuMedian", 0.0) : 0;

    const double mb = 1e6;
    std::printf("hotspot file: %zu hotspots, %.1f MB; simdjson kernels of both readers: %s\n", count,
                fileSize / mb, simdjsonKernels().c_str());
    std::printf(
        "  reads after the first (medians of %d in turn; wall clock, then CPU time of the process):\n",
        rounds);
    std::printf("  program reader         : %8.2f ms %8.2f ms %6.0f MB/s\n", oursTime * 1e3,
                oursCpuTime * 1e3, fileSize / oursTime / mb);
    std::printf("  simdjson On-Demand walk: %8.2f ms %8.2f ms %6.0f MB/s\n", walkTime * 1e3,
                walkCpuTime * 1e3, fileSize / walkTime / mb);
    if (nodeAnswered)
        std::printf("  node JSON.parse + walk : %8.2f ms %8.2f ms %6.0f MB/s (CPU time of all its threads)\n",
                    nodeTime * 1e3, nodeCpuTime * 1e3, fileSize / nodeTime / mb);
    else if (!gSmoke)
        std::printf("  node did not answer\n");
    std::printf(
        "  program / walk: %.2f wall clock, %.2f CPU time; node / program: %.2f wall clock, %.2f CPU time\n",
        oursTime / walkTime, oursCpuTime / walkCpuTime, nodeAnswered ? nodeTime / oursTime : 0.0,
        nodeAnswered ? nodeCpuTime / oursCpuTime : 0.0);
    // First reads: a fresh process each, ours and Node's in turn.
    const std::string oursCommand =
        "'" + fs::read_symlink("/proc/self/exe").string() + "' --first-read='" + path.string() + "'";
    std::vector<double> oursFirstTimes, nodeFirstTimes, oursFirstCpu, nodeFirstCpu;
    const int firstRounds = gSmoke ? 1 : 7;
    bool firstAnswered = true;
    for (int i = 0; i < firstRounds; ++i) {
        for (int side = 0; side < 2; ++side) {
            const bool oursNow = (side == 0) == (i % 2 == 0);
            if (!oursNow && gSmoke) continue;
            const plat::Json first = runJsonCommand(oursNow ? oursCommand : nodeCommand + "1");
            firstAnswered &=
                first.is_object() && first.value("entries", -1LL) == static_cast<long long>(count);
            if (first.is_object()) {
                (oursNow ? oursFirstTimes : nodeFirstTimes).push_back(first["median"].get<double>());
                (oursNow ? oursFirstCpu : nodeFirstCpu).push_back(first.value("cpuMedian", 0.0));
            }
        }
    }
    const Spread oursFirstTime = spreadOf(oursFirstTimes);
    const Spread nodeFirstTime = spreadOf(nodeFirstTimes);
    std::printf("  first read, a fresh process each (min / median / max of %d):\n", firstRounds);
    std::printf("    program reader       : %8.2f / %8.2f / %8.2f ms\n", oursFirstTime.min * 1e3,
                oursFirstTime.median * 1e3, oursFirstTime.max * 1e3);
    if (!gSmoke) {
        std::printf("    node JSON.parse + walk: %8.2f / %8.2f / %8.2f ms   node / program %.2f (medians)\n",
                    nodeFirstTime.min * 1e3, nodeFirstTime.median * 1e3, nodeFirstTime.max * 1e3,
                    oursFirstTime.median > 0 ? nodeFirstTime.median / oursFirstTime.median : 0.0);
        const double oursCpuMedian = spreadOf(oursFirstCpu).median;
        std::printf(
            "    CPU time of the process (medians): program %.2f ms, node %.2f ms, node / program %.2f\n",
            oursCpuMedian * 1e3, spreadOf(nodeFirstCpu).median * 1e3,
            oursCpuMedian > 0 ? spreadOf(nodeFirstCpu).median / oursCpuMedian : 0.0);
    }
    // The parsers grow with the largest file read so far and keep their buffers.
    static double oursKept = 0;
    static double walkKept = 0;
    oursKept += oursFirst.kept;
    walkKept += walkFirst.kept;
    const auto peaks = [&](const char* who, const Peaks& first, const Peaks& later, double kept) {
        std::printf(
            "  %s peak heap: first read %.2f x the file, later reads %.2f x; parser buffers kept %.2f x\n",
            who, first.heap / fileSize, later.heap / fileSize, kept / fileSize);
        std::printf("  %s peak resident growth: first read %.2f x the file, later reads %.2f x\n", who,
                    first.resident / fileSize, later.resident / fileSize);
    };
    peaks("program", oursFirst, oursLater, oursKept);
    peaks("walk   ", walkFirst, walkLater, walkKept);
    if (gSmoke) return true;

    bool met = report("same entries from both readers", sameEntries);
    if (nodeAnswered)
        met &=
            report("node has as many entries", node.value("entries", -1LL) == static_cast<long long>(count));
    if (count >= 100000) {
        met &= report("at most 1.3 x the simdjson walk (wall clock)", oursTime <= 1.3 * walkTime);
        met &= report("at most 1.3 x the simdjson walk (CPU time)", oursCpuTime <= 1.3 * walkCpuTime);
    }
    met &= report("every first read in a fresh process has all entries", firstAnswered);
    met &= report("at least 5 x faster than node (wall clock)", nodeAnswered && nodeTime >= 5 * oursTime);
    met &= report("first read at least 5 x faster than node's (medians)",
                  !nodeFirstTimes.empty() && nodeFirstTime.median >= 5 * oursFirstTime.median);
    met &= report("peak heap of a read under 2.5 x the file", oursLater.heap < 2.5 * fileSize);
    return met;
}

int compareAll(const std::vector<std::size_t>& counts) {
    const int rounds = gSmoke ? 1 : 11;
    bool met = true;
    std::printf("load average at the start (1, 5, 15 min): %s\n", bench::loadAverage().c_str());
    for (std::size_t count : counts) met &= compareReaders(count, rounds);
    std::printf("load average at the end (1, 5, 15 min): %s\n", bench::loadAverage().c_str());
    if (gSmoke) return 0;
    std::printf("%s\n", met ? "every hotspot target met" : "some hotspot targets missed");
    return met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // This thread runs the main loop, whichever thread posts to it first.
    plat::RunLoop::main().claimMainThread();
    // As app/main.cpp: reads pay for buffers above the threshold being mapped afresh.
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const std::string firstReadFlag = "--first-read=";
    if (argc == 2 && std::string(argv[1]).rfind(firstReadFlag, 0) == 0)
        return firstRead(std::string(argv[1]).substr(firstReadFlag.size()));
    benchFolder();
    const std::string flag = "--compare=";
    bool compare = true;
    int result = 0;
    for (int i = 1; i < argc; ++i) gSmoke = gSmoke || std::string(argv[i]) == "--smoke";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-compare") compare = false;
        if (arg.rfind(flag, 0) != 0) continue;
        std::vector<std::size_t> counts;
        std::stringstream list(arg.substr(flag.size()));
        for (std::string item; std::getline(list, item, ',');) counts.push_back(std::stoul(item));
        result = compareAll(counts);
        std::error_code ec;
        fs::remove_all(benchFolder(), ec);
        return result;
    }
    // First, so that the first reads find the parsers unsized.
    if (compare)
        result = compareAll(gSmoke ? std::vector<std::size_t>{1000}
                                   : std::vector<std::size_t>{10000, 100000, 500000});
    argc = static_cast<int>(std::remove_if(argv + 1, argv + argc,
                                           [](const char* a) {
                                               return std::string(a) == "--no-compare" ||
                                                      std::string(a) == "--smoke";
                                           }) -
                            argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(benchFolder(), ec);
    return result;
}
