#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"
#include "platform/graphics/Image.h"

// One picture of a life article; its identifier names it in the picture's address.
struct VLMArticleImageInfo {
    std::optional<std::string> identifier, ext, lastModified, type, etag;

    void fromDictionary(const plat::Json& dictionary);
};

struct VLMArticleLocation {
    double latitude = 0;
    double longitude = 0;
};

// One life article.
struct VLMArticleInfo {
    std::optional<std::string> identifier;
    std::optional<std::string> category;  // the key into the feed's tag colours
    std::optional<std::string> title;
    std::optional<std::string> summary;
    std::vector<std::string> tags;  // texts only, in order
    VLMArticleLocation location;    // 0, 0 when absent
    std::vector<VLMArticleImageInfo> images;
    std::optional<std::string> providerId;
    plat::ImagePtr providerImage;  // from the provider's Base64 logo; null when absent or unreadable
    std::optional<std::string> href;

    void fromDictionary(const plat::Json& dictionary);
    // "api/life/articles/<article>/images/<first picture>", both identifiers percent-encoded; nothing
    // without both.
    std::optional<std::string> firstImagePath() const;
};

// A category's tag; declared for the server's model, made by nothing.
struct VLMTagInfo {
    std::optional<std::string> name;
    std::int64_t color = 0;
};

// The life section's feed: the article categories with their tag colours ("api/life/categories") and
// the articles ("api/life/articles"), both on the TLS base URL, always a normal load. Main loop only.
class VLMShenghuoDataGetter {
public:
    static constexpr const char* kCategoriesPath = "api/life/categories";
    static constexpr const char* kArticlesPath = "api/life/articles";

    using Completion = plat::OnceCallback<void()>;
    using Tags = std::map<std::string, std::int64_t>;

    static VLMShenghuoDataGetter& sharedInstance();

    // Name to colour (0xRRGGBB in the low 24 bits), the last of a name winning, nameless ones
    // skipped; nothing unless the answer is an array.
    static std::optional<Tags> parseCategories(const plat::Json& answer);
    // The object elements of the "data" array (none without one); nothing unless the answer is an
    // object.
    static std::optional<std::vector<VLMArticleInfo>> parseArticles(const plat::Json& answer);

    // Both requests at once; `completion` runs once on the main loop after both have ended, whatever
    // their outcome. A failure or an answer of the wrong shape keeps what was stored.
    void update(Completion completion);

    std::optional<Tags> tags;
    std::optional<std::vector<VLMArticleInfo>> articles;

    VLMShenghuoDataGetter() = default;  // use sharedInstance()
};
