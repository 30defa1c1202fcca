/*
 * Fills four WISPr message structs from an XML reply and renders them as one-line text. Each
 * readFromXMLString builds its own WisprXmlDocument and looks elements up with "//" paths, which
 * in XPath match at any depth. The lookups are handed the members themselves, so the initializers
 * in the header double as the values for missing elements. No reader resets its struct first, so a
 * second read into the same object can leave values of the first one behind.
 */
#include "captive/VLMCustomWisprMessages.h"

#include <fmt/core.h>

#include "captive/WisprXml.h"
#include "platform/text/TextValue.h"

void VLMCustomWisprRedirectObject::readFromXMLString(const std::optional<std::string>& xml) {
    // Null or empty input returns before any parsing, so a new object still holds -100 in both
    // numbers and no strings.
    if (!xml || xml->empty()) return;
    WisprXmlDocument doc(*xml);
    doc.readNumber("//MessageType", messageType);
    doc.readString("//AccessProcedure", accessProcedure);
    doc.readString("//AccessLocation", accessLocation);
    doc.readString("//LocationName", locationName);
    doc.readString("//LoginURL", loginURL);
    doc.readNumber("//ResponseCode", responseCode);
    doc.readString("//GetPasswordURL", getPasswordURL);
    auto quick = doc.firstText("//SupportQuickLogin");
    // Unlike the reads above, this assigns in both cases: without the element the flag becomes
    // false, even if an earlier read had set it.
    supportQuickLogin = quick && plat::boolValue(*quick);
}

std::string VLMCustomWisprRedirectObject::description() const {
    // fmt prints a doubled brace as one literal brace.
    return fmt::format(
        "{{MessageType : {}, AccessProcedure : {}, AccessLocation : {}, LocationName : {}, LoginURL : {}, "
        "ResponseCode : {}, GetPasswordURL : {}, SupportQuickLogin : {}}}",
        messageType, describeText(accessProcedure), describeText(accessLocation), describeText(locationName),
        describeText(loginURL), responseCode, describeText(getPasswordURL), supportQuickLogin ? "YES" : "NO");
}

void VLMCustomWisprAuthenticationObject::readFromXMLString(const std::optional<std::string>& xml) {
    if (!xml || xml->empty()) return;
    WisprXmlDocument doc(*xml);
    doc.readNumber("//MessageType", messageType);
    auto code = doc.readNumber("//ResponseCode", responseCode);
    // Updated only when the read returned something; otherwise the flag keeps its value.
    if (code) responseCodeHasNoDigits = !code->hasDigits;
    doc.readString("//ReplyMessage", replyMessage);
    doc.readNumber("//MaxSessionTime", maxSessionTime);
    doc.readString("//LogoffURL", logoffURL);
    doc.readString("//LoginResultsUrl", loginResultsURL);
    doc.readNumber("//KeepAlive", keepAlive);
    // Assigned only when the element is found, so a reply without a token does not wipe one
    // already held.
    if (auto token = doc.firstText("//AuthToken")) authToken = token;
}

std::string VLMCustomWisprAuthenticationObject::description() const {
    // The token is a credential: it stays out of descriptions, which may reach a log.
    return fmt::format(
        "{{MessageType : {}, ResponseCode : {}, MaxSessionTime : {}, LogoffURL : {}, LoginResultsURL : {}, "
        "KeepAlive : {}, AuthToken : {}}}",
        messageType, responseCode, maxSessionTime, describeText(logoffURL), describeText(loginResultsURL),
        keepAlive, authToken ? "(set)" : "(null)");
}

void VLMCustomWisprLogoffObject::readFromXMLString(const std::optional<std::string>& xml) {
    if (!xml || xml->empty()) return;
    WisprXmlDocument doc(*xml);
    doc.readNumber("//MessageType", messageType);
    doc.readNumber("//ResponseCode", responseCode);
}

std::string VLMCustomWisprLogoffObject::description() const {
    return fmt::format("{{MessageType : {}, ResponseCode : {}}}", messageType, responseCode);
}

void VLMCustomWisprGetPasswordObject::readFromXMLString(const std::optional<std::string>& xml) {
    if (!xml || xml->empty()) return;
    WisprXmlDocument doc(*xml);
    doc.readNumber("//MessageType", messageType);
    doc.readNumber("//ResponseCode", responseCode);
    doc.readString("//ReplyMessage", replyMessage);
}

std::string VLMCustomWisprGetPasswordObject::description() const {
    // replyMessage is read above but is not part of this text.
    return fmt::format("{{MessageType : {}, ResponseCode : {}}}", messageType, responseCode);
}
