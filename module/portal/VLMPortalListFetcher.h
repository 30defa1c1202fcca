#pragma once

#include <memory>
#include <optional>
#include <string>

#include "module/portal/VLMPortalList.h"
#include "platform/core/Callback.h"
#include "platform/core/Data.h"

// The holder of the portal's navigation list: it keeps the last good answer in the user defaults,
// parses it at creation, and fetches a new one when asked. Main thread; the callback runs once, on
// the main loop.
class VLMPortalListFetcher {
public:
    using Callback = plat::OnceCallback<void(bool updated)>;

    static constexpr const char* kContentKey = "com.tarvelion.velmora.portallistcontentkey";
    static constexpr const char* kTagKey = "com.tarvelion.velmora.portallisttagkey";

    static VLMPortalListFetcher& sharedInstance();
    // init: the list and tag stored by an earlier run.
    VLMPortalListFetcher();

    // The parse of the stored copy; none when nothing usable is stored.
    std::shared_ptr<VLMPortalList> localPortalList() const;
    std::optional<std::string> localPortalListTag() const;
    // Stores the data (nothing without data) and the tag when one is given.
    void updateLocalPortalListWithData(const std::optional<plat::Data>& data,
                                       const std::optional<std::string>& tag);
    // GET "/api/content/nav" (TLS, reloading past the URL cache). An answer that is a JSON array or
    // object is stored and `portalList` becomes its parse (none for an object): YES. NO after a failure
    // or any other answer, with the stored copy and the list left as they were.
    void checkAndUpdate(Callback callback);

    // Always the parse of the stored copy, so what the tab shows is what the next launch loads.
    std::shared_ptr<VLMPortalList> portalList;
    std::optional<std::string> tag;
};
