#include "platform/core/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace plat {
namespace fs = std::filesystem;

DataFolderLock::DataFolderLock() : file_(Paths::dataDir() / "lock") {
    if (!createFolders(file_.parent_path())) {
        problem_ = "cannot make the folder " + file_.parent_path().string();
        return;
    }
    // Close-on-exec: an inherited descriptor would keep the lock while a child outlives the program.
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        problem_ = "cannot open " + file_.string() + ": " + std::strerror(errno);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fd_ = fd;
        return;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        heldElsewhere_ = true;
    else
        problem_ = "cannot lock " + file_.string() + ": " + std::strerror(error);
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t removePageFoldersLeftBehind(const DataFolderLock& lock) {
    if (!lock.held()) return 0;
    const fs::path folder = Paths::webPicturesDir();
    std::vector<fs::path> left;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        left.push_back(it->path());
    std::size_t removed = 0;
    for (const auto& path : left) {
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
