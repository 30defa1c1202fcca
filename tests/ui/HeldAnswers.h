#pragma once

#include <cstddef>

#include "platform/core/Clock.h"
#include "platform/core/PendingWork.h"
#include "platform/core/RunLoop.h"

namespace vtest {

// Runs the loop until everything started has finished except `held` transfers whose answers the
// simulator holds back, and what the finished work posted has run: the loop cannot become idle while
// an answer is held, so a check made while one is held waits for this instead. Only for as long as
// exactly those answers are held (wait for them in the journal first). False when the guard of real
// time passes first.
inline bool runUntilIdleExceptHeld(std::size_t held, plat::Seconds guard = plat::Seconds(30)) {
    plat::RunLoop& loop = plat::RunLoop::main();
    return loop.runUntil(
        [&] {
            // Work ends only after posting its result, so the count is read before the queue is run.
            if (plat::PendingWork::count() > held) return false;
            return loop.runPending() == 0;
        },
        guard);
}

}  // namespace vtest
