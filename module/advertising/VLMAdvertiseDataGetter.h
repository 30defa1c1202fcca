#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "module/advertising/VLMAdvertise.h"
#include "platform/core/Callback.h"
#include "platform/net/Url.h"

// Fetches the operator's advertisement list of the full-screen spot. One getter per fetch; it keeps
// nothing. Main loop only.
class VLMAdvertiseDataGetter {
public:
    using Callback = plat::OnceCallback<void(std::optional<std::vector<VLMAdvertise>> ads)>;

    // Calls back once on the main loop: the list (possibly empty), or nothing on any failure.
    void getAdvertiseData(Callback callback);

    // `relative` resolved against `original`; nothing when it is absent, empty or no valid reference.
    static std::optional<std::string> fixRelativeURL(const std::optional<std::string>& relative,
                                                     const plat::Url& original);

    // The module cannot ask the Wi-Fi engine itself; the shell tells it whether the phone is on one
    // of the city's networks (offline spot when unset).
    static void setCaptiveNetworkCheck(std::function<bool()> check);

    static constexpr const char* kOnlineSpot = "app_fullscreen_online_01";
    static constexpr const char* kOfflineSpot = "app_fullscreen_offline_01";
};
