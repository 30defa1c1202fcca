#include "platform/core/Shutdown.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/DispatchQueue.h"
#include "platform/core/SharedInstance.h"

namespace plat {

namespace {
struct Stage {
    std::function<void()> stop;
    std::function<void()> resume;
};
struct Stages {
    std::mutex mutex;
    std::vector<Stage> list;
    std::vector<std::function<void()>> writes;
};
// Function-local: stages register from other units' static initialisers.
Stages& stages() {
    static Stages instance;
    return instance;
}
std::vector<Stage> registeredStages() {
    std::lock_guard lock(stages().mutex);
    return stages().list;
}
std::vector<std::function<void()>> registeredWrites() {
    std::lock_guard lock(stages().mutex);
    return stages().writes;
}
}  // namespace

bool addShutdownStage(std::function<void()> stop, std::function<void()> resume) {
    std::lock_guard lock(stages().mutex);
    stages().list.push_back({std::move(stop), std::move(resume)});
    return true;
}

bool addShutdownWrite(std::function<void()> write) {
    std::lock_guard lock(stages().mutex);
    stages().writes.push_back(std::move(write));
    return true;
}

void shutdown() {
    // Feeding threads first: nothing arrives for the queues afterwards.
    for (const auto& stage : registeredStages()) stage.stop();
    for (const auto& write : registeredWrites()) write();
    DispatchQueue::joinAllWorkers();
    // No worker thread runs now: the singletons go with nothing else touching them.
    resetSharedInstances();
    DispatchQueue::joinAllWorkers();
}

void resumeAfterShutdown() {
    for (const auto& stage : registeredStages()) stage.resume();
}

}  // namespace plat
