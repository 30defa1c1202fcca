#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Json.h"

// One football match; matches of the next matchday have no score.
struct VLMFootballMatch {
    std::optional<std::string> date;
    std::optional<std::string> home;
    std::optional<std::string> away;
    std::optional<std::string> score;  // "home - away"

    // The trimmed text before the first "-" (the whole score without one).
    std::optional<std::string> homeScore() const;
    // The trimmed text between the first and a second "-"; nothing without a "-".
    std::optional<std::string> awayScore() const;
};

// The football league of "api/info/csl". Main loop only.
class VLMSportsDataGetter {
public:
    using Callback = plat::OnceCallback<void()>;

    struct Answer {
        std::vector<VLMFootballMatch> current;
        std::vector<VLMFootballMatch> next;
        std::optional<std::string> season;
    };

    static VLMSportsDataGetter& sharedInstance();

    void updateFromCache(bool fromCache, Callback callback);
    // Every answer gives both lists, a missing one or one that is no array empty; the season only
    // when "time" reads as a text.
    static std::optional<Answer> parseResponse(const plat::Json& answer);

    std::vector<VLMFootballMatch> current;  // the current matchday, with scores
    std::vector<VLMFootballMatch> next;     // the next matchday
    std::optional<std::string> season;      // changes only with an answer that has "time"

    VLMSportsDataGetter() = default;  // use sharedInstance()
};
