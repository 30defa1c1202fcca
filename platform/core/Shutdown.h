#pragma once

namespace plat {

// Ends the platform's background work in a fixed order, before the process exits (and after each
// test): the network stops taking transfers and its thread is joined, dropping transfers still
// running; every worker queue runs what is queued and its threads are joined; the singletons go; what
// their destructors queued runs and is joined too. Main thread.
void shutdown();

// Lets the network take transfers again after shutdown() (test fixtures, before the next test).
void resumeAfterShutdown();

}  // namespace plat
