#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/Window.h"

namespace vtest {

// The newest alert view on screen, or null.
inline std::shared_ptr<plat::AlertView> shownAlert() {
    auto alerts = plat::AlertView::visibleAlertViews();
    return alerts.empty() ? nullptr : alerts.back();
}

// Taps button `index` of the shown alert in its own window as a person does, `appear` after it came,
// and lets half a second pass.
inline void pressAlertButton(int index, plat::Seconds appear = plat::Seconds(0)) {
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    if (appear.count() > 0) plat::RunLoop::main().runFor(appear);
    plat::TouchInjector(plat::Application::sharedApplication().keyWindow())
        .tapView(*alert->buttonAtIndex(index));
    plat::RunLoop::main().runFor(plat::Seconds(0.5));
}

}  // namespace vtest
