// Launch of the application's window against the floor of an SDL2 program that opens the same
// window and draws one Cairo frame, run alternately in one session; then the application left idle
// in its window. Prints min, median and max, the ratio of the medians, peak resident memory and the
// CPU time used while idle.
// Usage: velmora_launch_bench --floor PROGRAM --program PROGRAM [--runs N] [--idle SECONDS]
// (--idle 0 leaves the idle spell out.)
// (on a display: bench/launch/launch_bench.sh starts Xvfb and the simulator around it).
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double ms = 0;      // start to exit
    double peakMB = 0;  // peak resident memory
    int status = -1;
};

pid_t spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}

Run finish(pid_t pid, Clock::time_point start) {
    Run run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.peakMB = usage.ru_maxrss / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

Run timed(const std::vector<std::string>& argv) {
    const auto start = Clock::now();
    const pid_t pid = spawn(argv);
    if (pid < 0) return {};
    return finish(pid, start);
}

// User and system CPU time of a running process, in milliseconds.
double cpuMs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command name (which is in parentheses and may hold spaces).
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string floor, program;
    int runs = 9;
    double idleSeconds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--floor")
            floor = argv[i + 1];
        else if (arg == "--program")
            program = argv[i + 1];
        else if (arg == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (arg == "--idle")
            idleSeconds = std::atof(argv[i + 1]) > 0 ? std::max(1.0, std::atof(argv[i + 1])) : 0;
    }
    if (floor.empty() || program.empty()) {
        std::cerr << "usage: " << argv[0]
                  << " --floor PROGRAM --program PROGRAM [--runs N] [--idle SECONDS]\n";
        return 2;
    }

    // One run of each first, so that both start from warm file caches.
    timed({floor});
    timed({program, "--quit-after-first-frame"});
    std::vector<double> floorMs, programMs, floorMB, programMB;
    for (int i = 0; i < runs; ++i) {
        const Run a = timed({floor});
        const Run b = timed({program, "--quit-after-first-frame"});
        if (a.status != 0 || b.status != 0) {
            std::cerr << "a run failed (floor " << a.status << ", program " << b.status << ")\n";
            return 1;
        }
        floorMs.push_back(a.ms), programMs.push_back(b.ms);
        floorMB.push_back(a.peakMB), programMB.push_back(b.peakMB);
    }

    const double ratio = median(programMs) / median(floorMs);
    std::printf(
        "launch to the first frame on the window, %d runs of each (start to exit), min / median / max:\n",
        runs);
    const auto row = [](const char* name, const std::vector<double>& ms, const std::vector<double>& mb) {
        std::printf("  %-36s %6.1f / %6.1f / %6.1f ms   peak RSS %6.1f MB\n", name,
                    *std::min_element(ms.begin(), ms.end()), median(ms),
                    *std::max_element(ms.begin(), ms.end()), median(mb));
    };
    row("floor (SDL2 window, one Cairo frame)", floorMs, floorMB);
    row("velmora", programMs, programMB);
    std::printf("  ratio of the medians %.2f (target: at most 1.3)\n", ratio);
    if (idleSeconds <= 0) return 0;

    // Left alone after its launch, the window should use no CPU at all.
    const auto start = Clock::now();
    const pid_t idle = spawn({program});
    std::this_thread::sleep_for(std::chrono::seconds(8));  // the launch flow settles
    const double before = cpuMs(idle);
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    const double idleCpu = cpuMs(idle) - before;
    kill(idle, SIGTERM);
    const Run running = finish(idle, start);
    std::printf(
        "velmora running %.0f s: peak RSS %.1f MB (target: under 80 MB); %.0f ms of CPU in %.0f s idle\n",
        std::chrono::duration<double>(Clock::now() - start).count(), running.peakMB, idleCpu, idleSeconds);
    return 0;
}
