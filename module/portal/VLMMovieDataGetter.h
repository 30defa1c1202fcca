#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"

// One film of the hot-movie list.
struct VLMMovieInfo {
    std::optional<std::string> movieid;  // names the poster
    std::optional<std::string> name;
    std::optional<std::string> globalName;
    std::optional<std::string> rating;  // as the server writes it; may be empty
    std::optional<std::string> length;
    std::optional<std::string> url;   // the film's web page
    std::optional<plat::Json> types;  // an array, as the server lists them

    // "/api/info/movies/<id>/post", the identifier percent-encoded; nothing without one.
    std::optional<std::string> posterPath() const;
};

// The hot movies of "api/info/movies" (plain base URL). Main loop only.
class VLMMovieDataGetter {
public:
    static constexpr const char* kPath = "api/info/movies";

    using Callback = plat::OnceCallback<void()>;

    static VLMMovieDataGetter& sharedInstance();

    // The films of the answer's "data" array (elements that are no object skipped); none without one.
    static std::optional<std::vector<VLMMovieInfo>> parseResponse(const plat::Json& answer);

    // Calls back once, after success and failure alike; a failure or an answer of the wrong shape
    // keeps the list.
    void updateFromCache(bool fromCache, Callback callback);

    // In the server's order; nothing until the first good answer.
    std::optional<std::vector<VLMMovieInfo>> movieList;

    VLMMovieDataGetter() = default;  // use sharedInstance()
};
