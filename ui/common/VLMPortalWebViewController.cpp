/*
 * Ties the web screen to one configured address. viewDidLoad() settles that address before the
 * base class's viewDidLoad() runs.
 */
#include "ui/common/VLMPortalWebViewController.h"

#include "platform/core/BuildSettings.h"
#include "platform/core/Log.h"

std::shared_ptr<VLMPortalWebViewController> VLMPortalWebViewController::initWithContainerViewController(
    const std::shared_ptr<VLMViewController>& container) {
    auto screen = std::make_shared<VLMPortalWebViewController>();
    // Held weakly, so this screen does not keep its host alive; the accessor returns null once the
    // host is gone.
    screen->containerViewController_ = container;
    return screen;
}

void VLMPortalWebViewController::viewDidLoad() {
    const std::string site = plat::BuildSettings::shared().string("publicWebSiteURL");
    if (auto address = plat::Url::parse(site)) {
        openURL(*address);
    } else {
        // The screen exists to show the web site only: without it, it shows nothing rather than
        // whatever address its caller gave.
        url.reset();
        LOG_ERROR("the public web site setting is no address: \"{}\"; nothing is loaded", site);
    }
    VLMWebContentViewController::viewDidLoad();
}

void VLMPortalWebViewController::viewDidAppear(bool animated) {
    // Calls VLMViewController directly, passing over whatever VLMWebContentViewController does on
    // appearing. viewDidDisappear() does the same, so the pair stays balanced.
    VLMViewController::viewDidAppear(animated);
}

void VLMPortalWebViewController::viewDidDisappear(bool animated) {
    VLMViewController::viewDidDisappear(animated);
}
