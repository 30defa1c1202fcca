/*
 * Sorts an address by exact comparison and then a web check, and forwards it only when the sorting
 * says Districts, so a caller need not check first.
 */
#include "ui/portal/VLMPortalLinks.h"

#include "module/advertising/VLMAdvertise.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "ui/portal/VLMPortalContentViewController.h"

VLMPortalLinkKind portalLinkKind(const std::string& address) {
    // One extra character, even a trailing slash, already fails this match.
    if (address == VLMPortalContentViewController::kDistrictsRoute) return VLMPortalLinkKind::Districts;
    return vlm_isWebAddress(address) ? VLMPortalLinkKind::Web : VLMPortalLinkKind::Refused;
}

void openPortalLinkInApplication(const std::string& address) {
    if (portalLinkKind(address) != VLMPortalLinkKind::Districts) return;
    auto& application = plat::Application::sharedApplication();
    if (auto delegate = application.delegate())
        delegate->openURL(application, address, "", plat::Json::object());
}
