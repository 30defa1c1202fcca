#pragma once

#include <atomic>
#include <memory>

#include "platform/core/Time.h"

namespace plat {

// The source of time for timers (steady) and for dates (wall). The application runs on the system
// clock; tests run on a ManualClock and advance it instead of sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time since an arbitrary start; timers are ordered by it.
    virtual Nanos steadyNow() const = 0;
    // Seconds since 1970-01-01 UTC.
    virtual double wallNow() const = 0;
    virtual bool isManual() const { return false; }
};

class SystemClock final : public Clock {
public:
    Nanos steadyNow() const override;
    double wallNow() const override;
};

class ManualClock final : public Clock {
public:
    // Tests start on a fixed, ordinary date: 2026-03-02 09:00:00 UTC.
    static constexpr double kDefaultStartWall = 1772442000.0;

    explicit ManualClock(double startWall = kDefaultStartWall) : wallStart_(startWall) {}
    Nanos steadyNow() const override { return Nanos(now_.load()); }
    double wallNow() const override;
    bool isManual() const override { return true; }

    // Moves both steady and wall time forward. Prefer RunLoop::runFor, which also fires the timers
    // that fall due on the way, each at its own time.
    void advance(Seconds by);
    void setWall(double secondsSince1970);

private:
    std::atomic<Nanos::rep> now_{0};
    std::atomic<double> wallStart_;
};

// The clock of the main run loop; any thread may read it.
const Clock& currentClock();

// The processor time the calling thread has taken: what bounds a frame's or a decode's work, since on a
// busy machine the wall clock also counts the waits for a core. A system call, a microsecond or two.
Nanos threadCpuTime();

}  // namespace plat
