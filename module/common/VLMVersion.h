#pragma once

#include <string>

// The application's version as the build set it.
class VLMVersion {
public:
    // The short version ("1.0.0").
    static std::string version();
    // The short version followed by the build number in parentheses ("1.0.0(17)").
    static std::string buildVersion();
};
