#pragma once

#include <chrono>

namespace plat {

// Durations are seconds as a double, like the platform's time intervals; any std::chrono duration
// converts to it implicitly (`runFor(1500ms)`, `dispatchAfter(0.1s, ...)`).
using Seconds = std::chrono::duration<double>;
using Nanos = std::chrono::nanoseconds;

inline Nanos toNanos(Seconds s) {
    return std::chrono::duration_cast<Nanos>(s);
}

}  // namespace plat
