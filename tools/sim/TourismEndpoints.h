#pragma once

#include <chrono>
#include <string>

#include "platform/core/Json.h"
#include "platform/core/Time.h"
#include "tools/sim/CityFeedEndpoints.h"

namespace sim {

class Simulator;

// The district's tourism feeds of the operator's web service, by the client's category code.
enum class TourismFeed { Wenbo = 0, Shopping, Wenchuang, History, Travelmap, Travelagency, Hotel, Spot };

inline constexpr TourismFeed kTourismFeeds[] = {
    TourismFeed::Wenbo,     TourismFeed::Shopping,     TourismFeed::Wenchuang, TourismFeed::History,
    TourismFeed::Travelmap, TourismFeed::Travelagency, TourismFeed::Hotel,     TourismFeed::Spot,
};

// The feed's path on the web service, without the paging query ("api/drovank/tourism/hotels").
std::string tourismFeedPath(TourismFeed feed);
// Every entry of the feed, in the server's order (shopping has 130; spots carry their coordinates;
// descriptions are HTML with pictures of the service).
plat::Json tourismEntries(TourismFeed feed);
// The answer to one page: {"data": entries pageIndex x pageCount onwards, at most pageCount}.
plat::Json tourismPage(TourismFeed feed, long pageIndex, long pageCount);
// The path of an entry's picture ("api/drovank/tourism/images/<name>").
std::string tourismPicturePath(const std::string& name);

// Serves every feed's pages and the pictures of the entries.
void installTourismEndpoints(Simulator& simulator);
// Back to the feed's pages.
void serveTourismFeed(Simulator& simulator, TourismFeed feed);
// The feed answers with `fault` until served again (the wrong shape is an array of the entries).
void serveTourismFeedFault(Simulator& simulator, TourismFeed feed, FeedFault fault,
                           plat::Seconds delay = std::chrono::hours(1));
// The feed answers `value` (any JSON), whatever page is asked for.
void serveTourismFeedAnswer(Simulator& simulator, TourismFeed feed, const plat::Json& value);

}  // namespace sim
