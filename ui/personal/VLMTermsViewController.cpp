/*
 * Fills the screen with a web view when the view loads, then asks it for the terms page at an
 * address put together from the build's settings.
 */
#include "ui/personal/VLMTermsViewController.h"

#include "platform/core/BuildSettings.h"
#include "platform/core/Log.h"
#include "platform/text/Localization.h"
#include "platform/ui/ScrollView.h"
#include "ui/personal/VLMProfileFields.h"

std::string VLMTermsViewController::termsAddress() {
    return "http://" + plat::BuildSettings::shared().string("termsHost") + kTermsPath;
}

void VLMTermsViewController::viewDidLoad() {
    plat::ViewController::viewDidLoad();
    setTitle(plat::localized("user_instructions"));
    webView = std::make_shared<plat::WebView>(view()->bounds());
    webView->autoresizingMask = plat::FlexibleWidth | plat::FlexibleHeight;
    // The page ends above the bottom bar.
    webView->scrollView()->setContentInset({0, 0, kBottomInset, 0});
    view()->addSubview(webView);
    auto url = plat::Url::parse(termsAddress());
    // The web view is already in place here, so an address that does not parse is logged and
    // leaves it empty.
    if (!url) {
        LOG_ERROR("terms address is not valid: {}", termsAddress());
        return;
    }
    webView->loadRequest(plat::HttpRequest(*url));
}
