#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/View.h"

namespace plat {

class WebView;
class ScrollView;
class HttpSession;

// Why a load is about to start.
enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// Hears a web view's loads on the main loop. Every load of a page (the first, link taps, redirects,
// back, forward, reload) is asked first; a refused load leaves the page as it is.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequest(WebView& /*webView*/, const HttpRequest& /*request*/,
                                                   WebViewNavigationType /*type*/) {
        return true;
    }
    virtual void webViewDidStartLoad(WebView& /*webView*/) {}
    virtual void webViewDidFinishLoad(WebView& /*webView*/) {}
    virtual void webViewDidFailLoadWithError(WebView& /*webView*/, const Error& /*error*/) {}
};

// Error domain of loads the web view itself refuses or cannot show.
inline constexpr const char* kWebViewErrorDomain = "plat.webview";
enum WebViewErrorCode : long {
    kWebViewErrorSchemeRefused = 101,  // only http and https load inside
    kWebViewErrorFrameLoadInterrupted = 102,
    kWebViewErrorHttpStatus = 103,  // the server answered with a 4xx or 5xx status
};

// Shows HTML pages laid out by litehtml and drawn with Cairo/Pango, inside its own scroll view.
// Pages and their style sheets and images load through an HttpSession with the process-wide cookie
// store; scripts are never run. Main loop only.
class WebView : public View {
public:
    WebView();
    explicit WebView(const Rect& frame);
    ~WebView() override;

    std::weak_ptr<WebViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void loadRequest(const HttpRequest& request);
    // Bytes of the given MIME type ("text/html" or "text/plain"); relative addresses resolve against
    // `baseUrl` when it is given.
    void loadData(std::string_view bytes, const std::string& mimeType, const std::string& textEncodingName,
                  const std::optional<Url>& baseUrl);
    void loadHTMLString(std::string_view html, const std::optional<Url>& baseUrl);

    void reload();
    void stopLoading();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const;
    // 0...1 while a page loads: its document, then its resources.
    double estimatedProgress() const;

    // The request of the page shown (or being loaded); nullopt before the first load.
    std::optional<HttpRequest> request() const;
    // The document's <title>, empty when it has none.
    std::string title() const;

    std::shared_ptr<ScrollView> scrollView() const { return scrollView_; }

    // The text of the laid-out document in document order, words joined by single spaces. For tests.
    std::string laidOutText() const;
    // The address of the link at a point of the web view, if any.
    std::optional<Url> linkAtPoint(Point point) const;

    void layoutSubviews() override;

private:
    class Impl;
    void setUp();
    std::shared_ptr<ScrollView> scrollView_;
    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<Impl> impl_;
};

}  // namespace plat
