/*
 * Loads override files into the shared BuildSettings and checks which values win, what is reported
 * and what readers return. loadWith writes the file, points VELMORA_SETTINGS at it and reloads;
 * expected values come from the build's own default JSON, so they follow a change of defaults.
 * Problems show up in three places: loadProblem for a file that is unusable as a whole,
 * ignoredSettings for single members, and the log. Values placed with set skip the file, which
 * lets the tests reach the checks made when a setting is read.
 */
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

#include "platform/core/BuildInfo.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Files.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/PlatformFixture.h"

namespace {

using plat::BuildSettings;
using plat::Json;

// All tests here work on the one BuildSettings::shared() object, so a reference from loadWith and
// a direct call to shared() see the same values.
class BuildSettingsTest : public vtest::PlatformFixture {
protected:
    // Points VELMORA_SETTINGS at a file with `text` (nothing: no file) and reads the settings again.
    BuildSettings& loadWith(const std::optional<std::string>& text) {
        const auto path = home() / "settings.json";
        // Without text nothing is written, but a file from an earlier call is not deleted either;
        // a test that loads repeatedly has to remove it itself.
        if (text) {
            EXPECT_TRUE(plat::writeFileAtomically(path, *text));
        }
        // The variable must be set before reload, since that is when the settings are read again.
        env_.set("VELMORA_SETTINGS", path.string());
        BuildSettings::shared().reload();
        return BuildSettings::shared();
    }
    static Json defaults() { return Json::parse(plat::buildinfo::defaultSettingsJson()); }

    void TearDown() override {
        // Restored before the base class cleans up, so that its TearDown already runs with the
        // original environment.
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
    // Compares the whole object, so no member besides ssid may appear in it.
    EXPECT_EQ(s.value("networkStatus"), (Json{{"ssid", "Velmora"}}));
    EXPECT_TRUE(s.boolean("switch"));
    // Members the file does not name keep the build's values.
    EXPECT_EQ(s.value("operatorTestHost"), defaults()["operatorTestHost"]);
    EXPECT_EQ(s.value("probeURL"), defaults()["probeURL"]);
    // Readers of the wrong kind give their fallback.
    EXPECT_EQ(s.string("switch", "fallback"), "fallback");
    // A text is not converted to true, and on the next line a single text is not treated as a list
    // of one.
    EXPECT_FALSE(s.boolean("operatorHost"));
    EXPECT_TRUE(s.strings("operatorHost").empty());
    EXPECT_TRUE(s.value("absent").is_null());
}

// Covers a file that is absent, cut off in the middle, empty, or valid JSON whose top level is not
// an object. All end the same way: a problem is named and the build's settings stay complete.
TEST_F(BuildSettingsTest, BadOverrideFileIsReportedAndIgnored) {
    struct Case {
        const char* name;
        std::optional<std::string> text;
    };
    for (const Case& c : {Case{"missing", std::nullopt}, Case{"not_json", "{\"operatorHost\": "},
                          Case{"array", "[{\"operatorHost\": \"x\"}]"}, Case{"text", "\"operatorHost\""},
                          Case{"empty", ""}}) {
        SCOPED_TRACE(c.name);
        // Keeps the cases independent of their order: "missing" would otherwise read the file of a
        // case placed before it.
        std::filesystem::remove(home() / "settings.json");
        BuildSettings& s = loadWith(c.text);
        EXPECT_NE(s.loadProblem(), "");
        EXPECT_EQ(s.all(), defaults());
        // The log must carry the same wording that loadProblem returns, so rewording one without
        // the other fails here.
        EXPECT_NE(allLogText().find(s.loadProblem()), std::string::npos);
    }
}

// One row of the table below: an override file with a single bad member, the start of its expected
// report, and the value the setting should have afterwards.
struct WrongKind {
    const char* name;
    const char* file;          // the override file
    const char* reported;      // the one report
    const char* setting;       // what stays
    std::optional<Json> kept;  // nothing: the build's value; null: no value
};

// GoogleTest finds this overload through the type's namespace and prints the row's name when a
// case fails; without it the struct would appear as raw bytes.
void PrintTo(const WrongKind& c, std::ostream* os) {
    *os << c.name;
}

class BuildSettingsWrongKindTest : public BuildSettingsTest,
                                   public ::testing::WithParamInterface<WrongKind> {};

TEST_P(BuildSettingsWrongKindTest, MemberOfTheWrongKindIsReportedOnceAndTheDefaultKept) {
    const WrongKind& c = GetParam();
    // The reference has to be bound where it is declared, but EXPECT_NO_THROW is a statement and
    // yields no value. The lambda carries the result across in a pointer.
    BuildSettings& s = [&]() -> BuildSettings& {
        BuildSettings* loaded = nullptr;
        EXPECT_NO_THROW(loaded = &loadWith(c.file));
        return *loaded;
    }();
    EXPECT_EQ(s.loadProblem(), "");  // the other members apply
    // Every row also sets operatorTestHost to "other.test", which shows that one bad member does
    // not discard its neighbours.
    EXPECT_EQ(s.string("operatorTestHost"), "other.test");
    // An unset kept means the build's value, while a set but null one means the setting has no
    // value. For demoAccount given as a text the result is null; with a numeric phone it is
    // {"password": "pw"}.
    EXPECT_EQ(s.value(c.setting), c.kept ? *c.kept : defaults()[c.setting]);

    // Every reader copes with what is left.
    EXPECT_NO_THROW({
        s.string(c.setting);
        s.boolean(c.setting);
        s.integer(c.setting);
        s.strings(c.setting);
    });
    // Asserted, not just expected, because the next line reads element 0. It comes after the
    // readers have run, so it also shows that reading adds no second entry.
    ASSERT_EQ(s.ignoredSettings().size(), 1u);
    EXPECT_NE(s.ignoredSettings()[0].find(c.reported), std::string::npos) << s.ignoredSettings()[0];
    const std::string log = allLogText();
    const auto first = log.find(c.reported);
    ASSERT_NE(first, std::string::npos) << log;
    // Searching again from just past the first match finds any repeat, including one caused by the
    // four readers above.
    EXPECT_EQ(log.find(c.reported, first + 1), std::string::npos) << log;
}

// The last argument turns each row's name into part of the test name, so names must be unique and
// use only letters, digits and underscores. For portalHostTable one bad cell, such as the kind "1"
// or the host 7, rejects the whole table. In demoAccount and location just the bad member goes:
// latitude "27.2" is dropped and longitude 131.4 stays.
INSTANTIATE_TEST_SUITE_P(
    Settings, BuildSettingsWrongKindTest,
    ::testing::Values(
        WrongKind{"operatorHost_number", R"({"operatorHost": 5, "operatorTestHost": "other.test"})",
                  "setting operatorHost is not a text but a number; the build's value is used",
                  "operatorHost", std::nullopt},
        WrongKind{"probeURL_list", R"({"probeURL": ["http://a/ping"], "operatorTestHost": "other.test"})",
                  "setting probeURL is not a text but a list", "probeURL", std::nullopt},
        WrongKind{"portalHostTable_text", R"({"portalHostTable": "x", "operatorTestHost": "other.test"})",
                  "setting portalHostTable is not a list of [[host, ...], portal kind] rows but a text",
                  "portalHostTable", std::nullopt},
        WrongKind{"portalHostTable_kind_as_text",
                  R"({"portalHostTable": [[["a.test"], "1"]], "operatorTestHost": "other.test"})",
                  "setting portalHostTable is not a list of [[host, ...], portal kind] rows but a list",
                  "portalHostTable", std::nullopt},
        WrongKind{"portalHostTable_host_as_number",
                  R"({"portalHostTable": [[["a.test", 7], 1]], "operatorTestHost": "other.test"})",
                  "setting portalHostTable is not a list of [[host, ...], portal kind] rows",
                  "portalHostTable", std::nullopt},
        WrongKind{"connectTo_text",
                  R"({"connectTo": ":80:127.0.0.1:4000", "operatorTestHost": "other.test"})",
                  "setting connectTo is not a list of texts but a text", "connectTo", std::nullopt},
        WrongKind{"caFiles_number_inside", R"({"caFiles": ["/ca.pem", 1], "operatorTestHost": "other.test"})",
                  "setting caFiles is not a list of texts but a list", "caFiles", std::nullopt},
        WrongKind{"flag_as_text",
                  R"({"allowTestPortalInvalidCertificate": "yes", "operatorTestHost": "other.test"})",
                  "setting allowTestPortalInvalidCertificate is not true or false but a text",
                  "allowTestPortalInvalidCertificate", std::nullopt},
        WrongKind{"count_with_fraction", R"({"simHotspotCount": 2.5, "operatorTestHost": "other.test"})",
                  "setting simHotspotCount is not a whole number but a number", "simHotspotCount",
                  std::nullopt},
        WrongKind{"demoAccount_text",
                  R"({"demoAccount": "13800000000:pw", "operatorTestHost": "other.test"})",
                  "setting demoAccount is not an object but a text; it is ignored", "demoAccount", Json()},
        WrongKind{
            "demoAccount_phone_number",
            R"({"demoAccount": {"phone": 13800000000, "password": "pw"}, "operatorTestHost": "other.test"})",
            "setting demoAccount.phone is not a text but a number; it is ignored", "demoAccount",
            Json{{"password", "pw"}}},
        WrongKind{
            "location_latitude_text",
            R"({"location": {"latitude": "27.2", "longitude": 131.4}, "operatorTestHost": "other.test"})",
            "setting location.latitude is not a number but a text", "location", Json{{"longitude", 131.4}}},
        WrongKind{"networkStatus_list", R"({"networkStatus": ["wifi"], "operatorTestHost": "other.test"})",
                  "setting networkStatus is not an object but a list; it is ignored", "networkStatus",
                  Json()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuildSettingsTest, ReadersOfTheWrongKindGiveTheirFallbackAndReportOncePerSetting) {
    BuildSettings& s = BuildSettings::shared();
    // set accepts a value of the wrong kind, so here the report arises on reading and ends in "it
    // is not used", unlike the wording for a bad file.
    s.set("operatorHost", Json::array({1}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.string("operatorHost", "fallback"), "fallback");
    EXPECT_EQ(s.integer("operatorHost", 7), 7);  // another reader of the same setting: already reported
    // A number with a decimal point counts as whole when its fraction is zero: 12.0 reads as 12.
    s.set("simHotspotCount", 12.0);
    EXPECT_EQ(s.integer("simHotspotCount"), 12);
    // The largest 64-bit unsigned value is whole but too big for the reader, so the fallback -1
    // must come back instead of a wrapped number.
    s.set("simHotspotCount", Json(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ(s.integer("simHotspotCount", -1), -1);
    const std::string log = allLogText();
    const std::string report = "setting operatorHost is not a text but a list; it is not used";
    ASSERT_NE(log.find(report), std::string::npos) << log;
    // Three reads with string and one with integer came before this, yet the text may occur just
    // once.
    EXPECT_EQ(log.find(report, log.find(report) + 1), std::string::npos);
    EXPECT_NE(log.find("setting simHotspotCount is not a whole number"), std::string::npos);
}

// The counterpart to the wrong-kind table: valid nested values must pass the checks unchanged and
// leave no entry behind. The count 20.0 is accepted where 2.5 is refused.
TEST_F(BuildSettingsTest, AWellFormedHostTableAndDemoAccountAreKeptAsGiven) {
    const Json table = Json::array(
        {Json::array({Json::array({"a.test", "b.test"}), 4}), Json::array({Json::array({"c.test"}), 1})});
    BuildSettings& s = loadWith(Json{
        {"portalHostTable", table},
        {"demoAccount", {{"phone", "13800000000"}, {"password", "pw"}}},
        {"simHotspotCount", 20.0}}.dump());
    EXPECT_TRUE(s.ignoredSettings().empty());
    EXPECT_EQ(s.value("portalHostTable"), table);
    EXPECT_EQ(s.value("demoAccount"), (Json{{"phone", "13800000000"}, {"password", "pw"}}));
    EXPECT_EQ(s.integer("simHotspotCount"), 20);
}

TEST_F(BuildSettingsTest, SetChangesThisProcessOnlyUntilReload) {
    BuildSettings::shared().set("operatorHost", "changed");
    EXPECT_EQ(BuildSettings::shared().string("operatorHost"), "changed");
    BuildSettings::shared().reload();
    // reload drops what set stored and goes back to the build's value, so the change was never
    // written anywhere that reload reads.
    EXPECT_EQ(BuildSettings::shared().value("operatorHost"), defaults()["operatorHost"]);
}

}  // namespace
