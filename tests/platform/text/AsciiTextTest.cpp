#include "platform/text/AsciiText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Protocol text is compared by its ASCII letters only; bytes of other text (UTF-8 here) pass
// unchanged whatever the process's locale.
TEST(AsciiTextTest, OnlyAsciiLettersChangeCase) {
    EXPECT_EQ(plat::asciiLowercase("Content-Type: TEXT/HTML"), "content-type: text/html");
    EXPECT_EQ(plat::asciiLowercase("ÄÖÜ 城市 WLAN"), "ÄÖÜ 城市 wlan");
    const std::string latin1("\xC0\xC9\xD6", 3);
    EXPECT_EQ(plat::asciiLowercase(latin1), latin1);

    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"APPROVED", "approved", true}, {"Https", "https", true}, {"Ä", "ä", false},
        {"approve", "approved", false}, {"", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(plat::findIgnoringCase("Set-Cookie: ID=1; PATH=/", "path="), 18u);
    EXPECT_EQ(plat::findIgnoringCase("城市 Wlan", "WLAN"), 7u);
    EXPECT_EQ(plat::findIgnoringCase("abc", "x"), std::string::npos);
}

// What a search word or a page's text carries never becomes markup or leaves a quoted attribute.
TEST(AsciiTextTest, EscapedHtmlKeepsTextAsText) {
    EXPECT_EQ(plat::escapeHtml(R"(<script>"a" & 'b'</script>)"),
              "&lt;script&gt;&quot;a&quot; &amp; &#39;b&#39;&lt;/script&gt;");
    EXPECT_EQ(plat::escapeHtml("凯斯蒙特 &amp;"), "凯斯蒙特 &amp;amp;");
    EXPECT_EQ(plat::escapeHtml(""), "");
}

}  // namespace
