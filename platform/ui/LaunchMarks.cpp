#include "platform/ui/LaunchMarks.h"

#include "platform/core/MainThread.h"

namespace plat::launchmarks {
namespace {

int open = 0;
TimePoint openedAt;
std::chrono::nanoseconds closed{0};
std::optional<TimePoint> ready;

}  // namespace

void waitBegins() {
    ASSERT_MAIN_THREAD();
    if (ready) return;
    if (open++ == 0) openedAt = std::chrono::steady_clock::now();
}

void waitEnds() {
    ASSERT_MAIN_THREAD();
    if (ready || open == 0) return;
    if (--open == 0) closed += std::chrono::steady_clock::now() - openedAt;
}

// The launch is over: a wait still open (a flow given up, a screen reached another way) ends here.
void screenReady() {
    ASSERT_MAIN_THREAD();
    if (ready) return;
    ready = std::chrono::steady_clock::now();
    if (open > 0) closed += *ready - openedAt;
    open = 0;
}

std::optional<TimePoint> readyAt() {
    return ready;
}

std::chrono::nanoseconds waited() {
    return open > 0 ? closed + (std::chrono::steady_clock::now() - openedAt) : closed;
}

}  // namespace plat::launchmarks
