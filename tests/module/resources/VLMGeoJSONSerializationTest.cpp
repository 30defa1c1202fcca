#include "module/resources/VLMGeoJSONSerialization.h"

#include "platform/core/JsonDepth.h"
#include "platform/text/Localization.h"
#include "tests/support/PlatformFixture.h"

namespace {

class VLMGeoJSONSerializationTest : public vtest::PlatformFixture {};

struct Expected {
    plat::Json id;
    std::string name;  // "?" stands for the localized "unknow"
    std::string address;
    double longitude;
    double latitude;
};

struct Case {
    const char* what;
    const char* text;
    std::vector<Expected> entries;
};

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
                     {"geometry":{"coordinates":[1,2]},"properties":[]},{"geometry":{"coordinates":[1,2]}},
                     {"properties":{"Id":9}},{"geometry":{"coordinates":[5,6]},"properties":{"Id":{"a":[1,{"b":2}]},"Extra":[[[]]]}}]})",
     {{plat::Json::parse(R"({"a":[1,{"b":2}]})"), "?", "?", 5, 6}}},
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
};

TEST_F(VLMGeoJSONSerializationTest, ReadsEntriesLikeTheDocumentReader) {
    const std::string unknown = plat::localized("unknow");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto fromText = VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(c.text);
        ASSERT_EQ(fromText.size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const auto& e = c.entries[i];
            EXPECT_EQ(fromText[i].indentifier, e.id);
            EXPECT_EQ(fromText[i].name, e.name == "?" ? unknown : e.name);
            EXPECT_EQ(fromText[i].address, e.address == "?" ? unknown : e.address);
            EXPECT_EQ(fromText[i].longitude, e.longitude);
            EXPECT_EQ(fromText[i].latitude, e.latitude);
            EXPECT_EQ(fromText[i].type, std::nullopt);
            EXPECT_EQ(fromText[i].distance, 0);
        }
        // The document reader gives the same entries for every text the JSON library accepts.
        plat::Json document = plat::Json::parse(c.text, nullptr, false);
        if (!document.is_discarded()) {
            EXPECT_EQ(VLMGeoJSONSerialization::wifiEntityFromFeatureCollection(document), fromText);
        }
    }
}

TEST_F(VLMGeoJSONSerializationTest, InvalidTextIsToldApartFromAnEmptyCollection) {
    bool isJSON = true;
    EXPECT_TRUE(
        VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText("{\"features\":", &isJSON).empty());
    EXPECT_FALSE(isJSON);
    EXPECT_TRUE(VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText("{}", &isJSON).empty());
    EXPECT_TRUE(isJSON);
    EXPECT_TRUE(VLMGeoJSONSerialization::wifiEntityFromFeatureCollection(plat::Json()).empty());
}

TEST_F(VLMGeoJSONSerializationTest, DeepNestingIsReadWithoutRecursion) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    bool isJSON = false;
    const std::string text = "{\"x\":" + deep + ",\"features\":[]}";
    EXPECT_TRUE(VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(text, &isJSON).empty());
    EXPECT_TRUE(isJSON);
}

// A kept "Id" is a JSON value, and copying one recurses once per level: one nested beyond the limit
// would overflow the stack wherever the hotspot list is copied.
TEST_F(VLMGeoJSONSerializationTest, IdNestedBeyondTheLimitMakesTheTextUnreadable) {
    auto withId = [](int depth) {
        return R"({"features":[{"geometry":{"coordinates":[1,2]},"properties":{"Id":)" +
               std::string(depth, '[') + std::string(depth, ']') + "}}]}";
    };
    bool isJSON = false;
    const auto kept =
        VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(withId(plat::kMaxJsonDepth), &isJSON);
    EXPECT_TRUE(isJSON);
    ASSERT_EQ(kept.size(), 1u);
    const auto copy = kept;
    EXPECT_EQ(copy, kept);

    isJSON = true;
    EXPECT_TRUE(
        VLMGeoJSONSerialization::wifiEntityFromFeatureCollectionText(withId(100000), &isJSON).empty());
    EXPECT_FALSE(isJSON);
}

}  // namespace
