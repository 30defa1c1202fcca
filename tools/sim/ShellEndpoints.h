#pragma once

namespace sim {

class WebService;

// What the application asks the web service for as it starts: the advertisement list of a spot
// ("/ads/?spot=...", no advertisement by default). Tests serve other answers on the same path.
void installShellEndpoints(WebService& service);

}  // namespace sim
