#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/core/Time.h"

// Background tasks: a running application asks for time to finish work after it left the foreground.
// The platform ends each task after its usual limit unless its owner ended it first; the expiration
// handler then runs on the main loop. The limit runs on the main loop's clock, so tests advance it.
// Main thread only.
namespace plat {

using BackgroundTaskIdentifier = std::uint64_t;
inline constexpr BackgroundTaskIdentifier kInvalidBackgroundTask = 0;

class BackgroundTasks {
public:
    // The platform's usual allowance for one task.
    static constexpr double kDefaultTimeLimit = 180.0;

    static BackgroundTasks& shared();

    // A new task, open until endBackgroundTask or its expiry. The handler runs once, at expiry only,
    // and the task is ended after it whether or not the handler ended it.
    BackgroundTaskIdentifier beginBackgroundTask(const std::string& name,
                                                 std::function<void()> expirationHandler);
    // Ending an unknown or already ended task does nothing.
    void endBackgroundTask(BackgroundTaskIdentifier identifier);

    // Seconds left before the oldest open task expires; the time limit when none is open.
    double backgroundTimeRemaining() const;
    void setTimeLimit(double seconds) { timeLimit_ = seconds; }
    double timeLimit() const { return timeLimit_; }

    struct TaskInfo {
        BackgroundTaskIdentifier identifier = kInvalidBackgroundTask;
        std::string name;
    };
    // Open tasks, oldest first.
    std::vector<TaskInfo> openTasks() const;
    bool isOpen(BackgroundTaskIdentifier identifier) const { return tasks_.count(identifier) > 0; }
    // Every task begun so far with how it ended (tests).
    struct Record {
        BackgroundTaskIdentifier identifier = kInvalidBackgroundTask;
        std::string name;
        bool ended = false;
        bool expired = false;
    };
    const std::vector<Record>& history() const { return history_; }

    BackgroundTasks() = default;  // use shared()
    ~BackgroundTasks();

private:
    struct Task {
        std::string name;
        std::function<void()> expirationHandler;
        Nanos deadline{};
        TimerHandle timer;
    };
    void expire(BackgroundTaskIdentifier identifier);
    Record* record(BackgroundTaskIdentifier identifier);

    std::map<BackgroundTaskIdentifier, Task> tasks_;
    std::vector<Record> history_;
    BackgroundTaskIdentifier next_ = 1;
    double timeLimit_ = kDefaultTimeLimit;
};

}  // namespace plat
