#pragma once

#include <chrono>

#include "platform/core/Json.h"
#include "platform/core/Time.h"
#include "tools/sim/CityFeedEndpoints.h"

namespace sim {

class Simulator;

// The car parks of the city centre with their free spaces ("api/info/carpark").
inline constexpr const char* kCarParkPath = "api/info/carpark";

plat::Json carParkAnswer();

// Serves the usual answer.
void installCarParkEndpoints(Simulator& simulator);
// The endpoint answers with `fault` until installed again; a slow answer waits `delay` unless the
// simulator releases its waits.
void serveCarParkFault(Simulator& simulator, FeedFault fault, plat::Seconds delay = std::chrono::hours(1));

}  // namespace sim
