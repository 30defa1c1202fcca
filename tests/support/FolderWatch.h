#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

namespace vtest {

// Waits on files that another process writes: a condition on them is looked at again each time
// something in their folder is created, written or moved in, instead of at fixed intervals.
class FolderWatch {
public:
    explicit FolderWatch(const std::filesystem::path& folder) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(),
                                          IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~FolderWatch() {
        if (fd_ >= 0) close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Until `done` holds; false when `limit` passes first.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (done()) return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return done();
            // Without a watch (no inotify) the condition is looked at every 50 ms.
            pollfd entry{fd_, POLLIN, 0};
            const int wait = static_cast<int>(fd_ >= 0 ? left.count() : std::min<long>(left.count(), 50));
            if (::poll(&entry, fd_ >= 0 ? 1 : 0, wait) > 0) drain();
        }
    }

private:
    void drain() const {
        char buffer[4096];
        while (read(fd_, buffer, sizeof buffer) > 0) {
        }
    }

    int fd_;
};

}  // namespace vtest
