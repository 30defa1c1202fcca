/*
 * Reads the league answer into two match lists and a season text and keeps them on the shared
 * getter. Each list has its own maker function, and only the one for played matches reads a score.
 * The score stays a single text in the match; homeScore and awayScore cut their half out of it
 * through scorePiece at each call. The caller's callback gets no data and reads the getter's
 * fields instead.
 */
#include "module/city/VLMSportsDataGetter.h"

#include "module/city/VLMCityFeed.h"
#include "module/common/SafeDictionary.h"
#include "platform/core/SharedInstance.h"
#include "platform/text/AsciiText.h"

namespace {

VLMFootballMatch playedMatch(const plat::Json& match) {
    return {vlm_safeStringForKey(match, "date"), vlm_safeStringForKey(match, "home"),
            vlm_safeStringForKey(match, "away"), vlm_safeStringForKey(match, "score")};
}

VLMFootballMatch comingMatch(const plat::Json& match) {
    // The score is not read even if the row has one, so both score halves of a coming match are
    // nothing.
    return {vlm_safeStringForKey(match, "date"), vlm_safeStringForKey(match, "home"),
            vlm_safeStringForKey(match, "away"), std::nullopt};
}

// Skips `piece` dashes, then takes the text up to the next dash or the end. In "2 - 1" the dash is
// at 2: piece 0 is "2 ", trimmed to "2", and piece 1 begins at 3 and gives "1". A score that ends
// in its dash gives an empty text for piece 1, not nothing; begin then equals the size, which
// substr still accepts.
std::optional<std::string> scorePiece(const std::optional<std::string>& score, std::size_t piece) {
    if (!score) return std::nullopt;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < piece; ++i) {
        const std::size_t dash = score->find('-', begin);
        if (dash == std::string::npos) return std::nullopt;
        begin = dash + 1;
    }
    const std::size_t end = score->find('-', begin);
    return plat::trimmed(score->substr(begin, end == std::string::npos ? std::string::npos : end - begin),
                         " \t\r\n\v\f");
}

}  // namespace

std::optional<std::string> VLMFootballMatch::homeScore() const {
    return scorePiece(score, 0);
}

std::optional<std::string> VLMFootballMatch::awayScore() const {
    return scorePiece(score, 1);
}

VLMSportsDataGetter& VLMSportsDataGetter::sharedInstance() {
    return plat::sharedInstance<VLMSportsDataGetter>();
}

std::optional<VLMSportsDataGetter::Answer> VLMSportsDataGetter::parseResponse(const plat::Json& answer) {
    // Any answer replaces both lists; one that is no object leaves them empty.
    const auto current = vlm_safeArrayForKey(answer, "current");
    const auto next = vlm_safeArrayForKey(answer, "next");
    Answer parsed;
    if (current) parsed.current = vlm_modelsFromObjects(*current, &playedMatch);
    if (next) parsed.next = vlm_modelsFromObjects(*next, &comingMatch);
    parsed.season = vlm_safeStringForKey(answer, "time");
    return parsed;
}

void VLMSportsDataGetter::updateFromCache(bool fromCache, Callback callback) {
    // The weak pointer keeps a pending load from owning the getter. The last lambda drops the
    // parsed answer, and is mutable because running a once-only callback consumes it.
    vlm_updateFeed(
        "api/info/csl", fromCache, VLMHttpType::Plain, &parseResponse,
        std::weak_ptr(plat::sharedInstancePtr<VLMSportsDataGetter>()),
        [](VLMSportsDataGetter& self, const Answer& answer) {
            self.current = answer.current;
            self.next = answer.next;
            if (answer.season) self.season = answer.season;
        },
        [callback = std::move(callback)](auto) mutable { std::move(callback)(); });
}
