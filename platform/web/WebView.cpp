#include "platform/web/WebView.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/RunLoop.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/net/HttpSession.h"
#include "platform/system/Application.h"
#include "platform/text/AsciiText.h"
#include "platform/text/TextEncoding.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/web/WebDocument.h"
#include "platform/web/WebPagePictures.h"
#include "platform/web/WebPageTiles.h"

namespace plat {

namespace {

// Rounds of fetching for style sheets that import further sheets.
constexpr int kMaxStyleSheetRounds = 4;
// Style sheets one page fetches, those imported included.
constexpr std::size_t kMaxResourcesPerPage = 256;
constexpr Seconds kImageRelayoutDelay{0.25};

bool loadsInside(const Url& url) {
    return url.scheme() == "http" || url.scheme() == "https";
}

// The charset a page declares in its first bytes (<meta charset> or http-equiv).
std::optional<std::string> declaredCharset(std::string_view bytes) {
    std::string head = asciiLowercase(std::string(bytes.substr(0, 2048)));
    std::size_t at = head.find("charset=");
    if (at == std::string::npos) return std::nullopt;
    at += 8;
    while (at < head.size() && (head[at] == '"' || head[at] == '\'' || head[at] == ' ')) ++at;
    std::size_t end = at;
    while (end < head.size() &&
           (std::isalnum(static_cast<unsigned char>(head[end])) || head[end] == '-' || head[end] == '_'))
        ++end;
    if (end == at) return std::nullopt;
    return head.substr(at, end - at);
}

// Page bytes as UTF-8: the answer's charset, else the page's own, else UTF-8 when the bytes are,
// else GB18030 (most older Chinese pages), else Windows-1252.
std::string pageText(std::string_view bytes, const std::string& charset) {
    std::optional<std::string> name = charset.empty() ? declaredCharset(bytes) : std::optional(charset);
    if (name && *name != "utf-8" && *name != "utf8" && isSupportedCharset(*name)) {
        if (auto text = decodeToUTF8(bytes, *name)) return *text;
    }
    if (isValidUTF8(bytes)) return std::string(bytes);
    for (const char* fallback : {"gb18030", "windows-1252"})
        if (auto text = decodeToUTF8(bytes, fallback)) return *text;
    return std::string(bytes);
}

// Queries and fragments of addresses may carry tokens or phone numbers; the log gets the rest.
std::string loggable(const Url& url) {
    if (!url.isValid()) return "(no address)";
    return url.scheme() + "://" + url.host() + url.path();
}

Error webViewError(long code, std::string reason) {
    return Error{kWebViewErrorDomain, code, std::move(reason)};
}

}  // namespace

// The document of the page inside the scroll view; draws only what the scroll view shows, from the tiles
// earlier frames drew.
class WebDocumentView : public View {
public:
    explicit WebDocumentView(std::weak_ptr<WebView::Impl> impl) : impl_(std::move(impl)) {}
    void draw(GraphicsContext& context, const Rect& rect) override;
    // The scroll view (and this view in it) may outlive the web view.
    std::weak_ptr<WebView::Impl> impl_;
    WebPageTiles tiles;
};

class WebView::Impl : public std::enable_shared_from_this<Impl> {
public:
    struct Entry {
        HttpRequest request;
        // Pages given as bytes are kept to be shown again.
        std::optional<std::string> data;
        std::string mimeType, charset;
        std::optional<Url> baseUrl;
    };

    // Redirects of the page itself are decisions of the delegate too.
    class SessionDelegate : public HttpSessionDelegate {
    public:
        std::weak_ptr<Impl> impl;
        std::optional<HttpRequest> willPerformHttpRedirection(HttpTask& task, const HttpResponse&,
                                                              HttpRequest proposed) override {
            auto self = impl.lock();
            if (!self) return std::nullopt;
            if (!self->mainTask_ || self->mainTask_.get() != &task) return proposed;
            if (!self->allows(proposed, WebViewNavigationType::Other)) {
                self->redirectRefused_ = true;
                return std::nullopt;
            }
            return proposed;
        }
        bool didReceiveResponse(HttpTask& task, const HttpResponse& response) override {
            auto self = impl.lock();
            if (self && !self->sheetAnswered(task, response)) return false;
            return !self || !self->pictures_ || self->pictures_->answered(task, response);
        }
        void didReceiveData(HttpTask& task, std::string_view data) override {
            if (auto self = impl.lock()) self->sheetData(task, data);
            if (auto self = impl.lock(); self && self->pictures_) self->pictures_->arrived(task, data);
        }
        void didCompleteWithError(HttpTask& task, const std::optional<Error>& error) override {
            if (auto self = impl.lock()) self->sheetEnded(task, error);
            // The pictures may go with the page while they hear of their task.
            if (auto self = impl.lock()) {
                if (auto pictures = self->pictures_) pictures->ended(task, error);
            }
        }
    };

    explicit Impl(WebView* owner) : owner_(owner) {}

    void start() {
        auto delegate = std::make_shared<SessionDelegate>();
        delegate->impl = weak_from_this();
        session_ = HttpSession::create(HttpSessionConfiguration::defaultConfiguration(), delegate);
    }

    ~Impl() {
        pictures_.reset();
        if (session_) session_->invalidateAndCancel();
    }

    std::shared_ptr<WebViewDelegate> delegate() const { return owner_ ? owner_->delegate().lock() : nullptr; }

    bool allows(const HttpRequest& request, WebViewNavigationType type) {
        auto d = delegate();
        if (d && !d->webViewShouldStartLoadWithRequest(*owner_, request, type)) {
            LOG_DEBUG("web view: the delegate declined {}", loggable(request.url));
            return false;
        }
        if (!loadsInside(request.url)) {
            LOG_WARN("web view: refused to load a {} address; only http and https load inside",
                     request.url.scheme().empty() ? "schemeless" : request.url.scheme());
            return false;
        }
        return true;
    }

    // A tapped link that does not load inside goes to the system's opener, which decides whether this
    // device opens it; the page stays and hears of no failed load.
    static void handToOpener(const std::string& link) {
        std::size_t colon = link.find(':');
        std::string scheme = colon == std::string::npos ? "relative" : asciiLowercase(link.substr(0, colon));
        if (scheme.size() > 16) scheme = "unknown";
        LOG_INFO("web view: a tapped {} address goes to the opener", scheme);
        ApplicationCore::shared().openURL(link);
    }

    // ---- navigation
    enum class History { Push, Replace, MoveTo };

    void navigate(Entry entry, WebViewNavigationType type, History history, int moveTo = -1) {
        ASSERT_MAIN_THREAD();
        auto d = delegate();
        if (d && !d->webViewShouldStartLoadWithRequest(*owner_, entry.request, type)) {
            LOG_DEBUG("web view: the delegate declined {}", loggable(entry.request.url));
            return;
        }
        if (!entry.data && !loadsInside(entry.request.url)) {
            if (type == WebViewNavigationType::LinkClicked) {
                handToOpener(entry.request.url.absoluteString());
                return;
            }
            std::string scheme = entry.request.url.isValid() ? entry.request.url.scheme() : "invalid";
            LOG_WARN("web view: refused to load a {} address; only http and https load inside", scheme);
            if (d)
                d->webViewDidFailLoadWithError(
                    *owner_,
                    webViewError(kWebViewErrorSchemeRefused, "Only http and https addresses load here."));
            return;
        }
        interrupt();
        pending_ = std::move(entry);
        pendingHistory_ = history;
        pendingIndex_ = moveTo;
        loading_ = true;
        ++generation_;
        setProgress(0.1);
        if (d) d->webViewDidStartLoad(*owner_);
        if (!loading_) return;  // the delegate stopped it
        if (pending_->data) {
            Entry& e = *pending_;
            std::string html = e.mimeType == "text/plain"
                                   ? "<pre>" + escapeHtml(pageText(*e.data, e.charset)) + "</pre>"
                                   : pageText(*e.data, e.charset);
            commit(std::move(html), e.baseUrl);
            return;
        }
        redirectRefused_ = false;
        auto weak = weak_from_this();
        std::uint64_t generation = generation_;
        mainTask_ = session_->dataTask(
            pending_->request,
            [weak, generation](const Data& body, const std::optional<HttpResponse>& response,
                               const std::optional<Error>& error) {
                auto self = weak.lock();
                if (self && self->generation_ == generation) self->pageArrived(body, response, error);
            });
        mainTask_->resume();
    }

    void pageArrived(const Data& body, const std::optional<HttpResponse>& response,
                     const std::optional<Error>& error) {
        mainTask_.reset();
        if (error) {
            fail(*error);
            return;
        }
        if (!response) {
            fail(makeUrlError(kUrlErrorBadServerResponse, "No answer"));
            return;
        }
        // A redirect that was not followed (refused, or to nothing a Url holds) shows no page.
        if (redirectRefused_ || (response->statusCode >= 300 && response->statusCode < 400)) {
            fail(webViewError(kWebViewErrorFrameLoadInterrupted, "The redirect was not followed."));
            return;
        }
        if (response->statusCode >= 400) {
            LOG_INFO("web view: {} answered {}", loggable(response->url), response->statusCode);
            fail(webViewError(kWebViewErrorHttpStatus, "The server answered with status " +
                                                           std::to_string(response->statusCode) + "."));
            return;
        }
        // The page's address is where the redirects ended.
        pending_->request.url = response->url;
        pending_->request.method = "GET";
        pending_->request.body.clear();
        std::string mime = response->mimeType();
        std::string charset = response->textEncodingName().value_or("");
        std::string html;
        if (mime.empty() || mime == "text/html" || mime == "application/xhtml+xml") {
            html = pageText(body, charset);
        } else if (mime == "text/plain") {
            html = "<pre>" + escapeHtml(pageText(body, charset)) + "</pre>";
        } else if (mime.starts_with("image/")) {
            html = "<body style=\"margin:0\"><img src=\"" + escapeHtml(response->url.absoluteString()) +
                   "\"></body>";
        } else {
            fail(webViewError(kWebViewErrorFrameLoadInterrupted, "A " + mime + " answer cannot be shown."));
            return;
        }
        commit(std::move(html), response->url);
    }

    // The page replaces the one shown; its style sheets and images follow.
    void commit(std::string html, std::optional<Url> base) {
        setProgress(0.5);
        Entry entry = std::move(*pending_);
        pending_.reset();
        switch (pendingHistory_) {
            case History::Push:
                if (index_ >= 0)
                    history_.resize(static_cast<std::size_t>(index_) + 1);
                else
                    history_.clear();
                history_.push_back(entry);
                index_ = static_cast<int>(history_.size()) - 1;
                break;
            case History::Replace:
                if (index_ >= 0)
                    history_[static_cast<std::size_t>(index_)] = entry;
                else {
                    history_.push_back(entry);
                    index_ = 0;
                }
                break;
            case History::MoveTo:
                index_ = std::clamp(pendingIndex_, 0, static_cast<int>(history_.size()) - 1);
                history_[static_cast<std::size_t>(index_)] = entry;
                break;
        }
        failedRequest_.reset();
        html_ = std::move(html);
        base_ = std::move(base);
        styleSheets_.clear();
        styleRounds_ = 0;
        dropSheets();
        // Built once its sheets are in: each build matches every sheet over the whole page.
        document_.reset();
        outline_ = WebDocument::outline(html_, base_);
        makePictures();
        if (owner_) owner_->scrollView_->setContentOffset(owner_->scrollView_->minimumContentOffset());
        fetchStyleSheetsOrImages();
    }

    // Starts a round of the sheets missing, unless none is to be fetched.
    bool startSheetRound(const std::vector<Url>& missing) {
        if (missing.empty() || styleRounds_ >= kMaxStyleSheetRounds) return false;
        ++styleRounds_;
        for (const auto& url : missing) {
            if (styleSheets_.size() + sheets_.size() >= kMaxResourcesPerPage) break;
            if (loadsInside(url)) sheets_.push_back(Sheet{url, nullptr, {}, Sheet::State::Arriving, false});
        }
        if (sheets_.empty()) return false;
        sheetRoom_ = WebDocument::kMaxStyleSheetBytes - sheetBytesKept_;
        for (std::size_t i = 0; i < sheets_.size(); ++i) fetchSheet(i, sheetRoom_);
        settleSheets();
        return true;
    }

    void fetchStyleSheetsOrImages() {
        if (!document_) {
            if (startSheetRound(WebDocument::missingStyleSheetsOf(*outline_, styleSheets_))) return;
            document_ = WebDocument::build(html_, base_, styleSheets_);
        }
        // Built, the page tells its own sheets; the outline's copies of its style texts go.
        std::vector<WebDocument::Outline::StyleSource>().swap(outline_->styleSources);
        // A page may ask for sheets its outline did not tell.
        if (startSheetRound(document_->missingStyleSheets())) return;
        logSheetsLeftOut();
        relayout();
        std::size_t leftOut = 0;
        for (const auto& url : document_->imageRequests()) {
            if (!loadsInside(url)) continue;
            if (!pictures_->read(url)) {
                ++leftOut;
                continue;
            }
            ++resourcesStarted_;
        }
        if (leftOut > 0)
            LOG_WARN("web view: {} pictures past the page's {} are left out, drawn empty", leftOut,
                     WebPagePictures::kMaxPictures);
        finishOnceDecoded();
    }

    void finishOnceDecoded() {
        if (inFlight_ == 0 && (!pictures_ || (pictures_->reading() == 0 && pictures_->decoding() == 0)))
            finish();
    }

    // ---- pictures: a unit of their own (WebPagePictures), a page's for as long as it is open.

    void makePictures() {
        auto weak = weak_from_this();
        WebPagePictures::Page page;
        page.document = [weak]() -> WebDocument* {
            auto self = weak.lock();
            return self ? self->document_.get() : nullptr;
        };
        page.layout = [weak](bool now) {
            auto self = weak.lock();
            if (!self) return;
            if (now) {
                self->relayoutSoon_.cancel();
                self->relayout();
                self->finishOnceDecoded();
            } else if (!self->relayoutSoon_.isActive()) {
                // A layout of a long page takes a while; pictures arriving together share one.
                self->relayoutSoon_ =
                    RunLoop::main().dispatchAfter(kImageRelayoutDelay, bindWeak(weak, &Impl::relayout));
            }
        };
        page.redraw = [weak] {
            if (auto self = weak.lock()) self->documentView_->setNeedsDisplay();
        };
        page.progressed = [weak](bool readEnded) {
            auto self = weak.lock();
            if (!self || !self->loading_) return;
            if (readEnded) ++self->resourcesDone_;
            // Sheets and pictures found later add to the count: the bar never steps back, and only the
            // end of the load fills it.
            self->setProgress(std::max(
                self->progress_, 0.5 + 0.4 * self->resourcesDone_ / std::max(1, self->resourcesStarted_)));
            self->finishOnceDecoded();
        };
        pictures_.reset();
        pictures_ = WebPagePictures::create(session_, std::move(page));
    }

    // Whether the page is on screen: its view in a window and not hidden.
    bool shown() const { return owner_ && owner_->window() && !owner_->isHidden(); }

    void placePictures() {
        if (pictures_ && owner_) pictures_->place(owner_->scrollView_->bounds(), shown());
    }

    // ---- style sheets: a round fetches at once the sheets the page, or the sheets of the round before,
    // name, each under the room the page's total of sheets leaves (WebDocument::kMaxStyleSheetBytes),
    // whatever its type. Bytes are counted as they arrive; past the room, the sheet arriving that comes
    // last in the page is cut short, and asked for again alone once those before it are kept or left
    // out. So the sheets kept are those that fit in the page's order, however they arrive.

    struct Sheet {
        enum class State { Arriving, Arrived, Failed, Cut, TooLarge };
        Url url;
        std::shared_ptr<HttpTask> task;  // none once it ended
        std::string text;
        State state = State::Arriving;
        bool askedAgain = false;
    };

    void fetchSheet(std::size_t index, std::size_t room) {
        Sheet& sheet = sheets_[index];
        sheet.text.clear();
        if (room == 0) {
            sheet.state = Sheet::State::TooLarge;
            return;
        }
        sheet.state = Sheet::State::Arriving;
        ++inFlight_;
        ++resourcesStarted_;
        HttpRequest request(sheet.url);
        request.answerLimit = room;
        sheet.task = session_->dataTask(request);
        resources_.push_back(sheet.task);
        sheet.task->resume();
    }

    Sheet* sheetOf(const HttpTask& task) {
        for (auto& sheet : sheets_)
            if (sheet.task.get() == &task) return &sheet;
        return nullptr;
    }

    // A failing answer leaves the sheet empty, as if it had none.
    bool sheetAnswered(HttpTask& task, const HttpResponse& response) {
        Sheet* sheet = sheetOf(task);
        if (!sheet || response.statusCode < 400) return true;
        sheet->state = Sheet::State::Failed;
        return false;
    }

    void sheetData(HttpTask& task, std::string_view data) {
        Sheet* sheet = sheetOf(task);
        if (!sheet || sheet->state != Sheet::State::Arriving) return;
        sheet->text.append(data);
        // A sheet asked for again comes alone, under the room its place leaves.
        if (sheet->askedAgain) return;
        std::size_t held = 0;
        for (const auto& s : sheets_)
            if (s.state == Sheet::State::Arriving || s.state == Sheet::State::Arrived) held += s.text.size();
        for (auto it = sheets_.rbegin(); held > sheetRoom_ && it != sheets_.rend(); ++it) {
            if (it->state != Sheet::State::Arriving) continue;
            held -= it->text.size();
            std::string().swap(it->text);
            it->state = Sheet::State::Cut;
            it->task->cancel();
        }
    }

    void sheetEnded(HttpTask& task, const std::optional<Error>& error) {
        Sheet* sheet = sheetOf(task);
        if (!sheet) return;
        sheet->task.reset();
        --inFlight_;
        ++resourcesDone_;
        // Sheets and pictures found later add to the count: the bar never steps back, and only the end
        // of the load fills it.
        setProgress(std::max(progress_, 0.5 + 0.4 * resourcesDone_ / std::max(1, resourcesStarted_)));
        if (sheet->state == Sheet::State::Arriving) {
            if (!error)
                sheet->state = Sheet::State::Arrived;
            else if (error->domain == kUrlErrorDomain && error->code == kUrlErrorDataLengthExceedsMaximum)
                sheet->state = Sheet::State::TooLarge;
            else
                sheet->state = Sheet::State::Failed;
        }
        if (sheet->state != Sheet::State::Arrived) std::string().swap(sheet->text);
        settleSheets();
    }

    // Once none of the round is arriving, its sheets are kept in the page's order while they fit.
    void settleSheets() {
        for (const auto& sheet : sheets_)
            if (sheet.task) return;
        for (; sheetsSettled_ < sheets_.size(); ++sheetsSettled_) {
            Sheet& sheet = sheets_[sheetsSettled_];
            const std::size_t room = WebDocument::kMaxStyleSheetBytes - sheetBytesKept_;
            if (sheet.state == Sheet::State::Cut && !sheet.askedAgain) {
                sheet.askedAgain = true;
                fetchSheet(sheetsSettled_, room);
                if (sheet.task) return;
            }
            std::string& kept = styleSheets_[sheet.url.absoluteString()];
            if (sheet.state == Sheet::State::Arrived && sheet.text.size() <= room) {
                sheetBytesKept_ += sheet.text.size();
                kept = std::move(sheet.text);
            } else {
                kept.clear();
                if (sheet.state != Sheet::State::Failed) sheetsLeftOut_.push_back(sheet.url);
            }
            std::string().swap(sheet.text);
        }
        sheets_.clear();
        sheetsSettled_ = 0;
        // The sheets the ones in import are found from the sheets alone: the page is built when all are
        // in (again, if it had to be shown before).
        if (startSheetRound(document_ ? document_->missingStyleSheetsWith(styleSheets_)
                                      : WebDocument::missingStyleSheetsOf(*outline_, styleSheets_)))
            return;
        // The page drops its parsed sheets before it takes the new ones.
        document_.reset();
        document_ = WebDocument::build(html_, base_, styleSheets_);
        fetchStyleSheetsOrImages();
    }

    // Said once, when the page's sheets are all in: those past the page's total, fetched or handed.
    void logSheetsLeftOut() {
        std::vector<Url> leftOut = sheetsLeftOut_;
        leftOut.insert(leftOut.end(), document_->leftOutStyleSheets().begin(),
                       document_->leftOutStyleSheets().end());
        if (leftOut.empty()) return;
        constexpr std::size_t kNamed = 8;
        std::string names;
        for (std::size_t i = 0; i < std::min(leftOut.size(), kNamed); ++i)
            names += (i ? ", " : "") + loggable(leftOut[i]);
        if (leftOut.size() > kNamed) names += " and " + std::to_string(leftOut.size() - kNamed) + " more";
        LOG_WARN(
            "web view: style sheets left out, past the page's {} KB of sheets or {} selectors and "
            "declarations: {}",
            WebDocument::kMaxStyleSheetBytes >> 10, WebDocument::kMaxStyleSheetPieces, names);
    }

    void dropSheets() {
        for (auto& sheet : sheets_)
            if (sheet.task) sheet.task->cancel();
        sheets_.clear();
        sheetsSettled_ = 0;
        sheetBytesKept_ = 0;
        sheetsLeftOut_.clear();
    }

    // A page shown before its sheets are in (laid out, or its load cut short) is built with those that
    // came.
    void buildWithWhatCame() {
        if (!document_ && outline_) document_ = WebDocument::build(html_, base_, styleSheets_);
    }

    void relayout() {
        if (!owner_) return;
        buildWithWhatCame();
        if (!document_) return;
        auto& scroll = *owner_->scrollView_;
        EdgeInsets inset = scroll.contentInset();
        double width = std::max(1.0, scroll.bounds().width() - inset.left - inset.right);
        double height = std::max(1.0, scroll.bounds().height() - inset.top - inset.bottom);
        document_->layout(width, height);
        Size size = document_->contentSize();
        documentView_->setFrame({0, 0, std::max(width, size.width), size.height});
        scroll.setContentSize({std::max(width, size.width), size.height});
        documentView_->setNeedsDisplay();
        if (pictures_) pictures_->laidOut();
        placePictures();
    }

    void finish() {
        if (!loading_) return;
        loading_ = false;
        resources_.clear();
        setProgress(1.0);
        if (auto d = delegate()) d->webViewDidFinishLoad(*owner_);
    }

    void fail(const Error& error) {
        loading_ = false;
        setProgress(0);
        if (pending_) failedRequest_ = pending_->request;
        pending_.reset();
        LOG_DEBUG("web view: load failed: {} ({} {})", error.localizedFailureReason, error.domain,
                  error.code);
        if (auto d = delegate()) d->webViewDidFailLoadWithError(*owner_, error);
    }

    void setProgress(double progress) {
        if (progress == progress_) return;
        progress_ = progress;
        if (auto d = delegate()) d->webViewDidChangeEstimatedProgress(*owner_, progress);
    }

    // Cuts short the load in progress, which ends as cancelled.
    void interrupt() {
        if (!loading_) return;
        ++generation_;
        relayoutSoon_.cancel();
        if (mainTask_) mainTask_->cancel();
        mainTask_.reset();
        for (auto& task : resources_) task->cancel();
        resources_.clear();
        inFlight_ = 0;
        buildWithWhatCame();
        dropSheets();
        makePictures();
        resourcesStarted_ = resourcesDone_ = 0;
        fail(makeUrlError(kUrlErrorCancelled, "cancelled"));
    }

    WebView* owner_;
    std::shared_ptr<HttpSession> session_;
    std::shared_ptr<WebDocumentView> documentView_;
    std::unique_ptr<WebDocument> document_;
    std::optional<WebDocument::Outline> outline_;  // of the page shown, once its HTML is in
    std::string html_;
    std::optional<Url> base_;
    std::map<std::string, std::string> styleSheets_;
    int styleRounds_ = 0;
    // The round's sheets in the page's order, those before `sheetsSettled_` kept or left out.
    std::vector<Sheet> sheets_;
    std::size_t sheetsSettled_ = 0;
    std::size_t sheetRoom_ = 0, sheetBytesKept_ = 0;
    std::vector<Url> sheetsLeftOut_;

    std::vector<Entry> history_;
    int index_ = -1;
    std::optional<Entry> pending_;
    History pendingHistory_ = History::Push;
    int pendingIndex_ = -1;
    std::optional<HttpRequest> failedRequest_;
    std::shared_ptr<HttpTask> mainTask_;
    TimerHandle relayoutSoon_;
    std::vector<std::shared_ptr<HttpTask>> resources_;
    int inFlight_ = 0;
    Subscription scrolled_;
    // The page's pictures; a new page or the view's end drops them, their reads, decodes and files.
    std::shared_ptr<WebPagePictures> pictures_;
    int resourcesStarted_ = 0, resourcesDone_ = 0;
    bool loading_ = false;
    bool redirectRefused_ = false;
    double progress_ = 0;
    std::uint64_t generation_ = 0;
};

void WebDocumentView::draw(GraphicsContext& context, const Rect&) {
    auto impl = impl_.lock();
    if (!impl || !impl->owner_ || !impl->document_) return;
    // Only the part the scroll view shows (its bounds are in this view's coordinates).
    Rect visible = impl->owner_->scrollView()->bounds();
    // What the frame left for later (a jump to a screen of text new to it) is drawn by the next ones.
    if (tiles.draw(*impl->document_, context, visible))
        RunLoop::main().post([weak = weak_from_this()] {
            if (auto view = weak.lock()) view->setNeedsDisplay();
        });
}

WebView::WebView() : WebView(Rect{0, 0, 320, 480}) {}

WebView::WebView(const Rect& frame) : View(frame) {
    setUp();
}

WebView::~WebView() {
    // A view being destroyed tells its delegate nothing more.
    if (impl_) {
        impl_->owner_ = nullptr;
        impl_->interrupt();
        impl_->pictures_.reset();
    }
}

void WebView::setUp() {
    setBackgroundColor(Color::whiteColor());
    scrollView_ = std::make_shared<ScrollView>(bounds());
    scrollView_->alwaysBounceVertical = true;
    impl_ = std::make_shared<Impl>(this);
    impl_->start();
    impl_->documentView_ = std::make_shared<WebDocumentView>(impl_);
    scrollView_->addSubview(impl_->documentView_);
    std::weak_ptr<Impl> weak = impl_;
    impl_->scrolled_ = scrollView_->addContentOffsetObserver([weak](ScrollView&, Point) {
        if (auto impl = weak.lock()) impl->placePictures();
    });
    impl_->documentView_->addGestureRecognizer(TapGestureRecognizer::make([weak](GestureRecognizer& tap) {
        auto impl = weak.lock();
        if (!impl || !impl->owner_) return;
        Point p = tap.locationInView(impl->documentView_.get());
        auto link = impl->document_ ? impl->document_->linkAtPoint(p) : std::nullopt;
        if (!link) return;
        if (auto url = Url::parse(*link)) {
            Impl::Entry entry;
            entry.request = HttpRequest(*url);
            impl->navigate(std::move(entry), WebViewNavigationType::LinkClicked, Impl::History::Push);
        } else {
            // Nothing a Url holds ("tel:", "javascript:"): no load to ask the delegate about.
            Impl::handToOpener(*link);
        }
    }));
}

// Subviews join once the view is held by a shared_ptr (never in the constructor).
void WebView::attachScrollView() {
    if (!scrollView_->superview()) insertSubview(scrollView_, 0);
}

void WebView::didMoveToSuperview() {
    View::didMoveToSuperview();
    attachScrollView();
}

// A page not on screen lets its pictures' pixels go, and decodes them again when shown.
void WebView::didMoveToWindow() {
    View::didMoveToWindow();
    impl_->placePictures();
}

void WebView::setHidden(bool hidden) {
    View::setHidden(hidden);
    impl_->placePictures();
}

void WebView::layoutSubviews() {
    View::layoutSubviews();
    attachScrollView();
    scrollView_->setFrame(bounds());
    impl_->relayout();
}

void WebView::loadRequest(const HttpRequest& request) {
    Impl::Entry entry;
    entry.request = request;
    impl_->navigate(std::move(entry), WebViewNavigationType::Other, Impl::History::Push);
}

void WebView::loadData(std::string_view bytes, const std::string& mimeType,
                       const std::string& textEncodingName, const std::optional<Url>& baseUrl) {
    Impl::Entry entry;
    entry.request = HttpRequest(baseUrl.value_or(Url::parse("about:blank").value_or(Url())));
    entry.data = std::string(bytes);
    entry.mimeType = asciiLowercase(mimeType);
    entry.charset = asciiLowercase(textEncodingName);
    entry.baseUrl = baseUrl;
    impl_->navigate(std::move(entry), WebViewNavigationType::Other, Impl::History::Push);
}

void WebView::loadHTMLString(std::string_view html, const std::optional<Url>& baseUrl) {
    loadData(html, "text/html", "utf-8", baseUrl);
}

void WebView::reload() {
    if (impl_->index_ >= 0) {
        impl_->navigate(impl_->history_[static_cast<std::size_t>(impl_->index_)],
                        WebViewNavigationType::Reload, Impl::History::Replace);
    } else if (impl_->failedRequest_) {
        Impl::Entry entry;
        entry.request = *impl_->failedRequest_;
        impl_->navigate(std::move(entry), WebViewNavigationType::Reload, Impl::History::Push);
    }
}

void WebView::stopLoading() {
    impl_->interrupt();
}

void WebView::goBack() {
    if (!canGoBack()) return;
    int target = impl_->index_ - 1;
    impl_->navigate(impl_->history_[static_cast<std::size_t>(target)], WebViewNavigationType::BackForward,
                    Impl::History::MoveTo, target);
}

void WebView::goForward() {
    if (!canGoForward()) return;
    int target = impl_->index_ + 1;
    impl_->navigate(impl_->history_[static_cast<std::size_t>(target)], WebViewNavigationType::BackForward,
                    Impl::History::MoveTo, target);
}

bool WebView::canGoBack() const {
    return impl_->index_ > 0;
}

bool WebView::canGoForward() const {
    return impl_->index_ >= 0 && impl_->index_ + 1 < static_cast<int>(impl_->history_.size());
}

bool WebView::isLoading() const {
    return impl_->loading_;
}

double WebView::estimatedProgress() const {
    return impl_->progress_;
}

std::optional<HttpRequest> WebView::request() const {
    if (impl_->pending_) return impl_->pending_->request;
    if (impl_->index_ >= 0) return impl_->history_[static_cast<std::size_t>(impl_->index_)].request;
    return impl_->failedRequest_;
}

std::string WebView::title() const {
    if (impl_->document_) return impl_->document_->title();
    return impl_->outline_ ? impl_->outline_->title : std::string();
}

std::vector<Rect> WebView::tilesDrawnLastFrame() const {
    return impl_->documentView_ ? impl_->documentView_->tiles.lastFrame().tilesDrawn : std::vector<Rect>{};
}

std::string WebView::laidOutText() const {
    return impl_->document_ ? impl_->document_->laidOutText() : std::string();
}

std::optional<std::string> WebView::linkAtPoint(Point point) const {
    if (!impl_->document_) return std::nullopt;
    Point inDocument = convertPointToView(point, impl_->documentView_.get());
    return impl_->document_->linkAtPoint(inDocument);
}

bool WebView::hasDocument() const {
    return impl_->document_ != nullptr;
}

ImagePtr WebView::imageForAddress(const Url& url) const {
    return impl_->document_ ? impl_->document_->image(url) : nullptr;
}

std::size_t WebView::waitingPictureReads() const {
    return impl_->pictures_ ? impl_->pictures_->waitingReads() : 0;
}

// ---------------------------------------------------------------- progress tracker

bool WebViewProgress::webViewShouldStartLoadWithRequest(WebView& webView, const HttpRequest& request,
                                                        WebViewNavigationType type) {
    auto d = webViewProxyDelegate.lock();
    return !d || d->webViewShouldStartLoadWithRequest(webView, request, type);
}

void WebViewProgress::webViewDidStartLoad(WebView& webView) {
    if (auto d = webViewProxyDelegate.lock()) d->webViewDidStartLoad(webView);
}

void WebViewProgress::webViewDidFinishLoad(WebView& webView) {
    if (auto d = webViewProxyDelegate.lock()) d->webViewDidFinishLoad(webView);
}

void WebViewProgress::webViewDidFailLoadWithError(WebView& webView, const Error& error) {
    if (auto d = webViewProxyDelegate.lock()) d->webViewDidFailLoadWithError(webView, error);
}

void WebViewProgress::webViewDidChangeEstimatedProgress(WebView& webView, double progress) {
    if (progressChanged) progressChanged(webView, progress);
    if (auto d = webViewProxyDelegate.lock()) d->webViewDidChangeEstimatedProgress(webView, progress);
}

}  // namespace plat
