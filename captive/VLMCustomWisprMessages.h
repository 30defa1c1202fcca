#pragma once

#include <optional>
#include <string>

#include "captive/WisprXml.h"

// The operator's WISPr messages. A reader keeps its defaults for what a message lacks; every number starts
// unreadable.

struct VLMCustomWisprRedirectObject {
    WisprNumber messageType;
    std::optional<std::string> accessProcedure;
    std::optional<std::string> accessLocation;
    std::optional<std::string> locationName;
    std::optional<std::string> loginURL;
    WisprNumber responseCode;
    std::optional<std::string> getPasswordURL;
    std::optional<std::string> abortLoginURL;  // never in the message
    bool supportQuickLogin = false;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCustomWisprAuthenticationObject {
    WisprNumber messageType;
    WisprNumber responseCode;
    std::optional<std::string> replyMessage;
    WisprNumber maxSessionTime;
    std::optional<std::string> logoffURL;
    std::optional<std::string> loginResultsURL;
    WisprNumber keepAlive;
    std::optional<std::string> authToken;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCustomWisprLogoffObject {
    WisprNumber messageType;
    WisprNumber responseCode;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCustomWisprGetPasswordObject {
    WisprNumber messageType;
    WisprNumber responseCode;
    std::optional<std::string> replyMessage;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};
