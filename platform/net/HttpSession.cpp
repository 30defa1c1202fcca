#include "platform/net/HttpSession.h"

#include <curl/curl.h>

#include <strings.h>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <thread>

#include "platform/BuildSettings.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/SharedInstance.h"

namespace plat {
namespace {

std::atomic<std::uint64_t> gNextTaskId{1};

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameHost(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string trimLine(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return std::string(s);
}

Error errorForCurlCode(CURLcode code, const std::string& detail) {
    std::string reason = curl_easy_strerror(code);
    if (!detail.empty()) reason += ": " + detail;
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return makeUrlError(kUrlErrorCannotFindHost, reason);
        case CURLE_COULDNT_CONNECT:
            return makeUrlError(kUrlErrorCannotConnectToHost, reason);
        case CURLE_OPERATION_TIMEDOUT:
            return makeUrlError(kUrlErrorTimedOut, reason);
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return makeUrlError(kUrlErrorServerCertificateUntrusted, reason);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_USE_SSL_FAILED:
            return makeUrlError(kUrlErrorSecureConnectionFailed, reason);
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return makeUrlError(kUrlErrorNetworkConnectionLost, reason);
        case CURLE_URL_MALFORMAT:
            return makeUrlError(kUrlErrorBadURL, reason);
        case CURLE_UNSUPPORTED_PROTOCOL:
            return makeUrlError(kUrlErrorUnsupportedURL, reason);
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
            return makeUrlError(kUrlErrorBadServerResponse, reason);
        default:
            return makeUrlError(kUrlErrorUnknown, reason);
    }
}

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void append(Slist& list, const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (next) {
        (void)list.release();
        list.reset(next);
    }
}

struct SharedSession {
    std::shared_ptr<HttpSession> session =
        HttpSession::create(HttpSessionConfiguration::defaultConfiguration());
};

}  // namespace

// --- The network thread ----------------------------------------------------------------------------

struct HttpEngine {
    static HttpEngine& instance() {
        // Never destroyed: the thread may be inside libcurl when the process exits.
        static HttpEngine* engine = new HttpEngine();
        return *engine;
    }

    void start(std::shared_ptr<HttpTask> task, HttpRequest request) {
        {
            std::lock_guard lock(mutex_);
            commands_.push_back(Command{std::move(task), std::move(request), 0});
        }
        curl_multi_wakeup(multi_);
    }

    void stop(std::uint64_t taskId) {
        {
            std::lock_guard lock(mutex_);
            commands_.push_back(Command{nullptr, {}, taskId});
        }
        curl_multi_wakeup(multi_);
    }

private:
    struct Command {
        std::shared_ptr<HttpTask> task;  // start when set
        HttpRequest request;
        std::uint64_t stopId;
    };

    struct Transfer {
        std::shared_ptr<HttpTask> task;
        HttpRequest request;
        CURL* easy = nullptr;
        Slist headers;
        Slist connectTo;
        HttpResponse response;
        bool headComplete = false;
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };

    HttpEngine() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        std::thread([this] { run(); }).detach();
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        std::string_view line(data, n);
        if (line.rfind("HTTP/", 0) == 0) {
            t->response = HttpResponse{};
            t->response.url = t->request.url;
            t->headComplete = false;
            auto space = line.find(' ');
            if (space != line.npos)
                t->response.statusCode = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
        } else if (line == "\r\n" || line == "\n") {
            if (t->response.statusCode < 100 || t->response.statusCode >= 200) {  // not an interim 1xx
                t->headComplete = true;
                t->task->onHopHeaders(t->response);
            }
        } else if (auto colon = line.find(':'); colon != line.npos) {
            t->response.headers.add(trimLine(line.substr(0, colon)), trimLine(line.substr(colon + 1)));
        }
        return n;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (!t->headComplete) return n;
        if (t->task->isFinished()) return 0;  // cancelled or timed out: stop reading
        t->task->onHopData(std::string_view(data, n));
        return n;
    }

    const std::string* caBundle(const std::vector<std::string>& caFiles, CURL* easy) {
        if (caFiles.empty()) return nullptr;
        auto it = caBundles_.find(caFiles);
        if (it != caBundles_.end()) return &it->second;
        // The system's authorities plus the extra ones: a blob adds to the check instead of replacing it.
        std::string bundle;
        char* systemPath = nullptr;
        curl_easy_getinfo(easy, CURLINFO_CAINFO, &systemPath);
        std::string path = systemPath ? systemPath : "/etc/ssl/certs/ca-certificates.crt";
        if (auto text = readFile(path))
            bundle = *text + "\n";
        else
            LOG_WARN("HttpSession - cannot read the system's authorities at {}", path);
        for (const auto& file : caFiles) {
            if (auto text = readFile(file))
                bundle += *text + "\n";
            else
                LOG_WARN("HttpSession - cannot read the authority file {}", file);
        }
        return &caBundles_.emplace(caFiles, std::move(bundle)).first->second;
    }

    void begin(Command command) {
        auto t = std::make_unique<Transfer>();
        t->task = std::move(command.task);
        t->request = std::move(command.request);
        if (t->task->isFinished()) return;
        CURL* e = curl_easy_init();
        if (!e) {
            t->task->onHopDone(makeUrlError(kUrlErrorUnknown, "cannot create a transfer"));
            return;
        }
        t->easy = e;
        const HttpRequest& r = t->request;
        const auto& config = t->task->session()->configuration();
        const std::string url = r.url.withQuery(r.url.hasQuery() ? r.url.query() : "").absoluteString();
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpEngine::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpEngine::onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);

        if (r.method == "GET") {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (r.method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else {
            if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
            if (r.method == "POST" || !r.body.empty()) {
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
                curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body.data());
            }
        }

        for (const auto& [name, value] : r.headers.fields())
            append(t->headers, value.empty() ? name + ";" : name + ": " + value);
        for (const auto& [name, value] : config.additionalHeaders.fields())
            if (!r.headers.contains(name))
                append(t->headers, value.empty() ? name + ";" : name + ": " + value);
        if (r.httpShouldHandleCookies && config.cookieStore && !r.headers.contains("Cookie")) {
            if (auto cookie = config.cookieStore->cookieHeader(r.url))
                append(t->headers, "Cookie: " + *cookie);
        }
        if (!r.headers.contains("Content-Type")) append(t->headers, "Content-Type:");  // no guessed type
        append(t->headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers.get());

        const bool insecure = std::any_of(config.hostsAcceptingInvalidCertificates.begin(),
                                          config.hostsAcceptingInvalidCertificates.end(),
                                          [&](const std::string& h) { return sameHost(h, r.url.host()); });
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, insecure ? 0L : 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, insecure ? 0L : 2L);
#if LIBCURL_VERSION_NUM >= 0x075700
        curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
#endif
        if (const std::string* bundle = caBundle(t->task->caFiles_, e)) {
            curl_blob blob{const_cast<char*>(bundle->data()), bundle->size(), CURL_BLOB_COPY};
            curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
        }
        for (const auto& entry : t->task->connectTo_) append(t->connectTo, entry);
        if (t->connectTo) curl_easy_setopt(e, CURLOPT_CONNECT_TO, t->connectTo.get());

        if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
            curl_easy_cleanup(e);
            t->task->onHopDone(makeUrlError(kUrlErrorUnknown, "cannot start a transfer"));
            return;
        }
        const std::uint64_t id = t->task->taskIdentifier();
        active_.emplace(id, t.release());
    }

    void end(std::uint64_t id) {
        auto it = active_.find(id);
        if (it == active_.end()) return;
        Transfer* t = it->second;
        active_.erase(it);
        curl_multi_remove_handle(multi_, t->easy);
        curl_easy_cleanup(t->easy);
        delete t;
    }

    void run() {
        for (;;) {
            std::deque<Command> commands;
            {
                std::lock_guard lock(mutex_);
                commands.swap(commands_);
            }
            for (auto& c : commands) {
                if (c.task)
                    begin(std::move(c));
                else
                    end(c.stopId);
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int queued = 0;
            while (CURLMsg* m = curl_multi_info_read(multi_, &queued)) {
                if (m->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
                if (!t) continue;
                const CURLcode rc = m->data.result;
                std::optional<Error> error;
                if (rc != CURLE_OK && !t->task->isFinished())
                    error = errorForCurlCode(rc, t->errorBuffer);
                else if (rc == CURLE_OK && !t->headComplete)
                    error = makeUrlError(kUrlErrorBadServerResponse, "no answer head");
                auto task = t->task;
                end(task->taskIdentifier());
                task->onHopDone(std::move(error));
            }
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::deque<Command> commands_;
    std::map<std::uint64_t, Transfer*> active_;  // network thread only
    std::map<std::vector<std::string>, std::string> caBundles_;
};

// --- Delegate queue --------------------------------------------------------------------------------

struct HttpSession::Executor : std::enable_shared_from_this<Executor> {
    explicit Executor(std::shared_ptr<DispatchQueue> q) : queue(std::move(q)) {}

    void enqueue(std::function<void()> step) {
        bool post = false;
        {
            std::lock_guard lock(mutex);
            steps.push_back(std::move(step));
            if (!scheduled) scheduled = post = true;
        }
        if (post) queue->async([self = shared_from_this()] { self->drain(); });
    }

    void drain() {
        for (;;) {
            std::function<void()> step;
            {
                std::lock_guard lock(mutex);
                if (steps.empty()) {
                    scheduled = false;
                    return;
                }
                step = std::move(steps.front());
                steps.pop_front();
            }
            step();
        }
    }

    std::shared_ptr<DispatchQueue> queue;
    std::mutex mutex;
    std::deque<std::function<void()>> steps;
    bool scheduled = false;
};

// --- Configuration and session ---------------------------------------------------------------------

HttpSessionConfiguration HttpSessionConfiguration::defaultConfiguration() {
    HttpSessionConfiguration c;
    c.cookieStore = CookieStore::shared();
    c.urlCache = UrlCache::shared();
    return c;
}

HttpSessionConfiguration HttpSessionConfiguration::ephemeralConfiguration() {
    return HttpSessionConfiguration{};
}

std::shared_ptr<HttpSession> HttpSession::create(HttpSessionConfiguration configuration,
                                                 std::shared_ptr<HttpSessionDelegate> delegate,
                                                 std::shared_ptr<DispatchQueue> delegateQueue) {
    if (!delegateQueue) delegateQueue = DispatchQueue::mainQueue();
    return std::shared_ptr<HttpSession>(
        new HttpSession(std::move(configuration), std::move(delegate), std::move(delegateQueue)));
}

std::shared_ptr<HttpSession> HttpSession::shared() {
    return sharedInstance<SharedSession>().session;
}

HttpSession::HttpSession(HttpSessionConfiguration configuration,
                         std::shared_ptr<HttpSessionDelegate> delegate, std::shared_ptr<DispatchQueue> queue)
    : configuration_(std::move(configuration)),
      queue_(std::move(queue)),
      executor_(std::make_shared<Executor>(queue_)),
      delegate_(std::move(delegate)) {}

HttpSession::~HttpSession() = default;

std::shared_ptr<HttpTask> HttpSession::dataTask(HttpRequest request, CompletionHandler completion) {
    return std::shared_ptr<HttpTask>(
        new HttpTask(shared_from_this(), std::move(request), std::move(completion)));
}

void HttpSession::enqueue(std::function<void()> step) {
    executor_->enqueue(std::move(step));
}

std::shared_ptr<HttpSessionDelegate> HttpSession::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_;
}

void HttpSession::taskStarted(const std::shared_ptr<HttpTask>& task) {
    std::lock_guard lock(mutex_);
    running_.push_back(task);
}

void HttpSession::taskEnded(const HttpTask& task) {
    std::shared_ptr<HttpSessionDelegate> released;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(running_, [&](const std::weak_ptr<HttpTask>& w) {
            auto t = w.lock();
            return !t || t.get() == &task;
        });
        if (invalidated_ && running_.empty()) released = std::move(delegate_);
    }
    if (released) released->didBecomeInvalid(*this);
}

void HttpSession::finishTasksAndInvalidate() {
    bool idle = false;
    {
        std::lock_guard lock(mutex_);
        if (invalidated_) return;
        invalidated_ = true;
        std::erase_if(running_, [](const std::weak_ptr<HttpTask>& w) { return w.expired(); });
        idle = running_.empty();
    }
    if (idle) {
        enqueue([self = shared_from_this()] {
            std::shared_ptr<HttpSessionDelegate> released;
            {
                std::lock_guard lock(self->mutex_);
                if (!self->running_.empty()) return;
                released = std::move(self->delegate_);
            }
            if (released) released->didBecomeInvalid(*self);
        });
    }
}

void HttpSession::invalidateAndCancel() {
    std::vector<std::shared_ptr<HttpTask>> tasks;
    {
        std::lock_guard lock(mutex_);
        for (auto& w : running_)
            if (auto t = w.lock()) tasks.push_back(t);
    }
    finishTasksAndInvalidate();
    for (auto& t : tasks) t->cancel();
}

// --- Task ------------------------------------------------------------------------------------------

HttpTask::HttpTask(std::shared_ptr<HttpSession> session, HttpRequest request, CompletionHandler completion)
    : id_(gNextTaskId++),
      session_(std::move(session)),
      original_(std::move(request)),
      completion_(std::move(completion)),
      hasCompletion_(static_cast<bool>(completion_)),
      current_(original_) {}

HttpRequest HttpTask::currentRequest() const {
    std::lock_guard lock(mutex_);
    return current_;
}

std::optional<HttpResponse> HttpTask::response() const {
    std::lock_guard lock(mutex_);
    return response_;
}

std::optional<Error> HttpTask::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

HttpTask::State HttpTask::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void HttpTask::cancel() {
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Suspended)
            state_ = State::Running;  // a cancelled suspended task still completes
    }
    finish(makeUrlError(kUrlErrorCancelled, "cancelled"));
}

void HttpTask::resume() {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Suspended) return;
        state_ = State::Running;
    }
    auto self = shared_from_this();
    session_->taskStarted(self);
    const auto& settings = BuildSettings::shared();
    connectTo_ = settings.strings("connectTo");
    caFiles_ = settings.strings("caFiles");

    const HttpRequest& r = original_;
    if (!r.url.isValid() || r.url.host().empty()) {
        finish(makeUrlError(kUrlErrorBadURL, "bad URL"));
        return;
    }
    if (r.url.scheme() != "http" && r.url.scheme() != "https") {
        finish(makeUrlError(kUrlErrorUnsupportedURL, "unsupported URL scheme " + r.url.scheme()));
        return;
    }

    HttpRequest first = r;
    const auto& cache = session_->configuration().urlCache;
    std::optional<CachedUrlResponse> entry;
    if (cache && r.cachePolicy != CachePolicy::ReloadIgnoringLocalCacheData) entry = cache->cachedResponse(r);
    switch (r.cachePolicy) {
        case CachePolicy::ReturnCacheDataDontLoad:
            if (entry)
                deliverCached(*entry);
            else
                finish(
                    makeUrlError(kUrlErrorResourceUnavailable, "no stored answer for a cache-only request"));
            return;
        case CachePolicy::ReturnCacheDataElseLoad:
            if (entry) {
                deliverCached(*entry);
                return;
            }
            break;
        case CachePolicy::UseProtocolCachePolicy:
            if (entry && UrlCache::isFresh(*entry, currentClock().wallNow())) {
                deliverCached(*entry);
                return;
            }
            if (entry && !r.headers.contains("If-None-Match") && !r.headers.contains("If-Modified-Since")) {
                auto etag = entry->response.header("ETag");
                auto modified = entry->response.header("Last-Modified");
                if (etag || modified) {
                    std::lock_guard lock(mutex_);
                    revalidating_ = entry;
                    if (etag) first.headers.set("If-None-Match", *etag);
                    if (modified) first.headers.set("If-Modified-Since", *modified);
                }
            }
            break;
        case CachePolicy::ReloadIgnoringLocalCacheData:
            break;
    }

    if (r.timeoutInterval.count() > 0) {
        std::weak_ptr<HttpTask> weak = self;
        auto arm = [weak, timeout = r.timeoutInterval] {
            auto task = weak.lock();
            if (!task || task->isFinished()) return;
            auto handle = RunLoop::main().dispatchAfter(timeout, [weak] {
                if (auto t = weak.lock())
                    t->finish(makeUrlError(kUrlErrorTimedOut, "The request timed out."));
            });
            std::lock_guard lock(task->mutex_);
            task->timer_ = handle;
        };
        if (isMainThread())
            arm();
        else
            dispatchMain(arm);
    }
    startHop(std::move(first));
}

void HttpTask::startHop(HttpRequest request) {
    {
        std::lock_guard lock(mutex_);
        current_ = request;
        hopMode_ = HopMode::Unknown;
        hopBody_.clear();
        hopResponse_.reset();
    }
    HttpEngine::instance().start(shared_from_this(), std::move(request));
}

void HttpTask::deliverCached(const CachedUrlResponse& entry) {
    HttpResponse response = entry.response;
    {
        std::lock_guard lock(mutex_);
        response.url = current_.url;
        response_ = response;
        body_ = entry.body;
    }
    auto self = shared_from_this();
    if (!hasCompletion_) {
        session_->enqueue([self, response] {
            if (self->completionDelivered_) return;
            if (auto d = self->session_->delegate(); d && !d->didReceiveResponse(*self, response)) {
                self->refusedByDelegate_ = true;
                self->cancel();
            }
        });
        if (!entry.body.empty()) {
            session_->enqueue([self, body = entry.body] {
                if (self->completionDelivered_ || self->refusedByDelegate_) return;
                if (auto d = self->session_->delegate()) d->didReceiveData(*self, body);
            });
        }
    }
    finish(std::nullopt);
}

void HttpTask::onHopHeaders(const HttpResponse& response) {
    const auto& config = session_->configuration();
    HttpRequest hop = currentRequest();
    if (hop.httpShouldHandleCookies && config.cookieStore)
        config.cookieStore->setCookiesFromHeaders(response.headers.values("Set-Cookie"), hop.url);

    std::lock_guard lock(mutex_);
    if (isRedirectStatus(response.statusCode) && response.header("Location")) {
        hopMode_ = HopMode::Redirect;
        hopResponse_ = response;
        return;
    }
    if (revalidating_ && response.statusCode == 304) {
        hopMode_ = HopMode::Revalidated;
        return;
    }
    hopMode_ = HopMode::Stream;
    response_ = response;
    body_.clear();
    if (!hasCompletion_) {
        session_->enqueue([self = shared_from_this(), response] {
            if (self->completionDelivered_) return;
            if (auto d = self->session_->delegate(); d && !d->didReceiveResponse(*self, response)) {
                self->refusedByDelegate_ = true;
                self->cancel();
            }
        });
    }
}

void HttpTask::onHopData(std::string_view data) {
    std::lock_guard lock(mutex_);
    switch (hopMode_) {
        case HopMode::Redirect:
            hopBody_.append(data);
            return;
        case HopMode::Revalidated:
        case HopMode::Unknown:
            return;
        case HopMode::Stream:
            break;
    }
    body_.append(data);
    if (!hasCompletion_) {
        session_->enqueue([self = shared_from_this(), piece = Data(data)] {
            if (self->completionDelivered_ || self->refusedByDelegate_) return;
            if (auto d = self->session_->delegate()) d->didReceiveData(*self, piece);
        });
    }
}

void HttpTask::onHopDone(std::optional<Error> error) {
    if (error) {
        finish(std::move(error));
        return;
    }
    HopMode mode;
    {
        std::lock_guard lock(mutex_);
        mode = hopMode_;
    }
    switch (mode) {
        case HopMode::Redirect: {
            HttpResponse response;
            {
                std::lock_guard lock(mutex_);
                response = *hopResponse_;
                revalidating_.reset();
            }
            session_->enqueue([self = shared_from_this(), response] { self->decideRedirect(response); });
            return;
        }
        case HopMode::Revalidated: {
            CachedUrlResponse entry;
            {
                std::lock_guard lock(mutex_);
                entry = *revalidating_;
            }
            deliverCached(entry);
            return;
        }
        case HopMode::Stream: {
            const auto& cache = session_->configuration().urlCache;
            std::optional<CachedUrlResponse> store;
            {
                std::lock_guard lock(mutex_);
                if (cache && response_ && UrlCache::isStorable(original_, *response_))
                    store = CachedUrlResponse{*response_, body_, currentClock().wallNow()};
            }
            if (store) cache->storeCachedResponse(*store, original_);
            finish(std::nullopt);
            return;
        }
        case HopMode::Unknown:
            finish(makeUrlError(kUrlErrorBadServerResponse, "no answer"));
            return;
    }
}

void HttpTask::decideRedirect(HttpResponse response) {
    if (isFinished()) return;
    HttpRequest hop = currentRequest();
    const std::string location = response.header("Location").value_or("");
    auto target = Url::resolve(location, hop.url);
    std::optional<HttpRequest> next;
    if (target && (target->scheme() == "http" || target->scheme() == "https") && !target->host().empty()) {
        HttpRequest proposed = hop;
        proposed.url = *target;
        proposed.headers.remove("If-None-Match");
        if (!original_.headers.contains("If-Modified-Since")) proposed.headers.remove("If-Modified-Since");
        const int s = response.statusCode;
        if ((s == 303 && hop.method != "HEAD") || ((s == 301 || s == 302) && hop.method == "POST")) {
            proposed.method = "GET";
            proposed.body.clear();
            proposed.headers.remove("Content-Type");
            proposed.headers.remove("Content-Length");
        }
        if (++redirects_ > session_->configuration().maximumRedirects) {
            finish(makeUrlError(kUrlErrorHTTPTooManyRedirects, "too many redirects"));
            return;
        }
        if (auto d = session_->delegate())
            next = d->willPerformHttpRedirection(*this, response, std::move(proposed));
        else
            next = std::move(proposed);
    }
    if (isFinished()) return;
    if (next) {
        startHop(std::move(*next));
        return;
    }
    // Stopped (or a Location that leads nowhere): this answer is the final one.
    Data body;
    {
        std::lock_guard lock(mutex_);
        response_ = response;
        body_ = hopBody_;
        body = body_;
    }
    if (!hasCompletion_) {
        if (auto d = session_->delegate()) {
            if (!d->didReceiveResponse(*this, response)) {
                cancel();
                return;
            }
            if (!body.empty()) d->didReceiveData(*this, body);
        }
    }
    finish(std::nullopt);
}

bool HttpTask::finish(std::optional<Error> error) {
    bool expected = false;
    if (!finished_.compare_exchange_strong(expected, true)) return false;
    TimerHandle timer;
    {
        std::lock_guard lock(mutex_);
        error_ = error;
        state_ = State::Completed;
        timer = timer_;
    }
    HttpEngine::instance().stop(id_);
    if (timer.isActive() || !isMainThread()) {
        if (isMainThread())
            timer.cancel();
        else
            dispatchMain([timer]() mutable { timer.cancel(); });
    }
    session_->enqueue([self = shared_from_this()] {
        if (self->completionDelivered_) return;
        self->completionDelivered_ = true;
        std::optional<Error> err;
        std::optional<HttpResponse> response;
        Data body;
        {
            std::lock_guard lock(self->mutex_);
            err = self->error_;
            response = self->response_;
            body = self->body_;
        }
        if (auto d = self->session_->delegate()) d->didCompleteWithError(*self, err);
        if (self->completion_) {
            auto completion = std::move(self->completion_);
            self->completion_ = nullptr;
            completion(err ? Data() : body, err ? std::nullopt : response, err);
        }
        self->session_->taskEnded(*self);
    });
    return true;
}

}  // namespace plat
