#pragma once

#include <cstddef>
#include <string>

#include "platform/core/Json.h"

namespace sim {

class Simulator;
class WebService;

// The hosts of the advertisements: pictures of the operator's own ads, and the two outside networks
// (plain HTTP), each serving its answer, its creatives, its landing pages and its tracking addresses.
inline constexpr const char* kAdImageHost = "img.velmora.test";
inline constexpr const char* kZamplusHost = "rtb.zamplus.test";
inline constexpr const char* kAdinallHost = "api.adinall.test";

// Installs the pictures, both networks, their tracking addresses (every hit lands in the journal)
// and the promotions of the web service. The advertisement list itself stays empty until a test or
// the demo serves one.
void installAdvertisingEndpoints(Simulator& simulator);

// Entries of the operator's list: an own ad with its picture, landing page and tracking addresses,
// and one entry for each outside network.
plat::Json ownAdvertisement(const std::string& id = "spring");
plat::Json zamplusAdvertisement(const std::string& slotId = "slot-7");
plat::Json adinallAdvertisement(const std::string& adId = "ad-42");
// Serves `list` as the advertisement list of every spot.
void serveAdvertisementList(WebService& service, const plat::Json& list);

// A picture of the city for advertisement `name` (PNG, the same bytes for the same name and size).
std::string advertisementPicture(const std::string& name, int width, int height);
// A banner of promotion `id` (PNG).
std::string promotionPicture(const std::string& id, int width, int height);

// The promotions list of the web service: five entries, three of them running.
plat::Json promotionList();

}  // namespace sim
