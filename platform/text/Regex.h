#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"

namespace plat {

inline constexpr const char* kRegexErrorDomain = "plat.regex";

// A compiled regular expression over UTF-8 text (Perl syntax, on PCRE2). The dot matches anything
// but a line break, so a match of ".*" stays on one line. Immutable once made: one object may be
// used by several threads at once. Matching has a work limit, so no pattern or text can hang or
// overflow the stack; a search that hits it ends with the matches found so far.
class Regex {
public:
    enum Options : unsigned { None = 0, CaseInsensitive = 1u << 0 };

    struct Range {
        std::size_t location = 0;  // byte offset in the text
        std::size_t length = 0;
        bool operator==(const Range&) const = default;
    };
    struct Match {
        Range range;
        // Group 0 is the whole match; a group that took no part in the match is nullopt.
        std::vector<std::optional<std::string>> groups;
        std::vector<std::optional<Range>> groupRanges;
        // The group's text, empty when it did not take part or does not exist.
        std::string group(std::size_t index) const;
    };

    // nullopt for a bad pattern, with the reason in `error` when given.
    static std::optional<Regex> make(std::string_view pattern, unsigned options = None,
                                     Error* error = nullptr);

    std::size_t captureGroupCount() const;
    // All matches that do not overlap, in document order.
    std::vector<Match> matches(std::string_view text) const;
    std::optional<Match> firstMatch(std::string_view text) const;
    // Whether the pattern matches the whole text, from its first byte to its last.
    bool matchesWholeText(std::string_view text) const;

private:
    struct Impl;
    explicit Regex(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

}  // namespace plat
