#pragma once

#include <memory>
#include <string>

#include "platform/core/RunLoop.h"

namespace plat {

// A queue that work is handed to: the main loop, or named worker threads whose results go back to the
// main loop by dispatchMain. Nothing but the main thread touches service or screen state.
class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;
    virtual void async(Task task) = 0;
    virtual const std::string& name() const = 0;
    virtual bool isMain() const { return false; }

    // The main loop as a queue.
    static std::shared_ptr<DispatchQueue> mainQueue();
    // One thread; tasks run one at a time in order.
    static std::shared_ptr<DispatchQueue> serial(std::string name);
    // A small pool; tasks may run at once.
    static std::shared_ptr<DispatchQueue> concurrent(std::string name, int threads = 4);
    // The process-wide concurrent queue.
    static std::shared_ptr<DispatchQueue> global();

    // Lets the threads of every worker queue run what is queued (and what that queues in turn), then
    // joins them; a queue starts its threads again with its next task. Main thread, at shutdown.
    static void joinAllWorkers();
};

// Counts outstanding work; notify runs its task on the main loop once the count is back at zero.
class DispatchGroup {
public:
    static std::shared_ptr<DispatchGroup> create();
    void enter();
    void leave();
    void notify(Task task);

private:
    DispatchGroup();
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace plat
