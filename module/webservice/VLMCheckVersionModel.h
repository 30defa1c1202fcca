#pragma once

#include <string>

// A version the service announces, and whether updating to it is required.
struct VLMCheckVersionModel {
    std::string version;
    bool force = false;
};
