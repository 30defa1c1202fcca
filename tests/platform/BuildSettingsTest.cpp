/*
 * Checks how the settings built into the program combine with an override file named by the
 * VELMORA_SETTINGS variable. loadWith() writes that file, points the variable at it and reloads
 * the shared settings, and the tests compare the result with the defaults parsed from the build
 * info. The settings object is shared by the whole process, so a change made by one step stays
 * until the next reload.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/BuildInfo.h"
#include "platform/BuildSettings.h"
#include "platform/Files.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/PlatformFixture.h"

namespace {

using plat::BuildSettings;
using plat::Json;

class BuildSettingsTest : public vtest::PlatformFixture {
protected:
    // Points VELMORA_SETTINGS at a file with `text` (nothing: no file) and reads the settings again.
    BuildSettings& loadWith(const std::optional<std::string>& text) {
        // With no text the path is only named, not cleared: a file left by an earlier call would
        // still be read.
        const auto path = home() / "settings.json";
        if (text) {
            EXPECT_TRUE(plat::writeFileAtomically(path, *text));
        }
        env_.set("VELMORA_SETTINGS", path.string());
        BuildSettings::shared().reload();
        return BuildSettings::shared();
    }
    static Json defaults() { return Json::parse(plat::buildinfo::defaultSettingsJson()); }

    void TearDown() override {
        env_.restore();
        vtest::PlatformFixture::TearDown();
    }
    vtest::EnvGuard env_;
};

TEST_F(BuildSettingsTest, FileMembersOverrideTheDefaultsOneByOne) {
    BuildSettings& s = loadWith(R"({"operatorHost": "ws.other.test", "connectTo": [":80:127.0.0.1:4000"],
                                    "networkStatus": {"ssid": "Velmora"}, "switch": true})");
    EXPECT_EQ(s.loadProblem(), "");
    EXPECT_EQ(s.string("operatorHost"), "ws.other.test");
    EXPECT_EQ(s.strings("connectTo"), std::vector<std::string>{":80:127.0.0.1:4000"});
    EXPECT_EQ(s.value("networkStatus"), (Json{{"ssid", "Velmora"}}));
    EXPECT_TRUE(s.boolean("switch"));
    // Members the file does not name keep the build's values.
    EXPECT_EQ(s.value("operatorTestHost"), defaults()["operatorTestHost"]);
    EXPECT_EQ(s.value("probeURL"), defaults()["probeURL"]);
    // Readers of the wrong kind give their fallback.
    EXPECT_EQ(s.string("switch", "fallback"), "fallback");
    // A reader of the wrong kind does not convert or throw: the host string reads as false and as
    // an empty list, and an unknown name gives null.
    EXPECT_FALSE(s.boolean("operatorHost"));
    EXPECT_TRUE(s.strings("operatorHost").empty());
    EXPECT_TRUE(s.value("absent").is_null());
}

TEST_F(BuildSettingsTest, BadOverrideFileIsReportedAndIgnored) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
    };
    for (const Case& c : {Case{"missing", std::nullopt}, Case{"not_json", "{\"operatorHost\": "},
                          Case{"array", "[{\"operatorHost\": \"x\"}]"}, Case{"text", "\"operatorHost\""},
                          Case{"empty", ""}}) {
        SCOPED_TRACE(c.name);
        // Removes the previous round's file, so that a case without text really finds none,
        // wherever it stands in the list.
        std::filesystem::remove(home() / "settings.json");
        BuildSettings& s = loadWith(c.text);
        EXPECT_NE(s.loadProblem(), "");
        // A bad file changes nothing at all. Even the array, which is valid JSON and names
        // operatorHost inside, is refused because its top level is not an object.
        EXPECT_EQ(s.all(), defaults());
        EXPECT_NE(allLogText().find(s.loadProblem()), std::string::npos);
    }
}

TEST_F(BuildSettingsTest, SetChangesThisProcessOnlyUntilReload) {
    BuildSettings::shared().set("operatorHost", "changed");
    EXPECT_EQ(BuildSettings::shared().string("operatorHost"), "changed");
    // set() touches only the values in memory, so reading the sources again drops the change and
    // the default returns.
    BuildSettings::shared().reload();
    EXPECT_EQ(BuildSettings::shared().value("operatorHost"), defaults()["operatorHost"]);
}

}  // namespace
