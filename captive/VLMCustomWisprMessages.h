/*
 * Declares plain value structs, one per kind of WISPr message, that share one pattern: construct,
 * call readFromXMLString, then use the public members or description(). The defaults of the two
 * codes are negative, so an unread code differs from a 0 in the message.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "captive/WisprXml.h"

// The operator's WISPr messages. A reader keeps its defaults for what a message lacks.

struct VLMCustomWisprRedirectObject {
    // -100 stands for a number not read; the other three structs use -1, so a test for an unread
    // code has to match the struct.
    std::int64_t messageType = -100;
    std::optional<std::string> accessProcedure;
    std::optional<std::string> accessLocation;
    std::optional<std::string> locationName;
    std::optional<std::string> loginURL;
    std::int64_t responseCode = -100;
    std::optional<std::string> getPasswordURL;
    std::optional<std::string> abortLoginURL;  // never in the message
    bool supportQuickLogin = false;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCustomWisprAuthenticationObject {
    std::int64_t messageType = -1;
    std::int64_t responseCode = -1;
    std::optional<std::string> replyMessage;
    // 0 is also the default, so a message that says 0 and one without the element look the same
    // afterwards.
    std::int64_t maxSessionTime = 0;
    std::optional<std::string> logoffURL;
    std::optional<std::string> loginResultsURL;
    std::int64_t keepAlive = 0;
    // Null until a token is read; description() shows only whether it is set.
    std::optional<std::string> authToken;
    // The ResponseCode held no digits: its 0 is no success.
    bool responseCodeHasNoDigits = false;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCustomWisprLogoffObject {
    std::int64_t messageType = -1;
    std::int64_t responseCode = -1;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCustomWisprGetPasswordObject {
    std::int64_t messageType = -1;
    std::int64_t responseCode = -1;
    std::optional<std::string> replyMessage;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};
