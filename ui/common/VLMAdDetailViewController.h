#pragma once

#include <memory>
#include <string>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

class VLMAdvertisePresenter;

// An advertisement's click address as a web page, inside a navigation controller: back (through the
// page's history, then out) and close on the left, refresh on the right, the load's progress as a
// thin bar under the navigation bar and the page's title as the screen's. The presenter slides it
// out.
class VLMAdDetailViewController : public plat::ViewController, public plat::WebViewDelegate {
public:
    static constexpr double kProgressBarHeight = 2;

    VLMAdDetailViewController() = default;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void onRefreshButtonPressed();
    void onBackPressed();
    void onCloseButtonPressed();
    // Back alone, or back and close once the page has history; two buttons, once there, stay.
    void adjustLeftButtons();

    // plat::WebViewDelegate, heard through the progress tracker
    void webViewDidStartLoad(plat::WebView& webView) override;
    void webViewDidFinishLoad(plat::WebView& webView) override;

    std::weak_ptr<VLMAdvertisePresenter> presenter;
    // Read once, when the view loads.
    std::string urlString;
    std::shared_ptr<plat::WebView> webView;
    std::shared_ptr<plat::WebViewProgress> progressProxy;
    std::shared_ptr<plat::ProgressView> progressView;
    std::shared_ptr<plat::BarButtonItem> closeButton, backButton;
};
