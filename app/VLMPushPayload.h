#pragma once

#include <optional>
#include <string>

#include "platform/core/Json.h"

// A push payload as the application reads it. Payloads come from outside: only "type" and
// "aps"/"alert" are read, each only when it has the documented type, and nothing in them is ever
// opened as an address.
struct VLMPushPayload {
    enum class Kind { PendingDevice, TooManySessions, IllegalAccount, Plain };

    // Nothing for a payload that is no dictionary (it is logged and ignored). An "aps" that is no
    // dictionary or an "alert" that is no text counts as an empty text, a "type" that is no text as none.
    static std::optional<VLMPushPayload> read(const plat::Json& payload);

    // "type" when it is a text.
    std::optional<std::string> type;
    // "aps"/"alert"; empty when there is none.
    std::string alert;
    Kind kind = Kind::Plain;

    // The alert text, or the kind's default message when the text is empty (empty for a plain message).
    std::string message() const;
    // The localisation key of the kind's default message; empty for a plain message.
    static std::string defaultMessageKey(Kind kind);
};
