#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/text/Date.h"

// Times of the usage statistics: whole milliseconds since 1970, truncated toward zero; 0 for none.
std::int64_t tlMilliseconds(const std::optional<plat::Date>& date);

// One recorded event.
struct TLEventInfo {
    std::string event_name;
    std::optional<plat::Date> event_start;
    std::optional<plat::Date> event_end;
    plat::Json event_para;  // an object, or null for none

    // {"event_name", "event_para" (an object, empty for none), "event_start", "event_end"}.
    plat::Json dictionary() const;
};
