// What the cookie jar costs the thread that hands it an answer's Set-Cookie lines (the network thread):
// one answer of 10,000 and of 50,000 lines stored in an empty jar, and one line stored in a full jar
// (3,000 cookies of 4 KB over 60 sites, kept in a file) by a thread of its own while the worker writes
// the file beside it (the median and the slowest of 600 answers); then
// the write of that full jar itself (its time, its file's size, and how far it raised the process's
// peak resident memory); then 10,000 sites answering with one cookie each, one after another, after a
// session that was sent (the median and the slowest answer, as the jar passes its bounds, and whether
// the session stayed). Each figure is the median of three runs.
// Usage: velmora_cookie_bench | --smoke   (--smoke: 1,000 lines, a jar of 300 and 1,000 sites, not judged)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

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

// The process's peak resident memory in MiB (VmHWM), and a restart of it.
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}
void restartPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::vector<std::string> lines(std::size_t count, std::size_t valueBytes, const std::string& name) {
    std::vector<std::string> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(name + std::to_string(i) + "=" + std::string(valueBytes, 'v') +
                      "; Path=/; Max-Age=315360000");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    plat::RunLoop::main().claimMainThread();
    const bool smoke = argc > 1 && std::string(argv[1]) == "--smoke";
    const fs::path folder = fs::temp_directory_path() / ("velmora-cookie-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const auto url = *plat::Url::parse("https://ws.velmora.test/api/login");

    std::printf("one answer of N Set-Cookie lines, on the calling thread (median of 3):\n");
    for (const std::size_t count :
         smoke ? std::vector<std::size_t>{1000} : std::vector<std::size_t>{10000, 50000}) {
        const auto answer = lines(count, 40, "c");
        std::vector<double> runs;
        for (int run = 0; run < 3; ++run) {
            plat::CookieStore store(folder / ("lines-" + std::to_string(run) + ".json"));
            const auto start = Clock::now();
            store.setCookiesFromHeaders(answer, url);
            runs.push_back(secondsSince(start));
        }
        std::printf("  %6zu lines: %.4f s\n", count, median(runs));
    }

    const std::size_t sites = smoke ? 6 : 60;
    std::printf("a full jar: %zu plain cookies of 4 KB over %zu sites, in a file (median of 3):\n",
                sites * plat::CookieStore::kMaxCookiesPerDomain, sites);
    std::vector<double> setCosts, setWorst, writeTimes, writePeaks;
    std::uintmax_t fileBytes = 0;
    for (int run = 0; run < 3; ++run) {
        const fs::path file = folder / ("full-" + std::to_string(run) + ".json");
        plat::CookieStore store(file);
        for (std::size_t site = 0; site < sites; ++site)
            store.setCookiesFromHeaders(lines(plat::CookieStore::kMaxCookiesPerDomain, 4000, "f"),
                                        *plat::Url::parse("http://site" + std::to_string(site) + ".test/"));
        store.flush();
        // A thread of its own, as the network's, hands answers that each set one cookie, every 5 ms for
        // 3 s, while the main loop lets the worker write the file (once a second).
        std::vector<double> latencies;
        std::thread network([&] {
            for (int i = 0; i < 600; ++i) {
                const auto answer = lines(1, 4000, "n" + std::to_string(i) + "_");
                const auto site = *plat::Url::parse("http://site" + std::to_string(i % sites) + ".test/");
                const auto start = Clock::now();
                store.setCookiesFromHeaders(answer, site);
                latencies.push_back(secondsSince(start));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        plat::RunLoop::main().runFor(std::chrono::milliseconds(3500));
        network.join();
        setCosts.push_back(median(latencies));
        setWorst.push_back(*std::max_element(latencies.begin(), latencies.end()));
        // One write of the whole jar, as the worker makes it.
        store.setCookiesFromHeaders(lines(1, 4000, "last"), *plat::Url::parse("http://site0.test/"));
        restartPeak();
        const double before = peakResidentMiB();
        const auto writeStart = Clock::now();
        store.flush();
        writeTimes.push_back(secondsSince(writeStart));
        writePeaks.push_back(peakResidentMiB() - before);
        fileBytes = fs::file_size(file);
    }
    std::printf("  one Set-Cookie line stored, on the calling thread: median %.1f us, slowest %.2f ms\n",
                median(setCosts) * 1e6, median(setWorst) * 1e3);
    std::printf("  the whole jar written: %.3f s, %.1f MB file, peak resident +%.1f MiB\n",
                median(writeTimes), fileBytes / 1e6, median(writePeaks));

    const int floodSites = smoke ? 1000 : 10000;
    std::printf("%d sites answering with one cookie each after a session in use (median of 3):\n",
                floodSites);
    std::vector<double> floodCosts, floodWorst;
    bool sessionKept = true;
    for (int run = 0; run < 3; ++run) {
        plat::CookieStore store(folder / ("flood-" + std::to_string(run) + ".json"));
        store.setCookiesFromHeaders({"VLMSESSION=real; Path=/; Max-Age=315360000"}, url);
        store.cookieHeader(url);
        std::vector<double> latencies;
        latencies.reserve(floodSites);
        for (int i = 0; i < floodSites; ++i) {
            const auto site = *plat::Url::parse("https://flood" + std::to_string(i) + ".test/");
            const std::vector<std::string> answer{"one=1; Path=/; Max-Age=315360000"};
            const auto start = Clock::now();
            store.setCookiesFromHeaders(answer, site);
            latencies.push_back(secondsSince(start));
        }
        floodCosts.push_back(median(latencies));
        floodWorst.push_back(*std::max_element(latencies.begin(), latencies.end()));
        sessionKept = sessionKept && store.cookieHeader(url) == "VLMSESSION=real";
    }
    std::printf("  one answer: median %.1f us, slowest %.2f ms; the session %s\n", median(floodCosts) * 1e6,
                median(floodWorst) * 1e3, sessionKept ? "kept" : "LOST");

    plat::shutdown();
    fs::remove_all(folder);
    return 0;
}
