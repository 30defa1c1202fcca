#include "ui/portal/VLMPortalLinks.h"

#include "platform/core/Log.h"
#include "platform/net/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "ui/portal/VLMPortalContentViewController.h"

VLMPortalLinkKind portalLinkKind(const std::string& address) {
    if (address == VLMPortalContentViewController::kDistrictsRoute) return VLMPortalLinkKind::Districts;
    const auto url = plat::Url::parse(address);
    if (url && (url->scheme() == "http" || url->scheme() == "https")) return VLMPortalLinkKind::Web;
    return VLMPortalLinkKind::Refused;
}

void openPortalLinkInApplication(const std::string& address) {
    if (portalLinkKind(address) != VLMPortalLinkKind::Districts) return;
    auto& application = plat::Application::sharedApplication();
    if (auto delegate = application.delegate())
        delegate->openURL(application, address, "", plat::Json::object());
}
