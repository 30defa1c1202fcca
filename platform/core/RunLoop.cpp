/*
 * Runs posted tasks and timers on one thread, with the queue, the timers and the stop flag guarded
 * by mutex_. Work enters through post() or schedule(); runPending() takes it out, and the blocking
 * calls alternate that with waitForWork(). A task is taken out under the lock but called after its
 * release, so it may itself post, schedule or cancel. Deadlines are measured on the installed
 * clock, which has its own mutex, while the real-time guards use the system's steady clock.
 */
#include "platform/core/RunLoop.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

#include "platform/core/MainThread.h"
#include "platform/core/PendingWork.h"
#include "platform/core/RealTimeGuard.h"

namespace plat {

// Shared by the handles and, while scheduled, by timers_. The key must match the entry in timers_,
// because cancel() erases by it; runOneDueTimer() updates both together under the lock.
struct TimerHandle::State {
    Task task;
    Nanos interval{0};  // zero: one-shot
    RunLoop::Key key{};
    bool scheduled = true;
};

void TimerHandle::cancel() {
    if (!state_) return;
    RunLoop& loop = RunLoop::main();
    Task dropped;  // destroyed after the lock: its captures may cancel timers of their own
    std::lock_guard lock(loop.mutex_);
    if (state_->scheduled) {
        loop.timers_.erase(state_->key);
        state_->scheduled = false;
    }
    state_->interval = Nanos(0);  // a repeating timer cancelled from its own task stops
    dropped = std::move(state_->task);
    state_->task = nullptr;
}

bool TimerHandle::isActive() const {
    if (!state_) return false;
    std::lock_guard lock(RunLoop::main().mutex_);
    return state_->scheduled;
}

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop();  // lives for the whole process
    return *loop;
}

RunLoop::RunLoop() : clock_(std::make_shared<SystemClock>()) {}

void RunLoop::claimMainThread() {
    mainThread_.store(std::this_thread::get_id());
}

bool RunLoop::isMainThread() const {
    const std::thread::id named = mainThread_.load();
    if (named != std::thread::id()) return std::this_thread::get_id() == named;
    // On Linux the process's first thread has a thread id equal to the process id.
    return syscall(SYS_gettid) == getpid();
}

void RunLoop::setClock(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(clockMutex_);
    clock_ = std::move(clock);
}

std::shared_ptr<Clock> RunLoop::installedClock() const {
    std::lock_guard lock(clockMutex_);
    return clock_;
}

ManualClock* RunLoop::manualClock() const {
    // The caller (the main thread, which installs clocks) keeps it alive.
    auto clock = installedClock();
    // The cast relies on isManual() being true for ManualClock alone.
    return clock->isManual() ? static_cast<ManualClock*>(clock.get()) : nullptr;
}

void RunLoop::post(Task task) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
        // Copied here and called after the lock is released, so the handler may call back into the
        // loop without deadlocking.
        wake = wakeHandler_;
    }
    wake_.notify_all();
    if (wake) wake();
}

TimerHandle RunLoop::dispatchAfter(Seconds delay, Task task) {
    return schedule(delay, Seconds(0), std::move(task));
}

TimerHandle RunLoop::scheduleRepeating(Seconds interval, Task task) {
    // A zero interval would spin the loop; the platform clamps it to a small positive one.
    if (interval.count() <= 0) interval = Seconds(0.0001);
    return schedule(interval, interval, std::move(task));
}

TimerHandle RunLoop::schedule(Seconds delay, Seconds interval, Task task) {
    ASSERT_MAIN_THREAD();
    auto state = std::make_shared<TimerHandle::State>();
    state->task = std::move(task);
    state->interval = toNanos(interval);
    // A negative delay counts as zero, so the timer is due at once but still waits for the loop to
    // run it.
    Nanos::rep due = installedClock()->steadyNow().count() + std::max<Nanos::rep>(0, toNanos(delay).count());
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        // The sequence number keeps keys unique and breaks ties: two timers due at 500 get, say,
        // (500, 7) and (500, 8) and run in that order.
        state->key = {due, nextSeq_++};
        timers_.emplace(state->key, state);
        wake = wakeHandler_;
    }
    wake_.notify_all();
    if (wake) wake();
    return TimerHandle(state);
}

// Tasks posted by the tasks it runs are run in the same call, which ends only once the queue is
// empty. An empty task is skipped but still counted.
std::size_t RunLoop::drainPosted() {
    std::size_t ran = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (posted_.empty()) break;
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        if (task) task();
        ++ran;
    }
    return ran;
}

bool RunLoop::runOneDueTimer(Nanos::rep upTo) {
    std::shared_ptr<TimerHandle::State> state;
    Task task;
    {
        std::lock_guard lock(mutex_);
        if (timers_.empty() || timers_.begin()->first.first > upTo) return false;
        state = timers_.begin()->second;
        timers_.erase(timers_.begin());
        if (state->interval.count() > 0) {
            // The next round counts from the old deadline, not from now, so late runs don't shift
            // the rhythm: a timer with interval 100 due at 100 but run at 250 is next due at 200.
            // Queuing it before the task runs lets the task cancel it through its handle.
            state->key = {state->key.first + state->interval.count(), nextSeq_++};
            timers_.emplace(state->key, state);
            task = state->task;  // the timer keeps its task for the next round
        } else {
            state->scheduled = false;
            task = std::move(state->task);
        }
    }
    if (task) task();
    return true;
}

std::optional<Nanos::rep> RunLoop::nextDeadline() const {
    std::lock_guard lock(mutex_);
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first.first;
}

std::size_t RunLoop::runPending() {
    ASSERT_MAIN_THREAD();
    std::size_t ran = 0;
    for (;;) {
        std::size_t before = ran;
        ran += drainPosted();
        // One timer at a time, with the clock read again, so whatever a timer posts runs before
        // the next timer.
        if (runOneDueTimer(installedClock()->steadyNow().count())) ++ran;
        if (ran == before) return ran;
    }
}

void RunLoop::waitForWork(Seconds atMost) {
    const auto clock = installedClock();
    std::unique_lock lock(mutex_);
    if (!posted_.empty() || stopRequested_) return;
    const auto wakeUps = wakeUps_;
    auto limit = atMost;
    // On a manual clock waiting brings no timer nearer, so only the system clock's timers shorten
    // the wait: with 50 ms allowed and a timer due in 20 ms, it sleeps 20 ms.
    if (!clock->isManual() && !timers_.empty()) {
        auto untilTimer = Nanos(timers_.begin()->first.first) - clock->steadyNow();
        if (untilTimer < limit) limit = untilTimer;
    }
    if (limit.count() <= 0) return;
    // Comparing the count with its value before the wait tells a wakeUp() from a spurious wake,
    // with no flag to clear afterwards.
    wake_.wait_for(lock, limit, [&] { return !posted_.empty() || stopRequested_ || wakeUps_ != wakeUps; });
}

bool RunLoop::hasWorkDue() const {
    const auto now = installedClock()->steadyNow().count();
    std::lock_guard lock(mutex_);
    return !posted_.empty() || (!timers_.empty() && timers_.begin()->first.first <= now);
}

bool RunLoop::runUntilIdle(Seconds realTimeGuard) {
    ASSERT_MAIN_THREAD();
    // Measured in real time, since a manual clock may stand still. A guard of 2 s becomes 20 s
    // under the thread sanitizer and 6 s under the address one.
    auto giveUp = std::chrono::steady_clock::now() + toNanos(realTimeGuard * kRealTimeGuardStretch);
    for (;;) {
        runPending();
        // Pending work is read first: a unit ends only after posting its result, so a zero count
        // followed by an empty queue means nothing is on its way.
        if (PendingWork::count() == 0 && !hasWorkDue()) return true;
        auto left = giveUp - std::chrono::steady_clock::now();
        if (left <= Nanos(0)) return false;
        // Short slices make the loop look at the pending count again, which the wait's own
        // condition doesn't watch.
        waitForWork(std::min<Seconds>(left, Seconds(0.05)));
    }
}

void RunLoop::wakeUp() {
    {
        std::lock_guard lock(mutex_);
        ++wakeUps_;
    }
    wake_.notify_all();
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, Seconds realTimeGuard) {
    ASSERT_MAIN_THREAD();
    auto giveUp = std::chrono::steady_clock::now() + toNanos(realTimeGuard * kRealTimeGuardStretch);
    for (;;) {
        if (predicate()) return true;
        // After a pass that ran something the predicate is asked again at once; the guard is
        // looked at only when nothing ran.
        if (runPending() > 0) continue;
        auto left = giveUp - std::chrono::steady_clock::now();
        // A last look, as the predicate may have become true since the top of the loop.
        if (left <= Nanos(0)) return predicate();
        waitForWork(std::min<Seconds>(left, Seconds(0.05)));
    }
}

void RunLoop::runFor(Seconds duration) {
    ASSERT_MAIN_THREAD();
    ManualClock* manual = manualClock();
    if (!manual) {
        auto end = std::chrono::steady_clock::now() + toNanos(duration);
        // The extra second keeps the guard behind the end time, so the predicate normally ends the
        // run.
        runUntil([&] { return std::chrono::steady_clock::now() >= end; }, duration + Seconds(1));
        return;
    }
    // From 0 with a duration of 10 and timers at 3 and 12, the clock moves to 3, that timer runs,
    // the clock moves to 10, and the timer at 12 stays scheduled.
    const Nanos::rep target = manual->steadyNow().count() + toNanos(duration).count();
    for (;;) {
        drainPosted();
        // Read after the posted tasks have run, because they may schedule or cancel timers.
        auto next = nextDeadline();
        if (!next || *next > target) break;
        // An overdue timer runs without moving the clock, which must not go back.
        if (*next > manual->steadyNow().count()) manual->advance(Nanos(*next - manual->steadyNow().count()));
        runOneDueTimer(*next);
    }
    if (target > manual->steadyNow().count()) manual->advance(Nanos(target - manual->steadyNow().count()));
    runPending();
}

void RunLoop::run() {
    ASSERT_MAIN_THREAD();
    {
        std::lock_guard lock(mutex_);
        // Forgets a stop() made before run() began; one made by a task during the pass below ends
        // the loop after that pass.
        stopRequested_ = false;
    }
    for (;;) {
        runPending();
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) {
                stopRequested_ = false;
                return;
            }
        }
        waitForWork(Seconds(1));
    }
}

void RunLoop::stop() {
    {
        // Setting the flag under the lock means a loop about to sleep either sees it or gets the
        // notification.
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
}

// Outstanding handles become inactive. The clock, the wake handler and the sequence counter are
// kept.
void RunLoop::reset() {
    std::deque<Task> dropTasks;
    std::vector<Task> dropTimerTasks;
    {
        std::lock_guard lock(mutex_);
        dropTasks.swap(posted_);
        for (auto& [key, state] : timers_) {
            state->scheduled = false;
            state->interval = Nanos(0);
            // A handle kept by what the task captures would otherwise keep both alive.
            dropTimerTasks.push_back(std::move(state->task));
            state->task = nullptr;
        }
        timers_.clear();
        stopRequested_ = false;
        mainThread_.store(std::this_thread::get_id());
    }
    // Destroyed outside the lock: a task's captures may cancel timers as they go.
}

// Replaces the earlier handler; an empty one turns the calls off. A thread that copied the old
// handler before the change may still call it afterwards.
void RunLoop::setWakeHandler(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wakeHandler_ = std::move(wake);
}

std::optional<Seconds> RunLoop::timeUntilNextTimer() const {
    auto next = nextDeadline();
    if (!next) return std::nullopt;
    return std::max(Seconds(0), std::chrono::duration_cast<Seconds>(Nanos(*next) - clock_->steadyNow()));
}

// A repeating timer counts once, even while its task runs, since its next round is already queued.
std::size_t RunLoop::pendingTimerCount() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

}  // namespace plat
