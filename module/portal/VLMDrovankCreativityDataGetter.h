#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"
#include "platform/net/Url.h"

// One activity of the district ("creativity" in the web service's words).
struct VLMDVKCreativityInfo {
    std::optional<std::string> identity;
    std::optional<std::string> title;
    std::optional<std::string> href;  // the activity's web page
    // The first picture, on the plain base URL; nothing without a picture.
    std::optional<plat::Url> imageURL;
};

// The district's activities: all of them, or only the active ones. Not shared: each screen makes its
// own and keeps it; an answer that arrives after the getter is gone is dropped. Main loop only.
class VLMDrovankCreativityDataGetter {
public:
    static constexpr const char* kCreativitiesPath = "api/drovank/creativities";
    static constexpr const char* kHotCreativitiesPath = "api/drovank/creativities/active";

    // The new list (possibly empty), or nothing after a failure or an answer of the wrong shape.
    using Callback = plat::OnceCallback<void(std::optional<std::vector<VLMDVKCreativityInfo>> list)>;

    static std::shared_ptr<VLMDrovankCreativityDataGetter> make();

    // The activities of the answer's "data" array (none without one), their picture addresses built
    // under `path`.
    static std::optional<std::vector<VLMDVKCreativityInfo>> parseResponse(const plat::Json& answer,
                                                                          const std::string& path);

    void updateFromCache(bool fromCache, Callback callback);
    void updateHotFromCache(bool fromCache, Callback callback);

    // Nothing until the first good answer; each good answer replaces the whole list.
    std::optional<std::vector<VLMDVKCreativityInfo>> creativities;
    std::optional<std::vector<VLMDVKCreativityInfo>> hotCreativities;

private:
    VLMDrovankCreativityDataGetter() = default;
    std::weak_ptr<VLMDrovankCreativityDataGetter> self_;
};
