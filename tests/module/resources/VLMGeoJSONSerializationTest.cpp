/*
 * Checks how hotspot lists are read from GeoJSON given as text, as a file or as an already parsed
 * document. A table of texts is read as text and, where the JSON library accepts them too, again
 * from its document, and both must give equal entries. Other tests cover the kinds of "Id", the
 * depth limit and the spare room in the list. The file tests write into the test's home folder and
 * look at unreadable files, memory growth, threads, and buffers reused between files of different
 * length. Many calls start `isJSON` at the opposite of the expected answer, so a reader that
 * leaves it untouched fails.
 */
#include "module/resources/VLMGeoJSONSerialization.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/JsonDepth.h"
#include "platform/text/Localization.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/PlatformFixture.h"

namespace {

class VLMGeoJSONSerializationTest : public vtest::PlatformFixture {};

struct Expected {
    // JSON null is also what a feature without an "Id" is expected to give.
    plat::Json id;
    std::string name;  // "?" stands for the localized "unknow"
    std::string address;
    double longitude;
    double latitude;
};

// `entries` is empty both for invalid texts and for valid JSON that holds no usable feature; the
// start of `what` tells the two apart.
struct Case {
    const char* what;  // "invalid: ..." for a text that is not JSON
    std::string text;
    std::vector<Expected> entries;
};

// A feature counts when its geometry has at least two numeric coordinates and its "properties" are
// an object or absent; others are skipped without spoiling the rest. Of repeated members the last
// wins: in the row with "properties" given twice, the value 5 replaces the object, so that feature
// is skipped and just the one at 1, 2 remains. Rows marked "where nothing is read" hold their
// mistake in a member the entries do not use, since the whole text has to be valid JSON. Numbers
// too small for a double become 0, those too large make the text invalid.
const Case kCases[] = {
    {"one well-formed feature",
     R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":{"type":"Point","coordinates":[10.5,20.25]},"properties":{"Id":7,"Name":"A","Address":"B"}}]})",
     {{7, "A", "B", 10.5, 20.25}}},
    {"missing and numeric texts read as unknow",
     R"({"features":[{"geometry":{"coordinates":[1,2]},"properties":{"Id":1,"Name":5}},
                     {"geometry":{"coordinates":[3,4,0]},"properties":{"Address":null,"Name":"热点 \"一\""}}]})",
     {{1, "?", "?", 1, 2}, {nullptr, "热点 \"一\"", "?", 3, 4}}},
    {"escapes and surrogate pairs",
     R"({"features":[{"properties":{"Id":"x-1","Name":"caf\u00e9 \ud83d\ude00\n","Address":"\/a\\b"},"geometry":{"coordinates":[-0.5e1,1E2]}}]})",
     {{"x-1", "café 😀\n", "/a\\b", -5, 100}}},
    {"wrongly shaped features are skipped",
     R"({"features":[1,"x",null,{"geometry":[],"properties":{}},{"geometry":{"coordinates":[1]},"properties":{}},
                     {"geometry":{"coordinates":["1",2]},"properties":{}},{"geometry":{"coordinates":{}},"properties":{}},
                     {"geometry":{"coordinates":[1,2]},"properties":[]},
                     {"properties":{"Id":9}},{"geometry":{"coordinates":[5,6]},"properties":{"Id":{"a":[1,{"b":2}]},"Extra":[[[]]]}}]})",
     {{plat::Json::parse(R"({"a":[1,{"b":2}]})"), "?", "?", 5, 6}}},
    {"a feature without properties has no Id and unknown texts",
     R"({"features":[{"geometry":{"coordinates":[1,2]}},{"properties":{"Name":"x"},"properties":5,"geometry":{"coordinates":[3,4]}}]})",
     {{nullptr, "?", "?", 1, 2}}},
    {"a repeated member keeps the last value",
     R"({"features":[],"features":[{"geometry":{"coordinates":[1,2]},"properties":{"Name":"a","Name":3}}]})",
     {{nullptr, "?", "?", 1, 2}}},
    {"no features array", R"({"type":"FeatureCollection","features":{}})", {}},
    {"not an object", R"([{"features":[]}])", {}},
    {"empty features", R"( {"features":[ ]} )", {}},
    {"invalid: trailing text", R"({"features":[]} x)", {}},
    {"invalid: truncated", R"({"features":[{"geometry":{"coordinates":[1,2]},"properties":{}})", {}},
    {"invalid: trailing comma", R"({"features":[{"geometry":{"coordinates":[1,2]},"properties":{}},]})", {}},
    {"invalid: lone surrogate", R"({"features":[],"x":"\udc00"})", {}},
    {"invalid: control character", "{\"features\":[],\"x\":\"a\tb\"}", {}},
    {"invalid: leading zero", R"({"features":[{"geometry":{"coordinates":[01,2]},"properties":{}}]})", {}},
    {"invalid: not UTF-8", "{\"features\":[],\"x\":\"\xC3\x28\"}", {}},
    {"invalid: empty", "", {}},
    {"escaped member names read unescaped",
     R"({"feat\u0075res":[{"ge\u006fmetry":{"coordinates":[1,2]},"properties":{"N\u0061me":"n","Addr\u0065ss":"a"}}]})",
     {{nullptr, "n", "a", 1, 2}}},
    {"zero with a huge exponent",
     R"({"features":[{"geometry":{"coordinates":[1e-99999999999999999999,-0.0]},"properties":{"Id":1e-400}}]})",
     {{0.0, "?", "?", 0, 0}}},
    {"invalid: number beyond a double",
     R"({"features":[{"geometry":{"coordinates":[1e400,2]},"properties":{}}]})",
     {}},
    {"not a collection: text", R"("features")", {}},
    {"not a collection: a long number", " 1." + std::string(2000, '5') + " ", {}},
    {"not a collection: literal", "null", {}},
    {"invalid: byte order mark", "\xEF\xBB\xBF{\"features\":[]}", {}},
    {"invalid: two values", "1 2", {}},
    {"invalid: a letter after false", "falsef", {}},
    {"not a collection: true", " true\r\n\n", {}},
    {"invalid: a bracket too many", R"({"features":[]}])", {}},
    {"invalid: bad escape in a member name", R"({"features":[],"\x":1})", {}},
    {"invalid: misspelt literal where nothing is read", R"({"features":[],"x":[tru]})", {}},
    {"invalid: bad number where nothing is read", R"({"type":-01,"features":[]})", {}},
    {"invalid: leading zero where nothing is read", R"({"features":[],"Status":[0,01]})", {}},
    {"invalid: trailing letter where nothing is read", R"({"features":[],"Status":1x})", {}},
    {"invalid: bad number beyond the coordinates",
     R"({"features":[{"geometry":{"coordinates":[1,2,1.]},"properties":{}}]})",
     {}},
    {"invalid: mismatched brackets where nothing is read", R"({"x":[{"a":[1}],"features":[]})", {}},
    {"invalid: missing comma in an unread array", R"({"x":[1 2],"features":[]})", {}},
    {"invalid: member in an array", R"({"features":["a":1}]})", {}},
    {"invalid: two values of a member", R"({"x":"b":1},"features":[]})", {}},
    {"invalid: bad escape in an unread text", R"({"type":"\q","features":[]})", {}},
    {"invalid: high surrogate without its pair", R"({"features":[],"x":"\ud800\u0041"})", {}},
};

TEST_F(VLMGeoJSONSerializationTest, ReadsEntriesLikeTheDocumentReader) {
    // Looked up through the localization, so the rows marked "?" hold in whatever language the
    // test runs.
    const std::string unknown = plat::localized("unknow");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        bool isJSON = false;
        auto fromText = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(c.text, &isJSON);
        // "invalid:" is eight characters long, and substr from 0 accepts shorter names as well.
        // "empty features" gives "empty fe", so that text is expected to be JSON although it
        // yields no entries.
        EXPECT_EQ(isJSON, std::string_view(c.what).substr(0, 8) != "invalid:");
        // ASSERT, because the loop below indexes `fromText` by the expected count.
        ASSERT_EQ(fromText.size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const auto& e = c.entries[i];
            EXPECT_EQ(fromText[i].indentifier, e.id);
            EXPECT_EQ(fromText[i].name, e.name == "?" ? unknown : e.name);
            EXPECT_EQ(fromText[i].address, e.address == "?" ? unknown : e.address);
            // Compared as doubles, where -0.0 equals 0: the row with coordinates
            // [1e-99999999999999999999,-0.0] therefore matches 0, 0.
            EXPECT_EQ(fromText[i].longitude, e.longitude);
            EXPECT_EQ(fromText[i].latitude, e.latitude);
            // Neither value comes from the collection, so both must stay at what an entry starts
            // with.
            EXPECT_EQ(fromText[i].type, std::nullopt);
            EXPECT_EQ(fromText[i].distance, 0);
        }
        // The JSON library accepts the same texts (it also skips a byte order mark) and its document
        // gives the same entries.
        plat::Json document = plat::Json::parse(c.text, nullptr, false);
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this asks whether the text begins with the mark.
        if (c.text.rfind("\xEF\xBB\xBF", 0) != 0) {
            EXPECT_EQ(document.is_discarded(), !isJSON);
        }
        // With exceptions turned off, a failed parse gives a discarded value instead of throwing.
        // Both sides have to accept the text: the row with the byte order mark parses in the
        // library, but the text reader refuses it and there is nothing to compare.
        if (!document.is_discarded() && isJSON) {
            EXPECT_EQ(VLMGeoJSONSerialization::wifiEntityFromFeatureCollection(document), fromText);
        }
    }
}

TEST_F(VLMGeoJSONSerializationTest, InvalidTextIsToldApartFromAnEmptyCollection) {
    // Starts as true so that the first call has to clear it; the second then has to set it again.
    bool isJSON = true;
    EXPECT_TRUE(
        VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText("{\"features\":", &isJSON).empty());
    EXPECT_FALSE(isJSON);
    // An object without "features" is valid JSON and gives an empty list, the same list as the
    // broken text above; the flag is the sole difference.
    EXPECT_TRUE(VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText("{}", &isJSON).empty());
    EXPECT_TRUE(isJSON);
    // A default Json is null, not an object, and reads as an empty collection.
    EXPECT_TRUE(VLMGeoJSONSerialization::wifiEntityFromFeatureCollection(plat::Json()).empty());
}

// A kept "Id" is a JSON value, and copying one recurses once per level: one nested beyond the limit
// would overflow the stack wherever the hotspot list is copied.
TEST_F(VLMGeoJSONSerializationTest, IdNestedBeyondTheLimitMakesTheTextUnreadable) {
    // withId(2) gives "Id":[[]], so `depth` counts the levels of the Id alone.
    auto withId = [](int depth) {
        return R"({"features":[{"geometry":{"coordinates":[1,2]},"properties":{"Id":)" +
               std::string(depth, '[') + std::string(depth, ']') + "}}]}";
    };
    bool isJSON = false;
    // The outer object, the "features" array, the feature and its "properties" are four more
    // levels around the Id. They do not count towards the limit, or this text would be refused.
    const auto kept =
        VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(withId(plat::kMaxJsonDepth), &isJSON);
    EXPECT_TRUE(isJSON);
    ASSERT_EQ(kept.size(), 1u);
    // A real copy, not a reference: copying and comparing both go down through each level, which
    // has to work at the deepest Id that is kept.
    const auto copy = kept;
    EXPECT_EQ(copy, kept);

    isJSON = true;
    // The whole text is refused, not just the one feature, even though its coordinates are fine.
    EXPECT_TRUE(
        VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(withId(100000), &isJSON).empty());
    EXPECT_FALSE(isJSON);
}

// An "Id" is kept as the JSON library keeps it: integers as integers of the right sign while they fit,
// other numbers as doubles, containers whole.
TEST_F(VLMGeoJSONSerializationTest, IdsKeepTheirJSONKind) {
    // The long numbers sit on both sides of the integer ranges. 18446744073709551615 is 2^64 - 1
    // and still an unsigned integer, one more becomes a double; -9223372036854775808 is -2^63 and
    // still a signed integer, one less becomes a double.
    const char* ids[] = {"7",
                         "-7",
                         "0",
                         "-0",
                         "18446744073709551615",
                         "18446744073709551616",
                         "-9223372036854775808",
                         "-9223372036854775809",
                         "1.5",
                         "1e2",
                         "\"x\\u00e9\"",
                         "true",
                         "null",
                         R"({"a":[1,{"b":-2.5}],"a":3,"c":"d"})",
                         "[]"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        const std::string text =
            std::string(R"({"features":[{"geometry":{"coordinates":[1,2]},"properties":{"Id":)") + id +
            "}}]}";
        const auto entries = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(text);
        ASSERT_EQ(entries.size(), 1u);
        const plat::Json expected = plat::Json::parse(id);
        // Json's own equality treats 7 and 7.0 as equal, so the kind is compared by itself and the
        // value through its printed form.
        EXPECT_EQ(entries[0].indentifier.type(), expected.type());
        EXPECT_EQ(entries[0].indentifier.dump(), expected.dump());
    }
}

// The list of entries is sized ahead from what the features read so far have given; features whose
// size changes along the text, many that do not fit and a repeated "features" still give every entry,
// in a list without much unused room.
TEST_F(VLMGeoJSONSerializationTest, EntriesOfFeaturesOfChangingSize) {
    // Gives `count` features joined by commas, without the brackets around them, so that runs of
    // different size can be put into one array. `padding` lengthens each feature without changing
    // how many entries it gives.
    auto features = [](int count, std::size_t padding, bool fit) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            if (i) text += ',';
            const std::string n = std::to_string(i);
            if (fit) {
                text += R"({"geometry":{"coordinates":[)" + n + R"(,1]},"properties":{"Id":)" + n +
                        R"(,"Name":")" + std::string(padding, 'n') + R"("}})";
            } else {
                // A single coordinate makes the feature one that is skipped, while its text still
                // takes up room.
                text += R"({"geometry":{"coordinates":[1]},"properties":{"x":")" + std::string(padding, 'x') +
                        R"("}})";
            }
        }
        return text;
    };
    struct SizeCase {
        const char* what;
        std::string text;
        // How many entries must come out, which can be far below the number of features in the
        // text.
        std::size_t entries;
    };
    // The first two rows change the size of a feature tenfold or more on the way, so an estimate
    // from the first part misses for the second: 200 + 2000 = 2200 and 200 + 5000 = 5200 entries.
    // The third keeps 100 of 10,100 features. In the last the second "features" replaces the
    // first, so the 3000 entries read before it must be gone.
    const SizeCase cases[] = {
        {"short, then long",
         R"({"features":[)" + features(200, 0, true) + "," + features(2000, 400, true) + "]}", 2200},
        {"long, then short",
         R"({"features":[)" + features(200, 2000, true) + "," + features(5000, 0, true) + "]}", 5200},
        {"few that fit, then many that do not",
         R"({"features":[)" + features(100, 0, true) + "," + features(10000, 100, false) + "]}", 100},
        {"a long array, then a short one",
         R"({"features":[)" + features(3000, 100, true) + R"(],"features":[)" + features(100, 0, true) + "]}",
         100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool isJSON = false;
        const auto entries = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(c.text, &isJSON);
        EXPECT_TRUE(isJSON);
        EXPECT_EQ(entries.size(), c.entries);
        EXPECT_EQ(entries,
                  VLMGeoJSONSerialization::wifiEntityFromFeatureCollection(plat::Json::parse(c.text)));
        // At most an eighth of the size may be spare, rounded down: 2200 entries allow room for
        // 2475, and 100 allow 112. In the last row the room taken for the 3000 dropped entries
        // must therefore be given back as well.
        EXPECT_LE(entries.capacity(), entries.size() + entries.size() / 8);
    }
}

class VLMGeoJSONSerializationFileTest : public VLMGeoJSONSerializationTest {
protected:
    // Writing under a name used before replaces that file, which the loops below rely on. EXPECT
    // is used because ASSERT cannot return from a function that gives a value.
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto path = home() / name;
        EXPECT_TRUE(plat::writeFileAtomically(path, bytes));
        return path;
    }
    static std::string collection(int count, const std::string& prefix) {
        std::string text = R"({"type":"FeatureCollection","features":[)";
        for (int i = 0; i < count; ++i) {
            if (i) text += ',';
            text += R"({"type":"Feature","geometry":{"type":"Point","coordinates":[)" + std::to_string(i) +
                    R"(,1.5]},"properties":{"Id":)" + std::to_string(i) + R"(,"Name":")" + prefix +
                    std::to_string(i) + R"(","Address":"\u5730\u5740"}})";
        }
        return text + "]}";
    }
    static void expectCollection(const std::vector<VLMWiFiInfo>& list, int count, const std::string& prefix) {
        // Leaves this helper on a wrong size, before the loop could index past the end of the
        // list.
        ASSERT_EQ(list.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(list[i].indentifier, i);
            EXPECT_EQ(list[i].name, prefix + std::to_string(i));
            EXPECT_EQ(list[i].address, "地址");
            EXPECT_EQ(list[i].longitude, i);
            EXPECT_EQ(list[i].latitude, 1.5);
        }
    }
};

TEST_F(VLMGeoJSONSerializationFileTest, TellsUnreadableAndNonTextFilesFromInvalidJSON) {
    // `readable` is whether a list comes back at all, `isJSON` what the flag must say. A file that
    // is text but not JSON gives an empty list; one that is not UTF-8 gives none.
    struct FileCase {
        const char* what;
        std::string bytes;
        bool readable;
        bool isJSON;
    };
    const FileCase cases[] = {
        {"collection", R"({"features":[{"geometry":{"coordinates":[1,2]},"properties":{"Name":"a"}}]})", true,
         true},
        {"not JSON", R"({"features":[)", true, false},
        {"empty", "", true, false},
        {"not UTF-8", "{\"x\":\"\xFF\"}", false, false},
        // The parser reports the control character first; the bytes are still not text.
        {"not UTF-8 after a control character", "{\"x\":\"\t\xFF\"}", false, false},
        {"not UTF-8 in an unclosed text", "{\"x\":\"\xC3", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set to the wrong answer first, so the reader has to write it in each row.
        bool isJSON = !c.isJSON;
        const auto list =
            VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionFile(write("info.dat", c.bytes), &isJSON);
        EXPECT_EQ(list.has_value(), c.readable);
        EXPECT_EQ(isJSON, c.isJSON);
        // The one valid row holds a single feature; text that is not JSON must give an empty list.
        if (list) {
            EXPECT_EQ(list->size(), c.isJSON ? 1u : 0u);
        }
    }
    // A missing file gives no list and clears the flag, just like one that is not text.
    bool isJSON = true;
    EXPECT_FALSE(
        VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionFile(home() / "missing.dat", &isJSON));
    EXPECT_FALSE(isJSON);
    // A folder in place of a file gives no list either; this call also leaves out the flag, which
    // is optional.
    EXPECT_FALSE(VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionFile(home()));
}

// Every value is read, used or not, each level of nesting holding a place of the reader's own while it
// is: one nested beyond the limit anywhere makes the file unreadable, refused before its depth costs
// memory; values within the limit read as before. Each row is read from a file and as text.
TEST_F(VLMGeoJSONSerializationFileTest, ValuesNestedBeyondTheLimitAnywhereAreRefusedCheaply) {
    // nested(3) is "[[[]]]": the depth is the number of brackets opened.
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Puts `value` beside an ordinary Id in an otherwise good feature, so a refusal can come from
    // that value alone.
    const auto withFeature = [](const std::string& member, const std::string& value) {
        return R"({"features":[{"geometry":{"coordinates":[1,2]},"properties":{"Id":1,")" + member + R"(":)" +
               value + "}}]}";
    };
    constexpr std::size_t kLimit = plat::kMaxJsonDepth;
    // Doubles as the mark of the ordinary row: its count tells the loop below to compare the full
    // contents.
    constexpr std::size_t kOrdinaryEntries = 100000;
    struct DepthCase {
        const char* what;
        std::string text;
        std::size_t entries;  // 0: refused
    };
    // The limit is measured on the value itself, wherever it stands: kLimit brackets pass inside
    // "properties", while kLimit + 1 are refused there, beside the features, among the coordinates
    // and as a feature. The last row is as large as the file of brackets but flat, so size by
    // itself must not lead to a refusal.
    const DepthCase cases[] = {
        {"an unused member nested 100 deep", withFeature("Status", nested(100)), 1},
        {"an unused member nested exactly at the limit", withFeature("Status", nested(kLimit)), 1},
        {"an unused member nested one deeper", withFeature("Status", nested(kLimit + 1)), 0},
        {"an unused member nested 64,000 deep", withFeature("Extra", nested(64000)), 0},
        {"a 16 MB file of brackets in an unused member", withFeature("Extra", std::string(16 << 20, '[')), 0},
        {"a member beside the features one deeper",
         R"({"x":)" + nested(kLimit + 1) + R"(,"features":[{"geometry":{"coordinates":[1,2]}}]})", 0},
        {"a third coordinate one deeper",
         R"({"features":[{"geometry":{"coordinates":[1,2,)" + nested(kLimit + 1) + "]}}]}", 0},
        {"a feature that is an array one deeper",
         R"({"features":[)" + nested(kLimit + 1) + R"(,{"geometry":{"coordinates":[1,2]}}]})", 0},
        {"an ordinary file of 16 MB", collection(kOrdinaryEntries, "ordinary hotspot of the district "),
         kOrdinaryEntries},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = write("deep.dat", c.text);
        bool isJSON = c.entries == 0;
        // Declared outside the measured call, so the list is still held when that call ends and
        // can be checked afterwards.
        std::optional<std::vector<VLMWiFiInfo>> list;
        const std::size_t growth = vtest::residentGrowth(
            [&] { list = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionFile(path, &isJSON); });
        vtest::sayFigure(c.what, "resident growth", growth);
        // A refused file is still text, so a list comes back; it is empty and the flag is false.
        ASSERT_TRUE(list);
        EXPECT_EQ(isJSON, c.entries > 0);
        if (c.entries == kOrdinaryEntries) {
            expectCollection(*list, kOrdinaryEntries, "ordinary hotspot of the district ");
        } else {
            EXPECT_EQ(list->size(), c.entries);
        }
        // Before, each level of a value passed over kept 64 bytes: 1.15 GB for the 16 MB of brackets.
        EXPECT_LT(growth, std::size_t{192} << 20);

        // The file read above has set the flag, so it is turned to the wrong answer again before
        // the same text is read directly.
        isJSON = c.entries == 0;
        EXPECT_EQ(VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(c.text, &isJSON).size(),
                  c.entries);
        EXPECT_EQ(isJSON, c.entries > 0);
    }
}

// The parser and its buffers serve every read, from any thread.
TEST_F(VLMGeoJSONSerializationFileTest, ReadsShareTheParserSafely) {
    const auto large = write("large.dat", collection(3000, "large "));
    const auto small = write("small.dat", collection(3, "small "));
    // The long file is read first and the short one after it, on one thread, so a mix-up through
    // reuse shows here before threads come into play.
    expectCollection(VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionFile(large).value(), 3000,
                     "large ");
    expectCollection(VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionFile(small).value(), 3,
                     "small ");

    // All eight places exist before a thread starts: each thread writes to its own element and the
    // vector does not move meanwhile.
    std::vector<std::optional<std::vector<VLMWiFiInfo>>> results(8);
    std::vector<std::thread> threads;
    // `i` is captured by value, since the loop goes on changing it while the threads run. Threads
    // 0, 2, 4 and 6 read the long file, the others the short one.
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            results[i] = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionFile(i % 2 ? small : large);
        });
    // The results are looked at after all threads have ended, and on the test's own thread.
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < results.size(); ++i) {
        ASSERT_TRUE(results[i]);
        if (i % 2)
            expectCollection(*results[i], 3, "small ");
        else
            expectCollection(*results[i], 3000, "large ");
    }
}

// The text is read into a buffer kept across reads: each file is read as it stands, never with the
// rest of a longer one read before it.
TEST_F(VLMGeoJSONSerializationFileTest, FilesOfChangingLengthReadAsTheyStand) {
    const std::string large = collection(3000, "large ");
    struct Step {
        const char* what;
        std::string bytes;
        int entries;  // -1: not JSON
        const char* prefix;
    };
    // The order matters: the cut, short and empty texts each come after a longer one has filled
    // the buffer. Were the rest of the long file still read behind its first half, the two would
    // join into the whole file again and give 3000 entries instead of an error.
    const Step steps[] = {
        {"the long file", large, 3000, "large "},
        {"its first half", large.substr(0, large.size() / 2), -1, ""},
        {"a short file", collection(3, "small "), 3, "small "},
        {"an empty file", "", -1, ""},
        {"a longer file", collection(5000, "larger "), 5000, "larger "},
        {"the long file again", large, 3000, "large "},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        bool isJSON = step.entries < 0;
        const auto list = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionFile(
            write("info.dat", step.bytes), &isJSON);
        // Holds for the cut file too: `large` is plain ASCII, so the cut cannot split a character
        // and the file is still text.
        ASSERT_TRUE(list);
        EXPECT_EQ(isJSON, step.entries >= 0);
        if (step.entries >= 0) {
            expectCollection(*list, step.entries, step.prefix);
        } else {
            EXPECT_TRUE(list->empty());
        }
        // The same bytes given as text.
        isJSON = step.entries < 0;
        const auto fromText =
            VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(step.bytes, &isJSON);
        EXPECT_EQ(isJSON, step.entries >= 0);
        // The -1 of a step that is not JSON becomes 0, the size of the empty list.
        EXPECT_EQ(fromText.size(), static_cast<std::size_t>(std::max(step.entries, 0)));
    }
}

// A file is read where the system keeps it, with room after its last page for the parser to read
// ahead: texts that end on a page boundary, or just before or after one, read whole.
TEST_F(VLMGeoJSONSerializationFileTest, FilesEndingNearAPageBoundaryReadWhole) {
    // Asked of the system, because page sizes differ between machines.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::string text = collection(3, "edge ");
    // The second text is a bare number ending the file: the parser has to look beyond its last
    // digit to know that it is complete. As a number is valid JSON but no collection, it gives an
    // empty list.
    for (const std::string& last : {text, std::string("12345678901234567890.5e-3")}) {
        // With pages of 4096 bytes the files are 4095, 4096, 4097, 8152 and 8192 bytes long.
        for (std::size_t end : {page - 1, page, page + 1, 2 * page - 40, 2 * page}) {
            SCOPED_TRACE(testing::Message() << last.substr(0, 8) << " ending at " << end);
            bool isJSON = false;
            // Spaces in front, which JSON allows, bring the last byte of the text to the wanted
            // end. `last` must be shorter than the smallest `end`, or the unsigned subtraction
            // would wrap around.
            const auto list = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionFile(
                write("edge.dat", std::string(end - last.size(), ' ') + last), &isJSON);
            ASSERT_TRUE(list);
            EXPECT_TRUE(isJSON);
            if (last == text) {
                expectCollection(*list, 3, "edge ");
            } else {
                EXPECT_TRUE(list->empty());
            }
        }
    }
}

}  // namespace
