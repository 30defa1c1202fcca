#pragma once

#include <optional>
#include <string>

#include "platform/web/WebView.h"

namespace vtest {

// Where the first link to an address ending in `suffix` shows in the window: the web view searched
// on a 3-point grid from `top` to `bottom` of its own coordinates.
inline std::optional<plat::Point> windowPointOfLink(const plat::WebView& web, const std::string& suffix,
                                                    double top, double bottom) {
    for (double y = top; y < bottom; y += 3)
        for (double x = 2; x < web.bounds().width(); x += 3)
            if (auto link = web.linkAtPoint({x, y}); link && link->ends_with(suffix))
                return web.convertPointToView({x, y}, nullptr);
    return std::nullopt;
}

}  // namespace vtest
