/*
 * Holds what was read from four kinds of portal message, one struct each, filled by
 * readFromXMLString and rendered by description. The codes start at -1, so a message that lacks
 * one cannot pass for code 0.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "captive/WisprXml.h"

// The carrier's WISPr messages. A reader keeps its defaults for what a message lacks.

struct VLMCNETWisprRedirectObject {
    std::int64_t messageType = -1;
    std::optional<std::string> accessProcedure;
    std::optional<std::string> accessLocation;
    std::optional<std::string> locationName;
    std::optional<std::string> loginURL;
    std::optional<std::string> abortLoginURL;
    std::int64_t responseCode = -1;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCNETWisprAuthenticationObject {
    std::int64_t messageType = -1;
    std::int64_t responseCode = -1;
    std::optional<std::string> replyMessage;
    std::optional<std::string> loginResultsURL;
    std::optional<std::string> logoffURL;
    // Starts at 0 rather than -1, so a missing value and a sent 0 look the same to a caller.
    std::int64_t keepAlive = 0;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCNETWisprLogoffObject {
    std::int64_t messageType = -1;
    std::int64_t responseCode = -1;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCNETWisprGetPasswordObject {
    // Test this together with codeHasNoDigits: a 0 counts as the portal's own 0 only while that
    // flag is false.
    std::int64_t code = -1;
    std::optional<std::string> message;
    // The Code held no digits: its 0 is no success.
    bool codeHasNoDigits = false;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};
