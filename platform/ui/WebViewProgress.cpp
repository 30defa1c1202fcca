/*
 * Relays a web view's load events to the proxy delegate and boils them down to one number that
 * never falls between one start and the next. On start, finish and failure the progress delegate
 * hears first, then the proxy.
 */
#include "platform/ui/WebViewProgress.h"

#include <algorithm>

namespace plat {

bool WebViewProgress::webViewShouldStartLoadWithRequest(WebView& webView, const HttpRequest& request,
                                                        WebViewNavigationType type) {
    auto d = webViewProxyDelegate.lock();
    return d ? d->webViewShouldStartLoadWithRequest(webView, request, type) : true;
}

void WebViewProgress::webViewDidStartLoad(WebView& webView) {
    // Cleared directly, since setProgress drops lower values: after a load that ended at 1, the
    // next one's 0.1 would be lost.
    progress_ = 0;
    setProgress(std::max(webView.estimatedProgress(), 0.1));
    if (auto d = webViewProxyDelegate.lock()) d->webViewDidStartLoad(webView);
}

void WebViewProgress::webViewDidFinishLoad(WebView& webView) {
    setProgress(1.0);
    if (auto d = webViewProxyDelegate.lock()) d->webViewDidFinishLoad(webView);
}

void WebViewProgress::webViewDidFailLoadWithError(WebView& webView, const Error& error) {
    setProgress(1.0);
    if (auto d = webViewProxyDelegate.lock()) d->webViewDidFailLoadWithError(webView, error);
}

void WebViewProgress::setProgress(double progress) {
    if (progress < progress_) return;
    progress_ = progress;
    if (auto d = progressDelegate.lock()) d->webViewProgressUpdateProgress(*this, progress);
}

}  // namespace plat
