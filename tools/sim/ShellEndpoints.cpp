/*
 * Serves an empty JSON list, meaning no advertisement, at ads/.
 */
#include "tools/sim/ShellEndpoints.h"

#include "tools/sim/WebService.h"

namespace sim {

void installShellEndpoints(WebService& service) {
    service.serveJson("ads/", plat::Json::array());
}

}  // namespace sim
