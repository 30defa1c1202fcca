#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Shared by the files of user defaults and keychain.
namespace plat::stored {

// Renames a file that cannot be read to "<name>.damaged-<time>" so that the next write does not destroy
// what is in it, and reports it. The new path, or nothing when the rename failed.
std::optional<std::filesystem::path> moveDamagedFileAside(const std::filesystem::path& path,
                                                          const std::string& what, const std::string& problem);

}  // namespace plat::stored
