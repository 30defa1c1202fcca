#pragma once

#include <memory>

#include "platform/ui/Application.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/Window.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {

// A visible key window of the screen's size and a touch injector on it, over any platform fixture
// (the simulator's too).
template <class Base>
class WithWindow : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        window = std::make_shared<plat::Window>();
        window->makeKeyAndVisible();
        touches = std::make_unique<plat::TouchInjector>(window);
    }
    void TearDown() override {
        touches.reset();
        window.reset();
        Base::TearDown();
    }

    std::shared_ptr<plat::Window> window;
    std::unique_ptr<plat::TouchInjector> touches;
};

class UiFixture : public WithWindow<PlatformFixture> {};

}  // namespace vtest
