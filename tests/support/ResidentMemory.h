#pragma once

#include "platform/core/RealTimeGuard.h"

namespace vtest {

// The sanitizers keep a shadow of every block and (AddressSanitizer) freed blocks for a while, all of
// it resident: there, what the process holds cannot be read from its resident memory.
inline constexpr bool kResidentMemoryTells = plat::kSanitizer == plat::Sanitizer::None;

}  // namespace vtest
