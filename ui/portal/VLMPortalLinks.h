#pragma once

#include <string>

// What the portal's web views do with an address: only http and https load inside; the districts
// route of the application's own scheme, exactly, goes to the application; nothing else goes anywhere
// (never to the system).
enum class VLMPortalLinkKind { Web, Districts, Refused };

VLMPortalLinkKind portalLinkKind(const std::string& address);
// Hands the districts route to the application's own address handler.
void openPortalLinkInApplication(const std::string& address);
