/*
 * Answers who the program is from the build settings, the build's fixed values and the process's
 * own link, and finds resource files by name. Lookups go to the file system anew on each call;
 * nothing is cached.
 */
#include "platform/core/Bundle.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/core/BuildInfo.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Paths.h"

namespace plat {
namespace fs = std::filesystem;

std::string Bundle::bundleIdentifier() {
    return BuildSettings::shared().string("bundleIdentifier",
                                          std::string("org.example.") + buildinfo::productName());
}

std::string Bundle::vendorIdentifier() {
    const std::string id = bundleIdentifier();
    // "org.example.app" gives "org.example"; an identifier without a dot is returned whole.
    const auto dot = id.rfind('.');
    return dot == std::string::npos ? id : id.substr(0, dot);
}

std::string Bundle::shortVersionString() {
    return buildinfo::shortVersion();
}

std::string Bundle::buildNumber() {
    return buildinfo::buildNumber();
}

fs::path Bundle::resourcePath() {
    return Paths::resourcesDir();
}

std::optional<fs::path> Bundle::pathForResource(const std::string& name, const std::string& ext) {
    if (name.empty()) return std::nullopt;
    const std::string file = ext.empty() ? name : name + "." + ext;
    // A plain file name only: no folders, no way out of the resources.
    if (file.find('/') != std::string::npos || file.find('\0') != std::string::npos || file == "." ||
        file == "..")
        return std::nullopt;
    const fs::path root = resourcePath();
    // Taking errors in ec keeps a missing resources folder from throwing: the loop sees no entries
    // and the result is nothing.
    std::error_code ec;
    if (fs::is_regular_file(root / file, ec)) return root / file;
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(root, ec))
        if (entry.is_directory(ec)) folders.push_back(entry.path());
    // The system lists folders in no fixed order; sorting makes the same file win each time when
    // two folders hold one of that name.
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders)
        if (fs::is_regular_file(folder / file, ec)) return folder / file;
    return std::nullopt;
}

std::string Bundle::executableName() {
    std::error_code ec;
    // Linux's link to the running executable.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.filename().empty()) return bundleIdentifier();
    return exe.filename().string();
}

}  // namespace plat
