#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageBytes.h"
#include "platform/graphics/PixelBudget.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/View.h"
#include "platform/web/WebPagePictures.h"

namespace plat {

class WebView;
class ScrollView;
class HttpSession;

// Why a load is about to start.
enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// Hears a web view's loads on the main loop. Every load of a page (the first, link taps, redirects,
// back, forward, reload) is asked first; a refused load leaves the page as it is. Only http and https
// load inside: a tapped link to any other address, once allowed, goes to the system's opener
// (ApplicationCore::openURL) and the page stays; any other load of one fails.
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
    // estimatedProgress moved: a load began, its document or one of its resources arrived, it ended.
    virtual void webViewDidChangeEstimatedProgress(WebView& /*webView*/, double /*progress*/) {}
};

// A load-progress tracker: set as a web view's delegate, it passes every call on to
// `webViewProxyDelegate` and reports each change of the load's progress to `progressChanged`.
class WebViewProgress : public WebViewDelegate {
public:
    std::weak_ptr<WebViewDelegate> webViewProxyDelegate;
    std::function<void(WebView&, double progress)> progressChanged;

    bool webViewShouldStartLoadWithRequest(WebView& webView, const HttpRequest& request,
                                           WebViewNavigationType type) override;
    void webViewDidStartLoad(WebView& webView) override;
    void webViewDidFinishLoad(WebView& webView) override;
    void webViewDidFailLoadWithError(WebView& webView, const Error& error) override;
    void webViewDidChangeEstimatedProgress(WebView& webView, double progress) override;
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
    // The address of the link at a point of the web view, if any (as written when it is not one a
    // Url holds, such as "tel:...").
    std::optional<std::string> linkAtPoint(Point point) const;
    // The parts of the page's tiles (document coordinates) the last frame drew on; those it only copied
    // are not among them. For tests.
    std::vector<Rect> tilesDrawnLastFrame() const;
    // Whether a page is shown (false before the first page arrived, and while every load failed).
    bool hasDocument() const;
    // The decoded picture of the page shown for an address; null before it is decoded. For tests.
    ImagePtr imageForAddress(const Url& url) const;
    // Reads of the page's pictures waiting for their host's turn or their room. For tests.
    std::size_t waitingPictureReads() const;

    // Bytes of decoded pictures one page holds at most: those of the pictures in and near what is
    // shown, nearest first; pictures further away let their pixels go until they come near again.
    static constexpr std::size_t kMaxPictureBytesPerPage = WebPagePictures::kMaxPixelBytes;
    // Bytes of pictures' files one page holds at most, arriving, waiting for a layout or queued for
    // decoding (HeldImageFiles): a picture's download waits until its room fits, one larger than this
    // is read alone. An answer larger than the picture it declares takes stored plainly is left out,
    // as is one that starts as no picture, whatever its type says.
    static constexpr std::size_t kMaxPictureAnswerBytesPerPage = WebPagePictures::kMaxFileBytes;

    void layoutSubviews() override;
    void didMoveToSuperview() override;
    void didMoveToWindow() override;
    void setHidden(bool hidden) override;

    class Impl;

private:
    void setUp();
    void attachScrollView();
    std::shared_ptr<ScrollView> scrollView_;
    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<Impl> impl_;
};

}  // namespace plat
