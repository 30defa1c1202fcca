/*
 * Reads time from the system, or from a manual clock whose wall time is a start plus the steady
 * time passed.
 */
#include "platform/core/Clock.h"

#include <ctime>

#include "platform/core/RunLoop.h"

namespace plat {

Nanos SystemClock::steadyNow() const {
    return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now().time_since_epoch());
}

double SystemClock::wallNow() const {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double ManualClock::wallNow() const {
    return wallStart_.load() + std::chrono::duration<double>(Nanos(now_.load())).count();
}

void ManualClock::advance(Seconds by) {
    // Zero and negative steps are ignored, so steady time cannot run backwards.
    if (by.count() > 0) now_.fetch_add(toNanos(by).count());
}

void ManualClock::setWall(double secondsSince1970) {
    // Steady time stays put: at 10 s, setting 1000 stores 990, and wallNow gives 1000.
    wallStart_.store(secondsSince1970 - std::chrono::duration<double>(Nanos(now_.load())).count());
}

const Clock& currentClock() {
    return RunLoop::main().clock();
}

Nanos threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + Nanos(now.tv_nsec);
}

}  // namespace plat
