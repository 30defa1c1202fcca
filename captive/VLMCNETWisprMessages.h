#pragma once

#include <optional>
#include <string>

// The carrier's WISPr messages. A reader keeps its defaults for what a message lacks.

struct VLMCNETWisprRedirectObject {
    long long messageType = -1;
    std::optional<std::string> accessProcedure;
    std::optional<std::string> accessLocation;
    std::optional<std::string> locationName;
    std::optional<std::string> loginURL;
    std::optional<std::string> abortLoginURL;
    long long responseCode = -1;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCNETWisprAuthenticationObject {
    long long messageType = -1;
    long long responseCode = -1;
    std::optional<std::string> replyMessage;
    std::optional<std::string> loginResultsURL;
    std::optional<std::string> logoffURL;
    long long keepAlive = 0;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCNETWisprLogoffObject {
    long long messageType = -1;
    long long responseCode = -1;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCNETWisprGetPasswordObject {
    long long code = -1;
    std::optional<std::string> message;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};
