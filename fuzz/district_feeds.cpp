// The district's feeds as the HTTP client decodes them: 'a' all activities, 'b' the active ones,
// 'c' the hot movies, 'd' the life categories, 'e' the life articles (any other first byte by its
// remainder); the rest is the body. Picture addresses built from server identifiers stay inside their
// folder whatever the identifiers hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/JsonAnswer.h"
#include "module/portal/VLMDistrictPaths.h"
#include "module/portal/VLMDrovankCreativityDataGetter.h"
#include "module/portal/VLMMovieDataGetter.h"
#include "module/portal/VLMShenghuoDataGetter.h"

namespace {

constexpr unsigned kParsers = 5;

void check(bool holds) {
    if (!holds) std::abort();
}

// `path` is `prefix`, then exactly `segments` more segments (empty where the answer gave no
// identifier), none of them a dot segment.
void checkInside(const std::string& path, const std::string& prefix, int segments) {
    check(path.compare(0, prefix.size(), prefix) == 0);
    int count = 0;
    std::size_t start = prefix.size();
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string segment =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        check(segment != "." && segment != "..");
        ++count;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    check(count == segments);
}

void activities(const plat::Json& body, const std::string& path) {
    const auto list = VLMDrovankCreativityDataGetter::parseResponse(body, path);
    if (!list) return;
    for (const auto& activity : *list)
        if (activity.imageURL) checkInside(activity.imageURL->path(), "/" + path + "/", 3);
}

void parse(unsigned parser, const plat::Json& body) {
    switch (parser) {
        case 0:
            activities(body, VLMDrovankCreativityDataGetter::kCreativitiesPath);
            break;
        case 1:
            activities(body, VLMDrovankCreativityDataGetter::kHotCreativitiesPath);
            break;
        case 2:
            if (auto films = VLMMovieDataGetter::parseResponse(body))
                for (const auto& film : *films)
                    if (auto poster = film.posterPath()) {
                        checkInside(*poster, "/api/info/movies/", 2);
                        check(vlm_plainURL(*poster).has_value());
                    }
            break;
        case 3:
            VLMShenghuoDataGetter::parseCategories(body);
            break;
        case 4:
            if (auto articles = VLMShenghuoDataGetter::parseArticles(body))
                for (const auto& article : *articles)
                    if (auto picture = article.firstImagePath())
                        checkInside(*picture, "api/life/articles/", 3);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vlm_fuzzJsonAnswer(data, size, kParsers, &parse);
}
