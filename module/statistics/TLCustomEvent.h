/*
 * Pairs a named text value with an optional time and converts them to JSON.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/text/Date.h"

struct TLCustomEvent {
    std::string event_name;
    std::string event_value;
    std::optional<plat::Date> event_timestamp;

    // {"event_name", "event_value", "event_timestamp"}.
    plat::Json dictionary() const;
};
