#pragma once
#include <memory>
#include "platform/ui/ApplicationDelegate.h"

std::shared_ptr<plat::ApplicationDelegate> makeApplicationDelegate();
