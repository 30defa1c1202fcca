#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

// The full-screen page of a portal link, at the root of its own navigation controller over the whole
// portal tab: back (a step back, or closing at the first document), close once there is history,
// refresh, the document's title and a load-progress line under the bar. Closing slides it out and
// gives the bottom tab bar back.
class VLMPortalDetailViewController : public plat::ViewController, public plat::WebViewDelegate {
public:
    static constexpr double kDismissDuration = 0.4;
    static constexpr double kProgressHeight = 2;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void onBackPressed();
    void onCloseButtonPressed();
    void onRefreshButtonPressed();
    void onSwipeGestureRecognized(plat::GestureRecognizer& recognizer);
    void dismiss();
    void adjustLeftButtons();

    void webViewDidStartLoad(plat::WebView& webView) override;
    void webViewDidFinishLoad(plat::WebView& webView) override;
    // From the tracker: the load's progress moved.
    void webViewProgressUpdateProgress(double progress);

    std::optional<std::string> urlString;
    std::shared_ptr<plat::WebView> webView;
    std::shared_ptr<plat::WebViewProgress> progressProxy;
    std::shared_ptr<plat::ProgressView> progressView;
    std::shared_ptr<plat::BarButtonItem> backButton;
    std::shared_ptr<plat::BarButtonItem> closeButton;
    std::shared_ptr<plat::BarButtonItem> refreshButton;
};
