#pragma once

#include <memory>

#include "platform/core/RunLoop.h"
#include "platform/ui/Indicators.h"

namespace plat {
class View;
}

// The waiting indicator of the personal centre's screens: one spinner centred in the screen's view,
// none started while one spins, stopped by its screen or 40 s after each start, whatever
// happened meanwhile. It blocks no input.
class VLMWaitingIndicator {
public:
    static constexpr double kLimit = 40;

    // `keepAlive` (the screen) is held until the 40 s have passed, as a delayed perform would.
    void show(const std::shared_ptr<plat::View>& inView, plat::ActivityIndicatorView::Style style,
              std::shared_ptr<void> keepAlive);
    void stop();
    bool isAnimating() const { return view && view->isAnimating(); }

    std::shared_ptr<plat::ActivityIndicatorView> view;
};
