/*
 * Builds the application's version texts from the values in its bundle.
 */
#include "module/common/VLMVersion.h"

#include "platform/core/Bundle.h"

std::string VLMVersion::version() {
    return plat::Bundle::shortVersionString();
}

std::string VLMVersion::buildVersion() {
    return plat::Bundle::shortVersionString() + "(" + plat::Bundle::buildNumber() + ")";
}
