/*
 * Holds one tile click as plain values that can be copied into a batch and written as JSON.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/text/Date.h"

// A click on a home-screen tile.
struct VLMMetroEventObject {
    static VLMMetroEventObject initWithCategory(std::optional<std::string> category, std::int64_t x,
                                                std::int64_t y, std::int64_t w, std::int64_t h,
                                                std::optional<std::string> rid,
                                                std::optional<plat::Date> click);
    plat::Json toDictionary() const;

    std::optional<std::string> category;
    std::int64_t x = 0, y = 0, w = 0, h = 0;
    std::optional<std::string> rid;
    std::optional<plat::Date> clickTime;
    // Not an argument of initWithCategory(), so it stays 0, and out of the JSON, until it is set
    // directly.
    double duration = 0;  // seconds
};
