#pragma once

#include <string>

// Values fixed when the program was built (see BuildInfo.cpp.in): the platform learns the name of
// the program it serves from here, never from its own code.
namespace plat::buildinfo {

const char* shortVersion();
const char* buildNumber();
// Where the bundled resources lie; the environment's RESOURCES variable overrides it (see Paths).
const char* resourceDir();
const char* defaultSettingsJson();
// The program's name in folders and files ("name"), as people see it ("Name"), and the prefix of its
// environment variables.
const char* productName();
const char* displayName();
const char* environmentPrefix();
// The environment variable PREFIX_suffix, or empty.
std::string environment(const char* suffix);

}  // namespace plat::buildinfo
