/*
 * Asks through a dynamic cast, so a missing delegate or one of another type gives false.
 */
#include "ui/common/VLMLaunchState.h"

#include <memory>

#include "platform/ui/Application.h"

bool applicationLaunchedFromBackground() {
    auto state = std::dynamic_pointer_cast<VLMLaunchState>(plat::Application::sharedApplication().delegate());
    return state && state->launchedFromBackground();
}
