/*
 * Drives the shared key-value store through its setters and typed getters and compares the results
 * with what lies on disk and in the log. Most tests write through one instance, drop the shared
 * instances and read again, so a value counts as saved when a second instance finds it in the
 * file. Other tests damage the file, block reading it or limit its size, then look at which files
 * remain beside it and what synchronize() returns. The state that ties the steps together is that
 * one file, so its set-up, the reopening and the clean-up inside a loop must keep their order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "platform/core/Files.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedInstance.h"
#include "platform/storage/UserDefaults.h"
#include "tests/platform/storage/StorageTestSupport.h"
#include "tests/support/PlatformFixture.h"

namespace {

using plat::Json;
using plat::UserDefaults;
namespace fs = std::filesystem;

class UserDefaultsTest : public vtest::PlatformFixture {
protected:
    UserDefaults& defaults() { return UserDefaults::standard(); }
    // A new process's view of the file.
    UserDefaults& reopened() {
        // The reset has to come first: standard() alone could hand back the instance that still
        // holds the values in memory, and the test would pass without the file being read.
        plat::resetSharedInstances();
        return UserDefaults::standard();
    }
    fs::path file() const { return plat::Paths::userDefaultsFile(); }
};

// One stored value and what each getter must make of it. The same row serves the check in memory
// and the one after a reload, so a value may not change its JSON type on the way through the file.
struct TypedRead {
    const char* name;
    std::optional<Json> stored;  // nothing: the key is absent
    std::optional<std::string> asString;
    std::int64_t asInteger;
    double asDouble;
    bool asBool;
};

// GoogleTest finds this by argument lookup and prints the name for a failing row; without it the
// output would be a dump of the bytes of the struct.
void PrintTo(const TypedRead& c, std::ostream* os) {
    *os << c.name;
}

class UserDefaultsReadTest : public UserDefaultsTest, public ::testing::WithParamInterface<TypedRead> {};

TEST_P(UserDefaultsReadTest, ConvertsLikeThePlatformBeforeAndAfterAReload) {
    const TypedRead& c = GetParam();
    if (c.stored) defaults().setObject(*c.stored, "k");
    // The order matters: false reads the instance that took the write, and true then replaces it.
    // Starting with the reload would leave no round that reads the writing instance.
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "after reload" : "in memory");
        UserDefaults& d = reload ? reopened() : defaults();
        EXPECT_EQ(d.stringForKey("k"), c.asString);
        EXPECT_EQ(d.integerForKey("k"), c.asInteger);
        EXPECT_DOUBLE_EQ(d.doubleForKey("k"), c.asDouble);
        EXPECT_EQ(d.boolForKey("k"), c.asBool);
        EXPECT_EQ(d.objectForKey("k"), c.stored);
    }
}

// Text is read up to the first character that does not fit a number, so "12abc" gives 12 and "abc"
// gives 0. Fractions are cut towards zero: " -3.75" gives -3 and 42.9 gives 42. The boolean does
// not come from the cut integer, since -0.5 reads as integer 0 and yet as true. "YES" is true
// although its number is 0. Containers have no text, number or truth value, but objectForKey still
// returns them.
INSTANTIATE_TEST_SUITE_P(
    Values, UserDefaultsReadTest,
    ::testing::Values(TypedRead{"absent", std::nullopt, std::nullopt, 0, 0, false},
                      TypedRead{"leading_number_text", Json("12abc"), "12abc", 12, 12, true},
                      TypedRead{"fraction_text", Json(" -3.75"), " -3.75", -3, -3.75, true},
                      TypedRead{"letters", Json("abc"), "abc", 0, 0, false},
                      TypedRead{"yes_text", Json("YES"), "YES", 0, 0, true},
                      TypedRead{"false_text", Json("false"), "false", 0, 0, false},
                      TypedRead{"zero_padded_text", Json("007"), "007", 7, 7, true},
                      TypedRead{"integer", Json(42), "42", 42, 42, true},
                      TypedRead{"fraction_truncates", Json(42.9), "42.9", 42, 42.9, true},
                      TypedRead{"negative_fraction", Json(-0.5), "-0.5", 0, -0.5, true},
                      TypedRead{"true", Json(true), "1", 1, 1, true},
                      TypedRead{"false", Json(false), "0", 0, 0, false},
                      TypedRead{"object", Json{{"a", 1}}, std::nullopt, 0, 0, false},
                      TypedRead{"array", Json::array({1, 2}), std::nullopt, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserDefaultsTest, KeepsEveryKindOfValueAcrossProcesses) {
    // The length is passed because the first byte is zero; built from the literal alone, the
    // string would end there and be empty. The bytes 0xff and 0x80 are not valid UTF-8, so they
    // could not be stored as plain JSON text.
    const std::string bytes("\x00\xff\x01zip\x80", 7);
    const Json profile = {{"nickName", "小明"}, {"age", 30}, {"tags", {"a", "b"}}};
    defaults().setData(bytes, "content");
    defaults().setObject(profile, "13800000000");
    defaults().setObject(Json::array({"x", 1}), "list");
    defaults().setBool(false, "com.tarvelion.velmora.stat.send");
    defaults().setInteger(std::numeric_limits<std::int64_t>::min(), "min");
    defaults().setDouble(0.1, "tenth");
    defaults().setString("gone", "removed");
    defaults().removeObjectForKey("removed");
    defaults().setString("gone too", "nulled");
    defaults().setObject(Json(), "nulled");  // null removes, as nil does

    UserDefaults& d = reopened();
    EXPECT_EQ(d.dataForKey("content"), bytes);
    EXPECT_EQ(d.dictionaryForKey("13800000000"), profile);
    EXPECT_EQ(d.arrayForKey("list"), Json::array({"x", 1}));
    // Compared as an object, not with boolForKey, because an absent key also reads as false there
    // and a lost value would go unnoticed.
    EXPECT_EQ(d.objectForKey("com.tarvelion.velmora.stat.send"), Json(false));
    EXPECT_EQ(d.integerForKey("min"), std::numeric_limits<std::int64_t>::min());
    // Exact equality on purpose: the number written to the file must carry enough digits to give
    // back the same double.
    EXPECT_EQ(d.doubleForKey("tenth"), 0.1);
    EXPECT_FALSE(d.objectForKey("removed"));
    EXPECT_FALSE(d.objectForKey("nulled"));
    // Readers of one kind do not see values of another.
    EXPECT_FALSE(d.dataForKey("list"));
    // The bytes under "content" went in through setData, and the text getter must not offer them
    // as a string.
    EXPECT_FALSE(d.stringForKey("content"));
    EXPECT_FALSE(d.dictionaryForKey("list"));
    EXPECT_FALSE(d.arrayForKey("13800000000"));
    // Only the owner may read or write the file, so a change in how it is written must keep this
    // mode.
    EXPECT_EQ(vtest::permissionsOf(file()), 0600u);
}

// JSON has no form for NaN, infinity or raw bytes. Each such call must leave the 5 in place, in
// memory and in the file, instead of storing null or removing the key.
TEST_F(UserDefaultsTest, RefusesValuesThatJsonCannotHoldAndKeepsThePreviousOne) {
    defaults().setInteger(5, "k");
    defaults().setDouble(std::nan(""), "k");
    defaults().setDouble(INFINITY, "k");
    // The binary value sits one level down, so looking at the type of the outer value is not
    // enough to refuse it.
    defaults().setObject(Json{{"inner", Json::binary({1, 2})}}, "k");
    EXPECT_EQ(reopened().integerForKey("k"), 5);
}

TEST_F(UserDefaultsTest, DamagedFileIsMovedAsideReportedAndNeverOverwritten) {
    // Nesting a copy would recurse through: beyond the limit a file is damaged, however valid.
    auto nested = [](std::size_t depth) {
        // The brackets stand inside two objects, so the real nesting is depth + 2. With depth
        // equal to kMaxJsonDepth the text is therefore already past the limit.
        return "{\"values\": {\"a\": " + std::string(depth, '[') + std::string(depth, ']') + "}}";
    };
    // The damage comes in four kinds: text that stops early, a root or section of the wrong type,
    // data entries that are not base64 text, and nesting that is too deep. The two largest depths
    // would also exhaust the stack of a parser or destructor that recursed without a limit.
    for (const std::string& damaged :
         {std::string("{\"values\": {\"a\": 1"), std::string("[1, 2]"), std::string("{\"values\": 3}"),
          std::string("{\"data\": {\"k\": \"not base64!\"}}"), std::string("{\"data\": {\"k\": 12}}"),
          nested(plat::kMaxJsonDepth), nested(20'000), nested(100'000)}) {
        // Cut to 40 characters because the deepest case is over 200,000 characters long.
        SCOPED_TRACE(damaged.substr(0, 40));
        ASSERT_TRUE(plat::writeFileAtomically(file(), damaged));
        UserDefaults& d = reopened();
        // Nothing is salvaged from a damaged file, even where a value for "a" can be made out in
        // the text.
        EXPECT_FALSE(d.objectForKey("a"));
        // This write must create a new file and leave the moved copy alone, which the comparison
        // with the damaged text below confirms.
        d.setString("fresh", "b");

        auto aside = vtest::filesStartingWith(file().parent_path(), "user-defaults.json.damaged-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(plat::readFile(file().parent_path() / aside[0]), damaged);
        EXPECT_EQ(reopened().stringForKey("b"), "fresh");
        EXPECT_NE(allLogText().find("is damaged"), std::string::npos);
        // The next round expects exactly one file with this prefix, so the copy from this round
        // has to go.
        fs::remove(file().parent_path() / aside[0]);
    }
}

TEST_F(UserDefaultsTest, FileThatCannotBeReadIsReportedAsSuchAndNeverWrittenOver) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        const char* problem;
    };
    const Case cases[] = {
        {"no permission", [&] { ASSERT_TRUE(vtest::cannotBeOpened(file())); }, "permission denied"},
        {"a folder in its place",
         [&] {
             // Moved away, not deleted, so that the same content can be put back below and shown
             // to be intact.
             fs::rename(file(), home() / "kept.json");
             fs::create_directory(file());
         },
         "it is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults().setString("kept", "a");
        {
            // Lives for this block only, so the restoring below runs after it has ended.
            vtest::ObeyFilePermissions asUser;
            c.breakIt();
            UserDefaults& d = reopened();
            EXPECT_FALSE(d.objectForKey("a"));
            // With the file unreadable the store still works in memory, while synchronize()
            // returns false because the change cannot be put on disk without replacing content
            // nobody has read.
            d.setString("in memory", "b");
            EXPECT_EQ(d.stringForKey("b"), "in memory");
            EXPECT_FALSE(d.synchronize());
        }
        const std::string log = allLogText();
        EXPECT_NE(log.find("cannot read " + file().string() + ": " + c.problem), std::string::npos) << log;
        // Unreadable is not damaged: the content may be fine, so the file must be neither called
        // damaged nor moved aside.
        EXPECT_EQ(log.find("damaged"), std::string::npos);
        EXPECT_TRUE(vtest::filesStartingWith(file().parent_path(), "user-defaults.json.").empty());

        // Once it can be read again, nothing of it was lost.
        if (fs::is_directory(file())) {
            // The folder must go first, since a file cannot be renamed onto a folder. fs::remove
            // takes only an empty folder, so this also fails if something was written into it.
            fs::remove(file());
            fs::rename(home() / "kept.json", file());
        }
        fs::permissions(file(), fs::perms(0600));
        EXPECT_EQ(reopened().stringForKey("a"), "kept");
        // "b" was set while the file could not be read, so it lived in that instance alone and is
        // gone after the reopening one line above.
        EXPECT_FALSE(defaults().objectForKey("b"));
    }
}

TEST_F(UserDefaultsTest, FailedWriteLeavesThePreviousFileReadableAndSynchronizeRetries) {
    defaults().setString("before", "k");
    const auto previous = plat::readFile(file());
    ASSERT_TRUE(previous);
    // A crash between writing a temporary file and renaming it leaves such a file behind.
    ASSERT_TRUE(plat::writeFileAtomically(file().string() + ".tmp-crash1", "{\"values\": {\"k\": \"half"));

    const std::string big(64 * 1024, 'x');
    {
        // The 65,536 byte value cannot fit under a limit of 4,096 bytes, so the write breaks off
        // partway. The limit ends with the block, which lets the retry below succeed.
        vtest::FileSizeLimit diskFull(4096);
        defaults().setString(big, "k");
        EXPECT_FALSE(defaults().synchronize());
    }
    EXPECT_EQ(defaults().stringForKey("k"), big);  // the process keeps its change
    EXPECT_EQ(plat::readFile(file()), previous);
    // Just the planted file may remain: the failed write has to remove its own temporary file.
    EXPECT_EQ(vtest::filesStartingWith(file().parent_path(), "user-defaults.json.tmp-"),
              std::vector<std::string>{"user-defaults.json.tmp-crash1"});

    // No setter is called again, so the store must remember that its last change is still unsaved.
    EXPECT_TRUE(defaults().synchronize());
    EXPECT_EQ(reopened().stringForKey("k"), big);
}

// Unlike the test above, nothing retries after the limit is lifted. The change that was only in
// memory ends with the instance, and the file still holds "before".
TEST_F(UserDefaultsTest, InterruptedWriteIsLostButThePreviousValueSurvives) {
    defaults().setString("before", "k");
    {
        vtest::FileSizeLimit diskFull(4096);
        defaults().setString(std::string(64 * 1024, 'x'), "k");
    }
    // The process ends here without synchronizing.
    EXPECT_EQ(reopened().stringForKey("k"), "before");
}

TEST_F(UserDefaultsTest, TemporaryFileOfAKilledWriteGoesAtTheNextStart) {
    defaults().setString("kept", "k");
    const fs::path stale(file().string() + ".tmp-K1l2M3");
    // The leftover is valid JSON without values, so if it were mistaken for the real file, "k"
    // would be missing.
    ASSERT_TRUE(plat::writeFileAtomically(stale, "{\"values\": {}}"));
    // Made an hour old, so this test covers the removal of old leftovers and says nothing about
    // one written a moment ago.
    fs::last_write_time(stale, fs::last_write_time(stale) - std::chrono::hours(1));
    EXPECT_EQ(reopened().stringForKey("k"), "kept");
    EXPECT_FALSE(fs::exists(stale));
}

}  // namespace
