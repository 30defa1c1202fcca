/*
 * Reads a store's file into one of three outcomes and renames a file whose content the caller
 * rejects. A read fills the text, leaves the default missing state, or gives a reason, which is
 * logged through a process-wide record that holds back repeats. Judging the content is left to the
 * caller, so moveDamagedFileAside comes after a read that succeeded and takes the caller's
 * description of the problem.
 */
#include "platform/storage/StoredFile.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"

namespace plat::stored {
namespace fs = std::filesystem;
namespace {

std::string describeReadError(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "permission denied";
        case EISDIR:
            return "it is a folder, not a file";
        default:
            return std::strerror(error);
    }
}

// The last problem reported for each path, so that a store read at every call reports it once.
class Reported {
public:
    // True when the problem differs from the last one held for this path: "permission denied"
    // twice and then a folder gives true, false, true.
    bool firstTime(const fs::path& path, const std::string& problem) {
        std::lock_guard lock(mutex_);
        auto [it, inserted] = problems_.try_emplace(path.string(), problem);
        if (inserted) return true;
        if (it->second == problem) return false;
        it->second = problem;
        return true;
    }
    void clear(const fs::path& path) {
        std::lock_guard lock(mutex_);
        problems_.erase(path.string());
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> problems_;
};

Reported& reported() {
    static Reported r;
    return r;
}

}  // namespace

Contents read(const fs::path& path, const std::string& what) {
    Contents contents;
    int error = 0;
    auto text = readFile(path, &error);
    if (text) {
        contents.state = Contents::State::Read;
        contents.text = std::move(*text);
        // Forgetting the path after a good read lets the same problem be reported again if it
        // returns.
        reported().clear(path);
        return contents;
    }
    if (error == ENOENT) {
        reported().clear(path);
        return contents;
    }
    contents.state = Contents::State::Unreadable;
    contents.problem = describeReadError(error);
    if (reported().firstTime(path, contents.problem))
        LOG_ERROR("{}: cannot read {}: {}; it is left as it is and nothing is written over it", what,
                  path.string(), contents.problem);
    return contents;
}

std::optional<fs::path> moveDamagedFileAside(const fs::path& path, const std::string& what,
                                             const std::string& problem) {
    const auto stamp = std::to_string(static_cast<long long>(currentClock().wallNow()));
    fs::path target;
    std::error_code ec;
    // rename would replace an existing target, so an unused name is looked for first: with stamp
    // 100 it tries ".damaged-100", then ".damaged-100-1", then ".damaged-100-2".
    for (int n = 0;; ++n) {
        target = path.string() + ".damaged-" + stamp + (n ? "-" + std::to_string(n) : "");
        if (!fs::exists(target, ec)) break;
    }
    fs::rename(path, target, ec);
    if (ec) {
        LOG_ERROR("{}: {} is damaged ({}) and could not be moved aside: {}", what, path.string(), problem,
                  ec.message());
        return std::nullopt;
    }
    LOG_ERROR("{}: {} is damaged ({}); moved to {}", what, path.string(), problem, target.string());
    return target;
}

}  // namespace plat::stored
