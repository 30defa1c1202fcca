#pragma once

#include "platform/core/Json.h"
#include "platform/system/Location.h"

// A position of a connection event.
struct VLMLocationObject {
    double longitude = 0;
    double latitude = 0;
    double altitude = 0;
    double accuracy = 0;  // horizontal, metres

    static VLMLocationObject initWithLocation(const plat::Location& location);
    // All four members, as numbers.
    plat::Json toDictionary() const;
};
