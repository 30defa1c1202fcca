#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/core/Clock.h"

namespace plat {

using Task = std::function<void()>;

class ManualClock;

// Handle of a delayed task or repeating timer. Cancelling before the deadline means it never runs;
// cancelling a repeating timer from its own task stops it. Copies share the timer.
class TimerHandle {
public:
    TimerHandle() = default;
    void cancel();
    // Scheduled and neither fired (one-shot) nor cancelled.
    bool isActive() const;

private:
    friend class RunLoop;
    struct State;
    explicit TimerHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
};

// The one main loop. Posted tasks run in order; timers run in order of deadline, and timers with one
// deadline in the order they were scheduled. Posting is safe from any thread; everything else belongs
// to the main thread.
class RunLoop {
public:
    static RunLoop& main();

    // The loop starts on the system clock. Tests install a ManualClock.
    void setClock(std::shared_ptr<Clock> clock);
    // Whichever clock is installed when it is read; any thread may read it.
    const Clock& clock() const { return clockView_; }
    // The manual clock when one is installed, else null.
    ManualClock* manualClock() const;

    void post(Task task);
    TimerHandle dispatchAfter(Seconds delay, Task task);
    // First run after one interval, then every interval until cancelled.
    TimerHandle scheduleRepeating(Seconds interval, Task task);

    // Runs every posted task and every timer due now, including those they post or make due.
    // Returns how many ran.
    std::size_t runPending();
    // Runs the loop until `predicate` holds; false when `realTimeGuard` of real time passed first.
    // On the manual clock time does not move here: use runFor for that.
    bool runUntil(const std::function<bool()>& predicate, Seconds realTimeGuard);
    // Runs the loop until it is idle: no background work pending (PendingWork), nothing posted and no
    // timer due on the installed clock. False when `realTimeGuard` of real time passed first.
    bool runUntilIdle(Seconds realTimeGuard);
    // Manual clock: moves time forward by `duration`, running each timer that falls due at its own
    // time, with posted tasks in between. System clock: runs the loop for that long in real time.
    void runFor(Seconds duration);
    // Runs until stop() is called.
    void run();
    void stop();
    // Wakes a loop waiting for work without giving it any (any thread).
    void wakeUp();

    // The calling thread runs the loop from now on. The program's main says so at start-up, before any
    // other thread can post; until one does, the process's first thread is the loop's. Touching or
    // posting to the loop never takes it.
    void claimMainThread();
    // Drops every task and timer and makes the calling thread the main thread (test fixtures).
    void reset();
    bool isMainThread() const;
    std::size_t pendingTimerCount() const;

    // For a host that waits on its own events too (the desktop window): `wake` is called, on the
    // posting thread, whenever a task is posted or a timer scheduled, so the host stops waiting.
    void setWakeHandler(std::function<void()> wake);
    // How long until the earliest timer is due (zero when overdue); none without timers.
    std::optional<Seconds> timeUntilNextTimer() const;

private:
    RunLoop();
    using Key = std::pair<Nanos::rep, std::uint64_t>;  // deadline, order of scheduling
    TimerHandle schedule(Seconds delay, Seconds interval, Task task);
    bool runOneDueTimer(Nanos::rep upTo);
    bool hasWorkDue() const;
    std::size_t drainPosted();
    std::optional<Nanos::rep> nextDeadline() const;
    void waitForWork(Seconds atMost);

    // Each reading goes to the clock installed at that moment and keeps it alive while it reads, so
    // that other threads (the network thread's cookie expiry) may read the time while a test fixture
    // installs another clock.
    class InstalledClock final : public Clock {
    public:
        explicit InstalledClock(const RunLoop& loop) : loop_(loop) {}
        Nanos steadyNow() const override { return loop_.installedClock()->steadyNow(); }
        double wallNow() const override { return loop_.installedClock()->wallNow(); }
        bool isManual() const override { return loop_.installedClock()->isManual(); }

    private:
        const RunLoop& loop_;
    };
    std::shared_ptr<Clock> installedClock() const;

    mutable std::mutex clockMutex_;
    std::shared_ptr<Clock> clock_;
    const InstalledClock clockView_{*this};
    std::atomic<std::thread::id> mainThread_{};  // none: the process's first thread
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> posted_;
    std::map<Key, std::shared_ptr<TimerHandle::State>> timers_;
    std::uint64_t nextSeq_ = 0;
    bool stopRequested_ = false;
    std::uint64_t wakeUps_ = 0;
    std::function<void()> wakeHandler_;

    friend class TimerHandle;
};

// Runs `task` on the main loop (from any thread).
inline void dispatchMain(Task task) {
    RunLoop::main().post(std::move(task));
}
inline TimerHandle dispatchAfter(Seconds delay, Task task) {
    return RunLoop::main().dispatchAfter(delay, std::move(task));
}
inline bool isMainThread() {
    return RunLoop::main().isMainThread();
}

}  // namespace plat
