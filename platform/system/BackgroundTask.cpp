/*
 * Keeps the open tasks in a map and a history entry for each task begun, found again by
 * identifier. Beginning a task arms a timer on the main run loop. Either the owner ends the task
 * first, which cancels the timer and erases the entry, or the timer fires and expire runs the
 * handler, then closes the task if it is still open. Both ways lead through endBackgroundTask,
 * which marks the history entry as ended.
 */
#include "platform/system/BackgroundTask.h"

#include <algorithm>

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"

namespace plat {

BackgroundTasks& BackgroundTasks::shared() {
    return sharedInstance<BackgroundTasks>();
}

BackgroundTasks::~BackgroundTasks() {
    for (auto& [id, task] : tasks_) task.timer.cancel();
}

BackgroundTaskIdentifier BackgroundTasks::beginBackgroundTask(const std::string& name,
                                                              std::function<void()> expirationHandler) {
    ASSERT_MAIN_THREAD();
    // Identifiers count up from 1, which keeps 0 free for kInvalidBackgroundTask.
    const BackgroundTaskIdentifier id = next_++;
    Task task;
    task.name = name;
    task.expirationHandler = std::move(expirationHandler);
    task.deadline = RunLoop::main().clock().steadyNow() + toNanos(Seconds(timeLimit_));
    // The registry outlives no test: a reset drops the timer with the loop, so capture the id only.
    task.timer = RunLoop::main().dispatchAfter(Seconds(timeLimit_), [id] { shared().expire(id); });
    tasks_.emplace(id, std::move(task));
    history_.push_back({id, name, false, false});
    LOG_DEBUG("background task {} '{}' begun", id, name);
    return id;
}

void BackgroundTasks::endBackgroundTask(BackgroundTaskIdentifier identifier) {
    ASSERT_MAIN_THREAD();
    auto it = tasks_.find(identifier);
    if (it == tasks_.end()) return;
    it->second.timer.cancel();
    tasks_.erase(it);
    if (auto* r = record(identifier)) r->ended = true;
    LOG_DEBUG("background task {} ended", identifier);
}

void BackgroundTasks::expire(BackgroundTaskIdentifier identifier) {
    auto it = tasks_.find(identifier);
    if (it == tasks_.end()) return;
    if (auto* r = record(identifier)) r->expired = true;
    // Moved out first: the handler usually ends the task, which erases the entry.
    auto handler = std::move(it->second.expirationHandler);
    LOG_INFO("background task {} '{}' expired", identifier, it->second.name);
    if (handler) handler();
    // Looked up again by identifier, because the handler may have erased the entry and the
    // iterator with it.
    if (tasks_.count(identifier)) {
        LOG_WARN("background task {} not ended by its expiration handler; ended by the platform", identifier);
        endBackgroundTask(identifier);
    }
}

double BackgroundTasks::backgroundTimeRemaining() const {
    if (tasks_.empty()) return timeLimit_;
    // The limit can change between tasks, so the first entry need not expire first: begun at 0 s
    // with limit 180 and at 5 s with limit 10, the deadlines are 180 and 15.
    Nanos earliest = tasks_.begin()->second.deadline;
    for (const auto& [id, task] : tasks_) earliest = std::min(earliest, task.deadline);
    const Nanos left = earliest - RunLoop::main().clock().steadyNow();
    // A deadline can pass before the loop runs its timer; the result is then 0, not negative.
    return std::max(0.0, std::chrono::duration<double>(left).count());
}

std::vector<BackgroundTasks::TaskInfo> BackgroundTasks::openTasks() const {
    std::vector<TaskInfo> list;
    for (const auto& [id, task] : tasks_) list.push_back({id, task.name});
    return list;
}

// The pointer goes into history_, which a later beginBackgroundTask may reallocate, so use it at
// once and do not keep it.
BackgroundTasks::Record* BackgroundTasks::record(BackgroundTaskIdentifier identifier) {
    for (auto& r : history_)
        if (r.identifier == identifier) return &r;
    return nullptr;
}

}  // namespace plat
