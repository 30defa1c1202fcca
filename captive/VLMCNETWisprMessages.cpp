/*
 * Reads the XML replies of the carrier's portal and password service into message objects, and
 * formats those objects as one-line text. Each reader leaves its object untouched when the XML is
 * missing or empty; otherwise it looks the elements up by paths starting with "//", which in XPath
 * match at any depth. The authentication client fills a new object for each reply and then
 * branches on its number fields.
 */
#include "captive/VLMCNETWisprMessages.h"

#include <fmt/core.h>

#include "captive/WisprXml.h"

void VLMCNETWisprRedirectObject::readFromXMLString(const std::optional<std::string>& xml) {
    if (!xml || xml->empty()) return;
    WisprXmlDocument doc(*xml);
    doc.readNumber("//MessageType", messageType);
    doc.readString("//AccessProcedure", accessProcedure);
    doc.readString("//AccessLocation", accessLocation);
    doc.readString("//LocationName", locationName);
    doc.readString("//LoginURL", loginURL);
    doc.readString("//AbortLoginURL", abortLoginURL);
    doc.readNumber("//ResponseCode", responseCode);
}

std::string VLMCNETWisprRedirectObject::description() const {
    // fmt takes doubled braces as literal ones, so "{{" prints a single "{" while "{}" takes the
    // next argument.
    return fmt::format(
        "{{MessageType : {}, AccessProcedure : {}, AccessLocation : {}, LocationName : {}, LoginURL : {}, "
        "AbortLoginURL : {}, ResponseCode : {}}}",
        messageType, describeText(accessProcedure), describeText(accessLocation), describeText(locationName),
        describeText(loginURL), describeText(abortLoginURL), responseCode);
}

void VLMCNETWisprAuthenticationObject::readFromXMLString(const std::optional<std::string>& xml) {
    if (!xml || xml->empty()) return;
    WisprXmlDocument doc(*xml);
    doc.readNumber("//MessageType", messageType);
    doc.readNumber("//ResponseCode", responseCode);
    doc.readString("//ReplyMessage", replyMessage);
    // This element ends in "Url", unlike LoginURL and LogoffURL; XML names are case-sensitive, so
    // the spelling matters.
    doc.readString("//LoginResultsUrl", loginResultsURL);
    doc.readString("//LogoffURL", logoffURL);
    doc.readNumber("//KeepAlive", keepAlive);
}

std::string VLMCNETWisprAuthenticationObject::description() const {
    return fmt::format(
        "{{MessageType : {}, ResponseCode : {}, ReplyMessage : {}, LoginResultsURL : {}, LogoffURL : {}, "
        "KeepAlive : {}}}",
        messageType, responseCode, describeText(replyMessage), describeText(loginResultsURL),
        describeText(logoffURL), keepAlive);
}

void VLMCNETWisprLogoffObject::readFromXMLString(const std::optional<std::string>& xml) {
    if (!xml || xml->empty()) return;
    WisprXmlDocument doc(*xml);
    doc.readNumber("//MessageType", messageType);
    doc.readNumber("//ResponseCode", responseCode);
}

std::string VLMCNETWisprLogoffObject::description() const {
    return fmt::format("{{MessageType:{}, ResponseCode:{}}}", messageType, responseCode);
}

void VLMCNETWisprGetPasswordObject::readFromXMLString(const std::optional<std::string>& xml) {
    if (!xml || xml->empty()) return;
    WisprXmlDocument doc(*xml);
    auto read = doc.readNumber("//Code", code);
    // Keeps a real zero apart from text that merely reads as zero: "0" gives code 0 with the flag
    // false, "abc" gives code 0 with the flag true. When readNumber returns nothing, the flag
    // keeps its earlier value.
    if (read) codeHasNoDigits = !read->hasDigits;
    doc.readString("//Message", message);
}

std::string VLMCNETWisprGetPasswordObject::description() const {
    return fmt::format("{{Code : {}, Message : {}}}", code, describeText(message));
}
