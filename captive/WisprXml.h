#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A WISPr message parsed for reading: the first match of an XPath expression anywhere in the
// document, as text (CDATA content counts as text). A text that does not parse yields no matches.
class WisprXmlDocument {
public:
    explicit WisprXmlDocument(std::string_view text);
    ~WisprXmlDocument();
    WisprXmlDocument(const WisprXmlDocument&) = delete;
    WisprXmlDocument& operator=(const WisprXmlDocument&) = delete;

    std::optional<std::string> firstText(const char* xpath) const;
    // Sets `field` to the integer value of the first match; leaves it as it is without one.
    void readInteger(const char* xpath, long long& field) const;
    // Sets `field` to the first match, or to nothing without one.
    void readString(const char* xpath, std::optional<std::string>& field) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A message field for a description: its text, or "(null)" when the message lacks it.
inline std::string describeText(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

// The address inside a CDATA wrapper, trimmed; portals send both wrapped and bare addresses.
std::optional<std::string> extractURLWrapper(const std::optional<std::string>& text);
