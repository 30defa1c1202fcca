#pragma once

#include <optional>
#include <string>

#include "captive/WisprXml.h"

// The carrier's WISPr messages. A reader keeps its defaults for what a message lacks; every number starts
// unreadable.

struct VLMCNETWisprRedirectObject {
    WisprNumber messageType;
    std::optional<std::string> accessProcedure;
    std::optional<std::string> accessLocation;
    std::optional<std::string> locationName;
    std::optional<std::string> loginURL;
    std::optional<std::string> abortLoginURL;
    WisprNumber responseCode;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCNETWisprAuthenticationObject {
    WisprNumber messageType;
    WisprNumber responseCode;
    std::optional<std::string> replyMessage;
    std::optional<std::string> loginResultsURL;
    std::optional<std::string> logoffURL;
    WisprNumber keepAlive;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCNETWisprLogoffObject {
    WisprNumber messageType;
    WisprNumber responseCode;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCNETWisprGetPasswordObject {
    WisprNumber code;
    std::optional<std::string> message;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};
