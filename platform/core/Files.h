#pragma once

#include <sys/types.h>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The whole file, or nothing when it cannot be read; then `error` (when given) holds the errno value
// (ENOENT when it is missing, EACCES when it may not be read, EISDIR for a folder).
std::optional<std::string> readFile(const std::filesystem::path& path, int* error = nullptr);

// Whether a write waits until the bytes are on the disk. A file that may be lost (a cache entry that
// checks itself when read) need not wait.
enum class Durability { Synced, Unsynced };

// Writes to a temporary file beside `path`, syncs it and renames it over `path`, so a reader sees the
// old file or the new one, never a half-written one. Creates missing parent folders for the owner
// alone. False on failure, with the previous file untouched. What the program keeps is the user's
// own: files are readable by the owner only unless a caller asks otherwise. The first write into a
// folder in a process removes the temporary files that killed writes left there
// (removeStaleTempFiles), so no writer needs to.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0600,
                         Durability durability = Durability::Synced);

// Whether `name` is that of a temporary file of writeFileAtomically ("<name>.tmp-XXXXXX").
bool isAtomicWriteTempName(const std::string& name);

// Removes the temporary files of writeFileAtomically that a killed process left in `folder` (not below
// it): those older than this process, so that a write of this process in progress is never touched.
// The number removed. For a store that reads its folder before it first writes there.
std::size_t removeStaleTempFiles(const std::filesystem::path& folder);

// Creates the folder and its missing parents with `mode` (folders that exist keep theirs). True when
// the folder exists afterwards.
bool createFolders(const std::filesystem::path& path, mode_t mode = 0700);

}  // namespace plat
