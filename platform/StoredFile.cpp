/*
 * Renames a damaged file to a free name beside it, so that its content is kept and its old path
 * can be written again.
 */
#include "platform/StoredFile.h"

#include <system_error>

#include "platform/Clock.h"
#include "platform/Log.h"

namespace plat::stored {
namespace fs = std::filesystem;

std::optional<fs::path> moveDamagedFileAside(const fs::path& path, const std::string& what, const std::string& problem) {
    const auto stamp = std::to_string(static_cast<long long>(currentClock().wallNow()));
    fs::path target;
    std::error_code ec;
    for (int n = 0;; ++n) {
        // With stamp 50, "a" becomes "a.damaged-50", then "a.damaged-50-1" if that is taken;
        // rename would otherwise replace the earlier copy.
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
