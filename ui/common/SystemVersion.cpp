/*
 * Checks the current device's system version against a caller's minimum.
 */
#include "ui/common/SystemVersion.h"

#include "platform/system/Device.h"

bool systemVersionAtLeast(const std::string& minimum) {
    return plat::versionAtLeast(plat::Device::current().systemVersion(), minimum);
}
