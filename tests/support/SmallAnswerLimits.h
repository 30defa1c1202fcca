#pragma once

#include <cstddef>

#include "platform/core/BuildSettings.h"

namespace vtest {

// A text limit of some kilobytes for every session, so that a test of an answer beyond it moves
// kilobytes rather than the build's megabytes. Real answers of the tests stay well within it.
inline constexpr std::size_t kSmallTextAnswerBytes = 64u << 10;

inline void useSmallAnswerLimits() {
    plat::BuildSettings::shared().set("answerLimits", {{"text", kSmallTextAnswerBytes}});
}

}  // namespace vtest
