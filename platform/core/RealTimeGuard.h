#pragma once

namespace plat {

// A real-time guard only ends a wait that has already failed; under a sanitizer every thread runs
// several times slower, so the run loop's guards stretch by this much rather than fail honest waits
// (and tests' bounds on processor time alike).
#if defined(__SANITIZE_THREAD__)
inline constexpr double kRealTimeGuardStretch = 10;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr double kRealTimeGuardStretch = 3;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr double kRealTimeGuardStretch = 10;
#elif __has_feature(address_sanitizer)
inline constexpr double kRealTimeGuardStretch = 3;
#else
inline constexpr double kRealTimeGuardStretch = 1;
#endif
#else
inline constexpr double kRealTimeGuardStretch = 1;
#endif

}  // namespace plat
