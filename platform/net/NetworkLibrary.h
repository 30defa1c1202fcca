#pragma once

namespace plat {

// Opens the HTTP library now rather than at the first request or address, e.g. from a thread while
// the window opens. Any thread; later calls do nothing.
void preloadNetworkLibrary();

}  // namespace plat
