/*
 * Forms the version texts; version 2.1 with build 345 gives "2.1(345)".
 */
#include "module/VLMVersion.h"

#include "platform/Bundle.h"

std::string VLMVersion::version() { return plat::Bundle::shortVersionString(); }

std::string VLMVersion::buildVersion() {
    return plat::Bundle::shortVersionString() + "(" + plat::Bundle::buildNumber() + ")";
}
