#include "tools/sim/ResourceEndpoints.h"

#include "tools/sim/WebService.h"

namespace sim {

void installResourceEndpoints(WebService& /*service*/) {}

}  // namespace sim
