#include "platform/core/Shutdown.h"

#include "platform/core/DispatchQueue.h"
#include "platform/core/SharedInstance.h"
#include "platform/net/HttpEngine.h"

namespace plat {

void shutdown() {
    // Network first: nothing arrives for the queues afterwards.
    HttpEngine::close();
    DispatchQueue::joinAllWorkers();
    // No worker thread runs now: the singletons go with nothing else touching them.
    resetSharedInstances();
    DispatchQueue::joinAllWorkers();
}

void resumeAfterShutdown() {
    HttpEngine::open();
}

}  // namespace plat
