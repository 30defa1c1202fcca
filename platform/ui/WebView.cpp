#include "platform/ui/WebView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <string_view>

#include "platform/core/DispatchQueue.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/RunLoop.h"
#include "platform/core/WeakSelf.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageBytes.h"
#include "platform/graphics/PixelBudget.h"
#include "platform/graphics/Screen.h"
#include "platform/net/HttpSession.h"
#include "platform/system/Application.h"
#include "platform/text/AsciiText.h"
#include "platform/text/TextEncoding.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebDocument.h"

namespace plat {

namespace {

// Rounds of fetching for style sheets that import further sheets.
constexpr int kMaxStyleSheetRounds = 4;
constexpr std::size_t kMaxResourcesPerPage = 256;
constexpr Seconds kImageRelayoutDelay{0.25};
// As many pixels as the image loader decodes.
constexpr std::size_t kMaxDecodedPixels = std::size_t{4096} * 4096;
// Pictures within this many screens of what is shown are decoded before they are scrolled to; decoded
// ones keep their pixels within kKeptScreens, so that scrolling back and forth decodes nothing again.
constexpr double kNearScreens = 1;
constexpr double kKeptScreens = 2;

std::size_t pixelBytes(PixelSize size) {
    return static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4;
}

// The pixels a picture decoded at `factor` is kept at for a box of `cover` pixels: no more than the
// box takes (the whole factor leaves up to twice as many each way), so that a screen of pictures fits
// the page's total.
PixelSize keptFor(PixelSize declared, PixelSize cover, int factor) {
    const PixelSize kept = keptSize(declared, factor);
    return {std::min(kept.width, cover.width), std::min(kept.height, cover.height)};
}

// Scales decoded pixels down to within `box` (bilinear: they are less than twice its size), giving
// back the budget the rest took.
void fitWithin(DecodedImage& image, PixelSize box) {
    const int width = std::min(box.width, image.width), height = std::min(box.height, image.height);
    if (width < 1 || height < 1 || (width == image.width && height == image.height)) return;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const double sx = double(image.width) / width, sy = double(image.height) / height;
    auto at = [&](int x, int y) { return image.pixels[std::size_t(y) * std::size_t(image.width) + x]; };
    for (int y = 0; y < height; ++y) {
        const double fy = std::max(0.0, (y + 0.5) * sy - 0.5);
        const int y0 = std::min(static_cast<int>(fy), image.height - 1),
                  y1 = std::min(y0 + 1, image.height - 1);
        const double ty = fy - y0;
        for (int x = 0; x < width; ++x) {
            const double fx = std::max(0.0, (x + 0.5) * sx - 0.5);
            const int x0 = std::min(static_cast<int>(fx), image.width - 1),
                      x1 = std::min(x0 + 1, image.width - 1);
            const double tx = fx - x0;
            const std::uint32_t a = at(x0, y0), b = at(x1, y0), c = at(x0, y1), d = at(x1, y1);
            std::uint32_t pixel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                auto channel = [shift](std::uint32_t v) { return double((v >> shift) & 0xff); };
                const double top = channel(a) + (channel(b) - channel(a)) * tx;
                const double bottom = channel(c) + (channel(d) - channel(c)) * tx;
                pixel |= static_cast<std::uint32_t>(std::lround(top + (bottom - top) * ty)) << shift;
            }
            out[std::size_t(y) * std::size_t(width) + x] = pixel;
        }
    }
    image.pixels = std::move(out);
    image.width = width;
    image.height = height;
    if (image.reservation) image.reservation->shrinkTo(pixelBytes({width, height}));
}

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

// The document of the page inside the scroll view; draws only what the scroll view shows.
class WebDocumentView : public View {
public:
    explicit WebDocumentView(std::weak_ptr<WebView::Impl> impl) : impl_(std::move(impl)) {}
    void draw(GraphicsContext& context, const Rect& rect) override;
    // The scroll view (and this view in it) may outlive the web view.
    std::weak_ptr<WebView::Impl> impl_;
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
            return !self || self->pictureAnswered(task, response);
        }
        void didReceiveData(HttpTask& task, std::string_view data) override {
            if (auto self = impl.lock()) self->sheetData(task, data);
            if (auto self = impl.lock()) self->pictureData(task, data);
        }
        void didCompleteWithError(HttpTask& task, const std::optional<Error>& error) override {
            if (auto self = impl.lock()) self->sheetEnded(task, error);
            if (auto self = impl.lock()) self->pictureEnded(task, error);
        }
    };

    explicit Impl(WebView* owner) : owner_(owner) {}

    void start() {
        auto delegate = std::make_shared<SessionDelegate>();
        delegate->impl = weak_from_this();
        session_ = HttpSession::create(HttpSessionConfiguration::defaultConfiguration(), delegate);
    }

    ~Impl() {
        pictureFiles_->cancelWaiting();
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
        document_ = WebDocument::build(html_, base_, styleSheets_);
        dropPictures();
        pagePictureBytes_ = 0;
        if (owner_) owner_->scrollView_->setContentOffset(owner_->scrollView_->minimumContentOffset());
        fetchStyleSheetsOrImages();
    }

    void fetchStyleSheetsOrImages() {
        const auto& missing = document_->missingStyleSheets();
        if (!missing.empty() && styleRounds_ < kMaxStyleSheetRounds) {
            ++styleRounds_;
            for (const auto& url : missing) {
                if (styleSheets_.size() + sheets_.size() >= kMaxResourcesPerPage) break;
                if (loadsInside(url))
                    sheets_.push_back(Sheet{url, nullptr, {}, Sheet::State::Arriving, false});
            }
            if (!sheets_.empty()) {
                sheetRoom_ = WebDocument::kMaxStyleSheetBytes - sheetBytesKept_;
                for (std::size_t i = 0; i < sheets_.size(); ++i) fetchSheet(i, sheetRoom_);
                settleSheets();
                return;
            }
        }
        logSheetsLeftOut();
        relayout();
        std::size_t count = 0;
        for (const auto& url : document_->imageRequests()) {
            if (++count > kMaxResourcesPerPage) break;
            if (!loadsInside(url)) continue;
            fetchPicture(url);
        }
        if (inFlight_ == 0) finishOnceDecoded();
    }

    void finishOnceDecoded() {
        if (inFlight_ == 0 && decoding_ == 0) finish();
    }

    // ---- pictures' bytes: read as they come, so that a page never holds more than
    // kMaxPictureAnswerBytesPerPage of them, arriving, waiting for a layout or queued for decoding. A
    // picture's download starts once its room fits the page's total: first a share of it, then, once
    // the answer says its length, that length; one needing more room than is left is let go and asked
    // for again, ahead of the others, once that room is free (alone, when it is larger than the total).

    // The page's pictures whose size is known, by address.
    struct PagePicture {
        Url url;
        PixelSize declared;
        std::size_t order = 0;  // among the page's pictures
        std::string file;       // held while Held, in `room`
        std::shared_ptr<HeldImageFiles::Room> room;
        enum class State { Held, Decoding, Decoded, Away, Fetching } state = State::Held;
        std::size_t bytes = 0;         // of pixels decoded or being decoded
        bool dropWhenDecoded = false;  // it went far while being decoded
        bool placed = false;           // laid out since its size was known
    };

    struct PictureFetch {
        Url url;
        std::shared_ptr<HttpTask> task;
        std::shared_ptr<HeldImageFiles::Room> room;  // none once it is refused
        int asked = 0;
        ArrivingImageFile file;
        bool refused = false;
        std::optional<std::size_t> again;  // the room it is to be asked for again with
        // Read again for pixels that were let go (after the page's load: no part of its progress).
        bool refetch = false;
    };

    // `room`: what the download waits for; `asked`: how many times it was started before.
    void fetchPicture(const Url& url, bool refetch = false, std::size_t room = 0, int asked = 0) {
        if (asked == 0 && !refetch) {
            ++inFlight_;
            ++resourcesStarted_;
        }
        auto weak = weak_from_this();
        std::weak_ptr<int> page = pictures_;
        pictureFiles_->wait(
            room ? room : pictureFiles_->reserve(), true,
            [weak, page, url, asked, refetch](std::shared_ptr<HeldImageFiles::Room> room) {
                auto self = weak.lock();
                if (!self || self->pictures_ != page.lock()) return;
                // Pictures come typed as anything: no one kind's limit, but the largest file read.
                HttpRequest request(url);
                request.answerLimit = kMaxImageFileBytes;
                auto task = self->session_->dataTask(request);
                self->pictureFetches_[task.get()] =
                    PictureFetch{url, task, std::move(room), asked, {}, false, {}, refetch};
                if (!refetch) self->resources_.push_back(task);
                task->resume();
            },
            asked > 0);
    }

    // Only a success is read; one that says it is larger than a picture is read, or than the room
    // left, is not.
    bool pictureAnswered(HttpTask& task, const HttpResponse& response) {
        auto it = pictureFetches_.find(&task);
        if (it == pictureFetches_.end()) return true;
        PictureFetch& fetch = it->second;
        bool fits = response.statusCode < 400;
        if (auto length = response.header("Content-Length"); fits && length) {
            char* end = nullptr;
            const unsigned long long declared = std::strtoull(length->c_str(), &end, 10);
            if (end != length->c_str() && declared > kMaxImageFileBytes)
                fits = false;
            else if (end != length->c_str() && !fetch.room->resize(declared))
                fetch.again = declared;
        }
        if (!fits || fetch.again) {
            LOG_DEBUG("web view: a picture's answer is no picture that fits now ({}, status {})",
                      response.mimeType(), response.statusCode);
            fetch.refused = true;
            fetch.room.reset();
            return false;
        }
        return true;
    }

    void pictureData(HttpTask& task, std::string_view data) {
        auto it = pictureFetches_.find(&task);
        if (it == pictureFetches_.end() || it->second.refused) return;
        PictureFetch& fetch = it->second;
        if (!fetch.file.append(data) || fetch.file.bytes().size() > kMaxImageFileBytes) {
            LOG_DEBUG("web view: a picture's answer is no picture or larger than its picture takes");
        } else if (fetch.file.bytes().size() > fetch.room->bytes() &&
                   !fetch.room->resize(fetch.file.bytes().size())) {
            fetch.again = pictureFiles_->totalBytes();  // its length untold: it is read alone
        } else {
            return;
        }
        fetch.refused = true;
        fetch.file = {};
        fetch.room.reset();
        fetch.task->cancel();
    }

    void pictureEnded(HttpTask& task, const std::optional<Error>& error) {
        auto it = pictureFetches_.find(&task);
        if (it == pictureFetches_.end()) return;
        PictureFetch fetch = std::move(it->second);
        pictureFetches_.erase(it);
        if (fetch.again && fetch.asked < 1) {
            fetchPicture(fetch.url, fetch.refetch, *fetch.again, fetch.asked + 1);
            if (roomAwaitsALayout()) relayout();
            return;
        }
        const bool ok = !error && !fetch.refused;
        if (ok) {
            fetch.room->arrived();
            fetch.room->resize(fetch.file.bytes().size());
        }
        if (fetch.refetch) {
            pictureArrivedAgain(fetch.url, fetch.file.take(), ok ? std::move(fetch.room) : nullptr);
            return;
        }
        --inFlight_;
        ++resourcesDone_;
        setProgress(std::max(progress_, 0.5 + 0.4 * resourcesDone_ / std::max(1, resourcesStarted_)));
        pictureArrived(fetch.url, fetch.file.take(), ok ? std::move(fetch.room) : nullptr);
    }

    // The size a picture's head declares, when it is a picture the page takes.
    static std::optional<PixelSize> pictureSize(const std::string& body, bool ok) {
        auto declared = ok ? declaredImageSize(body) : std::nullopt;
        if (declared &&
            (declared->width > kMaxDecodedImageDimension || declared->height > kMaxDecodedImageDimension ||
             body.size() > imageFileBytesFitting(*declared)))
            declared.reset();
        if (ok && !declared)
            LOG_DEBUG("web view: an image of the page did not decode ({} bytes)", body.size());
        return declared;
    }

    // `room` holds the file's place in the page's total; none when the answer is no picture.
    void pictureArrived(const Url& url, std::string body, std::shared_ptr<HeldImageFiles::Room> room) {
        // Only the head is read here; the pixels wait for a layout to tell their size and place.
        if (auto declared = pictureSize(body, room != nullptr)) {
            document_->setImageSize(url, Size{double(declared->width), double(declared->height)});
            const auto& requests = document_->imageRequests();
            const auto order = std::find(requests.begin(), requests.end(), url) - requests.begin();
            pagePictures_[url.absoluteString()] = PagePicture{url, *declared, static_cast<std::size_t>(order),
                                                              std::move(body), std::move(room)};
        } else {
            document_->setImage(url, nullptr);
        }
        if (inFlight_ == 0 || roomAwaitsALayout()) {
            relayoutSoon_.cancel();
            relayout();
            finishOnceDecoded();
        } else if (!relayoutSoon_.isActive()) {
            // A layout of a long page takes a while; pictures arriving together share one.
            relayoutSoon_ = RunLoop::main().dispatchAfter(kImageRelayoutDelay,
                                                          bindWeak(weak_from_this(), &Impl::relayout));
        }
    }

    // Pictures wait for room that those in hand give back once laid out and decoded: when none is
    // arriving, the files held wait for a layout.
    bool roomAwaitsALayout() const { return pictureFiles_->waiting() > 0 && pictureFetches_.empty(); }

    // A picture read again for pixels that were let go: held for a decode if it is still wanted.
    void pictureArrivedAgain(const Url& url, std::string body, std::shared_ptr<HeldImageFiles::Room> room) {
        auto it = pagePictures_.find(url.absoluteString());
        if (it == pagePictures_.end()) return;
        PagePicture& picture = it->second;
        auto declared = pictureSize(body, room != nullptr);
        if (!declared) {
            pagePictures_.erase(it);
            document_->setImage(url, nullptr);
            relayout();
            return;
        }
        picture.file = std::move(body);
        picture.room = std::move(room);
        picture.state = PagePicture::State::Held;
        if (declared->width != picture.declared.width || declared->height != picture.declared.height) {
            // The server's picture changed: its new size needs a layout.
            picture.declared = *declared;
            picture.placed = false;
            document_->setImageSize(url, Size{double(declared->width), double(declared->height)});
            relayout();
            return;
        }
        placePictures();
    }

    // The page's pictures go: bytes arriving or waiting, and decodes queued (their owner goes).
    void dropPictures() {
        for (auto& [task, fetch] : pictureFetches_) fetch.task->cancel();
        pictureFetches_.clear();
        pagePictures_.clear();
        pictureBoxes_.clear();
        decoding_ = 0;
        pictureFiles_->cancelWaiting();
        pictureFiles_ = HeldImageFiles::create(kMaxPictureAnswerBytesPerPage);
        pictures_ = std::make_shared<int>(0);
    }

    // Where the last layout put the pictures; those that arrived since wait for the next.
    void notePictureBoxes() {
        if (pagePictures_.empty()) return;
        pictureBoxes_ = document_->laidOutImageBoxes();
        for (auto& [key, picture] : pagePictures_) picture.placed = true;
    }

    // Decoded pixels are held for the pictures in and near what the scroll view shows, nearest first,
    // within kMaxPictureBytesPerPage: each decoded on the pixel budget's queue at the size the layout
    // gives it at the screen's scale. Pictures further away let their pixels and files go, keeping
    // their room in the page (the size they declare) and drawn empty, and are read again (from the URL
    // cache when it holds them) once they come near. Pictures shown when the total is short are
    // scaled down further.
    void placePictures() {
        if (!document_ || !owner_ || pagePictures_.empty()) return;
        const Rect view = owner_->scrollView_->bounds();
        const double screen = std::max(view.height(), 1.0);
        const Size page = document_->contentSize();
        struct Place {
            PagePicture* picture;
            double distance;  // from what is shown, in points
            bool boxed;       // an <img>, not a background or a list marker
            PixelSize cover;
        };
        std::vector<Place> places;
        places.reserve(pagePictures_.size());
        for (auto& [key, picture] : pagePictures_) {
            if (!picture.placed) continue;
            Place place{&picture, 0, false, {}};
            std::optional<Size> shown;
            if (auto it = pictureBoxes_.find(key); it != pictureBoxes_.end()) {
                place.boxed = true;
                place.distance = std::numeric_limits<double>::infinity();
                Size largest;
                for (const Rect& box : it->second) {
                    largest =
                        Size{std::max(largest.width, box.width()), std::max(largest.height, box.height())};
                    const double apart = std::max({0.0, box.y() - view.maxY(), view.y() - box.maxY(),
                                                   box.x() - view.maxX(), view.x() - box.maxX()});
                    place.distance = std::min(place.distance, apart);
                }
                shown = largest;
            } else {
                // A background or a list marker: at most as wide as the page.
                const double fit = std::min(1.0, std::max(page.width, 1.0) / picture.declared.width);
                shown = Size{picture.declared.width * fit, picture.declared.height * fit};
            }
            if (!(shown->width >= 1) || !(shown->height >= 1)) {
                place.distance = std::numeric_limits<double>::infinity();  // not shown
            } else {
                const double scale = Screen::scale();
                place.cover = {static_cast<int>(std::ceil(shown->width * scale)),
                               static_cast<int>(std::ceil(shown->height * scale))};
            }
            places.push_back(place);
        }
        std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
            if (a.distance != b.distance) return a.distance < b.distance;
            if (a.boxed != b.boxed) return a.boxed;
            return a.picture->order < b.picture->order;
        });
        using State = PagePicture::State;
        std::size_t room = kMaxPictureBytesPerPage;
        std::vector<std::pair<Place, int>> wanted;  // with the factor each is decoded at
        for (const Place& place : places) {
            PagePicture& picture = *place.picture;
            if (picture.state == State::Decoded || picture.state == State::Decoding) {
                const bool kept = place.distance <= kKeptScreens * screen && picture.bytes <= room;
                if (kept) room -= picture.bytes;
                if (picture.state == State::Decoding) {
                    picture.dropWhenDecoded = !kept;
                } else if (!kept) {
                    document_->releaseImage(picture.url);
                    documentView_->setNeedsDisplay();
                    pagePictureBytes_ -= picture.bytes;
                    picture.bytes = 0;
                    picture.state = State::Away;
                }
                continue;
            }
            if (place.distance <= kNearScreens * screen && room > 0) {
                const PixelSize declared = picture.declared;
                auto bytesAt = [&](int factor) { return pixelBytes(keptFor(declared, place.cover, factor)); };
                int factor = coverFactor(declared, place.cover);
                if (bytesAt(factor) > room && place.distance == 0) {
                    factor = std::max(factor, static_cast<int>(std::sqrt(double(bytesAt(1)) / double(room))));
                    while (bytesAt(factor) > room && factor < std::max(declared.width, declared.height))
                        ++factor;
                }
                if (bytesAt(factor) <= room) {
                    room -= bytesAt(factor);
                    wanted.emplace_back(place, factor);
                    continue;
                }
            }
            if (picture.state == State::Held) letFileGo(picture);
        }
        for (auto& [place, factor] : wanted) {
            PagePicture& picture = *place.picture;
            if (picture.state == State::Away) {
                picture.state = State::Fetching;
                fetchPicture(picture.url, true);
            } else if (picture.state == State::Held) {
                const std::size_t bytes = pixelBytes(keptFor(picture.declared, place.cover, factor));
                // Pixels let go that are still being decoded free their room when they are done.
                if (pagePictureBytes_ + bytes <= kMaxPictureBytesPerPage)
                    decode(picture, place.cover, factor, bytes);
            }
        }
    }

    void letFileGo(PagePicture& picture) {
        std::string().swap(picture.file);
        picture.room.reset();
        picture.state = PagePicture::State::Away;
    }

    void decode(PagePicture& picture, PixelSize cover, int factor, std::size_t bytes) {
        picture.state = PagePicture::State::Decoding;
        picture.dropWhenDecoded = false;
        picture.bytes = bytes;
        pagePictureBytes_ += bytes;
        ++decoding_;
        auto weak = weak_from_this();
        std::weak_ptr<int> page = pictures_;
        PixelBudget::decode(pictures_, [weak, page, url = picture.url, declared = picture.declared,
                                        file = std::move(picture.file), room = std::move(picture.room), cover,
                                        factor, bytes]() mutable {
            auto decoded = decodeImageWithinBudget(file, kMaxDecodedPixels, cover, factor);
            std::string().swap(file);
            room.reset();
            if (decoded) fitWithin(*decoded, cover);
            auto result = decoded ? std::make_shared<DecodedImage>(std::move(*decoded)) : nullptr;
            dispatchMain([weak, page, url, declared, bytes, result] {
                auto self = weak.lock();
                if (!self || self->pictures_ != page.lock()) return;
                ImagePtr image;
                if (result)
                    image = Image::fromDecoded(std::move(*result), double(result->width) / declared.width);
                self->pictureDecoded(url, bytes, image);
            });
        });
        picture.file.clear();
    }

    void pictureDecoded(const Url& url, std::size_t bytes, const ImagePtr& image) {
        --decoding_;
        pagePictureBytes_ -= bytes;
        auto it = pagePictures_.find(url.absoluteString());
        if (it != pagePictures_.end() && image) {
            PagePicture& picture = it->second;
            if (picture.dropWhenDecoded) {
                picture.bytes = 0;
                picture.state = PagePicture::State::Away;
            } else {
                picture.bytes = pixelBytes({image->pixelWidth(), image->pixelHeight()});
                pagePictureBytes_ += picture.bytes;
                picture.state = PagePicture::State::Decoded;
                document_->setImage(url, image);
                documentView_->setNeedsDisplay();
            }
        } else if (it != pagePictures_.end()) {
            LOG_DEBUG("web view: an image of the page did not decode within the pixel budget");
            pagePictures_.erase(it);
            document_->setImage(url, nullptr);
            // Its room goes: pictures failing together share one layout.
            if (decoding_ == 0 && inFlight_ == 0) {
                relayoutSoon_.cancel();
                relayout();
            } else if (!relayoutSoon_.isActive()) {
                relayoutSoon_ = RunLoop::main().dispatchAfter(kImageRelayoutDelay,
                                                              bindWeak(weak_from_this(), &Impl::relayout));
            }
        }
        placePictures();
        finishOnceDecoded();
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

    void relayout() {
        if (!document_ || !owner_) return;
        auto& scroll = *owner_->scrollView_;
        EdgeInsets inset = scroll.contentInset();
        double width = std::max(1.0, scroll.bounds().width() - inset.left - inset.right);
        double height = std::max(1.0, scroll.bounds().height() - inset.top - inset.bottom);
        document_->layout(width, height);
        Size size = document_->contentSize();
        documentView_->setFrame({0, 0, std::max(width, size.width), size.height});
        scroll.setContentSize({std::max(width, size.width), size.height});
        documentView_->setNeedsDisplay();
        notePictureBoxes();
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
        decoding_ = 0;
        dropSheets();
        dropPictures();
        resourcesStarted_ = resourcesDone_ = 0;
        fail(makeUrlError(kUrlErrorCancelled, "cancelled"));
    }

    WebView* owner_;
    std::shared_ptr<HttpSession> session_;
    std::shared_ptr<WebDocumentView> documentView_;
    std::unique_ptr<WebDocument> document_;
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
    std::map<std::string, PagePicture> pagePictures_;
    std::map<std::string, std::vector<Rect>> pictureBoxes_;
    Subscription scrolled_;
    std::map<HttpTask*, PictureFetch> pictureFetches_;
    // The room of the page's pictures' files arriving, waiting or queued for decoding.
    std::shared_ptr<HeldImageFiles> pictureFiles_ = HeldImageFiles::create(kMaxPictureAnswerBytesPerPage);
    // Owns the page's queued decodes: a new page or the view's end drops them.
    std::shared_ptr<int> pictures_ = std::make_shared<int>(0);
    std::size_t pagePictureBytes_ = 0;
    int decoding_ = 0;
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
    impl->document_->draw(context, visible);
    // Text the frame left for later (a jump to a screen of text new to it) is drawn by the next ones.
    if (impl->document_->drawnText().deferred > 0)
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
        impl_->dropPictures();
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
    return impl_->document_ ? impl_->document_->title() : std::string();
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
