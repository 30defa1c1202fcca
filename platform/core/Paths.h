#pragma once

#include <filesystem>

namespace plat {

// Every place the program keeps files. The environment's HOME variable (PREFIX_HOME, see BuildInfo) moves
// them all below one folder (tests use a temporary one); otherwise they follow the XDG base directories.
class Paths {
public:
    static std::filesystem::path cachesDir();  // $XDG_CACHE_HOME/<product>
    static std::filesystem::path logsDir();    // cachesDir()/Logs
    // cachesDir()/Web pictures: a folder for each open web page's kept pictures.
    static std::filesystem::path webPicturesDir();
    static std::filesystem::path configDir();  // $XDG_CONFIG_HOME/<product>
    static std::filesystem::path dataDir();    // $XDG_DATA_HOME/<product>
    static std::filesystem::path userDefaultsFile();
    static std::filesystem::path keychainDir();
    // The person's pictures: HOME/pictures under the environment's HOME, else $XDG_PICTURES_DIR, else
    // ~/Pictures (not the product's own folder).
    static std::filesystem::path picturesDir();
    // The bundled resources (strings, images, fixtures); PREFIX_RESOURCES overrides the built-in path.
    static std::filesystem::path resourcesDir();
};

}  // namespace plat
