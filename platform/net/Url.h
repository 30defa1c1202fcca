#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Json.h"

namespace plat {

// An absolute address (scheme, host, port, path, query, fragment), parsed and resolved with libcurl's
// URL API. A value type: copies are cheap and independent. A default-made Url is empty and invalid.
class Url {
public:
    Url() = default;

    // An absolute address with a scheme; nullopt when the text is not one (a relative reference, an
    // empty text, a bad port, spaces...).
    static std::optional<Url> parse(std::string_view text);
    // `reference` resolved against `base` by the standard rules for relative references (RFC 3986):
    // "api/x" against "https://h/" gives "https://h/api/x"; an absolute reference stands as it is.
    static std::optional<Url> resolve(std::string_view reference, const Url& base);
    std::optional<Url> resolving(std::string_view reference) const { return resolve(reference, *this); }

    bool isValid() const { return !absolute_.empty(); }
    // The whole address as libcurl normalises it (an empty path becomes "/").
    const std::string& absoluteString() const { return absolute_; }
    // The text parse() was given ("https://host" stays without its "/"); else absoluteString(). For
    // comparisons that must tell such spellings apart.
    const std::string& writtenString() const { return written_.empty() ? absolute_ : written_; }
    // Lower case, for example "https".
    const std::string& scheme() const { return scheme_; }
    // Empty when the address has none.
    const std::string& host() const { return host_; }
    // The port written in the address, if any.
    std::optional<int> port() const { return port_; }
    // The written port, else the scheme's default (80 for http, 443 for https, 0 when unknown).
    int effectivePort() const;
    // Percent-encoded as written; "/" when the address has an empty path.
    const std::string& path() const { return path_; }
    // Without the "?"; hasQuery() tells an absent query from an empty one.
    const std::string& query() const { return query_; }
    bool hasQuery() const { return hasQuery_; }
    // Without the "#".
    const std::string& fragment() const { return fragment_; }
    bool isTls() const { return scheme_ == "https"; }

    // The same address with `queryString` as its query ("" removes it) and without fragment.
    Url withQuery(const std::string& queryString) const;

    bool operator==(const Url& other) const { return absolute_ == other.absolute_; }

    // --- Percent-encoding -------------------------------------------------------------------------

    // One name or value of an application/x-www-form-urlencoded body: letters, digits and "*-._"
    // stay, a space becomes "+", every other byte becomes %XX.
    static std::string encodeFormValue(std::string_view text);
    // One key or value of a query string: letters, digits, "-._~", "/" and "?" stay; every other byte
    // (space, the delimiters ":#[]@!$&'()*+,;=", "%", bytes of UTF-8) becomes %XX.
    static std::string encodeQueryValue(std::string_view text);
    // One path segment: unreserved characters, the sub-delimiters, ":" and "@" stay; "/", "?", "#",
    // "%", space and every other byte become %XX.
    static std::string encodePathSegment(std::string_view text);
    // %XX sequences to bytes ("+" to space when `plusIsSpace`); a broken sequence stays as written.
    static std::string decodePercent(std::string_view text, bool plusIsSpace = false);

    // --- Parameters of the HTTP client ------------------------------------------------------------

    // The (key, value) pairs of a JSON object, unencoded, keys in ascending order at every level:
    // nested objects give "key[sub]", arrays "key[]" per element, null a pair with no value (nullopt),
    // booleans "1"/"0", numbers their shortest decimal text, texts as they are. A value that is not
    // an object gives no pairs.
    using QueryPair = std::pair<std::string, std::optional<std::string>>;
    static std::vector<QueryPair> queryPairs(const Json& parameters);
    // queryPairs joined as "k=v&k2=v2" with encodeQueryValue on keys and values ("k" alone for null).
    static std::string queryString(const Json& parameters);

private:
    static std::optional<Url> fromCurlHandle(void* handle);

    std::string absolute_;
    std::string written_;  // empty: as absolute_
    std::string scheme_;
    std::string host_;
    std::optional<int> port_;
    std::string path_;
    std::string query_;
    bool hasQuery_ = false;
    std::string fragment_;
};

}  // namespace plat
