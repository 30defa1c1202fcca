#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One, two, three and four bytes a code point; a stray continuation byte adds nothing, a cut-off
// sequence still counts its lead byte.
TEST(Utf8Test, CountsAndOffsetsByCodePoint) {
    struct Case {
        std::string text;
        std::size_t length;
        std::vector<std::size_t> offsets;  // of code points 0, 1, 2 ... and one past the last
    };
    const Case cases[] = {
        {"", 0, {0}},
        {"ab", 2, {0, 1, 2}},
        {"é", 1, {0, 2}},
        {"凯斯蒙特", 4, {0, 3, 6, 9, 12}},
        {"a\U0001F600b", 3, {0, 1, 5, 6}},
        {std::string("\x80z", 2), 1, {1, 2}},
        {std::string("\xE5\x87z", 3), 2, {0, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(plat::utf8Length(c.text), c.length);
        for (std::size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(plat::utf8ByteOffset(c.text, i), c.offsets[i]);
        EXPECT_EQ(plat::utf8ByteOffset(c.text, c.offsets.size() + 3), c.text.size());
    }
    EXPECT_TRUE(plat::isUtf8Continuation('\x80'));
    EXPECT_TRUE(plat::isUtf8Continuation('\xBF'));
    EXPECT_FALSE(plat::isUtf8Continuation('a'));
    EXPECT_FALSE(plat::isUtf8Continuation('\xC0'));
    EXPECT_FALSE(plat::isUtf8Continuation('\xF0'));
}

}  // namespace
