/*
 * Compiles patterns with PCRE2 and runs them over UTF-8 text, reporting matches as byte ranges and
 * copied strings. Making a Regex builds the compiled code and a match context holding the work
 * limits; both stay unchanged afterwards and are shared by copies of the object. Each matching
 * call creates its own match data, which is what lets several threads use one object. The three
 * ways of matching go through the same search step and differ in their start offset, options and
 * repetition.
 */
#include "platform/text/Regex.h"

// Must come before the include: it makes the generic pcre2_ names stand for the 8-bit library,
// which takes UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "platform/core/Log.h"
#include "platform/text/Utf8.h"

namespace plat {
namespace {

// Enough for any page this system reads; a pathological pattern stops here instead of running on.
constexpr uint32_t kMatchLimit = 10'000'000;
// PCRE2 takes this limit in kibibytes: 64 * 1024 of them are 64 MiB.
constexpr uint32_t kHeapLimitKiB = 64 * 1024;

// PCRE2 returns a negative value for a code it does not know; the bare number is reported then.
std::string errorMessage(int code) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};

}  // namespace

// Owns both PCRE2 objects. Freeing a null pointer does nothing in PCRE2, so an Impl that make()
// abandons halfway is destroyed correctly.
struct Regex::Impl {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    ~Impl() {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }

    // One search from `offset`; false when there is no match (or the work limit was hit).
    bool search(std::string_view text, std::size_t offset, uint32_t options, pcre2_match_data* data,
                Match& out) const {
        // The whole text is passed along with the offset, not a substring, so lookbehind and \b
        // can see what precedes the offset and the ranges count from the start of the text.
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), offset,
                                   options, data, context);
        if (rc < 0) {
            if (rc != PCRE2_ERROR_NOMATCH)
                LOG_WARN("regular expression search stopped: {}", errorMessage(rc));
            return false;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        const uint32_t pairs = pcre2_get_ovector_count(data);
        uint32_t groups = 0;
        pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
        // Sized from the pattern, not from the match, so each group number has a slot even if the
        // group took no part.
        out.groups.assign(groups + 1, std::nullopt);
        out.groupRanges.assign(groups + 1, std::nullopt);
        for (uint32_t i = 0; i <= groups && i < pairs; ++i) {
            const PCRE2_SIZE start = ovector[2 * i];
            const PCRE2_SIZE end = ovector[2 * i + 1];
            // \K can put the start after the end; such a group counts as empty.
            if (start == PCRE2_UNSET || end == PCRE2_UNSET) continue;
            const std::size_t length = end > start ? end - start : 0;
            out.groupRanges[i] = Range{start, length};
            // Copied out of the text, so a Match stays usable after the text is gone.
            out.groups[i] = std::string(text.substr(start, length));
        }
        out.range = out.groupRanges[0].value_or(Range{offset, 0});
        return true;
    }
};

std::string Regex::Match::group(std::size_t index) const {
    return index < groups.size() && groups[index] ? *groups[index] : std::string();
}

std::optional<Regex> Regex::make(std::string_view pattern, unsigned options, Error* error) {
    auto impl = std::make_shared<Impl>();
    pcre2_compile_context* compileContext = pcre2_compile_context_create(nullptr);
    if (!compileContext) {
        if (error) *error = Error{kRegexErrorDomain, PCRE2_ERROR_NOMEMORY, "out of memory"};
        return std::nullopt;
    }
    // Every line terminator ends a line, so the dot never crosses one.
    pcre2_set_newline(compileContext, PCRE2_NEWLINE_ANY);
    // With PCRE2_MATCH_INVALID_UTF, malformed bytes in the text do not make the search fail; they
    // just cannot be part of a match.
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (options & CaseInsensitive) flags |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    impl->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
                               &errorCode, &errorOffset, compileContext);
    // Needed only during compilation, and freed before the result is checked so that both outcomes
    // release it.
    pcre2_compile_context_free(compileContext);
    if (!impl->code) {
        if (error)
            *error = Error{kRegexErrorDomain, errorCode,
                           errorMessage(errorCode) + " at offset " + std::to_string(errorOffset)};
        return std::nullopt;
    }
    impl->context = pcre2_match_context_create(nullptr);
    if (!impl->context) {
        if (error) *error = Error{kRegexErrorDomain, PCRE2_ERROR_NOMEMORY, "out of memory"};
        return std::nullopt;
    }
    // The limits live in the match context, so they apply to each search separately, not to a
    // whole matches() call.
    pcre2_set_match_limit(impl->context, kMatchLimit);
    pcre2_set_heap_limit(impl->context, kHeapLimitKiB);
    return Regex(std::move(impl));
}

std::size_t Regex::captureGroupCount() const {
    uint32_t groups = 0;
    pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    return groups;
}

// After an empty match the same offset is tried again for a non-empty one before moving on. With
// a* on "baa": an empty match at 0, a failed retry there, a step to 1, "aa" from 1 to 3, an empty
// match at 3, and a failed retry at the end. The result is "", "aa", "".
std::vector<Regex::Match> Regex::matches(std::string_view text) const {
    std::vector<Match> found;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(impl_->code, nullptr));
    if (!data) return found;
    std::size_t offset = 0;
    uint32_t options = 0;
    // The offset may equal the size, so that an empty match at the very end is found.
    while (offset <= text.size()) {
        Match match;
        bool ok = impl_->search(text, offset, options, data.get(), match);
        const std::size_t end = ok ? match.range.location + match.range.length : 0;
        // A retry after an empty match must move on, or the search would repeat itself.
        if (ok && options != 0 && end <= offset) ok = false;
        if (!ok) {
            // An ordinary search looks through all the remaining text, so its failure ends the
            // loop; only a failed retry goes on.
            if (options == 0) break;
            // No non-empty match where the last empty one was: step over one character (a CR LF
            // pair counts as one) and search on.
            options = 0;
            if (offset >= text.size()) break;
            if (text[offset] == '\r' && offset + 1 < text.size() && text[offset + 1] == '\n')
                offset += 2;
            else {
                // Moves to the next character's first byte, because PCRE2 must not start a search
                // in the middle of a UTF-8 character.
                ++offset;
                while (offset < text.size() && isUtf8Continuation(text[offset])) ++offset;
            }
            continue;
        }
        // A match that ends at or before the offset is treated as empty too, since the offset
        // would not advance and the same search would come round again.
        const bool empty = match.range.length == 0 || end <= offset;
        options = empty ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
        offset = end > offset ? end : offset;
        found.push_back(std::move(match));
    }
    return found;
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view text) const {
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(impl_->code, nullptr));
    Match match;
    if (!data || !impl_->search(text, 0, 0, data.get(), match)) return std::nullopt;
    return match;
}

// Both anchors are part of the search, so PCRE2 tries other alternatives until one reaches the
// end: a|ab accepts "ab", although firstMatch() would give just "a".
bool Regex::matchesWholeText(std::string_view text) const {
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(impl_->code, nullptr));
    Match match;
    return data && impl_->search(text, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED, data.get(), match);
}

}  // namespace plat
