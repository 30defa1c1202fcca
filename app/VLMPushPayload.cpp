/*
 * Turns an untrusted push dictionary into a typed value: read checks each field's type before
 * taking it and then derives the kind, and message picks the text to show from the alert and that
 * kind. A badly typed field costs only itself, not the whole payload.
 */
#include "app/VLMPushPayload.h"

#include "platform/core/Log.h"
#include "platform/text/Localization.h"

std::optional<VLMPushPayload> VLMPushPayload::read(const plat::Json& payload) {
    if (!payload.is_object()) {
        LOG_WARN("a push payload that is no dictionary is ignored");
        return std::nullopt;
    }
    VLMPushPayload result;
    if (const auto type = payload.find("type"); type != payload.end()) {
        if (type->is_string())
            result.type = type->get<std::string>();
        else
            LOG_WARN("\"type\" is no text and counts as none");
    }
    // A missing "aps" or "alert", or one of the wrong type, counts as an empty text.
    if (const auto aps = payload.find("aps"); aps != payload.end()) {
        if (!aps->is_object()) {
            LOG_WARN("\"aps\" is no dictionary and counts as an empty text");
        } else if (const auto alert = aps->find("alert"); alert != aps->end()) {
            if (alert->is_string())
                result.alert = alert->get<std::string>();
            else
                LOG_WARN("\"alert\" is no text and counts as an empty text");
        }
    }
    // The match is exact and case-sensitive: "pendingDevice" gives PendingDevice, while
    // "PendingDevice", an unknown type or none leaves the kind at Plain.
    if (result.type == "pendingDevice")
        result.kind = Kind::PendingDevice;
    else if (result.type == "tooManySessions")
        result.kind = Kind::TooManySessions;
    else if (result.type == "illegalAccount")
        result.kind = Kind::IllegalAccount;
    return result;
}

std::string VLMPushPayload::defaultMessageKey(Kind kind) {
    switch (kind) {
        case Kind::PendingDevice:
            return "new_device_signin_message";
        case Kind::TooManySessions:
            return "multi_device_signin_message";
        case Kind::IllegalAccount:
            return "account_error_message";
        case Kind::Plain:
            break;
    }
    return "";
}

std::string VLMPushPayload::message() const {
    // A plain message returns its alert even when that is empty, so the empty key of Plain never
    // reaches the localisation lookup.
    if (!alert.empty() || kind == Kind::Plain) return alert;
    return plat::localized(defaultMessageKey(kind));
}
