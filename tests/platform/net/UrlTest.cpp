/*
 * Checks plat::Url with tables of cases: splitting absolute addresses, resolving references
 * against a base, replacing a query, percent-encoding for three contexts, and turning JSON
 * parameters into a query string. The table loops name the running case with SCOPED_TRACE, so that
 * a failure points to its row. The tests share no state and can run in any order.
 */
#include "platform/net/Url.h"

#include <gtest/gtest.h>

namespace {

using plat::Json;
using plat::Url;

TEST(UrlTest, ParseSplitsAbsoluteAddressesAndRefusesTheRest) {
    struct Case {
        std::string text;
        bool valid;
        // The defaults let a refused address be written as just its text and false. In the
        // accepted ones the scheme is lowered, while the host keeps its capitals and the path its
        // escapes.
        std::string scheme = {}, host = {};
        // Set only when the address writes a port; effectivePort otherwise falls back to the
        // scheme's, 443 for https and 80 for http, or to 0 for velmora.
        std::optional<int> port = {};
        int effectivePort = 0;
        std::string path = {}, query = {}, fragment = {};
    };
    const Case cases[] = {
        {"https://ws.velmora.test/api/x?a=1#top",
         true,
         "https",
         "ws.velmora.test",
         {},
         443,
         "/api/x",
         "a=1",
         "top"},
        {"HTTP://Portal.Example:8080", true, "http", "Portal.Example", 8080, 8080, "/", "", ""},
        {"velmora://districts", true, "velmora", "districts", {}, 0, "/", "", ""},
        {"http://h/p%5Bx?q=%5B", true, "http", "h", {}, 80, "/p%5Bx", "q=%5B", ""},
        {"/relative/path", false},
        {"ws.velmora.test/x", false},
        {"http://a b/", false},
        {"http://h:99999/", false},
        {"", false},
        {std::string("http://h/\0x", 11), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = Url::parse(c.text);
        // Fatal on a mismatch, since reading the parts of an address that failed to parse would
        // dereference an empty optional.
        ASSERT_EQ(url.has_value(), c.valid);
        if (!url) continue;
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->effectivePort(), c.effectivePort);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
    }
    EXPECT_FALSE(Url().isValid());
}

TEST(UrlTest, ResolvesReferencesByTheStandardRules) {
    const auto base = *Url::parse("http://a/b/c/d;p?q");
    struct Case {
        std::string reference, expected;
    };
    // The normal and abnormal examples of RFC 3986, section 5.4.
    const Case cases[] = {
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g/"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"g/../h", "http://a/b/c/h"},
        {"", "http://a/b/c/d;p?q"},
        {"https://x.test/y", "https://x.test/y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        auto url = Url::resolve(c.reference, base);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), c.expected);
    }
    EXPECT_EQ(Url::resolve("api/x", *Url::parse("https://h/"))->absoluteString(), "https://h/api/x");
    EXPECT_FALSE(Url::resolve("http://a b/", base));
}

TEST(UrlTest, WithQueryKeepsEscapesAsWritten) {
    // withQuery replaces the old query and drops the fragment; an empty query also takes the
    // question mark away.
    auto url = *Url::parse("http://h/p?old=1#frag");
    EXPECT_EQ(url.withQuery("k=%5Bv%5D").absoluteString(), "http://h/p?k=%5Bv%5D");
    EXPECT_EQ(url.withQuery("").absoluteString(), "http://h/p");
}

TEST(UrlTest, PercentEncodingPerContext) {
    struct Case {
        std::string text, form, query, segment;
    };
    // The same character is treated differently by place: a space is + in a form and %20
    // elsewhere, ~ is escaped only in a form and * only in a query, while / and ? stay as they are
    // only in a query.
    const Case cases[] = {
        {"a b", "a+b", "a%20b", "a%20b"},
        {"a&b=c+d", "a%26b%3Dc%2Bd", "a%26b%3Dc%2Bd", "a&b=c+d"},
        {"/?#%", "%2F%3F%23%25", "/?%23%25", "%2F%3F%23%25"},
        {"-._~*", "-._%7E*", "-._~%2A", "-._~*"},
        {"中", "%E4%B8%AD", "%E4%B8%AD", "%E4%B8%AD"},
        {"@:[]", "%40%3A%5B%5D", "%40%3A%5B%5D", "@:%5B%5D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Url::encodeFormValue(c.text), c.form);
        EXPECT_EQ(Url::encodeQueryValue(c.text), c.query);
        EXPECT_EQ(Url::encodePathSegment(c.text), c.segment);
        // The flag makes + read as a space, which form encoding needs to come back unchanged.
        EXPECT_EQ(Url::decodePercent(c.form, true), c.text);
        EXPECT_EQ(Url::decodePercent(c.query), c.text);
    }
    EXPECT_EQ(Url::decodePercent("%zz%4"), "%zz%4");  // broken escapes stay
    EXPECT_EQ(Url::decodePercent("a+b"), "a+b");
}

TEST(UrlTest, QueryStringFromParameters) {
    struct Case {
        const char* name;
        Json parameters;
        std::string query;
    };
    // Object keys go into escaped brackets and arrays use an empty pair, with the array's order
    // kept: ids of 3 and 1 reads ids[]=3&ids[]=1 once decoded. A null leaves a bare key, and
    // booleans become 1 and 0.
    const Case cases[] = {
        {"keys sorted", Json{{"b", 2}, {"a", 1}}, "a=1&b=2"},
        {"nested object", Json{{"u", {{"z", "1"}, {"y", "2"}}}}, "u%5By%5D=2&u%5Bz%5D=1"},
        {"array", Json{{"ids", {3, 1}}}, "ids%5B%5D=3&ids%5B%5D=1"},
        {"array of objects", Json{{"l", Json::array({{{"k", 1}}})}}, "l%5B%5D%5Bk%5D=1"},
        {"null, booleans, doubles", Json{{"n", nullptr}, {"t", true}, {"f", false}, {"d", 1.5}},
         "d=1.5&f=0&n&t=1"},
        {"text with delimiters", Json{{"q", "a b&c=/?"}}, "q=a%20b%26c%3D/?"},
        {"not an object", Json::array({1, 2}), ""},
        {"null", Json(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Url::queryString(c.parameters), c.query);
    }
}

}  // namespace
