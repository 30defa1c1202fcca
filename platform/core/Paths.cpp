/*
 * Works out each folder anew from the environment at the time of the call. Nothing is cached and
 * no folder is created here, so a variable changed between two calls can change the answer.
 */
#include "platform/core/Paths.h"

#include <cstdlib>

#include "platform/core/BuildInfo.h"

namespace plat {
namespace fs = std::filesystem;
namespace {

// An unset variable comes back as an empty string, so callers handle unset and empty alike.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// With the override home at /tmp/t the caches go to /tmp/t/caches, without the product name.
// Otherwise XDG_CACHE_HOME=/var/c gives /var/c/<product>; a relative value is ignored, as it would
// depend on the working directory, and ~/.cache/<product> is used.
fs::path xdg(const char* variable, const char* fallbackBelowHome, const char* belowHome) {
    if (auto home = buildinfo::environment("HOME"); !home.empty()) return fs::path(home) / belowHome;
    if (auto dir = env(variable); !dir.empty() && fs::path(dir).is_absolute())
        return fs::path(dir) / buildinfo::productName();
    auto home = env("HOME");
    if (home.empty()) home = fs::temp_directory_path().string();
    return fs::path(home) / fallbackBelowHome / buildinfo::productName();
}

}  // namespace

fs::path Paths::cachesDir() {
    return xdg("XDG_CACHE_HOME", ".cache", "caches");
}
fs::path Paths::logsDir() {
    return cachesDir() / "Logs";
}
fs::path Paths::webPicturesDir() {
    return cachesDir() / "Web pictures";
}
fs::path Paths::configDir() {
    return xdg("XDG_CONFIG_HOME", ".config", "config");
}
fs::path Paths::dataDir() {
    return xdg("XDG_DATA_HOME", ".local/share", "data");
}
fs::path Paths::userDefaultsFile() {
    return configDir() / "user-defaults.json";
}
fs::path Paths::keychainDir() {
    return dataDir() / "keychain";
}

fs::path Paths::picturesDir() {
    if (auto home = buildinfo::environment("HOME"); !home.empty()) return fs::path(home) / "pictures";
    if (auto dir = env("XDG_PICTURES_DIR"); !dir.empty() && fs::path(dir).is_absolute()) return dir;
    auto home = env("HOME");
    // Without any home the pictures go below the system's temporary folder.
    if (home.empty()) home = fs::temp_directory_path().string();
    return fs::path(home) / "Pictures";
}

fs::path Paths::resourcesDir() {
    if (auto dir = buildinfo::environment("RESOURCES"); !dir.empty()) return dir;
    return buildinfo::resourceDir();
}

}  // namespace plat
