#pragma once

// Domains of the errors of the operator's web service: its login refused, and every other failure.
inline constexpr const char* kVLMWebserviceAuthErrorDomain =
    "com.tarvelion.module.webservice.authentication.domain";
inline constexpr const char* kVLMWebserviceOtherErrorDomain = "com.tarvelion.module.webservice.other.domain";
