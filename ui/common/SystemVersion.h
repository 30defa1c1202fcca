#pragma once

#include <string>

// Whether the device's system version is `minimum` or later (see plat::versionAtLeast).
bool systemVersionAtLeast(const std::string& minimum);
