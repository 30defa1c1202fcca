/*
 * These tests cover the reading of a strings table, made of quoted key and value pairs, and the
 * lookup of keys in it. The parser is called directly with small texts, and it returns the entries
 * read before the first error together with a description of that error. The lookup tests go
 * through the file system: they point an environment variable at a resource folder first and then
 * ask for keys, where a missing key or table yields the key itself. The last test runs the parser
 * over the real table.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "platform/core/BuildInfo.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/text/Localization.h"
#include "tests/support/PlatformFixture.h"

namespace {

using plat::Localization;
using Table = std::map<std::string, std::string>;

// One text for the parser, with the entries that must survive. When a problem is expected, entries
// holds what stood before it.
struct ParseCase {
    const char* name;
    std::string text;
    Table entries;
    std::string problem;  // empty: none expected
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// struct's contents.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class StringsParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StringsParseTest, ReadsEntriesUpToTheFirstError) {
    const ParseCase& c = GetParam();
    // Starts with leftover text so that a successful parse has to clear it; an untouched string
    // would fail the comparison with an empty problem.
    std::string problem = "stale";
    EXPECT_EQ(Localization::parseStrings(c.text, &problem), c.entries);
    EXPECT_EQ(problem, c.problem);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringsParseTest,
    ::testing::Values(
        ParseCase{"plain", "\"a\" = \"甲\";\n\"b\"=\"B\";", {{"a", "甲"}, {"b", "B"}}, ""},
        ParseCase{"comments",
                  "/* header\n \"x\" = \"no\"; */\n// \"y\" = \"no\";\n\"a\" /* in */ = // why\n \"A\";",
                  {{"a", "A"}},
                  ""},
        ParseCase{"escapes",
                  R"("q\"k" = "line\none \\ \"two\" \u4e2d";)",
                  {{"q\"k", "line\none \\ \"two\" 中"}},
                  ""},
        ParseCase{
            "comment_markers_inside_texts", R"("url" = "http://x/*y*/";)", {{"url", "http://x/*y*/"}}, ""},
        ParseCase{"later_duplicate_wins", "\"a\" = \"1\";\n\"a\" = \"2\";", {{"a", "2"}}, ""},
        ParseCase{"byte_order_mark", "\xEF\xBB\xBF\"a\" = \"1\";", {{"a", "1"}}, ""},
        ParseCase{"empty", "  \n// nothing\n", {}, ""},
        ParseCase{"missing_semicolon",
                  "\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";",
                  {{"a", "1"}},
                  "line 3: expected ';'"},
        ParseCase{"unterminated_text",
                  "\"a\" = \"1\";\n\"b\" = \"2;",
                  {{"a", "1"}},
                  "line 2: expected a quoted value"},
        ParseCase{
            "unterminated_comment", "\"a\" = \"1\";\n/* open", {{"a", "1"}}, "line 2: unterminated comment"},
        ParseCase{"bad_unicode_escape", R"("a" = "\u12";)", {}, "line 1: expected a quoted value"},
        ParseCase{"unquoted_key", "a = \"1\";", {}, "line 1: expected a quoted key"}),
    [](const auto& info) { return std::string(info.param.name); });

class LocalizationTest : public vtest::PlatformFixture {
protected:
    // The variable belongs to the process and would otherwise send later tests to this test's
    // folder.
    void TearDown() override {
        unsetenv("VELMORA_RESOURCES");
        vtest::PlatformFixture::TearDown();
    }
    // Returns void because ASSERT_TRUE needs that. A failed write leaves this helper before the
    // variable is set, but does not stop the calling test.
    void useResources(const std::string& strings) {
        auto dir = home() / "resources";
        ASSERT_TRUE(plat::writeFileAtomically(dir / "strings" / "zh-Hans.strings", strings));
        setenv("VELMORA_RESOURCES", dir.c_str(), 1);
    }
};

TEST_F(LocalizationTest, LooksKeysUpInTheBundledTableAndFallsBackToTheKey) {
    useResources("\"signin_vLM_failure\" = \"登录失败\";\n\"broken\" = ");
    EXPECT_EQ(plat::localized("signin_vLM_failure"), "登录失败");
    EXPECT_EQ(plat::localized("no_such_key"), "no_such_key");
    EXPECT_NE(allLogText().find("line 2"), std::string::npos);
}

TEST_F(LocalizationTest, MissingTableShowsKeysAndIsReported) {
    // The folder does not exist, so the text shown falls back to the key while the cause goes to
    // the log.
    setenv("VELMORA_RESOURCES", (home() / "nowhere").c_str(), 1);
    EXPECT_EQ(plat::localized("net_break"), "net_break");
    EXPECT_NE(allLogText().find("cannot read"), std::string::npos);
}

TEST_F(LocalizationTest, TheShippedTableParsesCleanly) {
    // Takes the folder from the build information and not from the environment variable, so it
    // reads the table that belongs to this build.
    auto text =
        plat::readFile(std::filesystem::path(plat::buildinfo::resourceDir()) / "strings" / "zh-Hans.strings");
    ASSERT_TRUE(text);
    std::string problem;
    EXPECT_FALSE(Localization::parseStrings(*text, &problem).empty());
    // Needed beside the check above, since a table with an error halfway still returns the entries
    // before it and is not empty.
    EXPECT_EQ(problem, "");
}

}  // namespace
