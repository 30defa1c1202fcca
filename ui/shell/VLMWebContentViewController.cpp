// Stand-in until the web page screen lands: it keeps the address and the title and shows no page.
#include "ui/shell/VLMWebContentViewController.h"

std::shared_ptr<VLMWebContentViewController> VLMWebContentViewController::init() {
    // Makes the base class whatever class it is called through, which is why
    // VLMPortalWebViewController has a factory of its own.
    return std::make_shared<VLMWebContentViewController>();
}

void VLMWebContentViewController::viewDidLoad() {
    VLMViewController::viewDidLoad();
}

void VLMWebContentViewController::viewDidAppear(bool animated) {
    VLMViewController::viewDidAppear(animated);
}

void VLMWebContentViewController::viewDidDisappear(bool animated) {
    VLMViewController::viewDidDisappear(animated);
}

void VLMWebContentViewController::viewDidLayoutSubviews() {
    VLMViewController::viewDidLayoutSubviews();
}

void VLMWebContentViewController::updateButtons() {}
void VLMWebContentViewController::webViewDidStartLoad(plat::WebView&) {}
void VLMWebContentViewController::webViewDidFinishLoad(plat::WebView&) {}
void VLMWebContentViewController::webViewDidFailLoadWithError(plat::WebView&, const plat::Error&) {}
bool VLMWebContentViewController::webViewShouldStartLoadWithRequest(plat::WebView&, const plat::HttpRequest&,
                                                                    plat::WebViewNavigationType) {
    // Lets each request through, whatever its address or navigation type.
    return true;
}
void VLMWebContentViewController::handleSwipeGesture(plat::GestureRecognizer&) {}

void VLMWebContentViewController::openURL(const plat::Url& address) {
    // Touches no view, so it may be called before the view has loaded; VLMPortalWebViewController
    // does so from its viewDidLoad, ahead of the base call. A second call replaces the first
    // address.
    url = address;
}

void VLMWebContentViewController::setCustomInsets(const plat::EdgeInsets& insets) {
    customInsets_ = insets;
    // Keeps insets set on purpose apart from the initial ones, so that a caller's zero insets
    // still count as custom.
    hasCustomInsets_ = true;
}

void VLMWebContentViewController::buildViews() {}
void VLMWebContentViewController::endLoad() {}
