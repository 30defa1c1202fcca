#include "platform/core/DispatchQueue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/PendingWork.h"

namespace plat {
namespace {

class MainQueue final : public DispatchQueue {
public:
    void async(Task task) override { dispatchMain(std::move(task)); }
    const std::string& name() const override { return name_; }
    bool isMain() const override { return true; }

private:
    std::string name_ = "main";
};

// Everything a worker queue's threads touch. The threads share it with the queue, so a task that drops
// the queue's last reference leaves its thread working on state that is still there.
struct WorkerState {
    WorkerState(std::string n, int count) : name(std::move(n)), threadCount(std::max(1, count)) {}

    const std::string name;
    const int threadCount;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    std::vector<std::thread> threads;
    int running = 0;        // threads not yet past their last task
    bool closing = false;   // threads leave once nothing is queued
    bool released = false;  // the queue is gone: no thread starts again
};

// A thread whose queue was released by one of that thread's own tasks; it finishes the queued tasks
// on its own and is joined later.
struct Orphan {
    std::thread thread;
    std::shared_ptr<WorkerState> state;
};

struct Workers {
    std::mutex mutex;
    std::vector<std::weak_ptr<WorkerState>> queues;
    std::vector<Orphan> orphans;
};

Workers& workers() {
    static auto* all = new Workers();  // used until the process ends, also by static destructors
    return *all;
}

void work(std::shared_ptr<WorkerState> state) {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->closing || !state->tasks.empty(); });
            if (state->tasks.empty()) {
                --state->running;
                return;
            }
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
        }
        if (task) task();
    }
}

// With the state's lock held.
void startThreads(const std::shared_ptr<WorkerState>& state) {
    for (int i = 0; i < state->threadCount; ++i) {
        state->threads.emplace_back(work, state);
        ++state->running;
    }
}

// Joins the orphans that are done, or all of them.
void reapOrphans(bool all) {
    std::vector<Orphan> done;
    {
        std::lock_guard lock(workers().mutex);
        auto& orphans = workers().orphans;
        auto finished = [all](const Orphan& o) {
            if (all) return true;
            std::lock_guard stateLock(o.state->mutex);
            return o.state->running == 0;
        };
        auto split = std::stable_partition(orphans.begin(), orphans.end(),
                                           [&](const Orphan& o) { return !finished(o); });
        std::move(split, orphans.end(), std::back_inserter(done));
        orphans.erase(split, orphans.end());
    }
    for (auto& o : done) o.thread.join();
}

// Closes the queue, lets its threads drain it and joins them; true when there were threads.
bool stopThreads(const std::shared_ptr<WorkerState>& state, bool release) {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(state->mutex);
        state->closing = true;
        if (release) state->released = true;
        threads.swap(state->threads);
    }
    state->wake.notify_all();
    const bool had = !threads.empty();
    for (auto& t : threads) {
        if (t.get_id() == std::this_thread::get_id()) {
            std::lock_guard lock(workers().mutex);
            workers().orphans.push_back({std::move(t), state});
        } else {
            t.join();
        }
    }
    std::lock_guard lock(state->mutex);
    if (state->released) return had;
    state->closing = false;
    // A task queued while the threads were leaving.
    if (!state->tasks.empty()) startThreads(state);
    return had;
}

class WorkerQueue final : public DispatchQueue {
public:
    WorkerQueue(std::string name, int threads)
        : state_(std::make_shared<WorkerState>(std::move(name), threads)) {
        reapOrphans(false);
        std::lock_guard lock(workers().mutex);
        auto& queues = workers().queues;
        std::erase_if(queues, [](const std::weak_ptr<WorkerState>& w) { return w.expired(); });
        queues.push_back(state_);
    }
    ~WorkerQueue() override {
        stopThreads(state_, true);
        reapOrphans(false);
    }
    void async(Task task) override {
        // Pending until the task has run (or been dropped), by which time it has posted its result.
        Task counted = [task = std::move(task), pending = std::make_shared<PendingWork::Token>()] {
            if (task) task();
        };
        {
            std::lock_guard lock(state_->mutex);
            state_->tasks.push_back(std::move(counted));
            if (state_->threads.empty() && !state_->closing) startThreads(state_);
        }
        state_->wake.notify_one();
    }
    const std::string& name() const override { return state_->name; }

private:
    std::shared_ptr<WorkerState> state_;
};

}  // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::mainQueue() {
    static auto queue = std::make_shared<MainQueue>();
    return queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string name) {
    return std::make_shared<WorkerQueue>(std::move(name), 1);
}

std::shared_ptr<DispatchQueue> DispatchQueue::concurrent(std::string name, int threads) {
    return std::make_shared<WorkerQueue>(std::move(name), threads);
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
    // Never destroyed, so that static destructors may still hand it work; joinAllWorkers stops its
    // threads before the process ends.
    static auto* queue = new std::shared_ptr<DispatchQueue>(concurrent("global", 4));
    return *queue;
}

void DispatchQueue::joinAllWorkers() {
    // Tasks may queue more work on other queues: repeat until a round finds every queue idle.
    constexpr int kMaxRounds = 100;
    for (int round = 0; round < kMaxRounds; ++round) {
        std::vector<std::shared_ptr<WorkerState>> live;
        {
            std::lock_guard lock(workers().mutex);
            auto& queues = workers().queues;
            std::erase_if(queues, [](const std::weak_ptr<WorkerState>& w) { return w.expired(); });
            for (auto& w : queues)
                if (auto s = w.lock()) live.push_back(std::move(s));
        }
        bool stopped = false;
        for (auto& state : live) stopped = stopThreads(state, false) || stopped;
        reapOrphans(true);
        if (!stopped) return;
    }
    LOG_WARN("worker queues still get work after {} rounds of joining", kMaxRounds);
}

struct DispatchGroup::Impl {
    std::mutex mutex;
    int count = 0;
    std::vector<Task> waiting;
};

DispatchGroup::DispatchGroup() : impl_(std::make_shared<Impl>()) {}

std::shared_ptr<DispatchGroup> DispatchGroup::create() {
    return std::shared_ptr<DispatchGroup>(new DispatchGroup());
}

void DispatchGroup::enter() {
    std::lock_guard lock(impl_->mutex);
    ++impl_->count;
}

void DispatchGroup::leave() {
    std::vector<Task> ready;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->count > 0) --impl_->count;
        if (impl_->count == 0) ready.swap(impl_->waiting);
    }
    for (auto& task : ready) dispatchMain(std::move(task));
}

void DispatchGroup::notify(Task task) {
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->count > 0) {
            impl_->waiting.push_back(std::move(task));
            return;
        }
    }
    dispatchMain(std::move(task));
}

}  // namespace plat
