#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

// One radio (an album of episodes) of the catalogue. A field the reply lacks, or sends as anything but
// a text or a number, stays empty.
struct VLMFMRadioInfo {
    std::optional<std::string> radioId, name, band, userId, userName, userThumb, cover, coverThumb,
        audioCount, favCount;
    std::vector<std::string> tagStrArr;

    // An element that is no object gives a radio with every field empty.
    static VLMFMRadioInfo fromJson(const plat::Json& element);
};

// One episode of a radio; the player compares episodes by `itemId` and plays `urlLow`.
struct VLMFMItemInfo {
    std::optional<std::string> itemId, radioId, name, href, desc, duration, createDate, cover, coverThumb,
        url, urlLow;

    static VLMFMItemInfo fromJson(const plat::Json& element);
};
