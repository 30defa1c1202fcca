#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plat {

// The application's bundle: its identity, version and bundled resources (Paths::resourcesDir()).
class Bundle {
public:
    // The build setting "bundleIdentifier" (the build's default settings give it).
    static std::string bundleIdentifier();
    // The identifier without its last part: the vendor's reverse domain ("com.example").
    static std::string vendorIdentifier();
    // The short version ("1.0.0") and the build number, as the build set them.
    static std::string shortVersionString();
    static std::string buildNumber();
    // The running program's file name; the bundle identifier when it cannot be read.
    static std::string executableName();

    static std::filesystem::path resourcePath();
    // "name.ext" at the top of the resources or in one of their folders (top first, then folders in
    // name order); nothing when absent or when the name would leave the resources.
    static std::optional<std::filesystem::path> pathForResource(const std::string& name,
                                                                const std::string& ext);
};

}  // namespace plat
