#include "captive/WisprXml.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <cctype>
#include <charconv>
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
    if (text.empty() || text.size() > static_cast<std::size_t>(INT32_MAX)) return;
    impl_->doc = xmlReadMemory(
        text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
        XML_PARSE_RECOVER | XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (impl_->doc) impl_->context = xmlXPathNewContext(impl_->doc);
}

WisprXmlDocument::~WisprXmlDocument() {
    if (impl_->context) xmlXPathFreeContext(impl_->context);
    if (impl_->doc) xmlFreeDoc(impl_->doc);
}

std::optional<std::string> WisprXmlDocument::firstText(const char* xpath) const {
    if (!impl_->context) return std::nullopt;
    xmlXPathObjectPtr result =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath), impl_->context);
    if (!result) return std::nullopt;
    std::optional<std::string> text;
    if (result->type == XPATH_NODESET && result->nodesetval && result->nodesetval->nodeNr > 0) {
        xmlChar* content = xmlNodeGetContent(result->nodesetval->nodeTab[0]);
        text = content ? std::string(reinterpret_cast<const char*>(content)) : std::string();
        if (content) xmlFree(content);
    }
    xmlXPathFreeObject(result);
    return text;
}

void WisprXmlDocument::readNumber(const char* xpath, WisprNumber& field) const {
    if (auto text = firstText(xpath)) field = wisprNumber(*text);
}

WisprNumber wisprNumber(std::string_view text) {
    auto isXmlBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isXmlBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isXmlBlank(text.back())) text.remove_suffix(1);
    // from_chars takes a "-" but no "+".
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::string describeNumber(const WisprNumber& number) {
    return number ? std::to_string(*number) : std::string("unreadable");
}

void WisprXmlDocument::readString(const char* xpath, std::optional<std::string>& field) const {
    field = firstText(xpath);
}

std::optional<std::string> extractURLWrapper(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string s = *text;
    constexpr std::string_view kOpen = "<![CDATA[";
    if (auto open = plat::findIgnoringCase(s, kOpen); open != std::string::npos)
        s.erase(0, open + kOpen.size());
    if (auto close = s.find("]]>"); close != std::string::npos) s.resize(close);
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(s.begin(), s.end(), isSpace);
    auto last = std::find_if_not(s.rbegin(), s.rend(), isSpace).base();
    return first < last ? std::string(first, last) : std::string();
}
