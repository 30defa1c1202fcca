#pragma once

#include <cstddef>

namespace plat {

// Counts work started in the background whose result will come back to the main loop: transfers whose
// completion has not run yet, tasks queued on worker threads. The loop is idle when this is zero and
// nothing is posted or due (RunLoop::runUntilIdle), which is what tests wait for instead of a stretch of
// real time.
class PendingWork {
public:
    // Holds one unit of pending work while it lives; movable, so it can travel with the work.
    class Token {
    public:
        Token();
        ~Token();
        Token(Token&& other) noexcept;
        Token& operator=(Token&& other) noexcept;
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        // Ends this unit now instead of at destruction.
        void release();

    private:
        bool held_ = true;
    };

    static std::size_t count();
};

}  // namespace plat
