/*
 * Runs tasks on the main loop or on worker threads behind one queue interface, and lets a group of
 * jobs start follow-up tasks on the main loop. A worker queue keeps its tasks in a deque under a
 * mutex, and its threads take them from the front: one thread makes the queue serial, several make
 * it concurrent. A group counts enter() against leave(), so enter() has to come before notify()
 * for a job to be waited for.
 */
#include "platform/DispatchQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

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

class WorkerQueue final : public DispatchQueue {
public:
    WorkerQueue(std::string name, int threads) : name_(std::move(name)) {
        for (int i = 0; i < std::max(1, threads); ++i) workers_.emplace_back([this] { work(); });
    }
    ~WorkerQueue() override {
        {
            // The flag changes under the mutex so that a worker between its test and its sleep
            // cannot miss the wake-up. Tasks still queued are run before the threads end.
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        for (auto& t : workers_) {
            if (t.get_id() == std::this_thread::get_id()) t.detach();
            else t.join();
        }
    }
    void async(Task task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }
    const std::string& name() const override { return name_; }

private:
    void work() {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return closing_ || !tasks_.empty(); });
                if (tasks_.empty()) return;  // closing and drained
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Runs with the mutex released, so the task may call async() on this same queue and
            // other workers can go on taking tasks.
            if (task) task();
        }
    }

    std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool closing_ = false;
    std::vector<std::thread> workers_;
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
    // Never destroyed: its threads may still be finishing work when the process exits.
    static auto* queue = new std::shared_ptr<DispatchQueue>(concurrent("global", 4));
    return *queue;
}

struct DispatchGroup::Impl {
    std::mutex mutex;
    int count = 0;
    std::vector<Task> waiting;
};

DispatchGroup::DispatchGroup() : impl_(std::make_shared<Impl>()) {}

std::shared_ptr<DispatchGroup> DispatchGroup::create() { return std::shared_ptr<DispatchGroup>(new DispatchGroup()); }

void DispatchGroup::enter() {
    std::lock_guard lock(impl_->mutex);
    ++impl_->count;
}

void DispatchGroup::leave() {
    std::vector<Task> ready;
    {
        std::lock_guard lock(impl_->mutex);
        // A leave() without a matching enter() is ignored, so the count stays at zero or above.
        if (impl_->count > 0) --impl_->count;
        // The swap empties the list, so a waiting task is dispatched once even if the group is
        // entered and left again.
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
    // Nothing is pending, so the task goes to the main loop at once, outside the lock.
    dispatchMain(std::move(task));
}

}  // namespace plat
