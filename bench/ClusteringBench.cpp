// The hotspot clustering core against supercluster (Node), on the same generated hotspots in one run:
// building the index, and one phone-sized viewport pass at zoom levels 10, 13 and 16 in the city's
// centre. supercluster's radius at each zoom is our grid cell's side there, so that both make markers
// of about the same size; both marker counts are printed. The two sides take turns in three blocks.
// Prints medians, the ratios ours / supercluster, the build's cost per hotspot, memory per hotspot, and
// whether each target is met: ours no slower, and the build's cost per hotspot at each size within twice
// that at a tenth of it. Runs with the allocator settings the application makes.
// Usage: velmora_clustering_bench --supercluster=<folder with node_modules> [--counts=10000,100000,1000000]
//        [--radius=F]   supercluster's radius F times our cell's side (1 by default)
//        velmora_clustering_bench --smoke [--counts=N,...]   ours alone, once, nothing judged
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Verdict.h"
#include "module/hotspots/VLMClusterGrid.h"
#include "module/hotspots/VLMCoordinateQuadTree.h"
#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "tools/sim/ResourceEndpoints.h"

namespace fs = std::filesystem;

namespace {

constexpr plat::LocationCoordinate kCentre{27.225, 131.47};
constexpr double kViewWidth = 375, kViewHeight = 667;
const int kLevels[] = {10, 13, 16};

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

plat::MapRect viewport(int level) {
    const double scale = std::ldexp(1.0, level - 20);
    const plat::MapPoint c = plat::mapPointForCoordinate(kCentre);
    return {{c.x - kViewWidth / 2 / scale, c.y - kViewHeight / 2 / scale},
            {kViewWidth / scale, kViewHeight / scale}};
}

// Bytes the allocator has handed out and not had back, mapped blocks included.
double heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

bool report(const char* what, bool met) {
    std::printf("    %-7s %s\n", met ? "met" : "missed", what);
    return met;
}

struct Pass {
    int level;
    std::vector<double> times;  // the median of each block
    std::size_t markers = 0;
};

struct Theirs {
    std::vector<double> loads;
    std::vector<Pass> queries;
    double heapPerPoint = 0;
    bool answered = false;
    std::string failure;
};

// supercluster's radius in our cells' sides (--radius=F).
double gRadiusInCells = 1;

double radiusAt(int zoom) {
    return gRadiusInCells * static_cast<double>(clusterCellSize(std::ldexp(1.0, zoom - 20)));
}

// supercluster's radius at zooms 0 to 16.
plat::Json radiusPerZoom() {
    plat::Json radii = plat::Json::array();
    for (int zoom = 0; zoom <= 16; ++zoom) radii.push_back(radiusAt(zoom));
    return radii;
}

void runTheirs(const std::string& superclusterDir, const fs::path& pointsFile, int rounds,
               const plat::Json& viewports, Theirs& theirs) {
    const std::string command = "node --expose-gc '" VELMORA_SUPERCLUSTER_SCRIPT "' '" + superclusterDir +
                                "' '" + pointsFile.string() + "' " + std::to_string(rounds) + " '" +
                                viewports.dump() + "' '" + radiusPerZoom().dump() + "'";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
    }
    const plat::Json node = plat::Json::parse(output, nullptr, false);
    if (!node.is_object() || !node.contains("loads") || !node.contains("queries") ||
        node["queries"].size() != std::size(kLevels)) {
        theirs.answered = false;
        theirs.failure = output;
        return;
    }
    for (const auto& load : node["loads"]) theirs.loads.push_back(load.get<double>());
    theirs.queries.resize(std::size(kLevels));
    for (std::size_t i = 0; i < theirs.queries.size(); ++i) {
        theirs.queries[i].level = kLevels[i];
        theirs.queries[i].times.push_back(node["queries"][i].value("median", 0.0));
        theirs.queries[i].markers = static_cast<std::size_t>(node["queries"][i].value("clusters", 0LL));
    }
    theirs.heapPerPoint = node.value("heapPerPoint", 0.0);
    theirs.answered = true;
}

struct Outcome {
    std::size_t count = 0;
    double build = 0;  // ours, seconds
    double ratio = 0;  // ours / supercluster's load, 0 without it
    bool met = true;
};

// An empty `superclusterDir` times ours alone, once, and judges nothing (a smoke run).
Outcome compare(std::size_t count, const std::string& superclusterDir) {
    const bool smoke = superclusterDir.empty();
    const auto hotspots = sim::generateHotspots(count);
    auto entries = std::make_shared<VLMWiFiInfoList>();
    entries->reserve(count);
    std::vector<double> coordinates;
    coordinates.reserve(count * 2);
    for (const auto& h : hotspots) {
        VLMWiFiInfo info;
        info.name = h.name;
        info.address = h.address;
        info.latitude = h.latitude;
        info.longitude = h.longitude;
        entries->push_back(std::move(info));
        coordinates.push_back(h.longitude);
        coordinates.push_back(h.latitude);
    }
    const fs::path pointsFile =
        fs::temp_directory_path() / ("velmora-cluster-points-" + std::to_string(count) + ".bin");
    {
        std::ofstream out(pointsFile, std::ios::binary);
        out.write(reinterpret_cast<const char*>(coordinates.data()),
                  static_cast<std::streamsize>(coordinates.size() * sizeof(double)));
    }
    const TBBoundingBox area = VLMCoordinateQuadTree::cityHotspotArea();
    plat::Json viewports = plat::Json::array();
    for (int level : kLevels) {
        const plat::MapRect rect = viewport(level);
        const plat::LocationCoordinate nw = plat::coordinateForMapPoint(rect.origin);
        const plat::LocationCoordinate se = plat::coordinateForMapPoint({rect.maxX(), rect.maxY()});
        viewports.push_back(
            {{"zoom", level}, {"bbox", {nw.longitude, se.latitude, se.longitude, nw.latitude}}});
    }

    // Both sides in turn, three blocks, the side that goes first changing from block to block.
    const int blocks = smoke ? 1 : 3;
    const int rounds = smoke ? 1 : count >= 1000000 ? 2 : 3;
    std::vector<double> builds, buildsCpu;
    std::vector<double> heldPerHotspot;  // measured, each build from no tree held
    std::vector<Pass> passes(std::size(kLevels));
    std::unique_ptr<VLMCoordinateQuadTree::Tree> tree;
    const auto runOurs = [&] {
        for (int r = 0; r < rounds; ++r) {
            tree.reset();
            const double before = heapInUse();
            const double cpuStart = bench::threadCpuSeconds();
            const double start = now();
            tree = std::make_unique<VLMCoordinateQuadTree::Tree>(entries, area);
            builds.push_back(now() - start);
            buildsCpu.push_back(bench::threadCpuSeconds() - cpuStart);
            heldPerHotspot.push_back((heapInUse() - before) / static_cast<double>(count));
        }
        for (std::size_t i = 0; i < passes.size(); ++i) {
            const int level = kLevels[i];
            const plat::MapRect rect = viewport(level);
            const double scale = std::ldexp(1.0, level - 20);
            std::vector<double> times;
            std::size_t markers = VLMCoordinateQuadTree::clusteredAnnotations(tree.get(), rect, scale).size();
            const double until = now() + (smoke ? 0 : 0.2);
            while (times.size() < (smoke ? 1u : 15u) || now() < until) {
                const double start = now();
                markers = VLMCoordinateQuadTree::clusteredAnnotations(tree.get(), rect, scale).size();
                times.push_back(now() - start);
                if (times.size() >= 5000) break;
            }
            passes[i].level = level;
            passes[i].times.push_back(median(times));
            passes[i].markers = markers;
        }
    };
    Theirs theirs;
    theirs.answered = !smoke;
    for (int b = 0; b < blocks; ++b) {
        if (b % 2 == 0) runOurs();
        if (!smoke && theirs.answered) runTheirs(superclusterDir, pointsFile, rounds, viewports, theirs);
        if (b % 2 == 1) runOurs();
    }
    fs::remove(pointsFile);
    const double buildTime = median(builds);
    const double treeBytes = static_cast<double>(tree->bytes()) / count;

    std::printf(
        "\n%zu hotspots (%d blocks in turn; build: median of %zu loads each side, viewport: median "
        "of the blocks' medians)\n",
        count, blocks, builds.size());
    std::printf("  build      ours %9.3f ms (CPU %.3f ms; %.1f ns per hotspot)", buildTime * 1e3,
                median(buildsCpu) * 1e3, buildTime * 1e9 / static_cast<double>(count));
    double load = 0;
    if (theirs.answered) {
        load = median(theirs.loads);
        std::printf("   supercluster load %9.3f ms   ratio %.3f", load * 1e3, buildTime / load);
    }
    std::printf("\n");
    // Both sides from the same state: the input held, no index, what the last one held gone.
    std::printf("  memory     ours %6.1f bytes per hotspot held (%6.1f counted: tree and grids)",
                median(heldPerHotspot), treeBytes);
    if (theirs.answered)
        std::printf("   supercluster %6.1f bytes per point (heap and array buffers held)",
                    theirs.heapPerPoint);
    std::printf("\n");
    bool met = true;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        const Pass& p = passes[i];
        const double ours = median(p.times);
        const float cell = clusterCellSize(std::ldexp(1.0, p.level - 20));
        std::printf("  zoom %2d    ours %9.4f ms (%4zu markers, cell %2.0f pt)", p.level, ours * 1e3,
                    p.markers, static_cast<double>(cell));
        if (theirs.answered) {
            const Pass& q = theirs.queries[i];
            const double time = median(q.times);
            std::printf("   getClusters %9.4f ms (%4zu clusters, radius %2.0f pt)   ratio %.3f\n", time * 1e3,
                        q.markers, radiusAt(p.level), ours / time);
            met &= report(
                ("viewport pass at zoom " + std::to_string(p.level) + " no slower than getClusters").c_str(),
                ours <= time);
        } else {
            std::printf("\n");
        }
    }
    Outcome outcome{count, buildTime, 0, true};
    if (smoke) return outcome;
    if (!theirs.answered) {
        std::printf("  supercluster did not answer: %s\n", theirs.failure.c_str());
        outcome.met = false;
        return outcome;
    }
    outcome.ratio = buildTime / load;
    met &= report("building no slower than load", buildTime <= load);
    outcome.met = met;
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    // This thread runs the main loop, whichever thread posts to it first.
    plat::RunLoop::main().claimMainThread();
    std::string dir;
    std::string counts = "10000,100000,1000000";
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--supercluster=", 0) == 0) dir = arg.substr(15);
        if (arg.rfind("--counts=", 0) == 0) counts = arg.substr(9);
        if (arg == "--smoke") smoke = true;
        if (arg.rfind("--radius=", 0) == 0) gRadiusInCells = std::atof(arg.c_str() + 9);
    }
    // As app/main.cpp sets them: every block of 128 KB or more is mapped afresh, its pages faulted in.
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    if (dir.empty() == !smoke) {
        std::fprintf(stderr, "usage: %s --supercluster=<folder> | --smoke [--counts=N,N,...]\n", argv[0]);
        return 2;
    }
    std::printf("load average at the start (1, 5, 15 min): %s\n", bench::loadAverage().c_str());
    bool met = true;
    std::vector<Outcome> outcomes;
    std::size_t at = 0;
    while (at < counts.size()) {
        const std::size_t comma = std::min(counts.find(',', at), counts.size());
        const long long n = std::atoll(counts.substr(at, comma - at).c_str());
        if (n > 0) outcomes.push_back(compare(static_cast<std::size_t>(n), dir));
        met &= outcomes.empty() || outcomes.back().met;
        at = comma + 1;
    }
    std::printf("\nbuilding, by size\n");
    for (const Outcome& o : outcomes) {
        const double perHotspot = o.build * 1e9 / static_cast<double>(o.count);
        std::printf("  %8zu hotspots   %9.3f ms   %6.1f ns per hotspot", o.count, o.build * 1e3, perHotspot);
        if (!smoke) std::printf("   ratio to supercluster %.3f", o.ratio);
        std::printf("\n");
    }
    for (const Outcome& o : outcomes)
        for (const Outcome& tenth : outcomes)
            if (tenth.count * 10 == o.count && !smoke) {
                const double growth = (o.build / static_cast<double>(o.count)) /
                                      (tenth.build / static_cast<double>(tenth.count));
                met &=
                    report(("cost per hotspot at " + std::to_string(o.count) + " within twice that at " +
                            std::to_string(tenth.count) + " (" + std::to_string(growth).substr(0, 4) + "x)")
                               .c_str(),
                           growth <= 2);
            }
    std::printf("load average at the end (1, 5, 15 min): %s\n", bench::loadAverage().c_str());
    if (smoke) return 0;
    std::printf("\n%s\n", met ? "every target met" : "some targets missed");
    return met ? 0 : 1;
}
