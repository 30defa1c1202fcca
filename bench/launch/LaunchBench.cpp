// Launch of the application's window against the floor of an SDL2 program that opens the same
// window and draws one Cairo frame, run alternately in one session; then the application left idle
// in its window. Both print when their first frame got to the window; the launch is the time from
// the start of the process to then, and beside it the time to the process's end. A third run in turn
// goes on to the screen a person waits for (the main screen, after the launch flow's probe, login and
// advertisement) and prints when its first frame got to the window and how long the launch flow waited
// on the network and its own pauses: what is left is the program's own work, held against the same
// floor. Prints min, median and max, the ratios of the medians, the CPU time of each process to its
// end beside the wall clock (on a busy machine the wall clock also counts the waits for a core), the
// load average, peak resident memory and the CPU time used while idle; each target met or missed, the
// exit status 1 on a miss.
// Usage: velmora_launch_bench --floor PROGRAM --program PROGRAM [--runs N] [--idle SECONDS] [--smoke]
// (--idle 0 leaves the idle spell out; --smoke prints the verdicts without judging them.)
// (on a display: bench/launch/launch_bench.sh starts Xvfb and the simulator around it).
#include <fcntl.h>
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

#include "../Verdict.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double firstFrameMs = -1;  // start to the first frame on the window
    double launchedMs = -1;    // start to the launched screen's first frame on the window
    double waitedMs = 0;       // of which the launch flow waited
    double ms = 0;             // start to exit
    double cpuMs = 0;          // user and system CPU time to exit
    double peakMB = 0;         // peak resident memory
    int status = -1;
};

// Starts `argv`; with `output`, its standard output goes to that descriptor.
pid_t spawn(const std::vector<std::string>& argv, int output = -1) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, 1);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

Run finish(pid_t pid, Clock::time_point start) {
    Run run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.peakMB = usage.ru_maxrss / 1024.0;
    run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs `argv` to its end, reading when it says its first frame got to the window.
Run timed(const std::vector<std::string>& argv) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
    const auto start = Clock::now();
    const pid_t pid = spawn(argv, pipeEnds[1]);
    close(pipeEnds[1]);
    if (pid < 0) {
        close(pipeEnds[0]);
        return {};
    }
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    close(pipeEnds[0]);
    Run run = finish(pid, start);
    const long long startNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    // Milliseconds after the start at which the line holding `mark` says it happened.
    const auto at = [&](const std::string& mark) {
        const auto found = output.find(mark);
        return found == std::string::npos
                   ? -1.0
                   : (std::atoll(output.c_str() + found + mark.size()) - startNs) / 1e6;
    };
    run.firstFrameMs = at("first frame on the window at ");
    run.launchedMs = at("launched screen on the window at ");
    const std::string waited = " ns of the monotonic clock, after waiting ";
    if (const auto found = output.find(waited); found != std::string::npos)
        run.waitedMs = std::atoll(output.c_str() + found + waited.size()) / 1e6;
    return run;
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
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--smoke") {
            smoke = true;
            continue;
        }
        if (i + 1 >= argc) break;
        const char* value = argv[++i];
        if (arg == "--floor")
            floor = value;
        else if (arg == "--program")
            program = value;
        else if (arg == "--runs")
            runs = std::max(1, std::atoi(value));
        else if (arg == "--idle")
            idleSeconds = std::atof(value) > 0 ? std::max(1.0, std::atof(value)) : 0;
    }
    if (floor.empty() || program.empty()) {
        std::cerr << "usage: " << argv[0]
                  << " --floor PROGRAM --program PROGRAM [--runs N] [--idle SECONDS] [--smoke]\n";
        return 2;
    }

    bench::Verdicts verdicts(!smoke);
    // One run of each first, so that both start from warm file caches.
    timed({floor});
    timed({program, "--quit-after-first-frame"});
    timed({program, "--quit-after-launch"});
    std::vector<double> floorFirst, programFirst, floorMs, programMs, floorMB, programMB;
    std::vector<double> floorCpu, programCpu, launchedCpu;
    std::vector<double> launched, waited, ownWork;
    for (int i = 0; i < runs; ++i) {
        const Run a = timed({floor});
        const Run b = timed({program, "--quit-after-first-frame"});
        const Run c = timed({program, "--quit-after-launch"});
        if (a.status != 0 || b.status != 0 || c.status != 0 || a.firstFrameMs < 0 || b.firstFrameMs < 0 ||
            c.launchedMs < 0) {
            std::cerr << "a run failed or did not say when its frame was shown (floor " << a.status
                      << ", program " << b.status << ", to the launched screen " << c.status << ")\n";
            return 1;
        }
        floorFirst.push_back(a.firstFrameMs), programFirst.push_back(b.firstFrameMs);
        floorMs.push_back(a.ms), programMs.push_back(b.ms);
        floorMB.push_back(a.peakMB), programMB.push_back(b.peakMB);
        floorCpu.push_back(a.cpuMs), programCpu.push_back(b.cpuMs), launchedCpu.push_back(c.cpuMs);
        launched.push_back(c.launchedMs), waited.push_back(c.waitedMs);
        ownWork.push_back(c.launchedMs - c.waitedMs);
    }

    std::printf("launch, %d runs of each in turn, min / median / max (wall clock):\n", runs);
    const auto row = [](const char* name, const std::vector<double>& ms, const std::vector<double>& mb) {
        std::printf("  %-52s %6.1f / %6.1f / %6.1f ms", name, *std::min_element(ms.begin(), ms.end()),
                    median(ms), *std::max_element(ms.begin(), ms.end()));
        if (!mb.empty()) std::printf("   peak RSS %6.1f MB", median(mb));
        std::printf("\n");
    };
    char what[200];
    row("floor: start to the first frame on the window", floorFirst, {});
    row("velmora: start to the first frame on the window", programFirst, {});
    const double firstRatio = median(programFirst) / median(floorFirst);
    std::snprintf(what, sizeof what, "first frame: at most 1.3 times the floor's (ratio of the medians %.2f)",
                  firstRatio);
    verdicts.check(firstRatio <= 1.3, what);
    row("velmora: start to the main screen on the window", launched, {});
    row("  of which the launch flow waited (network, pauses)", waited, {});
    row("  the program's own work (the rest)", ownWork, {});
    const double ownRatio = median(ownWork) / median(floorFirst);
    std::snprintf(
        what, sizeof what,
        "main screen, own work: at most 1.3 times the floor's first frame (ratio of the medians %.2f)",
        ownRatio);
    verdicts.check(ownRatio <= 1.3, what);
    row("floor: start to exit", floorMs, floorMB);
    row("  CPU time to exit (user and system)", floorCpu, {});
    row("velmora: start to exit (after the first frame)", programMs, programMB);
    row("  CPU time to exit (user and system)", programCpu, {});
    row("  CPU time to exit after the main screen", launchedCpu, {});
    std::printf("  ratio of the medians to exit %.2f, of their CPU times %.2f\n",
                median(programMs) / median(floorMs), median(programCpu) / median(floorCpu));
    if (idleSeconds <= 0) return verdicts.finish();

    // Left alone after its launch, the window should use no CPU at all.
    const auto start = Clock::now();
    const pid_t idle = spawn({program});
    std::this_thread::sleep_for(std::chrono::seconds(8));  // the launch flow settles
    const double before = cpuMs(idle);
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    const double idleCpu = cpuMs(idle) - before;
    kill(idle, SIGTERM);
    const Run running = finish(idle, start);
    std::printf("velmora running %.0f s: peak RSS %.1f MB; %.0f ms of CPU in %.0f s idle\n",
                std::chrono::duration<double>(Clock::now() - start).count(), running.peakMB, idleCpu,
                idleSeconds);
    std::snprintf(what, sizeof what, "running: peak RSS under 80 MB (%.1f MB)", running.peakMB);
    verdicts.check(running.peakMB < 80, what);
    return verdicts.finish();
}
