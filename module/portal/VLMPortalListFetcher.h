#pragma once

#include <optional>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"

// The holder of the portal's navigation list, reduced to its fetch until the portal's own holder takes
// its place: it asks the web service for the list and keeps the last valid answer in memory. Main
// thread; the callback runs once, on the main loop.
class VLMPortalListFetcher {
public:
    using Callback = plat::OnceCallback<void(bool updated)>;

    static VLMPortalListFetcher& sharedInstance();

    // GET "/api/content/nav" (TLS, reloading past the URL cache). YES when the answer is a JSON array
    // or object, which becomes `portalList`; NO otherwise, the list left as it was.
    void checkAndUpdate(Callback callback);

    std::optional<plat::Json> portalList;

    VLMPortalListFetcher() = default;  // use sharedInstance()
};
