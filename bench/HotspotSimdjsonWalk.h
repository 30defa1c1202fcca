#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "module/resources/VLMWiFiInfo.h"

// The yardstick of the hotspot file reader: a plain simdjson On-Demand walk of the same file into the
// same entries, with a parser kept across calls. It looks up the members it needs and skips the rest
// unchecked, as a walk that trusts its input would.
std::vector<VLMWiFiInfo> simdjsonWalkHotspotFile(const std::filesystem::path& path);

// The kernels simdjson runs here, for this walk and the program's reader alike (both are built from the
// same header with the same flags): the first stage's, which simdjson chooses at run time for the
// processor, and the On-Demand walk's, which is built in for the kernel the compile flags allow.
std::string simdjsonKernels();
