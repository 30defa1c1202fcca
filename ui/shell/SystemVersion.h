#pragma once

#include <string>

// Whether `version` is `minimum` or later, compared number by number ("10.0" is later than "9.0");
// a part that is not a number counts as 0.
bool versionAtLeast(const std::string& version, const std::string& minimum);
// The same for the device's system version.
bool systemVersionAtLeast(const std::string& minimum);
