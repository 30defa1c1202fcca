/*
 * Reads WISPr messages with libxml2 and turns their fields into text, numbers and addresses. The
 * constructor parses once and keeps the tree with an XPath context, which the destructor frees.
 * Lookups go through firstText, and readNumber hands the text it finds to wisprNumber. Without a
 * context the lookups find nothing, so callers need no separate check for a failed parse.
 */
#include "captive/WisprXml.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <mutex>

#include "platform/text/AsciiText.h"

struct WisprXmlDocument::Impl {
    xmlDocPtr doc = nullptr;
    xmlXPathContextPtr context = nullptr;
};

WisprXmlDocument::WisprXmlDocument(std::string_view text) : impl_(std::make_unique<Impl>()) {
    // Replies are read on the network queues: libxml2 must be set up once before threads use it.
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    // xmlReadMemory takes the length as an int, so a longer text would not survive the cast.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT32_MAX)) return;
    // Recovery keeps what can be read of malformed markup, and no network access is made for
    // external parts. The encoding given here overrides the one the message declares, so `text`
    // must already be UTF-8.
    impl_->doc = xmlReadMemory(
        text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
        XML_PARSE_RECOVER | XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (impl_->doc) impl_->context = xmlXPathNewContext(impl_->doc);
}

WisprXmlDocument::~WisprXmlDocument() {
    // The context refers to the tree, so it goes first.
    if (impl_->context) xmlXPathFreeContext(impl_->context);
    if (impl_->doc) xmlFreeDoc(impl_->doc);
}

std::optional<std::string> WisprXmlDocument::firstText(const char* xpath) const {
    if (!impl_->context) return std::nullopt;
    xmlXPathObjectPtr result =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath), impl_->context);
    if (!result) return std::nullopt;
    std::optional<std::string> text;
    // An expression that yields a number, string or boolean counts as no match.
    if (result->type == XPATH_NODESET && result->nodesetval && result->nodesetval->nodeNr > 0) {
        xmlChar* content = xmlNodeGetContent(result->nodesetval->nodeTab[0]);
        // An empty element gives an empty string, which differs from no match. The content is
        // libxml2's own allocation, so it is copied and then released with xmlFree.
        text = content ? std::string(reinterpret_cast<const char*>(content)) : std::string();
        if (content) xmlFree(content);
    }
    xmlXPathFreeObject(result);
    return text;
}

std::optional<WisprNumber> WisprXmlDocument::readNumber(const char* xpath, std::int64_t& field) const {
    auto text = firstText(xpath);
    if (!text) return std::nullopt;
    const WisprNumber number = wisprNumber(*text);
    // A match without digits still overwrites the field with 0; the returned `hasDigits` tells the
    // two apart.
    field = number.value;
    return number;
}

WisprNumber wisprNumber(std::string_view text) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    WisprNumber number;
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        number.hasDigits = true;
        // Built on the negative side, which holds the smallest number too.
        if (number.value < (kMin + digit) / 10) {
            // Reached when the next step would pass the smallest number. At -922337203685477580 a
            // digit 8 still fits exactly, but a 9 ends here. Further digits then stay here too.
            number.value = kMin;
        } else {
            number.value = number.value * 10 - digit;
        }
    }
    // "12" was built as -12 and is flipped, while "-12" stays. The smallest number has no positive
    // counterpart, so it becomes the largest.
    if (!negative) number.value = number.value == kMin ? kMax : -number.value;
    return number;
}

void WisprXmlDocument::readString(const char* xpath, std::optional<std::string>& field) const {
    field = firstText(xpath);
}

// Either mark may be missing, so a bare address is only trimmed. Blank text gives an empty string,
// not nothing; callers that need an address must test for both.
std::optional<std::string> extractURLWrapper(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string s = *text;
    constexpr std::string_view kOpen = "<![CDATA[";
    if (auto open = plat::findIgnoringCase(s, kOpen); open != std::string::npos)
        s.erase(0, open + kOpen.size());
    // Searched after the front is cut off, so a closing mark ahead of the opening one is not
    // taken.
    if (auto close = s.find("]]>"); close != std::string::npos) s.resize(close);
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(s.begin(), s.end(), isSpace);
    auto last = std::find_if_not(s.rbegin(), s.rend(), isSpace).base();
    // In blank text `first` is the end and `last` the beginning; the comparison avoids building a
    // string from a reversed range.
    return first < last ? std::string(first, last) : std::string();
}
