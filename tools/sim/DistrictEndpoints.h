#pragma once

#include <chrono>
#include <string>

#include "platform/core/Json.h"
#include "platform/core/Time.h"
#include "tools/sim/CityFeedEndpoints.h"

namespace sim {

class Simulator;

// The district's pages (activities, the health-service site) and the pages of films and life
// articles, on their own virtual host (HTTP and HTTPS).
inline constexpr const char* kDistrictPagesHost = "drovank.velmora.test";
// The outside health-service site of the district home (plain HTTP).
inline constexpr const char* kHealthSiteHost = "health.drovank.test";

// The feeds of the district home, the hot movies and the life section on the web service.
enum class DistrictFeed {
    Creativities,        // every activity of the district
    ActiveCreativities,  // the activities running now
    Movies,
    LifeCategories,
    LifeArticles,
};

inline constexpr DistrictFeed kDistrictFeeds[] = {DistrictFeed::Creativities,
                                                  DistrictFeed::ActiveCreativities, DistrictFeed::Movies,
                                                  DistrictFeed::LifeCategories, DistrictFeed::LifeArticles};

// The feed's path as the client asks for it ("api/info/movies").
std::string districtFeedPath(DistrictFeed feed);
// The usual answer (nine activities of which three run now, ten films, five categories, eight
// articles with pictures, tags and provider logos), and the answers of the faults.
plat::Json districtFeedAnswer(DistrictFeed feed);
plat::Json districtFeedEmptyAnswer(DistrictFeed feed);
plat::Json districtFeedWrongShape(DistrictFeed feed);

// Serves every feed, the pictures they name (activity pictures, posters, article pictures) and the
// pages their links open.
void installDistrictEndpoints(Simulator& simulator);
// Back to the feed's usual answer.
void serveDistrictFeed(Simulator& simulator, DistrictFeed feed);
// The feed answers with `fault` until served again.
void serveDistrictFeedFault(Simulator& simulator, DistrictFeed feed, FeedFault fault,
                            plat::Seconds delay = std::chrono::hours(1));
// The feed answers `value` (any JSON) in the usual way.
void serveDistrictFeedAnswer(Simulator& simulator, DistrictFeed feed, const plat::Json& value);

}  // namespace sim
