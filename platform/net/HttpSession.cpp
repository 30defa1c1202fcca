/*
 * Runs HTTP tasks: a task tries the cache, then makes one engine transfer per hop, and the headers
 * of each hop decide whether its body is streamed, set aside for a redirect or ignored after a
 * 304. Transfer callbacks change the task under its own mutex, while delegate and completion calls
 * travel as steps through the session's executor, which runs them in order on the delegate queue.
 * Success, failure, timeout and cancellation compete for one atomic flag, and the first to set it
 * ends the task. Body bytes are counted with the engine as they arrive and given back when the
 * task lets go of them.
 */
#include "platform/net/HttpSession.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>

#include "platform/core/BuildSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/JsonAccess.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedInstance.h"
#include "platform/net/HttpEngine.h"

namespace plat {
namespace {

// Atomic because tasks may be created on several threads at once. The id must be unique across
// sessions, as complete() names the transfer to stop by it alone.
std::atomic<std::uint64_t> gNextTaskId{1};

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string lowerHost(const Url& url) {
    std::string host = url.host();
    for (char& c : host)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return host;
}

// Another port of the same host may be another server altogether.
bool sameOrigin(const Url& a, const Url& b) {
    return a.scheme() == b.scheme() && lowerHost(a) == lowerHost(b) && a.effectivePort() == b.effectivePort();
}

// Why `next` may not follow `hop`, or nothing when it may. A request that takes a body or an
// Authorization header along (a form with a password, a login with a token) follows only to https on
// the origin it was sent to (scheme, host and port); one that carries neither follows anywhere.
std::optional<std::string> redirectProblem(const HttpRequest& hop, const HttpRequest& next) {
    // Judges the next request as it would be sent, after any change of method: a POST turned into
    // a GET has lost its body and, without Authorization, may go to another host.
    const bool carriesCredentials = !next.body.empty() || next.headers.contains("Authorization");
    if (!carriesCredentials) return std::nullopt;
    if (next.url.scheme() != "https")
        return "a redirect would send the request's body or credentials over plain http";
    // The origin includes the scheme, so a hop that carried a body over http cannot pass this test
    // even when the target is https on the same host.
    if (!sameOrigin(next.url, hop.url))
        return "a redirect would send the request's body or credentials to another host or port";
    return std::nullopt;
}

// Fields that describe the request and carry no credential; any other field a request sets itself
// (an access key, a user id, a token) is its own and goes to its origin only. Authorization stays, for
// redirectProblem refuses to take it elsewhere.
bool followsAnywhere(std::string_view field) {
    // A name added here is sent to whatever host a redirect points at, so it must not be a field
    // that holds a secret. Fields outside the list, a Cookie set by the request itself among them,
    // are dropped when the origin changes.
    static constexpr std::string_view kFields[] = {"Accept",
                                                   "Accept-Charset",
                                                   "Accept-Encoding",
                                                   "Accept-Language",
                                                   "Authorization",
                                                   "Cache-Control",
                                                   "Content-Language",
                                                   "Content-Length",
                                                   "Content-Type",
                                                   "If-Match",
                                                   "If-Modified-Since",
                                                   "If-None-Match",
                                                   "If-Range",
                                                   "If-Unmodified-Since",
                                                   "Pragma",
                                                   "Range",
                                                   "User-Agent"};
    return std::any_of(std::begin(kFields), std::end(kFields), [&](std::string_view known) {
        // The lengths must be compared first, because std::equal reads as many characters of field
        // as known has.
        return known.size() == field.size() &&
               std::equal(known.begin(), known.end(), field.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    });
}

void dropOwnFields(HttpHeaders& headers) {
    // The names are copied before anything is removed, since remove() changes the very list this
    // loop walks.
    std::vector<std::string> own;
    for (const auto& [name, value] : headers.fields())
        if (!followsAnywhere(name)) own.push_back(name);
    for (const auto& name : own) headers.remove(name);
}

Error tooLarge(std::size_t limit) {
    return makeUrlError(kUrlErrorDataLengthExceedsMaximum,
                        "the answer is larger than " + std::to_string(limit) + " bytes");
}

// The configuration's limits, each lowered where the settings name a smaller one.
AnswerLimits answerLimits(const HttpSessionConfiguration& configuration) {
    AnswerLimits limits = configuration.answerLimits;
    const Json& setting = BuildSettings::shared().value("answerLimits");
    const auto lower = [&](const char* kind, std::size_t& limit) {
        auto bytes = json::wholeNumber(setting, kind);
        // A setting can lower a limit but not raise it: against a limit of 4194304, a setting of
        // 1000 gives 1000 and one of 9000000 changes nothing. A missing or negative number is
        // ignored; zero is accepted and then refuses a body with any bytes in it.
        if (bytes && *bytes >= 0) limit = std::min(limit, static_cast<std::size_t>(*bytes));
    };
    lower("text", limits.text);
    lower("image", limits.image);
    lower("other", limits.other);
    return limits;
}

// Lets the shared instance be built through HttpSession::create, which gives the session the
// shared_ptr owner that shared_from_this needs.
struct SharedSession {
    std::shared_ptr<HttpSession> session =
        HttpSession::create(HttpSessionConfiguration::defaultConfiguration());
};

}  // namespace

// --- Delegate queue --------------------------------------------------------------------------------

struct HttpSession::Executor : std::enable_shared_from_this<Executor> {
    explicit Executor(std::shared_ptr<DispatchQueue> q) : queue(std::move(q)) {}

    // The scheduled flag stays set from the post until a drain finds the list empty, so at most
    // one drain is outstanding and steps cannot overlap, even on a queue that runs blocks in
    // parallel. Three steps added in a row post one drain that runs all three.
    void enqueue(std::function<void()> step) {
        bool post = false;
        {
            std::lock_guard lock(mutex);
            steps.push_back(std::move(step));
            if (!scheduled) scheduled = post = true;
        }
        // Posted after the mutex is released: if the queue drops the block at once, the ticket's
        // destructor calls dropSteps, which takes the same mutex.
        if (post)
            queue->async([ticket = std::make_shared<DrainTicket>(shared_from_this())] {
                // Taking the executor out of the ticket marks the drain as run; the destructor
                // then finds a null pointer and leaves the steps alone.
                std::shared_ptr<Executor> self = std::move(ticket->executor);
                self->drain();
            });
    }

    // A drain the queue drops unrun (a stopped queue, a reset loop) lets go of the waiting steps: they
    // hold the session, which holds this executor, and would otherwise keep each other forever.
    struct DrainTicket {
        explicit DrainTicket(std::shared_ptr<Executor> e) : executor(std::move(e)) {}
        // With copies forbidden the destructor speaks for one drain only. The block holds the
        // ticket through a shared_ptr because a std::function must be copyable.
        DrainTicket(const DrainTicket&) = delete;
        DrainTicket& operator=(const DrainTicket&) = delete;
        std::shared_ptr<Executor> executor;
        ~DrainTicket() {
            if (executor) executor->dropSteps();
        }
    };

    void dropSteps() {
        // Declared outside the locked scope so that the steps are destroyed after the mutex is
        // free. Destroying one may release the last reference to a task or session, whose
        // destructors should not run under this lock.
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard lock(mutex);
            dropped.swap(steps);
            scheduled = false;
        }
    }

    // The lock is held to take a step, not while running it, so a step may enqueue others and this
    // drain picks them up. Clearing scheduled under the same lock that saw the list empty means a
    // step added at that moment is either seen here or posts a drain of its own.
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

// The task keeps the session alive, but the session learns of the task only in resume(), so one
// that is never resumed does not hold up invalidation.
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
    // Entries are weak, so the list does not keep tasks alive; the places that read it must expect
    // expired ones.
    std::lock_guard lock(mutex_);
    running_.push_back(task);
}

// Runs at the end of a task's last step. If that empties the list of an invalidated session, the
// delegate is moved out under the lock, so only one caller can get it, and told after the lock is
// released, so it may call back into the session.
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
    // With nothing running no taskEnded() would come to release the delegate, so a step does it,
    // behind the steps already queued. A task may start before that step runs; it then returns and
    // leaves the release to that task's end.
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

bool HttpSession::hasRunningTasks() const {
    // A task counts as running until its completion step has been carried out, not just until its
    // transfer ends.
    std::lock_guard lock(mutex_);
    return std::any_of(running_.begin(), running_.end(), [](const auto& w) { return !w.expired(); });
}

std::size_t HttpSession::answerBytesInFlight() {
    return HttpEngine::heldBytes();
}

std::size_t HttpSession::answersWaitingForRoom() {
    return HttpEngine::waitingForRoom();
}

void HttpSession::invalidateAndCancel() {
    // Strong references keep the tasks alive until each has been cancelled. Invalidating before
    // cancelling lets the last of them to end release the delegate, after its own completion call.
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

HttpTask::~HttpTask() {
    // A task dropped unfinished (a closed network) still gives its bytes back.
    HttpEngine::release(heldBody_ + heldHopBody_);
}

// The caller holds mutex_. The engine's total and held grow by the same amount, which is what lets
// resetLocked or the destructor give back exactly what was taken.
std::size_t HttpTask::appendLocked(Data& buffer, std::size_t& held, std::string_view data,
                                   std::size_t declared) {
    // A declared length within the limit is allocated at once, so the body grows without copies; its
    // pages are touched only as its bytes arrive.
    if (buffer.empty() && declared > data.size() && declared <= hopLimit_) buffer.reserve(declared);
    HttpEngine::hold(data.size());
    held += data.size();
    buffer.append(data);
    return data.size();
}

void HttpTask::resetLocked(Data& buffer, std::size_t& held) {
    HttpEngine::release(held);
    // Must follow the release: the destructor gives back whatever is still recorded here, so a
    // count left standing would be released twice.
    held = 0;
    buffer = Data();
}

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

// A suspended task is first moved to Running with a pending unit, so that complete() has one to
// carry until the callback has run, and a later resume() returns at once. On a task that has
// already ended, finish() does nothing.
void HttpTask::cancel() {
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Suspended) {
            state_ = State::Running;  // a cancelled suspended task still completes
            pending_.emplace();
        }
    }
    finish(makeUrlError(kUrlErrorCancelled, "cancelled"));
}

void HttpTask::resume() {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Suspended) return;
        state_ = State::Running;
        pending_.emplace();
    }
    auto self = shared_from_this();
    // Registered before anything below can finish the task, so that taskEnded() finds the entry it
    // has to remove.
    session_->taskStarted(self);
    const auto& settings = BuildSettings::shared();
    connectTo_ = settings.strings("connectTo");
    caFiles_ = settings.strings("caFiles");
    // Set before the first hop starts, because onHopHeaders reads limits_ without taking the lock.
    limits_ = answerLimits(session_->configuration());

    const HttpRequest& r = original_;
    if (!r.url.isValid() || r.url.host().empty()) {
        finish(makeUrlError(kUrlErrorBadURL, "bad URL"));
        return;
    }
    if (r.url.scheme() != "http" && r.url.scheme() != "https") {
        finish(makeUrlError(kUrlErrorUnsupportedURL, "unsupported URL scheme " + r.url.scheme()));
        return;
    }

    // Validators are added to this copy only. original_ stays as the caller gave it: onHopDone
    // stores the answer under it, and decideRedirect asks it whether If-Modified-Since was the
    // caller's own.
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
            // A stale entry with an ETag or Last-Modified is kept for a 304 to confirm. When the
            // caller sent validators itself, revalidating_ stays empty and a 304 is passed on to
            // the caller like any other answer.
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

    // An interval of zero or less means no timeout. The start time is taken once per task, so the
    // interval covers all its redirects together rather than each hop.
    if (r.timeoutInterval.count() > 0) {
        {
            std::lock_guard lock(mutex_);
            startedAt_ = currentClock().steadyNow();
        }
        if (isMainThread()) {
            armTimeout(r.timeoutInterval);
        } else {
            // The timer is armed on the main thread, where its loop runs. The weak reference keeps
            // the waiting block from holding a task that has been dropped.
            dispatchMain([weak = std::weak_ptr<HttpTask>(self), timeout = r.timeoutInterval] {
                if (auto task = weak.lock()) task->armTimeout(timeout);
            });
        }
    }
    startHop(std::move(first));
}

void HttpTask::armTimeout(Seconds delay) {
    // The task may have ended between resume() and this call, and complete() would then have had
    // no timer to cancel.
    if (isFinished()) return;
    auto handle = RunLoop::main().dispatchAfter(delay, [weak = weak_from_this()] {
        if (auto task = weak.lock()) task->timeoutDue();
    });
    std::lock_guard lock(mutex_);
    timer_ = handle;
}

void HttpTask::timeoutDue() {
    if (isFinished()) return;
    Nanos left;
    {
        std::lock_guard lock(mutex_);
        const Nanos now = currentClock().steadyNow();
        // A wait still going on is counted up to now. With an interval of 60 s, a timer that fires
        // at 60 s after 10 s of waiting leaves 60 - (60 - 10) = 10 s, and is armed again for those
        // 10 s.
        const Nanos waited = waitedForRoom_ + (waitingSince_ ? now - *waitingSince_ : Nanos(0));
        left = std::chrono::duration_cast<Nanos>(original_.timeoutInterval) - (now - startedAt_ - waited);
    }
    // A reading that waited for room, which other answers hold, is not the server's slowness.
    if (left > std::chrono::milliseconds(1)) {
        armTimeout(left);
        return;
    }
    finish(makeUrlError(kUrlErrorTimedOut, "The request timed out."));
}

void HttpTask::onWaitingForRoom(bool waiting) {
    std::lock_guard lock(mutex_);
    const Nanos now = currentClock().steadyNow();
    // Repeated notices of the same state are ignored; a second true would otherwise restart the
    // wait and lose the time already spent.
    if (waiting && !waitingSince_) {
        waitingSince_ = now;
    } else if (!waiting && waitingSince_) {
        waitedForRoom_ += now - *waitingSince_;
        waitingSince_.reset();
    }
}

// Clears what the previous hop left before the engine starts, so that new bytes are not added to
// an old redirect body. If the engine refuses the request, the task is ended here.
void HttpTask::startHop(HttpRequest request) {
    {
        std::lock_guard lock(mutex_);
        current_ = request;
        hopMode_ = HopMode::Unknown;
        resetLocked(hopBody_, heldHopBody_);
        hopResponse_.reset();
    }
    if (!HttpEngine::start(shared_from_this(), std::move(request)))
        finish(makeUrlError(kUrlErrorCancelled, "the network is shut down"));
}

void HttpTask::deliverCached(const CachedUrlResponse& entry) {
    HttpResponse response = entry.response;
    {
        std::lock_guard lock(mutex_);
        response.url = current_.url;
        response_ = response;
        // This body is not counted with the engine; heldBody_ stays zero, so the final reset gives
        // back nothing for it.
        body_ = entry.body;
    }
    auto self = shared_from_this();
    // A task without a completion handler gets a stored answer as it would a transfer: response,
    // body, completion. Both steps are queued before finish() queues the last one, which keeps
    // that order.
    if (!hasCompletion_) {
        session_->enqueue([self, response] {
            if (self->completionDelivered_) return;
            if (auto d = self->session_->delegate(); d && !d->didReceiveResponse(*self, response)) {
                // The body step may already be waiting behind this one; the flag makes it pass
                // over its data.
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
    // Done on every hop, redirects included, so a cookie set by a redirect is in the store before
    // the next hop starts.
    if (hop.httpShouldHandleCookies && config.cookieStore)
        config.cookieStore->setCookiesFromHeaders(response.headers.values("Set-Cookie"), hop.url);

    const std::size_t limit = hop.answerLimit ? *hop.answerLimit : limits_.forMimeType(response.mimeType());
    if (auto length = response.header("Content-Length")) {
        char* end = nullptr;
        const unsigned long long declared = std::strtoull(length->c_str(), &end, 10);
        // Without leading digits end stays at the start, and the header is ignored, leaving the
        // limit to onHopData. A number too large for the type comes back as its maximum and is
        // refused under any smaller limit. A length equal to the limit passes.
        if (end != length->c_str() && declared > limit) {
            finish(tooLarge(limit));
            return;
        }
    }
    std::lock_guard lock(mutex_);
    hopLimit_ = limit;
    // A redirect status without a Location has nowhere to lead, so it falls through and is
    // streamed as the final answer.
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
    resetLocked(body_, heldBody_);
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

// Returns the number of bytes added to a held body, or 0 when the data was refused or ignored.
// With a limit of 4194304 and 4194000 bytes held, a piece of 304 bytes fits and one of 305 ends
// the task.
std::size_t HttpTask::onHopData(std::string_view data, std::size_t declared) {
    std::unique_lock lock(mutex_);
    const Data& held = hopMode_ == HopMode::Redirect ? hopBody_ : body_;
    if (held.size() + data.size() > hopLimit_ &&
        (hopMode_ == HopMode::Redirect || hopMode_ == HopMode::Stream)) {
        const std::size_t limit = hopLimit_;
        // Unlocked first because finish() leads to complete(), which takes the same mutex.
        lock.unlock();
        finish(tooLarge(limit));
        return 0;
    }
    switch (hopMode_) {
        case HopMode::Redirect:
            return appendLocked(hopBody_, heldHopBody_, data, declared);
        case HopMode::Revalidated:
        case HopMode::Unknown:
            return 0;
        case HopMode::Stream:
            break;
    }
    // The whole body is kept even when a delegate gets it in pieces, as onHopDone needs it for the
    // cache.
    const std::size_t added = appendLocked(body_, heldBody_, data, declared);
    if (!hasCompletion_) {
        // Counted before the step is queued, so the step's subtraction cannot come first and take
        // the count below zero.
        undelivered_ += data.size();
        session_->enqueue([self = shared_from_this(), piece = Data(data)] {
            // A transfer waits while its delegate lags this far behind; taking a piece lets it read on.
            self->undelivered_ -= piece.size();
            HttpEngine::wake();
            if (self->completionDelivered_ || self->refusedByDelegate_) return;
            if (auto d = self->session_->delegate()) d->didReceiveData(*self, piece);
        });
    }
    return added;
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
                // The stored entry belongs to the URL first asked for, so a 304 from the
                // redirect's target must not be taken as confirming it.
                revalidating_.reset();
            }
            // The decision asks the delegate, so it goes through the executor; hopBody_ is kept
            // meanwhile in case the redirect is not followed.
            session_->enqueue([self = shared_from_this(), response] { self->decideRedirect(response); });
            return;
        }
        case HopMode::Revalidated: {
            if (isFinished()) return;
            CachedUrlResponse entry;
            {
                std::lock_guard lock(mutex_);
                entry = *revalidating_;
            }
            deliverCached(entry);
            return;
        }
        case HopMode::Stream: {
            // A task that already ended (cut for its size, cancelled, timed out) may still see its
            // transfer end well: what it read is no answer, and the cache keeps what it had.
            bool expected = false;
            // The flag is won before the cache is written, so a cancellation cannot come between
            // storing and completing. complete() is then called directly, since finish() would
            // find the flag set and do nothing.
            if (!finished_.compare_exchange_strong(expected, true)) return;
            const auto& cache = session_->configuration().urlCache;
            std::optional<CachedUrlResponse> store;
            {
                std::lock_guard lock(mutex_);
                // The key is original_, the request resume() looks up with, even when redirects
                // led to another URL.
                if (cache && response_ && UrlCache::isStorable(original_, *response_))
                    store = CachedUrlResponse{*response_, body_, currentClock().wallNow()};
            }
            if (store) cache->storeCachedResponse(*store, original_);
            complete(std::nullopt);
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
    // A relative Location is resolved against the hop that sent it, not against the first URL. A
    // target that is not http or https leaves next empty, which makes the redirect answer the
    // final one.
    auto target = Url::resolve(location, hop.url);
    std::optional<HttpRequest> next;
    if (target && (target->scheme() == "http" || target->scheme() == "https") && !target->host().empty()) {
        HttpRequest proposed = hop;
        proposed.url = *target;
        proposed.headers.remove("If-None-Match");
        if (!sameOrigin(proposed.url, hop.url)) dropOwnFields(proposed.headers);
        // resume() may have added this field from a stored entry that does not describe the new
        // URL; one set by the caller is left in place.
        if (!original_.headers.contains("If-Modified-Since")) proposed.headers.remove("If-Modified-Since");
        const int s = response.statusCode;
        // A POST answered with 302 becomes a GET without a body, while 307 and 308 repeat the
        // method and body. A PUT keeps both on 301 and 302 but becomes a GET on 303.
        if ((s == 303 && hop.method != "HEAD") || ((s == 301 || s == 302) && hop.method == "POST")) {
            proposed.method = "GET";
            proposed.body.clear();
            proposed.headers.remove("Content-Type");
            proposed.headers.remove("Content-Length");
        }
        // Counted over the whole task: with a maximum of 5, five redirects may be followed and the
        // sixth fails.
        if (++redirects_ > session_->configuration().maximumRedirects) {
            finish(makeUrlError(kUrlErrorHTTPTooManyRedirects, "too many redirects"));
            return;
        }
        // The delegate may change the proposed request or return nothing to stop. What it returns
        // is still put to redirectProblem below, so it cannot send a body or Authorization
        // elsewhere.
        if (auto d = session_->delegate())
            next = d->willPerformHttpRedirection(*this, response, std::move(proposed));
        else
            next = std::move(proposed);
    }
    // The delegate may have cancelled the task during the call, and no new transfer must start
    // then.
    if (isFinished()) return;
    if (next) {
        if (auto problem = redirectProblem(hop, *next)) {
            finish(makeUrlError(kUrlErrorSecureConnectionRequired, *problem));
            return;
        }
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
    // This already runs inside an executor step, so the delegate is called directly; the
    // completion queued by finish() still comes afterwards.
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

// The exchange succeeds for one caller only, so late endings, such as a timeout just after a
// cancellation, return false and leave the recorded result alone.
bool HttpTask::finish(std::optional<Error> error) {
    bool expected = false;
    if (!finished_.compare_exchange_strong(expected, true)) return false;
    complete(std::move(error));
    return true;
}

// Must be called only by whoever set finished_, since it records the result and queues the final
// step.
void HttpTask::complete(std::optional<Error> error) {
    TimerHandle timer;
    std::shared_ptr<PendingWork::Token> pending;
    {
        std::lock_guard lock(mutex_);
        error_ = error;
        state_ = State::Completed;
        timer = timer_;
        // Moved into a shared_ptr so that the step, a copyable std::function, can carry it.
        if (pending_) pending = std::make_shared<PendingWork::Token>(std::move(*pending_));
        pending_.reset();
    }
    HttpEngine::stop(id_);
    // The timer belongs to the main run loop, so from any other thread the cancelling is sent
    // there.
    if (timer.isActive() || !isMainThread()) {
        if (isMainThread())
            timer.cancel();
        else
            dispatchMain([timer]() mutable { timer.cancel(); });
    }
    // The step keeps the pending unit until it has run or been dropped.
    session_->enqueue([self = shared_from_this(), pending = std::move(pending)] {
        // This flag is read and written only within executor steps, which do not overlap, so it
        // needs no lock. Once it is set, data steps still queued pass over their delegate calls.
        if (self->completionDelivered_) return;
        self->completionDelivered_ = true;
        std::optional<Error> err;
        std::optional<HttpResponse> response;
        Data body;
        {
            std::lock_guard lock(self->mutex_);
            err = self->error_;
            response = self->response_;
            body = std::move(self->body_);  // the task holds it no more
            // Its room frees now: a completion that waits for another answer must not wait on itself.
            self->resetLocked(self->body_, self->heldBody_);
            self->resetLocked(self->hopBody_, self->heldHopBody_);
        }
        if (auto d = self->session_->delegate()) d->didCompleteWithError(*self, err);
        if (self->completion_) {
            // Moved out so that the handler and whatever it captured are freed after the call,
            // even if it captured the task itself. On an error it gets no response and an empty
            // body, although part of one may have arrived.
            auto completion = std::move(self->completion_);
            std::move(completion)(err ? Data() : body, err ? std::nullopt : response, err);
        }
        // Comes last, so that didBecomeInvalid, if this was the final task, follows the task's own
        // callbacks.
        self->session_->taskEnded(*self);
    });
}

}  // namespace plat
