/*
 * Claims the data, settings and caches folders for this process, and clears page folders an
 * earlier run left. The constructor first makes and opens the folders, then locks them in turn;
 * any failure closes what was opened and leaves the reason in the state. The descriptors in fds_
 * carry the locks until the destructor closes them. The cleanup asks for the lock object as proof
 * that it may delete.
 */
#include "platform/core/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace plat {
namespace fs = std::filesystem;

DataFolderLock::DataFolderLock() {
    struct Folder {
        std::string name;
        fs::path path;
        int fd = -1;
        dev_t device = 0;
        ino_t inode = 0;
    };
    std::vector<Folder> folders = {{"data folder", Paths::dataDir()},
                                   {"settings folder", Paths::configDir()},
                                   {"caches folder", Paths::cachesDir()}};
    // Closing the descriptors also drops the locks already taken, which makes it all or none. fds_
    // is still empty then, so the destructor does not close them twice.
    const auto stop = [&](const Folder& folder, State state, std::string problem) {
        state_ = state;
        folder_ = folder.path;
        folderName_ = folder.name;
        problem_ = std::move(problem);
        for (const auto& each : folders)
            if (each.fd >= 0) ::close(each.fd);
    };
    for (auto& folder : folders) {
        const std::string named = "the " + folder.name + " " + folder.path.string();
        if (!createFolders(folder.path)) {
            stop(folder, State::CannotLock, "cannot make " + named);
            return;
        }
        // Read-only, as a folder opens, and close-on-exec: an inherited descriptor would keep the lock
        // while a child outlives the program.
        folder.fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat about {};
        if (folder.fd < 0 || ::fstat(folder.fd, &about) != 0) {
            // Saved at once, since building the message may change errno.
            const int error = errno;
            stop(folder, State::CannotLock, "cannot open " + named + ": " + std::strerror(error));
            return;
        }
        // Device and inode name the folder itself whatever path led to it; they are gathered for
        // all folders before the first lock so they can be compared.
        folder.device = about.st_dev;
        folder.inode = about.st_ino;
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const Folder& folder = folders[i];
        // One before under another name: a second flock of it would meet the first.
        if (std::any_of(folders.begin(), folders.begin() + static_cast<std::ptrdiff_t>(i),
                        [&](const Folder& before) {
                            return before.device == folder.device && before.inode == folder.inode;
                        }))
            continue;
        if (::flock(folder.fd, LOCK_EX | LOCK_NB) == 0) continue;
        const int error = errno;
        const std::string named = "the " + folder.name + " " + folder.path.string();
        // With LOCK_NB this error means the lock is taken; others mean that locking itself failed.
        if (error == EWOULDBLOCK)
            stop(folder, State::HeldElsewhere, "another process holds " + named);
        else
            stop(folder, State::CannotLock, "cannot lock " + named + ": " + std::strerror(error));
        return;
    }
    // A folder skipped as a duplicate has its descriptor kept too, so that it is closed in the
    // end.
    for (const auto& folder : folders) fds_.push_back(folder.fd);
    state_ = State::Held;
}

DataFolderLock::~DataFolderLock() {
    for (const int fd : fds_) ::close(fd);
}

std::size_t removePageFoldersLeftBehind(const DataFolderLock& lock) {
    if (!lock.held()) return 0;
    const fs::path folder = Paths::webPicturesDir();
    std::vector<fs::path> left;
    std::error_code ec;
    // Paths are collected first, because removing entries during the walk could upset it. A folder
    // that cannot be read ends the loop and gives 0.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        left.push_back(it->path());
    std::size_t removed = 0;
    for (const auto& path : left) {
        // An error of its own for each path: one that cannot be removed is logged and the rest
        // still go.
        std::error_code failed;
        fs::remove_all(path, failed);
        if (failed)
            LOG_WARN("cannot remove {}, a page folder an earlier run left: {}", path.string(),
                     failed.message());
        else
            ++removed;
    }
    if (removed) LOG_INFO("removed {} page folders of pictures an earlier run left", removed);
    return removed;
}

}  // namespace plat
