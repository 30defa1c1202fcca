#pragma once

#include <functional>

namespace plat {

// Ends the platform's background work in a fixed order, before the process exits (and after each
// test): the services that feed the queues from threads of their own (the network) stop first, in the
// order they registered, dropping what they still had running; then what waits to be written (a file of
// their data) is written, whatever the order of registration; every worker queue runs what is queued
// and its threads are joined; the singletons go; what their destructors queued runs and is joined too.
// Main thread.
void shutdown();
// Lets those services take work again after shutdown() (test fixtures, before the next test).
void resumeAfterShutdown();
// A service above this folder that shutdown() must stop before the queues are joined registers here,
// once, at static initialisation: `stop` ends and joins its thread, `resume` undoes that.
bool addShutdownStage(std::function<void()> stop, std::function<void()> resume);
// What must be written once every stage has stopped, before the queues are joined (so that what those
// services brought until they stopped is in), registers here, once, at static initialisation.
bool addShutdownWrite(std::function<void()> write);

}  // namespace plat
