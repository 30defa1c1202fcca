#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A number of a WISPr message as the portals' messages are read: leading blanks and a sign, then the
// decimal digits up to the first other character; 0 when there are none, which `hasDigits` tells, since
// a code of 0 read from no digits at all must not pass for a success. Beyond 64 bits it stays at the
// largest (or smallest) number.
struct WisprNumber {
    std::int64_t value = 0;
    bool hasDigits = false;
};
WisprNumber wisprNumber(std::string_view text);

// A WISPr message parsed for reading: the first match of an XPath expression anywhere in the
// document, as text (CDATA content counts as text). A text that does not parse yields no matches.
class WisprXmlDocument {
public:
    explicit WisprXmlDocument(std::string_view text);
    ~WisprXmlDocument();
    WisprXmlDocument(const WisprXmlDocument&) = delete;
    WisprXmlDocument& operator=(const WisprXmlDocument&) = delete;

    std::optional<std::string> firstText(const char* xpath) const;
    // Sets `field` to the number of the first match and returns how it read; leaves it as it is and
    // returns nothing without a match.
    std::optional<WisprNumber> readNumber(const char* xpath, std::int64_t& field) const;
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
