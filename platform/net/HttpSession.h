#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/PendingWork.h"
#include "platform/core/Time.h"
#include "platform/net/CookieStore.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/UrlCache.h"

namespace plat {

class HttpSession;
class HttpTask;

struct HttpSessionConfiguration {
    // The process-wide cookie store and URL cache.
    static HttpSessionConfiguration defaultConfiguration();
    // No cookies sent or stored, nothing cached.
    static HttpSessionConfiguration ephemeralConfiguration();

    std::shared_ptr<CookieStore> cookieStore;  // null: no cookies
    std::shared_ptr<UrlCache> urlCache;        // null: no cache (a cache-only request then always fails)
    // Added to every request that does not set the same field itself.
    HttpHeaders additionalHeaders;
    // Hosts (exact names, any case) whose certificate is accepted although it does not validate.
    // Empty by default; the one user is the test portal, behind a build setting that is off by default.
    std::vector<std::string> hostsAcceptingInvalidCertificates;
    int maximumRedirects = 16;
    // An answer larger than its kind's limit (or the request's own answerLimit) fails with
    // kUrlErrorDataLengthExceedsMaximum. One whose bytes would take the answers in flight of all
    // sessions past kMaxAnswerBytesInFlight, or those of its host past kMaxAnswerBytesInFlightPerHost (or
    // past a fair share while other hosts wait), waits for room instead; its time-out leaves the wait
    // out. The "answerLimits" setting ({"text", "image", "other"} in bytes) may lower the kinds' limits
    // for every session.
    AnswerLimits answerLimits;
};

// The steps of a task, called one at a time, in order, on the session's delegate queue.
class HttpSessionDelegate {
public:
    virtual ~HttpSessionDelegate() = default;
    // An answer 301, 302, 303, 307 or 308 with a Location: `response` carries the raw Location header,
    // `proposed` the request for its target (303, and 301/302 after POST, become GET; to another origin
    // it keeps only the header fields that describe it, such as Accept and User-Agent). Return the
    // request to send next, or nullopt to stop: the task then completes with this answer.
    virtual std::optional<HttpRequest> willPerformHttpRedirection(HttpTask& /*task*/,
                                                                  const HttpResponse& /*response*/,
                                                                  HttpRequest proposed) {
        return proposed;
    }
    // The final answer's head; false cancels the task. Not called for tasks with a completion handler.
    virtual bool didReceiveResponse(HttpTask& /*task*/, const HttpResponse& /*response*/) { return true; }
    // A piece of the final answer's body. Not called for tasks with a completion handler.
    virtual void didReceiveData(HttpTask& /*task*/, std::string_view /*data*/) {}
    // Exactly once per started task; `error` set on cancel, time-out and every transport failure.
    virtual void didCompleteWithError(HttpTask& /*task*/, const std::optional<Error>& /*error*/) {}
    // The session was invalidated and let its delegate go.
    virtual void didBecomeInvalid(HttpSession& /*session*/) {}
};

// One request and its answer. Made suspended by HttpSession::dataTask; resume() starts it. A task ends
// exactly once: with an answer (any status code), or with an error in kUrlErrorDomain (cancel, time-out,
// transport or certificate failure, a cache-only miss).
class HttpTask : public std::enable_shared_from_this<HttpTask> {
public:
    enum class State { Suspended, Running, Completed };
    // Runs once, when the task ends.
    using CompletionHandler = OnceCallback<void(const Data& body, const std::optional<HttpResponse>& response,
                                                const std::optional<Error>& error)>;

    std::uint64_t taskIdentifier() const { return id_; }
    const HttpRequest& originalRequest() const { return original_; }
    // The request of the current hop (after redirects).
    HttpRequest currentRequest() const;
    // The final answer's head once it arrived.
    std::optional<HttpResponse> response() const;
    std::optional<Error> error() const;
    State state() const;
    std::shared_ptr<HttpSession> session() const { return session_; }

    // Starts the transfer; the time-out (the request's timeoutInterval) runs on the main loop's clock,
    // leaving out the time its reading waited for room in the answers in flight. Any thread.
    void resume();
    // Ends the task with kUrlErrorCancelled unless it already ended. Any thread.
    void cancel();

    ~HttpTask();

    // Free text for the owner (for example, which manager made it).
    std::string taskDescription;

private:
    friend class HttpSession;
    friend class HttpEngine;
    HttpTask(std::shared_ptr<HttpSession> session, HttpRequest request, CompletionHandler completion);
    // Appends to a body, counting its bytes in the answers in flight (`held`); `declared` only sizes the
    // buffer. Returns the room added.
    std::size_t appendLocked(Data& buffer, std::size_t& held, std::string_view data, std::size_t declared);
    // Empties a body and gives back the room it took.
    void resetLocked(Data& buffer, std::size_t& held);

    // First caller wins; the completion is then queued for the delegate.
    bool finish(std::optional<Error> error);
    // The rest of finish, for the caller that won.
    void complete(std::optional<Error> error);
    void startHop(HttpRequest request);
    void deliverCached(const CachedUrlResponse& entry);
    void onHopHeaders(const HttpResponse& response);
    // A piece of the hop's body, with the length its head declared (0: none); returns the room it
    // added to the answers in flight.
    std::size_t onHopData(std::string_view data, std::size_t declared);
    // The bytes handed to the delegate's queue that it has not taken yet.
    std::size_t undeliveredBytes() const { return undelivered_.load(); }
    void onHopDone(std::optional<Error> error);
    // The engine paused this task's reading for room, or let it read on. Network thread.
    void onWaitingForRoom(bool waiting);
    // Arms the time-out's timer to look again after `delay`. Main thread.
    void armTimeout(Seconds delay);
    // Ends the task once it ran its timeoutInterval, not counting its waits for room; else looks again.
    void timeoutDue();
    void decideRedirect(HttpResponse response);
    bool isFinished() const { return finished_.load(); }

    const std::uint64_t id_;
    std::shared_ptr<HttpSession> session_;
    const HttpRequest original_;
    CompletionHandler completion_;  // delegate queue only, once started
    const bool hasCompletion_;

    mutable std::mutex mutex_;
    HttpRequest current_;
    std::optional<HttpResponse> response_;
    std::optional<HttpResponse> hopResponse_;
    std::optional<Error> error_;
    State state_ = State::Suspended;
    Data body_;                    // the final answer's body, for the completion handler and the cache
    Data hopBody_;                 // a redirect answer's body, kept in case the redirect is refused
    std::size_t hopLimit_ = 0;     // the most this hop's body may hold
    std::size_t heldBody_ = 0;     // the room body_ counts in the answers in flight
    std::size_t heldHopBody_ = 0;  // and hopBody_
    enum class HopMode { Unknown, Stream, Redirect, Revalidated };
    HopMode hopMode_ = HopMode::Unknown;
    std::optional<CachedUrlResponse> revalidating_;
    int redirects_ = 0;
    std::vector<std::string> connectTo_;  // read from the settings when the task starts
    std::vector<std::string> caFiles_;
    AnswerLimits limits_;
    std::atomic<bool> finished_{false};
    std::atomic<std::size_t> undelivered_{0};
    TimerHandle timer_;
    Nanos startedAt_{};      // on the main loop's clock
    Nanos waitedForRoom_{};  // the waits for room that ended
    std::optional<Nanos> waitingSince_;
    // From start to the delivered completion, so that waiting for an idle loop waits for this task.
    std::optional<PendingWork::Token> pending_;
    bool completionDelivered_ = false;  // delegate queue only
    bool refusedByDelegate_ = false;    // delegate queue only
};

// Runs HTTP tasks with libcurl's multi interface on one network thread for the whole process, and calls
// the delegate and the completion handlers on the queue it was given (the main queue when none).
// TLS checks the certificate chain and the host name against the system's authorities plus the files of
// the "caFiles" setting; the "connectTo" setting (libcurl's connect-to entries) redirects connections
// without changing host names. The session keeps its delegate until it is invalidated.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    using CompletionHandler = HttpTask::CompletionHandler;

    static std::shared_ptr<HttpSession> create(HttpSessionConfiguration configuration,
                                               std::shared_ptr<HttpSessionDelegate> delegate = nullptr,
                                               std::shared_ptr<DispatchQueue> delegateQueue = nullptr);
    // The process-wide session: default configuration, no delegate, completions on the main queue.
    static std::shared_ptr<HttpSession> shared();

    // A suspended task; without a completion handler the delegate receives the answer's head and body.
    std::shared_ptr<HttpTask> dataTask(HttpRequest request, CompletionHandler completion = {});

    const HttpSessionConfiguration& configuration() const { return configuration_; }
    const std::shared_ptr<DispatchQueue>& delegateQueue() const { return queue_; }

    // No new tasks; the delegate is let go once the running ones completed.
    void finishTasksAndInvalidate();
    // Cancels the running tasks, then lets the delegate go.
    void invalidateAndCancel();
    // Whether a started task has yet to deliver its completion; a completion that starts another task
    // does so before its own task counts as ended.
    bool hasRunningTasks() const;
    // The room the answers in flight of every session hold now, in bytes.
    static std::size_t answerBytesInFlight();
    // The transfers of every session whose reading waits for room in the answers in flight now.
    static std::size_t answersWaitingForRoom();

    ~HttpSession();

private:
    friend class HttpTask;
    struct Executor;
    HttpSession(HttpSessionConfiguration configuration, std::shared_ptr<HttpSessionDelegate> delegate,
                std::shared_ptr<DispatchQueue> queue);
    // Runs `step` on the delegate queue after the steps queued before it.
    void enqueue(std::function<void()> step);
    std::shared_ptr<HttpSessionDelegate> delegate() const;
    void taskStarted(const std::shared_ptr<HttpTask>& task);
    void taskEnded(const HttpTask& task);

    const HttpSessionConfiguration configuration_;
    const std::shared_ptr<DispatchQueue> queue_;
    std::shared_ptr<Executor> executor_;
    mutable std::mutex mutex_;
    std::shared_ptr<HttpSessionDelegate> delegate_;
    std::vector<std::weak_ptr<HttpTask>> running_;
    bool invalidated_ = false;
};

}  // namespace plat
