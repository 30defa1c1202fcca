#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/net/Url.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Indicators.h"
#include "platform/ui/Toolbar.h"
#include "platform/web/WebView.h"
#include "ui/common/VLMViewController.h"

// The screen that shows a web page inside the application: the stack's navigation bar on top, the
// page, and a toolbar with back, forward, stop and refresh. Open it with init, optionally
// setPageViewType, openURL, optionally setTitle, then push it on customNavigationController.
class VLMWebContentViewController : public VLMViewController, public plat::WebViewDelegate {
public:
    static constexpr double kTopInset = 64.0;
    static constexpr double kBottomInset = 44.0;

    static std::shared_ptr<VLMWebContentViewController> init();
    VLMWebContentViewController() = default;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void updateButtons();

    // plat::WebViewDelegate
    void webViewDidStartLoad(plat::WebView& webView) override;
    void webViewDidFinishLoad(plat::WebView& webView) override;
    void webViewDidFailLoadWithError(plat::WebView& webView, const plat::Error& error) override;
    bool webViewShouldStartLoadWithRequest(plat::WebView& webView, const plat::HttpRequest& request,
                                           plat::WebViewNavigationType type) override;

    void handleSwipeGesture(plat::GestureRecognizer& recognizer);
    // Read once, when the view loads.
    void openURL(const plat::Url& url);
    void setCustomInsets(const plat::EdgeInsets& insets);
    // Reported as a page view only for the page types this screen reports.
    void setPageViewType(const std::string& pageViewType);
    const std::string& pageViewType() const { return pageViewType_; }
    const plat::EdgeInsets& customInsets() const { return customInsets_; }
    bool hasCustomInsets() const { return hasCustomInsets_; }

    std::shared_ptr<plat::WebView> webView;
    std::shared_ptr<plat::BarButtonItem> back, stop, refresh, forward;
    std::optional<plat::Url> url;
    // Only while a page loads.
    std::shared_ptr<plat::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<plat::Toolbar> toolbar;

private:
    void buildViews();
    void endLoad();
    std::string pageViewType_;
    plat::EdgeInsets customInsets_;
    bool hasCustomInsets_ = false;
};
