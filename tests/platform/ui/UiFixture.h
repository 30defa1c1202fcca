#pragma once

#include <memory>

#include "platform/ui/Application.h"
#include "platform/ui/TouchInjector.h"
#include "platform/ui/Window.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {

// A visible key window of the screen's size and a touch injector on it.
class UiFixture : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        window = std::make_shared<plat::Window>();
        window->makeKeyAndVisible();
        touches = std::make_unique<plat::TouchInjector>(window);
    }
    void TearDown() override {
        touches.reset();
        window.reset();
        PlatformFixture::TearDown();
    }

    std::shared_ptr<plat::Window> window;
    std::unique_ptr<plat::TouchInjector> touches;
};

}  // namespace vtest
