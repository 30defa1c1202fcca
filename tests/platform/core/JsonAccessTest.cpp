/*
 * Checks the lenient readers for JSON members, which answer with an empty optional or a null
 * pointer where the member is absent or of another kind. One table runs each kind of value through
 * the readers, first as member "k" of an object, then with the value itself as the holder and with
 * an object that lacks "k". A second test pins down what counts as a list of texts.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "platform/core/JsonAccess.h"

namespace {

using plat::Json;
namespace json = plat::json;

TEST(JsonAccessTest, MembersOfEveryKindAreReadWithoutThrowing) {
    struct Case {
        const char* name;
        Json value;
        std::optional<std::string> text;
        std::optional<bool> flag;
        std::optional<double> number;
        std::optional<std::int64_t> whole;
    };
    // One more than the largest int64_t, 9223372036854775807. A double holds it exactly, so
    // number() returns it while wholeNumber() has to refuse it.
    const double big = 9223372036854775808.0;  // 2^63
    // Kinds are not converted into each other: the text "13800000000" is no number, and the number
    // is no text. A double counts as whole when it has no fraction and fits, so 20.0 gives 20 and
    // 2.5 gives nothing. The largest unsigned value is compared as a double, where it rounds to
    // 2^64.
    const Case cases[] = {
        {"text", "13800000000", "13800000000", std::nullopt, std::nullopt, std::nullopt},
        {"digits as number", 13800000000, std::nullopt, std::nullopt, 13800000000.0, 13800000000},
        {"negative", -3, std::nullopt, std::nullopt, -3.0, -3},
        {"whole double", 20.0, std::nullopt, std::nullopt, 20.0, 20},
        {"fraction", 2.5, std::nullopt, std::nullopt, 2.5, std::nullopt},
        {"2^63", big, std::nullopt, std::nullopt, big, std::nullopt},
        {"largest unsigned", std::numeric_limits<std::uint64_t>::max(), std::nullopt, std::nullopt,
         18446744073709551615.0, std::nullopt},
        {"true", true, std::nullopt, true, std::nullopt, std::nullopt},
        {"null", nullptr, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"list", Json::array({"a"}), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"object", Json{{"a", 1}}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json object{{"k", c.value}};
        EXPECT_EQ(json::text(object, "k"), c.text);
        EXPECT_EQ(json::flag(object, "k"), c.flag);
        EXPECT_EQ(json::number(object, "k"), c.number);
        EXPECT_EQ(json::wholeNumber(object, "k"), c.whole);
        // True for the null row too: a member holding null exists, unlike a missing one.
        EXPECT_EQ(json::member(object, "k") != nullptr, true);
        EXPECT_EQ(json::objectMember(object, "k") != nullptr, c.value.is_object());
        EXPECT_EQ(json::arrayMember(object, "k") != nullptr, c.value.is_array());
        // Not an object, or no such member: nothing, never an exception.
        for (const Json& holder : {c.value, Json{{"other", c.value}}}) {
            EXPECT_FALSE(json::text(holder, "k"));
            EXPECT_FALSE(json::wholeNumber(holder, "k"));
            EXPECT_EQ(json::member(holder, "k"), nullptr);
        }
    }
}

TEST(JsonAccessTest, TextListsHoldTextsOnly) {
    // An empty array passes because it holds nothing that is not a text; an empty object is still
    // no list.
    EXPECT_TRUE(json::isTextList(Json::array()));
    EXPECT_TRUE(json::isTextList(Json::array({"a", "b"})));
    EXPECT_FALSE(json::isTextList(Json::array({"a", 1})));
    EXPECT_FALSE(json::isTextList(Json("a")));
    EXPECT_FALSE(json::isTextList(Json::object()));
}

}  // namespace
