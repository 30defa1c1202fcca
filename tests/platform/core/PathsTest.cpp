/*
 * Checks where the platform layer places its folders and files: under VELMORA_HOME when it is set,
 * otherwise under the XDG variables or HOME, with a separate override for resources. One table
 * pairs each getter with its expected suffixes, and the first two tests walk it, so a new location
 * needs one more row there. The tests change variables through the fixture's guard and call the
 * getters after each change, so they hold only while paths are worked out from the current
 * environment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/core/BuildInfo.h"
#include "platform/core/Paths.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/PlatformFixture.h"

namespace {

using plat::Paths;
namespace fs = std::filesystem;

class PathsTest : public vtest::PlatformFixture {
protected:
    // Restores the variables before the base fixture tears down, so that its cleanup does not run
    // with this test's values, such as an unset VELMORA_HOME.
    void TearDown() override {
        env_.restore();
        vtest::PlatformFixture::TearDown();
    }
    vtest::EnvGuard env_;
};

struct Location {
    const char* name;
    std::function<fs::path()> get;
    const char* belowVelmoraHome;
    const char* xdgVariable;  // empty: not an XDG folder
    const char* belowXdg;
    const char* belowHomeWithoutXdg;
};

const Location kLocations[] = {
    {"caches", Paths::cachesDir, "caches", "XDG_CACHE_HOME", "velmora", ".cache/velmora"},
    {"logs", Paths::logsDir, "caches/Logs", "XDG_CACHE_HOME", "velmora/Logs", ".cache/velmora/Logs"},
    {"web pictures", Paths::webPicturesDir, "caches/Web pictures", "XDG_CACHE_HOME", "velmora/Web pictures",
     ".cache/velmora/Web pictures"},
    {"config", Paths::configDir, "config", "XDG_CONFIG_HOME", "velmora", ".config/velmora"},
    {"defaults", Paths::userDefaultsFile, "config/user-defaults.json", "XDG_CONFIG_HOME",
     "velmora/user-defaults.json", ".config/velmora/user-defaults.json"},
    {"data", Paths::dataDir, "data", "XDG_DATA_HOME", "velmora", ".local/share/velmora"},
    {"keychain", Paths::keychainDir, "data/keychain", "XDG_DATA_HOME", "velmora/keychain",
     ".local/share/velmora/keychain"},
};

// Relies on the fixture for VELMORA_HOME. The XDG variables are set only to show that they lose
// against it.
TEST_F(PathsTest, VelmoraHomeMovesEveryLocation) {
    env_.set("XDG_CACHE_HOME", "/xdg/cache");
    env_.set("XDG_CONFIG_HOME", "/xdg/config");
    env_.set("XDG_DATA_HOME", "/xdg/data");
    for (const auto& l : kLocations) EXPECT_EQ(l.get(), home() / l.belowVelmoraHome) << l.name;
}

TEST_F(PathsTest, WithoutVelmoraHomeLocationsFollowXdgAndIgnoreRelativeXdgValues) {
    env_.set("VELMORA_HOME", std::nullopt);
    env_.set("HOME", "/home/tester");
    for (const auto& l : kLocations) {
        SCOPED_TRACE(l.name);
        // The value differs per row. For "logs", XDG_CACHE_HOME becomes /xdg/logs and the result
        // /xdg/logs/velmora/Logs; with a relative or unset value it is
        // /home/tester/.cache/velmora/Logs.
        env_.set(l.xdgVariable, "/xdg/" + std::string(l.name));
        EXPECT_EQ(l.get(), fs::path("/xdg/" + std::string(l.name)) / l.belowXdg);
        env_.set(l.xdgVariable, "relative/dir");
        EXPECT_EQ(l.get(), fs::path("/home/tester") / l.belowHomeWithoutXdg);
        env_.set(l.xdgVariable, std::nullopt);
        EXPECT_EQ(l.get(), fs::path("/home/tester") / l.belowHomeWithoutXdg);
    }
}

TEST_F(PathsTest, ResourcesComeFromTheBuildUnlessOverridden) {
    env_.set("VELMORA_RESOURCES", std::nullopt);
    EXPECT_EQ(Paths::resourcesDir(), fs::path(plat::buildinfo::resourceDir()));
    // Looks for a real file as well, since a compiled-in path could match itself and still lead
    // nowhere.
    EXPECT_TRUE(fs::exists(Paths::resourcesDir() / "strings" / "zh-Hans.strings"));
    env_.set("VELMORA_RESOURCES", (home() / "res").string());
    EXPECT_EQ(Paths::resourcesDir(), home() / "res");
}

}  // namespace
