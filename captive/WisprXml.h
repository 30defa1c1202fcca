#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A number of a WISPr message: nothing when it is unreadable (the element missing or empty, not a
// whole number, or beyond 64 bits). An unreadable code must never pass for one a flow tests for.
using WisprNumber = std::optional<std::int64_t>;

// The whole decimal number in `text`, with an optional sign; the blanks XML allows around a number
// are ignored, anything else makes it unreadable.
WisprNumber wisprNumber(std::string_view text);
// The number for a log line or a description.
std::string describeNumber(const WisprNumber& number);

// A WISPr message parsed for reading: the first match of an XPath expression anywhere in the
// document, as text (CDATA content counts as text). A text that does not parse yields no matches.
class WisprXmlDocument {
public:
    explicit WisprXmlDocument(std::string_view text);
    ~WisprXmlDocument();
    WisprXmlDocument(const WisprXmlDocument&) = delete;
    WisprXmlDocument& operator=(const WisprXmlDocument&) = delete;

    std::optional<std::string> firstText(const char* xpath) const;
    // Sets `field` to the number of the first match (unreadable when it holds none); leaves it as it is
    // without a match.
    void readNumber(const char* xpath, WisprNumber& field) const;
    // Sets `field` to the first match, or to nothing without one.
    void readString(const char* xpath, std::optional<std::string>& field) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A message field for a description: its text, or "(null)" when the message lacks it.
inline std::string describeText(const std::optional<std::string>& text) {
    return text ? *text : "(null)";
}

// The address inside a CDATA wrapper, trimmed; portals send both wrapped and bare addresses.
std::optional<std::string> extractURLWrapper(const std::optional<std::string>& text);
