#pragma once

#include <optional>
#include <string>

// The operator's WISPr messages. A reader keeps its defaults for what a message lacks.

struct VLMCustomWisprRedirectObject {
    long long messageType = -100;
    std::optional<std::string> accessProcedure;
    std::optional<std::string> accessLocation;
    std::optional<std::string> locationName;
    std::optional<std::string> loginURL;
    long long responseCode = -100;
    std::optional<std::string> getPasswordURL;
    std::optional<std::string> abortLoginURL;  // never in the message
    bool supportQuickLogin = false;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCustomWisprAuthenticationObject {
    long long messageType = -1;
    long long responseCode = -1;
    std::optional<std::string> replyMessage;
    long long maxSessionTime = 0;
    std::optional<std::string> logoffURL;
    std::optional<std::string> loginResultsURL;
    long long keepAlive = 0;
    std::optional<std::string> authToken;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCustomWisprLogoffObject {
    long long messageType = -1;
    long long responseCode = -1;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};

struct VLMCustomWisprGetPasswordObject {
    long long messageType = -1;
    long long responseCode = -1;
    std::optional<std::string> replyMessage;

    void readFromXMLString(const std::optional<std::string>& xml);
    std::string description() const;
};
