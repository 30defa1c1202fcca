#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace plat {

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Writes to a temporary file beside `path`, syncs it and renames it over `path`, so a reader sees the
// old file or the new one, never a half-written one. Creates missing parent folders. False on failure,
// with the previous file untouched.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0644);

}  // namespace plat
