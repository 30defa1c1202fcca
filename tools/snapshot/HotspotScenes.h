#pragma once

#include <string>

#include "tools/snapshot/Scenes.h"

// The hotspot finder with the simulator's hotspots around a user in the city centre:
// "hotspot-map-far" and "hotspot-map-near" (clusters at zoom 11 and 13), "hotspot-route" (a picked
// hotspot with its walking route along the simulated streets) and "hotspot-list" (the nearest list).
// A null root for any other name. Runs the main loop until the screen has settled.
scenes::Scene makeHotspotScene(const std::string& name);
