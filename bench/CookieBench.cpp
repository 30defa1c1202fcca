// What the cookie jar costs the thread that hands it an answer's Set-Cookie lines (the network thread):
// one answer of 10,000 and of 50,000 lines stored in an empty jar, and one line stored in a full jar
// (3,000 cookies of 4 KB over 60 sites, kept in a file) by a thread of its own while the worker writes
// the file beside it (the median and the slowest of 600 answers); then
// the write of that full jar itself (its time, its file's size, and how far it raises the peak resident
// memory of a fresh process that built the jar without writing it); then 10,000 sites answering with one
// cookie each, one after another, after a session that was sent (the median and the slowest answer, as the
// jar passes its bounds, and whether the session stayed). Each figure is the median of three runs, its time
// by the wall clock and the calling thread's CPU time. Targets, each printed met or missed (exit status 1 on
// a miss):
// - a line of a long answer costs at most twice at 50,000 lines what it costs at 10,000 (CPU time);
// - no answer stored in the full jar waits for the jar's write (the slowest under the write's time);
// - the write raises the peak resident memory by less than a tenth of its file (the jar not copied);
// - an answer that takes the jar past 3,000 cookies costs at most three times one in a jar under 1,000
//   (no answer sorts the jar), the session stays and the jar holds at most kMaxCookiesAtAll.
// Usage: velmora_cookie_bench | --smoke   (--smoke: 1,000 and 5,000 lines, a jar of 300 and 1,000
// sites; the verdicts printed, not judged)
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Verdict.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Shutdown.h"
#include "platform/net/CookieStore.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double slowest(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

// The process's peak resident memory in MiB (VmHWM).
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

std::vector<std::string> lines(std::size_t count, std::size_t valueBytes, const std::string& name) {
    std::vector<std::string> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(name + std::to_string(i) + "=" + std::string(valueBytes, 'v') +
                      "; Path=/; Max-Age=315360000");
    return out;
}

// A full jar of `sites` sites.
void fillJar(plat::CookieStore& store, std::size_t sites) {
    for (std::size_t site = 0; site < sites; ++site)
        store.setCookiesFromHeaders(lines(plat::CookieStore::kMaxCookiesPerDomain, 4000, "f"),
                                    *plat::Url::parse("http://site" + std::to_string(site) + ".test/"));
}

// Run as a fresh process (--write-peak=SITES FILE): builds the full jar without writing it (the run loop,
// on whose clock writes are made, never runs here), then writes it once and prints how far the write
// raised the peak resident memory above all before it, in MiB. A process of its own, so that no earlier
// write's or answer's freed memory, resident still, hides what the write takes, and no peak need be
// restarted (/proc/self/clear_refs is not writable everywhere).
int writePeakChild(std::size_t sites, const fs::path& file) {
    {
        plat::CookieStore store(file);
        fillJar(store, sites);
        store.setCookiesFromHeaders(lines(1, 4000, "last"), *plat::Url::parse("http://site0.test/"));
        const double before = peakResidentMiB();
        store.flush();
        std::printf("%.3f\n", peakResidentMiB() - before);
    }
    plat::shutdown();
    std::error_code ec;
    fs::remove(file, ec);
    return 0;
}

// The figure a --write-peak child printed; negative when it printed none.
double writePeakInChild(std::size_t sites, const fs::path& file) {
    const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() +
                                "' --write-peak=" + std::to_string(sites) + " '" + file.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    double peak = -1;
    if (!pipe || std::fscanf(pipe.get(), "%lf", &peak) != 1) return -1;
    return peak;
}

}  // namespace

int main(int argc, char** argv) {
    plat::RunLoop::main().claimMainThread();
    // As app/main.cpp: the write's text, above the threshold, is mapped afresh as it is in the program.
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    const std::string writePeakFlag = "--write-peak=";
    if (argc == 3 && std::string(argv[1]).rfind(writePeakFlag, 0) == 0)
        return writePeakChild(std::stoul(std::string(argv[1]).substr(writePeakFlag.size())), argv[2]);
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    const fs::path folder = fs::temp_directory_path() / ("velmora-cookie-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const auto url = *plat::Url::parse("https://ws.velmora.test/api/login");
    bench::Verdicts verdicts(!smoke);

    std::printf(
        "one answer of N Set-Cookie lines, on the calling thread (median of 3; wall clock, CPU time):\n");
    std::vector<double> perLine;
    const std::vector<std::size_t> counts =
        smoke ? std::vector<std::size_t>{1000, 5000} : std::vector<std::size_t>{10000, 50000};
    for (const std::size_t count : counts) {
        const auto answer = lines(count, 40, "c");
        std::vector<double> runs, cpu;
        for (int run = 0; run < 3; ++run) {
            plat::CookieStore store(folder / ("lines-" + std::to_string(run) + ".json"));
            const double cpuStart = bench::threadCpuSeconds();
            const auto start = Clock::now();
            store.setCookiesFromHeaders(answer, url);
            runs.push_back(secondsSince(start));
            cpu.push_back(bench::threadCpuSeconds() - cpuStart);
        }
        std::printf("  %6zu lines: %.4f s (CPU %.4f s)\n", count, median(runs), median(cpu));
        // Its CPU time: how a line's cost grows is the code's, the waits for a core are the machine's.
        perLine.push_back(median(cpu) / static_cast<double>(count));
    }
    char what[200];
    std::snprintf(what, sizeof what,
                  "a line at %zu lines within twice its cost at %zu, CPU time (%.2f times)", counts[1],
                  counts[0], perLine[1] / perLine[0]);
    verdicts.check(perLine[1] <= 2 * perLine[0], what);

    const std::size_t sites = smoke ? 6 : 60;
    std::printf("a full jar: %zu plain cookies of 4 KB over %zu sites, in a file (median of 3):\n",
                sites * plat::CookieStore::kMaxCookiesPerDomain, sites);
    std::vector<double> setCosts, setWorst, setCpu, setCpuWorst, writeTimes, writeCpu, writePeaks;
    std::uintmax_t fileBytes = 0;
    for (int run = 0; run < 3; ++run) {
        const fs::path file = folder / ("full-" + std::to_string(run) + ".json");
        plat::CookieStore store(file);
        fillJar(store, sites);
        store.flush();
        // A thread of its own, as the network's, hands answers that each set one cookie, every 5 ms for
        // 3 s, while the main loop lets the worker write the file (once a second).
        std::vector<double> latencies, cpu;
        std::thread network([&] {
            for (int i = 0; i < 600; ++i) {
                const auto answer = lines(1, 4000, "n" + std::to_string(i) + "_");
                const auto site = *plat::Url::parse("http://site" + std::to_string(i % sites) + ".test/");
                const double cpuStart = bench::threadCpuSeconds();
                const auto start = Clock::now();
                store.setCookiesFromHeaders(answer, site);
                latencies.push_back(secondsSince(start));
                cpu.push_back(bench::threadCpuSeconds() - cpuStart);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        plat::RunLoop::main().runFor(std::chrono::milliseconds(3500));
        network.join();
        setCosts.push_back(median(latencies));
        setWorst.push_back(slowest(latencies));
        setCpu.push_back(median(cpu));
        setCpuWorst.push_back(slowest(cpu));
        // One write of the whole jar, as the worker makes it.
        store.setCookiesFromHeaders(lines(1, 4000, "last"), *plat::Url::parse("http://site0.test/"));
        const double cpuStart = bench::processCpuSeconds();
        const auto writeStart = Clock::now();
        store.flush();
        writeTimes.push_back(secondsSince(writeStart));
        writeCpu.push_back(bench::processCpuSeconds() - cpuStart);
        fileBytes = fs::file_size(file);
        writePeaks.push_back(writePeakInChild(sites, folder / ("peak-" + std::to_string(run) + ".json")));
    }
    std::printf(
        "  one Set-Cookie line stored, on the calling thread: median %.1f us (CPU %.1f us), slowest %.2f ms "
        "(CPU %.2f ms)\n",
        median(setCosts) * 1e6, median(setCpu) * 1e6, median(setWorst) * 1e3, median(setCpuWorst) * 1e3);
    std::printf(
        "  the whole jar written: %.3f s (CPU of the process %.3f s), %.1f MB file; in a fresh process that "
        "built the jar, the write raises the peak resident memory by %.1f MiB\n",
        median(writeTimes), median(writeCpu), fileBytes / 1e6, median(writePeaks));
    std::snprintf(what, sizeof what,
                  "no answer waits for the jar's write: the slowest %.2f ms under the write's %.1f ms",
                  median(setWorst) * 1e3, median(writeTimes) * 1e3);
    verdicts.check(median(setWorst) < median(writeTimes), what);
    const double fileMiB = static_cast<double>(fileBytes) / (1024 * 1024);
    std::snprintf(what, sizeof what,
                  "the write raises the peak resident memory by under a tenth of its file (%.1f of %.1f MiB)",
                  median(writePeaks), fileMiB / 10);
    verdicts.check(median(writePeaks) >= 0 && median(writePeaks) < fileMiB / 10, what);

    const int floodSites = smoke ? 1000 : 10000;
    std::printf("%d sites answering with one cookie each after a session in use (median of 3):\n",
                floodSites);
    std::vector<double> floodCosts, floodWorst, floodCpu, smallJar, pastBound;
    bool sessionKept = true;
    std::size_t mostCookies = 0;
    for (int run = 0; run < 3; ++run) {
        plat::CookieStore store(folder / ("flood-" + std::to_string(run) + ".json"));
        store.setCookiesFromHeaders({"VLMSESSION=real; Path=/; Max-Age=315360000"}, url);
        store.cookieHeader(url);
        std::vector<double> latencies, cpu;
        latencies.reserve(floodSites);
        cpu.reserve(floodSites);
        for (int i = 0; i < floodSites; ++i) {
            const auto site = *plat::Url::parse("https://flood" + std::to_string(i) + ".test/");
            const std::vector<std::string> answer{"one=1; Path=/; Max-Age=315360000"};
            const double cpuStart = bench::threadCpuSeconds();
            const auto start = Clock::now();
            store.setCookiesFromHeaders(answer, site);
            latencies.push_back(secondsSince(start));
            cpu.push_back(bench::threadCpuSeconds() - cpuStart);
        }
        floodCosts.push_back(median(latencies));
        floodWorst.push_back(slowest(latencies));
        floodCpu.push_back(median(cpu));
        // The answers while the jar held fewer than 1,000 cookies, and those past kMaxCookies.
        const auto small = std::min<std::size_t>(999, latencies.size());
        smallJar.push_back(median({latencies.begin(), latencies.begin() + small}));
        const auto past = std::min(plat::CookieStore::kMaxCookies, latencies.size() - 1);
        pastBound.push_back(median({latencies.begin() + past, latencies.end()}));
        mostCookies = std::max(mostCookies, store.allCookies().size());
        sessionKept = sessionKept && store.cookieHeader(url) == "VLMSESSION=real";
    }
    std::printf(
        "  one answer: median %.1f us (CPU %.1f us), slowest %.2f ms; the jar at the end %zu cookies; the "
        "session %s\n",
        median(floodCosts) * 1e6, median(floodCpu) * 1e6, median(floodWorst) * 1e3, mostCookies,
        sessionKept ? "kept" : "LOST");
    std::snprintf(
        what, sizeof what,
        "an answer past %zu cookies at most three times one in a jar under 1,000 (%.1f against %.1f us)",
        plat::CookieStore::kMaxCookies, median(pastBound) * 1e6, median(smallJar) * 1e6);
    verdicts.check(median(pastBound) <= 3 * median(smallJar), what);
    verdicts.check(sessionKept, "the session kept");
    std::snprintf(what, sizeof what, "the jar at most %zu cookies (%zu)", plat::CookieStore::kMaxCookiesAtAll,
                  mostCookies);
    verdicts.check(mostCookies <= plat::CookieStore::kMaxCookiesAtAll, what);

    plat::shutdown();
    fs::remove_all(folder);
    return verdicts.finish();
}
