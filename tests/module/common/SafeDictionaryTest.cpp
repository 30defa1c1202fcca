/*
 * Checks the lookups that read one key from a JSON value and convert what they find. The first
 * test runs a table in which a row holds a receiver and the answer expected from each accessor;
 * the second reads containers back and looks inside them. A missing key, a value of the wrong kind
 * and a receiver that is no dictionary end alike: an empty optional, zero, or the default the
 * caller passed. The fixture pins the time zone before the tests run.
 */
#include "module/common/SafeDictionary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/EnvGuard.h"

namespace {

using plat::Json;

// The device's zone for the date column; restored afterwards.
class SafeDictionaryTest : public ::testing::Test {
protected:
    // POSIX zone strings count offsets westward, so -8 here means eight hours ahead of UTC; the
    // part in angle brackets is just the zone's name.
    void SetUp() override { env_.set("TZ", "<+08>-8"); }

private:
    vtest::EnvGuard env_;
};

// Every accessor on one receiver and key: the right kind of value, another kind (null included), an
// absent key and a receiver that is no dictionary.
TEST_F(SafeDictionaryTest, EveryAccessorFollowsTheTable) {
    enum Kind { Other, Dictionary, Array };
    struct Case {
        const char* name;
        Json receiver;
        // An empty optional means that nothing was found, while Json(nullptr) means that a null
        // was found. The "null" and "absent key" rows differ in this column alone.
        std::optional<Json> object;
        std::optional<std::string> string;
        std::int64_t integer;
        double real;
        // When this column is true and the next one false, the accessor handed back the caller's
        // default. Equal columns mean that the value itself decided, as with "no", which is false
        // under both defaults.
        bool boolWhenDefaultYes;
        bool boolWhenDefaultNo;
        std::optional<double> date;  // seconds since 1970
        Kind kind;
    };
    // 08:30 at +0800 is 00:30 UTC, which is 1456792200 seconds since 1970. Read as a number, the
    // same text gives 2016, its leading digits.
    const std::string stamp = "2016-03-01T08:30:00.000+0800";
    const Case cases[] = {
        {"numeric text", Json{{"v", "42"}}, Json("42"), "42", 42, 42, true, true, std::nullopt, Other},
        {"fraction", Json{{"v", 42.9}}, Json(42.9), "42.9", 42, 42.9, true, true, std::nullopt, Other},
        {"integer", Json{{"v", 7}}, Json(7), "7", 7, 7, true, true, std::nullopt, Other},
        {"zero", Json{{"v", 0}}, Json(0), "0", 0, 0, false, false, std::nullopt, Other},
        {"true", Json{{"v", true}}, Json(true), "1", 1, 1, true, true, std::nullopt, Other},
        {"false", Json{{"v", false}}, Json(false), "0", 0, 0, false, false, std::nullopt, Other},
        {"text true", Json{{"v", "true"}}, Json("true"), "true", 0, 0, true, true, std::nullopt, Other},
        {"text 1", Json{{"v", "1"}}, Json("1"), "1", 1, 1, true, true, std::nullopt, Other},
        {"text no", Json{{"v", "no"}}, Json("no"), "no", 0, 0, false, false, std::nullopt, Other},
        {"text false", Json{{"v", "false"}}, Json("false"), "false", 0, 0, false, false, std::nullopt, Other},
        {"leading number", Json{{"v", "12abc"}}, Json("12abc"), "12abc", 12, 12, true, true, std::nullopt,
         Other},
        {"date text", Json{{"v", stamp}}, Json(stamp), stamp, 2016, 2016, true, true, 1456792200.0, Other},
        {"number is no date", Json{{"v", 1456792200}}, Json(1456792200), "1456792200", 1456792200, 1456792200,
         true, true, std::nullopt, Other},
        {"null", Json{{"v", nullptr}}, Json(nullptr), std::nullopt, 0, 0, true, false, std::nullopt, Other},
        {"object", Json{{"v", Json::object()}}, Json::object(), std::nullopt, 0, 0, true, false, std::nullopt,
         Dictionary},
        {"array", Json{{"v", Json::array({1, 2})}}, Json::array({1, 2}), std::nullopt, 0, 0, true, false,
         std::nullopt, Array},
        {"absent key", Json{{"w", 1}}, std::nullopt, std::nullopt, 0, 0, true, false, std::nullopt, Other},
        {"array receiver", Json::array({Json{{"v", 1}}}), std::nullopt, std::nullopt, 0, 0, true, false,
         std::nullopt, Other},
        {"text receiver", Json("v"), std::nullopt, std::nullopt, 0, 0, true, false, std::nullopt, Other},
        {"null receiver", Json(nullptr), std::nullopt, std::nullopt, 0, 0, true, false, std::nullopt, Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vlm_safeObjectForKey(c.receiver, "v"), c.object);
        EXPECT_EQ(vlm_safeStringForKey(c.receiver, "v"), c.string);
        EXPECT_EQ(vlm_safeIntForKey(c.receiver, "v"), c.integer);
        EXPECT_DOUBLE_EQ(vlm_safeDoubleForKey(c.receiver, "v"), c.real);
        EXPECT_EQ(vlm_safeBoolForKey(c.receiver, "v", true), c.boolWhenDefaultYes);
        EXPECT_EQ(vlm_safeBoolForKey(c.receiver, "v", false), c.boolWhenDefaultNo);
        const auto date = vlm_safeDateForKey(c.receiver, "v");
        // Presence is compared before the value, so a date that is missing on one side fails here
        // and the block below never dereferences an empty optional.
        EXPECT_EQ(date.has_value(), c.date.has_value());
        if (date && c.date) {
            EXPECT_DOUBLE_EQ(date->timeIntervalSince1970(), *c.date);
        }
        EXPECT_EQ(vlm_safeDictionaryForKey(c.receiver, "v").has_value(), c.kind == Dictionary);
        EXPECT_EQ(vlm_safeArrayForKey(c.receiver, "v").has_value(), c.kind == Array);
    }
}

TEST_F(SafeDictionaryTest, ContainersComeBackWhole) {
    const Json answer = Json::parse(R"({"list": [{"id": 1}, {"id": 2}], "info": {"name": "x", "n": null}})");
    auto list = vlm_safeArrayForKey(answer, "list");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    // The second element is read, so a list that lost or reordered its items would give a
    // different id.
    EXPECT_EQ(vlm_safeIntForKey((*list)[1], "id"), 2);
    auto info = vlm_safeDictionaryForKey(answer, "info");
    ASSERT_TRUE(info);
    EXPECT_EQ(vlm_safeStringForKey(*info, "name"), "x");
    // A present null is told apart from an absent key only by the object accessor.
    EXPECT_EQ(vlm_safeObjectForKey(*info, "n"), Json(nullptr));
    EXPECT_EQ(vlm_safeObjectForKey(*info, "m"), std::nullopt);
}

}  // namespace
