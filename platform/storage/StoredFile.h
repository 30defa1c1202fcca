#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Shared by the files of user defaults and keychain.
namespace plat::stored {

// A stored file as read from disk.
struct Contents {
    enum class State {
        Missing,     // no file: nothing stored yet
        Read,        // `text` holds it
        Unreadable,  // it is there but cannot be read (no permission, a folder, an I/O error)
    };
    State state = State::Missing;
    std::string text;
    std::string problem;  // why it could not be read
};

// Reads a stored file. A file that cannot be read is reported as such (not as damaged) with the
// reason, once for as long as the reason stays the same; its caller must not write over it.
Contents read(const std::filesystem::path& path, const std::string& what);

// Renames a file whose content cannot be understood to "<name>.damaged-<time>" so that the next write
// does not destroy what is in it, and reports it. The new path, or nothing when the rename failed.
std::optional<std::filesystem::path> moveDamagedFileAside(const std::filesystem::path& path,
                                                          const std::string& what,
                                                          const std::string& problem);

}  // namespace plat::stored
