#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/net/Url.h"

// One advertisement of the operator's list. Its vendor tells who supplies the picture: one of the
// two outside networks, or (any other vendor, or none) the operator itself.
struct VLMAdvertise {
    std::optional<std::string> identity;
    std::optional<std::string> spot;
    std::optional<std::string> vendor;
    std::optional<std::string> type;
    std::optional<std::string> title;
    std::optional<std::string> url;   // absolute
    std::optional<std::string> href;  // absolute
    std::vector<std::string> trackUrls;
    std::vector<std::string> trackClickUrls;
    std::vector<std::string> tags;
    std::optional<std::string> slotId;
    std::optional<std::string> adId;

    bool isZamplus() const { return vendor == "zamplus"; }
    bool isAdinall() const { return vendor == "adinall"; }
    bool isZamplusrtb() const { return vendor == "zamplusrtb"; }

    // One element of the list answer; an element that is no object gives an empty advertisement.
    // Addresses resolve against `listURL`, the address the list was asked from.
    static VLMAdvertise fromJson(const plat::Json& element, const plat::Url& listURL);
};

// The strings of the array under `key`, in order; other elements are left out.
std::vector<std::string> vlm_stringsOfArrayForKey(const plat::Json& value, const std::string& key);

// True for an absolute http or https address: the only ones an advertisement may open or fetch.
bool vlm_isWebAddress(const std::string& address);
