#pragma once

namespace sim {

class WebService;

// What the application asks the web service for as it starts: the advertisement list of a spot
// ("/ads/?spot=...", no advertisement by default) and the portal's navigation list
// ("api/content/nav"). Tests serve other answers on the same paths.
void installShellEndpoints(WebService& service);

}  // namespace sim
