// The WISPr readers of both dialects and the address unwrapping, on arbitrary portal replies.
#include <cstddef>
#include <cstdint>
#include <string>

#include "captive/VLMCNETWisprMessages.h"
#include "captive/VLMCustomWisprMessages.h"
#include "captive/WisprXml.h"

// Each reader gets a fresh object and the same text, so no result depends on what an earlier
// reader left behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    VLMCustomWisprRedirectObject ownRedirect;
    ownRedirect.readFromXMLString(text);
    // Unwraps whatever address the redirect reader left here; the call at the end gives the
    // unwrapping the raw text too, so it runs on arbitrary bytes even when no message was found.
    extractURLWrapper(ownRedirect.loginURL);
    VLMCustomWisprAuthenticationObject ownReply;
    ownReply.readFromXMLString(text);
    VLMCustomWisprLogoffObject ownLogoff;
    ownLogoff.readFromXMLString(text);
    VLMCustomWisprGetPasswordObject ownPassword;
    ownPassword.readFromXMLString(text);
    VLMCNETWisprRedirectObject carrierRedirect;
    carrierRedirect.readFromXMLString(text);
    VLMCNETWisprAuthenticationObject carrierReply;
    carrierReply.readFromXMLString(text);
    VLMCNETWisprLogoffObject carrierLogoff;
    carrierLogoff.readFromXMLString(text);
    VLMCNETWisprGetPasswordObject carrierPassword;
    carrierPassword.readFromXMLString(text);
    extractURLWrapper(text);
    return 0;
}
