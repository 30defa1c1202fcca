#pragma once

namespace sim {

class WebService;

// The operator's resource endpoints: the hotspot data file and the statistics and report uploads.
void installResourceEndpoints(WebService& service);

}  // namespace sim
