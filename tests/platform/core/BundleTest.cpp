/*
 * Looks up resources in a small folder tree made for each test, and reads the app's identity and
 * version. VELMORA_RESOURCES leads Bundle to that tree, so the variable is set once the files
 * exist and cleared before the base class cleans up. The identity checks compare with the build
 * info and with a changed setting.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/BuildInfo.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Bundle.h"
#include "platform/core/Files.h"
#include "tests/support/PlatformFixture.h"

namespace {

using plat::Bundle;

class BundleTest : public vtest::PlatformFixture {
protected:
    void SetUp() override {
        vtest::PlatformFixture::SetUp();
        root_ = home() / "bundle";
        // top.png exists at two levels and shared.json in two folders, so the lookup order
        // matters. b is written before a, which rules out creation order as the reason a wins.
        for (const char* file : {"top.png", "images/top.png", "images/icon_nav_back.png", "b/shared.json",
                                 "a/shared.json", "strings/zh-Hans.strings"})
            ASSERT_TRUE(plat::writeFileAtomically(root_ / file, file));
        ASSERT_TRUE(plat::writeFileAtomically(home() / "secret.txt", "outside"));
        setenv("VELMORA_RESOURCES", root_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VELMORA_RESOURCES");
        vtest::PlatformFixture::TearDown();
    }
    std::filesystem::path root_;
};

TEST_F(BundleTest, FindsResourcesAtTheTopFirstThenInFoldersByName) {
    EXPECT_EQ(Bundle::resourcePath(), root_);
    EXPECT_EQ(Bundle::pathForResource("top", "png"), root_ / "top.png");
    EXPECT_EQ(Bundle::pathForResource("icon_nav_back", "png"), root_ / "images" / "icon_nav_back.png");
    EXPECT_EQ(Bundle::pathForResource("shared", "json"), root_ / "a" / "shared.json");
    EXPECT_EQ(Bundle::pathForResource("zh-Hans.strings", ""), root_ / "strings" / "zh-Hans.strings");
    // Two of these point at real files: "../secret" leads to secret.txt beside the root, and
    // "images/top" to a file inside it. Both must fail, since a name may not carry a path.
    for (auto [name, ext] : {std::pair{"missing", "png"},
                             {"top", "jpg"},
                             {"../secret", "txt"},
                             {"", "png"},
                             {"images/top", "png"},
                             {"..", ""}})
        EXPECT_FALSE(Bundle::pathForResource(name, ext)) << name << "." << ext;
}

TEST_F(BundleTest, IdentityAndVersionComeFromTheBuild) {
    EXPECT_EQ(Bundle::bundleIdentifier(), "com.tarvelion.velmora");
    EXPECT_EQ(Bundle::shortVersionString(), plat::buildinfo::shortVersion());
    EXPECT_EQ(Bundle::buildNumber(), plat::buildinfo::buildNumber());
    EXPECT_FALSE(Bundle::shortVersionString().empty());
    plat::BuildSettings::shared().set("bundleIdentifier", "com.example.test");
    EXPECT_EQ(Bundle::bundleIdentifier(), "com.example.test");
}

}  // namespace
