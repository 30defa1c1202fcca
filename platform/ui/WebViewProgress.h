#pragma once

#include <memory>

#include "platform/ui/WebView.h"

namespace plat {

class WebViewProgress;

class WebViewProgressDelegate {
public:
    virtual ~WebViewProgressDelegate() = default;
    // 0...1; 1 once a load has ended, well or not.
    virtual void webViewProgressUpdateProgress(WebViewProgress& tracker, double progress) = 0;
};

// Stands between a web view and its delegate: forwards every web-view event to `webViewProxyDelegate`
// and turns them into one load-progress value for `progressDelegate`. Main loop only.
class WebViewProgress : public WebViewDelegate, public std::enable_shared_from_this<WebViewProgress> {
public:
    std::weak_ptr<WebViewDelegate> webViewProxyDelegate;
    std::weak_ptr<WebViewProgressDelegate> progressDelegate;
    double progress() const { return progress_; }

    bool webViewShouldStartLoadWithRequest(WebView& webView, const HttpRequest& request,
                                           WebViewNavigationType type) override;
    void webViewDidStartLoad(WebView& webView) override;
    void webViewDidFinishLoad(WebView& webView) override;
    void webViewDidFailLoadWithError(WebView& webView, const Error& error) override;

private:
    void setProgress(double progress);
    double progress_ = 0;
};

}  // namespace plat
