/*
 * Answers which web service applies from a constant fixed at compile time.
 */
#include "module/common/VLMNetworkEnvironment.h"

namespace {

constexpr long kBuildEnvironment = VLMEnvironmentProduction;

}  // namespace

long VLMNetworkEnvironment::current() {
    return kBuildEnvironment;
}
