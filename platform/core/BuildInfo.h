#pragma once

// Values fixed when the program was built (see platform/BuildInfo.cpp.in).
namespace plat::buildinfo {

const char* shortVersion();
const char* buildNumber();
// Where the bundled resources lie; VELMORA_RESOURCES overrides it at run time (see Bundle).
const char* resourceDir();
const char* defaultSettingsJson();

}  // namespace plat::buildinfo
