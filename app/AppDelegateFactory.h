#pragma once

#include <memory>

#include "platform/ui/ApplicationDelegate.h"

// The application's delegate, which the platform launches the screens with.
std::shared_ptr<plat::ApplicationDelegate> makeApplicationDelegate();
