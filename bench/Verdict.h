// What every benchmark prints with its figures: "met" or "missed" beside each target, the machine's
// load (a time measured on a busy machine counts the waits for a core too) and the CPU time that goes
// beside a wall clock. A smoke run prints its verdicts as well but is not failed by them: its input is
// too small, and its build may be a debug one, for the targets of the full run.
#pragma once

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

namespace bench {

// The load average over 1, 5 and 15 minutes, as /proc/loadavg gives it.
inline std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

inline double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
// Of every thread of this process.
inline double processCpuSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}
inline double threadCpuSeconds() {
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// The word a target's line ends with: "met" or "missed", and in a smoke run that it is not judged.
inline std::string verdictWord(bool met, bool judged) {
    return std::string(met ? "met" : "missed") + (judged ? "" : " (smoke run: not judged)");
}

class Verdicts {
public:
    // `judged` false for a smoke run: its misses are printed, not counted in the exit status.
    explicit Verdicts(bool judged) : judged_(judged) {
        std::printf("load average at the start (1, 5, 15 min): %s\n", loadAverage().c_str());
    }

    bool check(bool met, const std::string& target) {
        std::printf("  %-6s %s%s\n", met ? "met" : "missed", target.c_str(),
                    judged_ ? "" : " (smoke run: not judged)");
        if (!met) ++missed_;
        return met;
    }

    // Prints the load at the end and the outcome; the process's exit status.
    int finish() const {
        std::printf("load average at the end (1, 5, 15 min): %s\n", loadAverage().c_str());
        if (!judged_) {
            std::printf("smoke run: targets not judged\n");
            return 0;
        }
        if (missed_ == 0) {
            std::printf("every target met\n");
            return 0;
        }
        std::printf("%d target%s missed\n", missed_, missed_ == 1 ? "" : "s");
        return 1;
    }

private:
    bool judged_;
    int missed_ = 0;
};

}  // namespace bench
