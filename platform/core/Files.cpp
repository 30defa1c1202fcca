#include "platform/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <string_view>

namespace plat {
namespace fs = std::filesystem;

std::optional<std::string> readFile(const fs::path& path, int* error) {
    int ignored = 0;
    int& failure = error ? *error : ignored;
    failure = 0;
    // POSIX calls rather than a stream: a stream takes a folder for an empty file and hides read errors.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failure = errno;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        failure = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    if (S_ISREG(st.st_mode)) out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

namespace {

// When the process started, near enough: file times come from a coarse clock, so a second of margin
// keeps this process's own temporary files newer than it.
const fs::file_time_type kProcessStart = fs::file_time_type::clock::now() - std::chrono::seconds(1);

// Marks the folder as swept of stale temporary files in this process; true when it was not yet.
bool markSwept(const fs::path& folder) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    std::error_code ec;
    fs::path key = fs::absolute(folder, ec);
    if (ec) key = folder;
    std::lock_guard lock(mutex);
    return swept.insert(key.lexically_normal().string()).second;
}

std::size_t sweepStaleTempFiles(const fs::path& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code itemError;
        if (!entry.is_regular_file(itemError) || !isAtomicWriteTempName(entry.path().filename().string()))
            continue;
        const auto time = entry.last_write_time(itemError);
        if (itemError || time >= kProcessStart) continue;
        if (fs::remove(entry.path(), itemError)) ++removed;
    }
    return removed;
}

}  // namespace

bool writeFileAtomically(const fs::path& path, std::string_view bytes, mode_t mode, Durability durability) {
    const bool synced = durability == Durability::Synced;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (path.has_parent_path()) createFolders(folder);
    // A killed write leaves its temporary file behind; the first write into a folder clears those.
    if (markSwept(folder)) sweepStaleTempFiles(folder);
    std::string temp = path.string() + ".tmp-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = fchmod(fd, mode) == 0;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    ok = ok && (!synced || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    if (!synced) return true;
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool isAtomicWriteTempName(const std::string& name) {
    constexpr std::string_view marker = ".tmp-";
    constexpr std::size_t kRandom = 6;  // mkstemp's XXXXXX
    const std::size_t at = name.rfind(marker);
    return at != std::string::npos && at > 0 && name.size() == at + marker.size() + kRandom;
}

std::size_t removeStaleTempFiles(const fs::path& folder) {
    markSwept(folder);
    return sweepStaleTempFiles(folder);
}

bool createFolders(const fs::path& path, mode_t mode) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    if (path.has_parent_path() && path.parent_path() != path && !createFolders(path.parent_path(), mode))
        return false;
    // mkdir, unlike std::filesystem, takes the mode at creation, so the folder is never open to others.
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
    return fs::is_directory(path, ec);
}

}  // namespace plat
