#pragma once

namespace plat {

// The sanitizer the program is built with, if any.
enum class Sanitizer { None, Address, Thread };
#if defined(__SANITIZE_THREAD__)
inline constexpr Sanitizer kSanitizer = Sanitizer::Thread;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr Sanitizer kSanitizer = Sanitizer::Address;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr Sanitizer kSanitizer = Sanitizer::Thread;
#elif __has_feature(address_sanitizer)
inline constexpr Sanitizer kSanitizer = Sanitizer::Address;
#else
inline constexpr Sanitizer kSanitizer = Sanitizer::None;
#endif
#else
inline constexpr Sanitizer kSanitizer = Sanitizer::None;
#endif

// A real-time guard only ends a wait that has already failed; under a sanitizer every thread runs
// several times slower, so the run loop's guards stretch by this much rather than fail honest waits
// (and tests' bounds on processor time alike).
inline constexpr double kRealTimeGuardStretch = kSanitizer == Sanitizer::Thread    ? 10
                                                : kSanitizer == Sanitizer::Address ? 3
                                                                                   : 1;

}  // namespace plat
