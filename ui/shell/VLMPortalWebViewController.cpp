/*
 * Points the web content screen at the public web site named in the build settings. The address
 * goes to openURL before the base viewDidLoad runs, so it is already in place there; a setting
 * that does not parse is logged and leaves the URL as it was.
 */
#include "ui/shell/VLMPortalWebViewController.h"

#include "platform/core/BuildSettings.h"
#include "platform/core/Log.h"

std::shared_ptr<VLMPortalWebViewController> VLMPortalWebViewController::initWithContainerViewController(
    const std::shared_ptr<VLMViewController>& container) {
    auto screen = std::make_shared<VLMPortalWebViewController>();
    screen->containerViewController_ = container;
    return screen;
}

void VLMPortalWebViewController::viewDidLoad() {
    const std::string site = plat::BuildSettings::shared().string("publicWebSiteURL");
    if (auto address = plat::Url::parse(site)) {
        openURL(*address);
    } else {
        LOG_ERROR("the public web site setting is no address: \"{}\"", site);
    }
    VLMWebContentViewController::viewDidLoad();
}

void VLMPortalWebViewController::viewDidAppear(bool animated) {
    // Goes straight to VLMViewController, passing over the override in
    // VLMWebContentViewController, which only forwards to the same method.
    VLMViewController::viewDidAppear(animated);
}

void VLMPortalWebViewController::viewDidDisappear(bool animated) {
    VLMViewController::viewDidDisappear(animated);
}
