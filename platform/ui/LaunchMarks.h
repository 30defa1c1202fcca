#pragma once

#include <chrono>
#include <optional>

namespace plat::launchmarks {

// The launch flow marks where it waits on the outside world (a probe, a login, an answer, a pause of
// its own) and where the screen a person waits for is in place, so that a launch measurement can tell
// the program's own work from the waiting. Main loop only; waits may overlap; once the screen is ready
// nothing more is counted.
void waitBegins();
void waitEnds();
void screenReady();

using TimePoint = std::chrono::steady_clock::time_point;
// When screenReady() was first called.
std::optional<TimePoint> readyAt();
// How long at least one wait was open, up to now.
std::chrono::nanoseconds waited();

}  // namespace plat::launchmarks
