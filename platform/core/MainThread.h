#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/core/RunLoop.h"

namespace plat {

// A main-loop-only entry called from another thread races with the main loop; in a debug build the
// process stops at the call instead of failing somewhere later.
[[noreturn]] inline void mainThreadViolation(const char* function, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: %s must be called on the main loop\n", file, line, function);
    std::fflush(stderr);
    std::abort();
}

}  // namespace plat

// At the top of every entry that the main loop only may call. Active in debug builds (and so in the
// tests); nothing in release builds.
#ifdef NDEBUG
#define ASSERT_MAIN_THREAD() ((void)0)
#else
#define ASSERT_MAIN_THREAD() \
    (::plat::isMainThread() ? (void)0 : ::plat::mainThreadViolation(__func__, __FILE__, __LINE__))
#endif
