// The hotspot data file read into entries (10,000 and 100,000 hotspots, with peak heap use), the
// same file through Node's JSON.parse and a walk (--compare-node=N), and the usage-statistics archive.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "module/resources/VLMGeoJSONSerialization.h"
#include "module/statistics/TLStatisticsInfo.h"
#include "platform/core/Json.h"
#include "platform/storage/Files.h"
#include "platform/storage/Zip.h"
#include "tools/sim/ResourceEndpoints.h"

// --- Heap accounting: live and peak bytes of every allocation of the process -----------------------

namespace {
std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};

void* allocate(std::size_t size) {
    void* p = std::malloc(size + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = size;
    const long long live = gLive.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char*>(p) + 16;
}

void release(void* p) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    gLive.fetch_sub(static_cast<long long>(*reinterpret_cast<std::size_t*>(base)));
    std::free(base);
}
}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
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

// What the resource manager does with the stored file: read it, check it, build the entries.
std::size_t readEntries(const fs::path& path) {
    auto text = plat::readFile(path);
    if (!text || !VLMGeoJSONSerialization::isValidUTF8(*text)) return 0;
    auto list = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(*text);
    text.reset();
    return list.size();
}

// Peak heap growth of one read, in bytes.
long long peakHeapOfOneRead(const fs::path& path) {
    const long long base = gLive.load();
    gPeak.store(base);
    benchmark::DoNotOptimize(readEntries(path));
    return gPeak.load() - base;
}

void BM_ReadHotspotFile(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const fs::path path = hotspotFile(count);
    const auto fileSize = static_cast<double>(fs::file_size(path));
    for (auto _ : state) benchmark::DoNotOptimize(readEntries(path));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fileSize));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    const double peak = static_cast<double>(peakHeapOfOneRead(path));
    state.counters["file_MB"] = fileSize / 1e6;
    state.counters["peak_heap_MB"] = peak / 1e6;
    state.counters["peak_per_file_size"] = peak / fileSize;
}
BENCHMARK(BM_ReadHotspotFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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

// Best of `runs` reads of the file, in seconds.
double bestReadSeconds(const fs::path& path, int runs, std::size_t& entries) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        entries = readEntries(path);
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

int compareWithNode(std::size_t count) {
    constexpr int kRuns = 7;
    const fs::path path = hotspotFile(count);
    const double fileSize = static_cast<double>(fs::file_size(path));
    std::size_t entries = 0;
    const double ours = bestReadSeconds(path, kRuns, entries);
    const double peak = static_cast<double>(peakHeapOfOneRead(path));

    const std::string command =
        "node '" VELMORA_NODE_WALK_SCRIPT "' '" + path.string() + "' " + std::to_string(kRuns);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    const plat::Json node = plat::Json::parse(output, nullptr, false);
    if (node.is_discarded() || !node.contains("seconds")) {
        std::fprintf(stderr, "node did not answer: %s\n", output.c_str());
        return 1;
    }
    const double theirs = node["seconds"].get<double>();
    std::printf("hotspot file: %zu hotspots, %.1f MB\n", count, fileSize / 1e6);
    std::printf("  program reader : %8.1f ms  %7.1f MB/s  %zu entries\n", ours * 1e3, fileSize / ours / 1e6,
                entries);
    std::printf("  node parse+walk: %8.1f ms  %7.1f MB/s  %lld entries\n", theirs * 1e3,
                fileSize / theirs / 1e6, node.value("entries", 0LL));
    std::printf("  speed ratio (node time / program time): %.2f\n", theirs / ours);
    std::printf("  program peak heap: %.1f MB = %.2f x the file size\n", peak / 1e6, peak / fileSize);
    const bool ok = ours <= theirs && peak < 3 * fileSize &&
                    static_cast<long long>(entries) == node.value("entries", -1LL);
    std::printf("  %s\n", ok ? "OK: at least as fast as node, under three times the file size"
                             : "NOT MET: slower than node, too much memory or other entries");
    return ok ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    benchFolder();
    const std::string flag = "--compare-node=";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind(flag, 0) == 0) return compareWithNode(std::stoul(arg.substr(flag.size())));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The comparison with Node on the largest file closes every run.
    const int result = compareWithNode(100000);
    std::error_code ec;
    fs::remove_all(benchFolder(), ec);
    return result;
}
