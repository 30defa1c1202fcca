/*
 * These tests cover conversion between UTF-8 and named charsets, the check for valid UTF-8, and
 * the reading of a charset name from a content type. Conversions are all or nothing: one bad or
 * cut-off character, or an unknown name, gives nullopt and no partial text. The same few sample
 * strings, held once in GB 18030 and once in UTF-8, serve both directions, so decoding and
 * encoding are checked against each other.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/text/TextEncoding.h"

namespace {

using namespace std::string_literals;

// "中文€" in GB 18030 (the euro sign is outside GB2312), and U+1F600 as a four-byte GB 18030 sequence.
const std::string kChineseGb = "\xD6\xD0\xCE\xC4\xA2\xE3"s;
// The same three characters as above, taking nine bytes here and six in GB 18030.
const std::string kChineseUtf8 = "中文€";
const std::string kEmojiGb = "\x94\x39\xFC\x36"s;

// An empty input is a success with an empty result, which must stay distinct from nullopt.
TEST(TextEncodingTest, DecodesDeclaredCharsetsOrFailsWhole) {
    struct Case {
        std::string bytes;
        const char* charset;
        std::optional<std::string> expected;
    };
    // In UTF-16LE the bytes 2D 4E are U+4E2D, low byte first. Plain UTF-16 takes its order from
    // the mark FE FF, high byte first, and the mark is left out of the result. A third byte
    // without its partner fails. Blanks and quotes around a name are dropped. The byte FF is valid
    // Latin-1, so the row with a //TRANSLIT suffix fails because of the name alone. The s suffix
    // keeps the zero byte in "a\0b" from ending the string.
    const Case cases[] = {
        // GB2312 and GBK are read as GB 18030, so characters beyond them still decode.
        {kChineseGb, "GB2312", kChineseUtf8},
        {kChineseGb, "gbk", kChineseUtf8},
        {kChineseGb, "GB18030", kChineseUtf8},
        {kChineseGb, " \"gb2312\" ", kChineseUtf8},
        {kEmojiGb, "gb2312", "😀"},
        {"\xD6\xD0\xCE"s, "GB18030", std::nullopt},  // cut off in the middle of a character
        {"\xD6\xD0\xFF\xFF"s, "GB18030", std::nullopt},
        {kChineseGb, "utf-8", std::nullopt},
        {"caf\xE9"s, "ISO-8859-1", "café"},
        {"caf\xE9"s, "latin1", "café"},
        {"\x80"s, "windows-1252", "€"},
        {"a\0b"s, "US-ASCII", "a\0b"s},
        {"caf\xE9"s, "us-ascii", std::nullopt},
        {"\x2D\x4E\x87\x65"s, "UTF-16LE", "中文"},
        {"\xFE\xFF\x4E\x2D"s, "UTF-16", "中"},
        {"\x2D\x4E\x87"s, "UTF-16LE", std::nullopt},
        {kChineseUtf8, "UTF-8", kChineseUtf8},
        {kChineseUtf8, "utf8", kChineseUtf8},
        {"", "gbk", ""},
        // Unknown names, and names that would carry converter options.
        {"abc", "x-klingon", std::nullopt},
        {"abc", "utf-8//IGNORE", std::nullopt},
        {"ab\xFF"s, "latin1//TRANSLIT", std::nullopt},
        {"abc", "UTF-8,x", std::nullopt},
        {"abc", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("charset ") + c.charset);
        EXPECT_EQ(plat::decodeToUTF8(c.bytes, c.charset), c.expected);
    }
}

TEST(TextEncodingTest, TellsWhichCharsetsItKnows) {
    // Names are matched without regard to case, as "gb2312" and "GBK" show.
    for (const char* known :
         {"UTF-8", "gb2312", "GBK", "gb18030", "ISO-8859-1", "utf-16le", "Big5", "Shift_JIS"})
        EXPECT_TRUE(plat::isSupportedCharset(known)) << known;
    // A name has to be exactly one charset: option suffixes, two names in a row and path-like
    // texts are refused.
    for (const char* unknown : {"", "x-klingon", "utf-8//IGNORE", "UTF-8 GB2312", "../../etc"})
        EXPECT_FALSE(plat::isSupportedCharset(unknown)) << unknown;
}

TEST(TextEncodingTest, EncodesUtf8IntoACharsetAndBack) {
    EXPECT_EQ(plat::encodeFromUTF8(kChineseUtf8, "GB18030"), kChineseGb);
    // GBK itself has no emoji. The name selects GB 18030 for writing as well as for reading, hence
    // the four-byte result.
    EXPECT_EQ(plat::encodeFromUTF8("😀", "gbk"), kEmojiGb);
    EXPECT_EQ(plat::encodeFromUTF8("café", "ISO-8859-1"), "caf\xE9"s);
    EXPECT_EQ(plat::encodeFromUTF8("中", "ISO-8859-1"), std::nullopt);     // not representable
    EXPECT_EQ(plat::encodeFromUTF8("caf\xE9"s, "GB18030"), std::nullopt);  // input is not UTF-8
    EXPECT_EQ(plat::encodeFromUTF8("abc", "x-klingon"), std::nullopt);
    const std::string page = "<html><title>登录</title>\n<p>欢迎使用 Wi-Fi</p></html>";
    auto gb = plat::encodeFromUTF8(page, "GB18030");
    ASSERT_TRUE(gb);
    // Shows that the bytes did change; if the page had passed through as UTF-8, the way back could
    // hide it.
    EXPECT_FALSE(plat::isValidUTF8(*gb));
    EXPECT_EQ(plat::decodeToUTF8(*gb, "GB2312"), page);
}

TEST(TextEncodingTest, ValidatesUtf8Strictly) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    // The refused rows sit at the edges of the encoding. C0 AF would spell '/' (2F) in two bytes
    // where one is enough, ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would be
    // U+110000, one past the last code point, which is F4 8F BF BF.
    const Case cases[] = {
        {"", true},
        {"plain ASCII\n", true},
        {kChineseUtf8, true},
        {"😀", true},
        {"\xF4\x8F\xBF\xBF"s, true},  // U+10FFFF
        {"\xEF\xBB\xBF"
         "abc"s,
         true},  // byte order mark
        {"a\0b"s, true},
        {"\xC0\xAF"s, false},          // overlong '/'
        {"\xE0\x80\xAF"s, false},      // overlong
        {"\xED\xA0\x80"s, false},      // surrogate
        {"\xF4\x90\x80\x80"s, false},  // above U+10FFFF
        {"\xE4\xB8"s, false},          // cut off
        {"\x80"s, false},              // lone continuation byte
        {"\xFF"s, false},
        {kChineseGb, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::isValidUTF8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(TextEncodingTest, FindsTheCharsetParameterOfAContentType) {
    struct Case {
        const char* contentType;
        std::optional<std::string> expected;
    };
    // A plain search for "charset=" would fail on several rows. In name="a;charset=x" it would
    // return x, although that semicolon is inside quotes, and in "xcharset=gbk" it would accept
    // the tail of another name. An escaped quote must not end the quoted text, or the rest would
    // be split in the wrong place. An empty value counts as no charset.
    const Case cases[] = {
        {"text/html; charset=GB2312", "GB2312"},
        {"text/html;charset=utf-8", "utf-8"},
        {"text/xml; CharSet = \"gbk\" ; q=1", "gbk"},
        {"text/plain; format=flowed; charset=ISO-8859-1", "ISO-8859-1"},
        {"text/plain; name=\"a;charset=x\"; charset=big5", "big5"},
        {"text/plain; name=\"a\\\"b\"; charset=utf-8", "utf-8"},
        {"text/html; xcharset=gbk", std::nullopt},
        {"text/html; charset=", std::nullopt},
        {"text/html; charset=\"\"", std::nullopt},
        {"text/html", std::nullopt},
        {"", std::nullopt},
        {"charset=gbk", std::nullopt},  // no media type: nothing to hang a parameter on
        {"text/html; charset", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::charsetFromContentType(c.contentType), c.expected) << c.contentType;
}

}  // namespace
