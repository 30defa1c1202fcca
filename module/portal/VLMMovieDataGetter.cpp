/*
 * Loads the hot movies into one list shared by the whole application. updateFromCache gives the
 * feed helper parseResponse to turn the answer into films and a setter that replaces movieList;
 * callers then read the list from the shared instance.
 */
#include "module/portal/VLMMovieDataGetter.h"

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "module/portal/VLMDistrictPaths.h"
#include "platform/core/SharedInstance.h"

namespace {

VLMMovieInfo movieFrom(const plat::Json& film) {
    VLMMovieInfo movie;
    movie.movieid = vlm_safeStringForKey(film, "id");
    movie.name = vlm_safeStringForKey(film, "name");
    movie.globalName = vlm_safeStringForKey(film, "globalName");
    movie.rating = vlm_safeStringForKey(film, "rating");
    movie.length = vlm_safeStringForKey(film, "length");
    movie.url = vlm_safeStringForKey(film, "href");
    movie.types = vlm_safeArrayForKey(film, "types");
    return movie;
}

}  // namespace

std::optional<std::string> VLMMovieInfo::posterPath() const {
    return "/api/info/movies/" + vlm_pathSegment(movieid.value_or("")) + "/post";
}

VLMMovieDataGetter& VLMMovieDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMMovieDataGetter>();
}

std::optional<std::vector<VLMMovieInfo>> VLMMovieDataGetter::parseResponse(const plat::Json& answer) {
    const auto data = vlm_safeArrayForKey(answer, "data");
    // An answer without the array gives an empty list, not nothing.
    if (!data) return std::vector<VLMMovieInfo>{};
    return vlm_modelsFromObjects(*data, &movieFrom);
}

// The last closure drops the list the feed reports, so the caller learns only that the update has
// ended. It is mutable because running a once-only callback means moving it out of the capture.
void VLMMovieDataGetter::updateFromCache(bool fromCache, Callback callback) {
    vlm_updateFeed(
        kPath, fromCache, VLMHttpType::Plain, &parseResponse,
        std::weak_ptr(plat::sharedInstancePtr<VLMMovieDataGetter>()),
        [](VLMMovieDataGetter& self, const auto& films) { self.movieList = films; },
        [callback = std::move(callback)](auto) mutable { std::move(callback)(); });
}
