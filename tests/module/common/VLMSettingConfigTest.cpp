/*
 * Checks that settings are stored and read back by key, and that the version texts agree with the
 * bundle. Values are written through VLMSettingConfig into the user defaults; dropping the shared
 * instances between a write and a read shows that the value came from storage and not from memory.
 */
#include "module/common/VLMSettingConfig.h"

#include "module/common/VLMVersion.h"
#include "platform/core/Bundle.h"
#include "platform/core/SharedInstance.h"
#include "platform/storage/UserDefaults.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {
namespace {

using plat::Json;

class VLMSettingConfigTest : public PlatformFixture {};

TEST_F(VLMSettingConfigTest, BooleanReadTakesOnlyNumbers) {
    struct Case {
        const char* name;
        std::optional<Json> stored;
        bool whenDefaultYes;
        bool whenDefaultNo;
    };
    // A row with true and false in its last two columns expects the caller's default, so texts and
    // objects count as if nothing were stored. The 0.5 row shows that a fraction is not cut to 0
    // before it is judged.
    const Case cases[] = {
        {"absent", std::nullopt, true, false},
        {"true", Json(true), true, true},
        {"false", Json(false), false, false},
        {"zero", Json(0), false, false},
        {"one", Json(1), true, true},
        {"fraction", Json(0.5), true, true},
        {"the text YES is not a number", Json("YES"), true, false},
        {"the text 0 is not a number", Json("0"), true, false},
        {"object", Json::object({{"a", 1}}), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tests of one row use the same key, so the absent row has to remove it explicitly
        // instead of relying on an untouched store.
        if (c.stored)
            VLMSettingConfig::setValue(*c.stored, kVLMSettingKeyStatSend);
        else
            plat::UserDefaults::standard().removeObjectForKey(kVLMSettingKeyStatSend);
        EXPECT_EQ(VLMSettingConfig::getBoolValueForSettingKey(kVLMSettingKeyStatSend, true),
                  c.whenDefaultYes);
        EXPECT_EQ(VLMSettingConfig::getBoolValueForSettingKey(kVLMSettingKeyStatSend, false),
                  c.whenDefaultNo);
    }
}

TEST_F(VLMSettingConfigTest, ValuesAreOnDiskAtOnce) {
    VLMSettingConfig::setValue(Json(false), kVLMSettingKeyWifiWarningShow);
    VLMSettingConfig::setValue(Json("kept"), "com.tarvelion.velmora.other");
    // A fresh process reads the file again.
    plat::resetSharedInstances();
    EXPECT_EQ(VLMSettingConfig::getValueForSettingKey(kVLMSettingKeyWifiWarningShow), Json(false));
    EXPECT_EQ(VLMSettingConfig::getValueForSettingKey("com.tarvelion.velmora.other"), Json("kept"));

    // Storing null clears the setting: the later read gives an empty optional, not a JSON null.
    VLMSettingConfig::setValue(Json(nullptr), "com.tarvelion.velmora.other");
    plat::resetSharedInstances();
    EXPECT_EQ(VLMSettingConfig::getValueForSettingKey("com.tarvelion.velmora.other"), std::nullopt);
}

TEST_F(VLMSettingConfigTest, UpdateNoticeFlagBelongsToOneVersion) {
    const std::string key = VLMSettingConfig::VERSIONBASED_KEY_UPDATE_APP();
    // The version is part of the key, so an app update starts with a key that has no stored value
    // and the default applies again.
    EXPECT_EQ(key, "com.tarvelion.velmora.updateapp.show." + plat::Bundle::shortVersionString());
    // A NO stored by an earlier version does not silence this one.
    VLMSettingConfig::setValue(Json(false), "com.tarvelion.velmora.updateapp.show.0.0.1");
    EXPECT_TRUE(VLMSettingConfig::getBoolValueForSettingKey(key, true));
    VLMSettingConfig::setValue(Json(false), key);
    EXPECT_FALSE(VLMSettingConfig::getBoolValueForSettingKey(key, true));
}

TEST_F(VLMSettingConfigTest, VersionTexts) {
    EXPECT_EQ(VLMVersion::version(), plat::Bundle::shortVersionString());
    EXPECT_FALSE(VLMVersion::version().empty());
    // With version 1.2 and build 34 the text would be "1.2(34)".
    EXPECT_EQ(VLMVersion::buildVersion(), VLMVersion::version() + "(" + plat::Bundle::buildNumber() + ")");
}

}  // namespace
}  // namespace vtest
