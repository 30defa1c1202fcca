/*
 * Carries HTTP requests over libcurl's multi interface on a single network thread and limits how
 * much answer data is held at once. Callers on other threads queue commands and wake the thread;
 * run() then starts or ends transfers, resumes paused ones, lets curl work and reports finished
 * ones to their tasks. Answer bytes come in through onHeader and onBody, pass through BodyDecoder
 * when the body is encoded, and reach the task through deliver. Before each piece waitOf decides
 * whether to read on; if not, the transfer pauses until resumePaused finds that it may continue.
 * The slot's mutex guards the engine's lifetime, the engine's own mutex guards its command queue,
 * and the remaining transfer state belongs to the network thread.
 */
#include "platform/net/HttpEngine.h"

#include <openssl/ssl.h>
#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Shutdown.h"
#include "platform/net/HttpSession.h"
#include "platform/net/TlsAuthorities.h"

namespace plat {
namespace {

bool sameHost(const std::string& a, const std::string& b) {
    // The sizes are compared first, so a host that merely begins with the other one does not
    // match.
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
    // The detail is curl's error buffer for the transfer, which may be empty; curl's general text
    // for the code then stands alone.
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

// Whether libcurl hands its TLS setup an OpenSSL context, whose authorities can then be shared.
bool curlUsesOpenSsl() {
    // Worked out once, since the linked curl does not change while running. Any other prefix sends
    // trustAuthorities down its PEM bundle path.
    static const bool openssl = [] {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        return info && info->ssl_version && std::string_view(info->ssl_version).starts_with("OpenSSL/");
    }();
    return openssl;
}

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void append(Slist& list, const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    // curl_slist_append returns the head of the list: a new one for an empty list, otherwise the
    // same head as before. The old pointer must be released before the reset, or the deleter would
    // free the list still in use. On null the list keeps what it had.
    if (next) {
        (void)list.release();
        list.reset(next);
    }
}
struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;

// The mutex guards both the engine pointer and the closed flag, so an engine cannot be created
// between closing and taking the old one away.
struct Slot {
    std::mutex mutex;
    std::unique_ptr<HttpEngine> engine;
    bool closed = false;
};

Slot& slot() {
    static auto* s = new Slot();  // used until the process ends
    return *s;
}

// The room the answers in flight of every task hold.
std::atomic<std::size_t> gHeldAnswerBytes{0};
std::atomic<std::size_t> gWaitingForRoom{0};
// The running engine's multi handle, woken when room frees.
std::mutex gWakeMutex;
// Null while no engine runs. Whoever wakes it holds gWakeMutex, which keeps the handle from being
// cleaned up during the call.
CURLM* gWakeTarget = nullptr;

// Changes ASCII letters only and ignores the locale. Host names used as keys and coding names both
// go through it.
std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Bodies are decoded here rather than by curl, so that a paused transfer holds no more than the piece
// it was reading: curl would inflate a whole read, however far it expands, into its own buffer.
constexpr std::size_t kInflatePiece = 64u << 10;
constexpr std::size_t kMaxCodings = 5;  // as libcurl bounds them

// The gzip and deflate layers of a body, outermost first, each run a piece at a time.
class BodyDecoder {
public:
    // Done means the input given was used up or the body's stream has ended; Paused means room()
    // refused; Failed means bad data or that `out` returned false.
    enum class Result { Done, Paused, Failed };

    // From the answer's Content-Encoding; false when it names a coding not known here, or too many.
    bool start(const HttpResponse& response) {
        // onHeader calls this for each final head, so layers left from an earlier head of the same
        // transfer must go.
        layers_.clear();
        for (const auto& value : response.headers.values("Content-Encoding")) {
            std::string_view rest(value);
            while (!rest.empty()) {
                // Codings may be listed in one header or spread over several. With "gzip,
                // identity" the first turn takes "gzip" and leaves " identity", which is trimmed
                // and skipped, giving one layer.
                const auto comma = rest.find(',');
                const std::string name = lowerCase(trimLine(rest.substr(0, comma)));
                rest = comma == rest.npos ? std::string_view() : rest.substr(comma + 1);
                if (name.empty() || name == "identity") continue;
                if ((name != "gzip" && name != "x-gzip" && name != "deflate") ||
                    layers_.size() == kMaxCodings)
                    return false;
                auto layer = std::make_unique<Layer>();
                layer->deflate = name == "deflate";
                // Adding 32 to the window size (32 + 15 = 47) makes zlib detect from the stream
                // itself whether the wrapping is gzip or zlib.
                if (inflateInit2(&layer->stream, 32 + MAX_WBITS) != Z_OK) return false;  // gzip or zlib
                // Set only after the init succeeded, because the destructor calls inflateEnd on
                // open streams.
                layer->open = true;
                layers_.push_back(std::move(layer));
            }
        }
        // For "deflate, gzip" the server applied gzip last, so the order becomes gzip, deflate:
        // layer 0 reads the bytes from the wire and the last layer yields the body.
        std::reverse(layers_.begin(), layers_.end());  // the last coding applied comes off first
        return true;
    }
    bool active() const { return !layers_.empty(); }

    // Decodes `in` a piece at a time, asking `room()` before each and handing it to `out`; `read` is
    // how much of `in` it took when it paused.
    template <class Room, class Out>
    Result decode(std::string_view in, std::size_t& read, Room&& room, Out&& out) {
        std::string_view raw = in;
        for (;;) {
            // Asked even when the input is used up, since zlib may still have output to give.
            // Pausing then reports the whole input as read, and the next call goes on with an
            // empty one.
            if (!room()) {
                // `raw` shrinks as layer 0 consumes it: with 1000 bytes given and 600 left, 400
                // were read.
                read = in.size() - raw.size();
                return Result::Paused;
            }
            std::size_t produced = 0;
            // The innermost layer is run and pulls what it needs from the layers before it. There
            // must be at least one layer, which callers check with active().
            const Step step = run(layers_.size() - 1, raw, piece_, sizeof piece_, produced);
            if (produced > 0 && !out(std::string_view(reinterpret_cast<char*>(piece_), produced)))
                return Result::Failed;
            if (step == Step::Failed) return Result::Failed;
            if (step == Step::Starved) return Result::Done;
        }
    }

private:
    struct Layer {
        z_stream stream{};
        bool open = false;
        bool deflate = false;  // "deflate": zlib's wrapping, or raw from servers that leave it out
        bool triedRaw = false;
        bool ended = false;
        bool outputPending = false;  // its last run filled its output: more may come without input
        std::string carry;           // its output the next layer has yet to read
        std::size_t carried = 0;
        // Frees zlib's state, also when start() gives up halfway and the layers are cleared later.
        ~Layer() {
            if (open) inflateEnd(&stream);
        }
    };
    enum class Step { Ran, Starved, Failed };

    // Runs layer `i` once into `out`, first refilling its input from the layer before when it is empty.
    Step run(std::size_t i, std::string_view& raw, unsigned char* out, std::size_t size,
             std::size_t& produced) {
        Layer& layer = *layers_[i];
        // Bytes that follow the end of a layer's stream are ignored; decode then answers Done.
        if (layer.ended) return Step::Starved;
        const auto input = [&]() -> std::string_view {
            if (i == 0) return raw;
            const Layer& before = *layers_[i - 1];
            return std::string_view(before.carry).substr(before.carried);
        };
        // With output pending, inflate must run again without new input, or the rest of an already
        // read block would wait for bytes that may never come.
        if (input().empty() && !layer.outputPending) {
            if (i == 0) return Step::Starved;
            Layer& before = *layers_[i - 1];
            // Grown to a full piece so that the layer before can write into it, then cut to what
            // it made. The old content may be overwritten because all of it has been read by now.
            before.carry.resize(kInflatePiece);
            std::size_t made = 0;
            const Step step =
                run(i - 1, raw, reinterpret_cast<unsigned char*>(before.carry.data()), kInflatePiece, made);
            before.carry.resize(made);
            before.carried = 0;
            if (step != Step::Ran) return step;
        }
        // Asked for anew, because refilling replaced the carried bytes.
        const std::string_view source = input();
        z_stream& z = layer.stream;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.data()));
        z.avail_in = static_cast<uInt>(source.size());
        z.next_out = out;
        z.avail_out = static_cast<uInt>(size);
        int rc = inflate(&z, Z_NO_FLUSH);
        // Some servers send "deflate" without the zlib wrapping, which fails at the header. The
        // same input is then tried once as raw deflate, where a negative window size (-15) means
        // no wrapping. Once output exists the fault is in the data and no retry is made.
        if (rc == Z_DATA_ERROR && layer.deflate && !layer.triedRaw && z.total_out == 0) {
            layer.triedRaw = true;
            inflateReset2(&z, -MAX_WBITS);
            // The first attempt moved these forward, so they are set back to the start of the
            // source.
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.data()));
            z.avail_in = static_cast<uInt>(source.size());
            rc = inflate(&z, Z_NO_FLUSH);
        }
        // With 500 bytes offered and 120 left in avail_in, 380 were taken, and these are dropped
        // from this layer's input.
        const std::size_t taken = source.size() - z.avail_in;
        if (i == 0)
            raw.remove_prefix(taken);
        else
            layers_[i - 1]->carried += taken;
        produced = size - z.avail_out;
        // A completely filled output suggests that zlib holds more. Should there be none, the next
        // run ends in Z_BUF_ERROR and clears this.
        layer.outputPending = rc == Z_OK && z.avail_out == 0;
        layer.ended = rc == Z_STREAM_END;
        // What came before a fault is the body's too: a limit it passes tells more than the fault.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return produced > 0 ? Step::Ran : Step::Failed;
        // Z_BUF_ERROR arrives here too: inflate could not progress with the input and space it
        // had, which is no fault in the data. Nothing may have been produced, and decode simply
        // goes round again.
        return Step::Ran;
    }

    // Held by pointer because zlib's state points back to its z_stream, which must therefore not
    // move after the init.
    std::vector<std::unique_ptr<Layer>> layers_;
    // Pieces handed to `out` point in here and are overwritten by the next run.
    unsigned char piece_[kInflatePiece];
};

}  // namespace

// One hop of a task, owned by active_ once it has started. Curl holds this object's address, its
// error buffer and its lists, so it must stay in place until its handle leaves the multi handle.
struct HttpEngine::Transfer {
    HttpEngine* engine = nullptr;
    std::shared_ptr<HttpTask> task;
    HttpRequest request;
    Easy easy;
    Slist headers;
    Slist connectTo;
    HttpResponse response;
    bool headComplete = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string host;
    std::uint64_t order = 0;   // the engine's start count: the smallest is the oldest
    std::size_t declared = 0;  // the body's Content-Length, 0 when not given
    // Subtracted from the host's count when the transfer ends.
    std::size_t counted = 0;   // the room this transfer's body took
    bool paused = false;
    bool waitingForRoom = false;  // paused until the answers in flight have room
    // Of the piece curl hands back after a pause, the bytes read before it.
    std::size_t skip = 0;
    BodyDecoder decoder;
    bool knownCoding = true;
    // Tells run() that onBody stopped the transfer because of its coding, which curl itself would
    // report as a plain write error.
    bool undecodable = false;
};

void HttpEngine::hold(std::size_t bytes) {
    // The total changes only here and in release(); deliver and end() keep the count per host.
    gHeldAnswerBytes += bytes;
}

void HttpEngine::release(std::size_t bytes) {
    if (bytes == 0) return;
    // No more may be released than was held, as the unsigned total would wrap around and every
    // transfer but the oldest would find no room.
    gHeldAnswerBytes -= bytes;
    std::lock_guard lock(gWakeMutex);
    if (gWakeTarget) curl_multi_wakeup(gWakeTarget);
}

void HttpEngine::wake() {
    std::lock_guard lock(gWakeMutex);
    if (gWakeTarget) curl_multi_wakeup(gWakeTarget);
}

std::size_t HttpEngine::heldBytes() {
    return gHeldAnswerBytes.load();
}

std::size_t HttpEngine::waitingForRoom() {
    return gWaitingForRoom.load();
}

bool HttpEngine::start(std::shared_ptr<HttpTask> task, HttpRequest request) {
    // Held through submit, so close() cannot destroy the engine in between.
    std::lock_guard lock(slot().mutex);
    if (slot().closed) return false;
    if (!slot().engine) slot().engine.reset(new HttpEngine());
    // The command is only queued here; failures of the transfer itself reach the task later
    // through onHopDone.
    slot().engine->submit(Command{std::move(task), std::move(request), 0});
    return true;
}

void HttpEngine::stop(std::uint64_t taskId) {
    std::lock_guard lock(slot().mutex);
    // Commands run in the order they were queued, so a stop ends a transfer whose start is still
    // waiting ahead of it.
    if (slot().engine) slot().engine->submit(Command{nullptr, {}, taskId});
}

void HttpEngine::close() {
    std::unique_ptr<HttpEngine> engine;
    {
        std::lock_guard lock(slot().mutex);
        slot().closed = true;
        engine = std::move(slot().engine);
    }
    // Outside the lock: the network thread may call stop() until it is joined.
    engine.reset();
}

void HttpEngine::open() {
    std::lock_guard lock(slot().mutex);
    slot().closed = false;
}

namespace {
// The network thread stops before the worker queues are joined at shutdown.
[[maybe_unused]] const bool registeredForShutdown = addShutdownStage(&HttpEngine::close, &HttpEngine::open);
}  // namespace

HttpEngine::HttpEngine() {
    // Engines can come and go with close() and open(), but curl's global setup happens once per
    // process.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_.reset(curl_multi_init());
    {
        std::lock_guard lock(gWakeMutex);
        gWakeTarget = multi_.get();
    }
    // Started last, since run() uses the multi handle straight away.
    thread_ = std::thread([this] { run(); });
}

HttpEngine::~HttpEngine() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    // Cuts the poll short; otherwise the join could wait for up to its full second.
    curl_multi_wakeup(multi_.get());
    thread_.join();
    {
        std::lock_guard lock(gWakeMutex);
        // Cleared before the multi handle is cleaned up, as release() and wake() can still be
        // called from other threads.
        gWakeTarget = nullptr;
    }
    // The thread has been joined, so its state may be touched here. Clearing the wait brings the
    // global count back down, and each handle leaves the multi handle before it is cleaned up.
    for (auto& [id, t] : active_) {
        setWaitingForRoom(*t, false);
        curl_multi_remove_handle(multi_.get(), t->easy.get());
    }
    active_.clear();
    commands_.clear();
}

void HttpEngine::submit(Command command) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    // The command is queued before the wake-up. One that comes while the thread is not polling
    // makes its next poll return at once, so it is not lost.
    curl_multi_wakeup(multi_.get());
}

std::size_t HttpEngine::onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    // A status line opens a new head, as after an interim 1xx answer, so nothing from the earlier
    // head may remain.
    if (line.rfind("HTTP/", 0) == 0) {
        t->response = HttpResponse{};
        t->response.url = t->request.url;
        t->headComplete = false;
        // In "HTTP/1.1 204 No Content" the first space is at 8, and the three characters from 9
        // give 204. Without a space the code stays at its default.
        auto space = line.find(' ');
        if (space != line.npos)
            t->response.statusCode = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    } else if (line == "\r\n" || line == "\n") {
        // After an interim head headComplete stays false, and the task hears nothing of it.
        if (t->response.statusCode < 100 || t->response.statusCode >= 200) {  // not an interim 1xx
            t->headComplete = true;
            t->declared = 0;
            if (auto length = t->response.header("Content-Length")) {
                char* end = nullptr;
                const unsigned long long declared = std::strtoull(length->c_str(), &end, 10);
                // When no digits were read, `end` still points at the start and the length counts
                // as not given.
                if (end != length->c_str()) t->declared = static_cast<std::size_t>(declared);
            }
            t->knownCoding = t->decoder.start(t->response);
            t->task->onHopHeaders(t->response);
        }
    } else if (auto colon = line.find(':'); colon != line.npos) {
        // Split at the first colon, so a value may contain more of them: "X: a:b" gives "X" and
        // "a:b".
        t->response.headers.add(trimLine(line.substr(0, colon)), trimLine(line.substr(colon + 1)));
    }
    return n;
}

// Returning n accepts the piece, returning less makes curl fail the transfer, and the pause value
// makes curl keep the piece and offer it again.
std::size_t HttpEngine::onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!t->headComplete) return n;
    if (t->task->isFinished()) return 0;  // cancelled or timed out: stop reading
    // Curl hands a paused piece back from its start, in pieces of any size.
    const std::size_t skipped = std::min(t->skip, n);
    // Say 6000 bytes of a 16000 byte piece were read before a pause. If curl hands it back as 4000
    // and 12000, the first call skips 4000 and leaves 2000, and the second skips those and reads
    // 10000.
    t->skip -= skipped;
    const std::string_view in(data + skipped, n - skipped);
    HttpEngine& engine = *t->engine;
    Wait wait = Wait::Nothing;
    const auto mayRead = [&] {
        wait = engine.waitOf(*t);
        return wait == Wait::Nothing;
    };
    const auto pause = [&](std::size_t read) {
        t->paused = true;
        // Curl offers this call's piece again from its start, so the bytes skipped in this call
        // count anew along with those just read.
        t->skip += read;
        // A transfer waiting for its delegate is paused too, but does not count as waiting for
        // room.
        engine.setWaitingForRoom(*t, wait == Wait::Room);
        return std::size_t{CURL_WRITEFUNC_PAUSE};
    };
    // An unknown coding matters only once body bytes arrive, so an answer without a body still
    // succeeds.
    if (!t->knownCoding) {
        if (in.empty()) return n;
        t->undecodable = true;
        return 0;
    }
    if (!t->decoder.active()) {
        if (in.empty()) return n;
        if (!mayRead()) return pause(skipped);
        engine.deliver(*t, in);
        return n;
    }
    std::size_t read = 0;
    const auto result = t->decoder.decode(in, read, mayRead, [&](std::string_view piece) {
        engine.deliver(*t, piece);
        return !t->task->isFinished();  // cut: inflate no further
    });
    switch (result) {
        case BodyDecoder::Result::Done:
            return n;
        case BodyDecoder::Result::Paused:
            return pause(skipped + read);
        case BodyDecoder::Result::Failed:
            // Failed also comes back when the task finished during delivery; that is a cut and not
            // a decoding fault.
            if (!t->task->isFinished()) t->undecodable = true;
            return 0;
    }
    return 0;
}

// The delegate's limit comes first and binds even the oldest transfer, which is exempt only from
// the limits on room.
HttpEngine::Wait HttpEngine::waitOf(const Transfer& t) const {
    // A delegate that takes its pieces slower than they arrive would otherwise queue the whole answer.
    if (t.task->undeliveredBytes() >= kMaxUndeliveredAnswerBytes) return Wait::Delegate;
    // Checked before each piece, so a transfer passes the bounds by a piece at most; a declared length
    // takes no room, so that a slow answer holds only what it received.
    auto host = hostHeld_.find(t.host);
    const std::size_t ofHost = host == hostHeld_.end() ? 0 : host->second;
    if (heldBytes() < kMaxAnswerBytesInFlight && ofHost < shareOf(t.host)) return Wait::Nothing;
    // The oldest reads anyway: when every other transfer is paused, it is the one that frees room.
    const bool oldest = std::none_of(active_.begin(), active_.end(),
                                     [&](const auto& other) { return other.second->order < t.order; });
    return oldest ? Wait::Nothing : Wait::Room;
}

std::size_t HttpEngine::shareOf(const std::string& host) const {
    // While other hosts wait, room that frees goes to them before this one grows past its share.
    std::vector<const std::string*> waiting;
    for (const auto& entry : active_) {
        const std::string& other = entry.second->host;
        // Hosts are counted, not transfers: three waiting transfers of one other host take up one
        // share.
        if (!entry.second->waitingForRoom || other == host) continue;
        if (std::none_of(waiting.begin(), waiting.end(), [&](const std::string* h) { return *h == other; }))
            waiting.push_back(&other);
    }
    if (waiting.empty()) return kMaxAnswerBytesInFlightPerHost;
    // The added one is this host: with two others waiting it may hold a third of the total, or the
    // fixed limit per host if that is smaller.
    return std::min(kMaxAnswerBytesInFlightPerHost, kMaxAnswerBytesInFlight / (waiting.size() + 1));
}

void HttpEngine::setWaitingForRoom(Transfer& t, bool waiting) {
    // The global count and the task's notice change only on a real change, so callers may repeat
    // the same state.
    if (t.waitingForRoom == waiting) return;
    t.waitingForRoom = waiting;
    if (waiting)
        ++gWaitingForRoom;
    else
        --gWaitingForRoom;
    t.task->onWaitingForRoom(waiting);
}

void HttpEngine::deliver(Transfer& t, std::string_view piece) {
    const std::size_t added = t.task->onHopData(piece, t.declared);
    // The task decides how much room a piece took; zero leaves the counts alone.
    if (added == 0) return;
    t.counted += added;
    hostHeld_[t.host] += added;
}

void HttpEngine::resumePaused() {
    std::vector<Transfer*> paused;
    for (auto& [id, t] : active_)
        if (t->paused) paused.push_back(t.get());
    std::sort(paused.begin(), paused.end(), [](Transfer* a, Transfer* b) { return a->order < b->order; });
    for (Transfer* t : paused) {
        // Judged afresh for each transfer, since those resumed earlier in this loop may already
        // have taken the room.
        const Wait wait = waitOf(*t);
        setWaitingForRoom(*t, wait == Wait::Room);
        if (wait != Wait::Nothing) continue;
        // Cleared before the call, because onBody may run inside it and pause again. Clearing it
        // afterwards would wipe out that new pause, and the transfer would never be resumed.
        t->paused = false;
        curl_easy_pause(t->easy.get(), CURLPAUSE_CONT);  // may hand the held piece back at once
    }
}

void HttpEngine::trustAuthorities(const std::vector<std::string>& caFiles, CURL* easy) {
    // Without OpenSSL, or when no store could be made, the authorities go to curl as PEM text
    // instead.
    if (X509_STORE* store = curlUsesOpenSsl() ? caStore(caFiles, easy) : nullptr) {
        // Nothing for curl to load per connection: the context gets the shared store instead.
        curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &HttpEngine::onSslContext);
        // The pointer is borrowed: caStores_ owns the store and keeps it for as long as the engine
        // lives.
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, store);
    } else if (const std::string* bundle = caBundle(caFiles, easy)) {
        curl_blob blob{const_cast<char*>(bundle->data()), bundle->size(), CURL_BLOB_COPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
}

X509_STORE* HttpEngine::caStore(const std::vector<std::string>& caFiles, CURL* easy) {
    // The key is the list as given, so the same files in another order make a second store.
    auto it = caStores_.find(caFiles);
    if (it != caStores_.end()) return it->second.get();
    char* systemBundle = nullptr;
    char* systemFolder = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CAINFO, &systemBundle);
    curl_easy_getinfo(easy, CURLINFO_CAPATH, &systemFolder);
    AuthorityStore store =
        makeAuthorityStore(caFiles, systemBundle ? systemBundle : "/etc/ssl/certs/ca-certificates.crt",
                           systemFolder ? systemFolder : "");
    // A failure is not remembered, so the next transfer tries again.
    if (!store) return nullptr;
    // Map entries do not move when others are added, so the pointer stays valid.
    return caStores_.emplace(caFiles, std::move(store)).first->second.get();
}

CURLcode HttpEngine::onSslContext(CURL*, void* sslContext, void* store) {
    // The set1 form takes its own reference, so freeing the context leaves the shared store alive.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

const std::string* HttpEngine::caBundle(const std::vector<std::string>& caFiles, CURL* easy) {
    // Without extra files curl keeps its default authorities.
    if (caFiles.empty()) return nullptr;
    auto it = caBundles_.find(caFiles);
    if (it != caBundles_.end()) return &it->second;
    // The system's authorities plus the extra ones: a blob adds to the check instead of replacing it.
    std::string bundle;
    char* systemPath = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CAINFO, &systemPath);
    std::string path = systemPath ? systemPath : "/etc/ssl/certs/ca-certificates.crt";
    // The newline after each file keeps the next certificate's opening line separate when a file
    // does not end in one.
    if (auto text = readFile(path))
        bundle = *text + "\n";
    else
        LOG_WARN("cannot read the system's authorities at {}", path);
    for (const auto& file : caFiles) {
        if (auto text = readFile(file))
            bundle += *text + "\n";
        else
            LOG_WARN("cannot read the authority file {}", file);
    }
    return &caBundles_.emplace(caFiles, std::move(bundle)).first->second;
}

void HttpEngine::begin(Command command) {
    auto t = std::make_unique<Transfer>();
    t->engine = this;
    t->task = std::move(command.task);
    t->request = std::move(command.request);
    t->host = lowerCase(t->request.url.host());
    t->order = ++started_;
    // The task was finished while the command was queued, so it gets no onHopDone.
    if (t->task->isFinished()) return;
    t->easy.reset(curl_easy_init());
    if (!t->easy) {
        t->task->onHopDone(makeUrlError(kUrlErrorUnknown, "cannot create a transfer"));
        return;
    }
    CURL* e = t->easy.get();
    const HttpRequest& r = t->request;
    const auto& config = t->task->session()->configuration();
    const std::string url = r.url.withQuery(r.url.hasQuery() ? r.url.query() : "").absoluteString();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its time-outs, which does not suit a process with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A redirect comes back to the task as an ordinary answer, and each further hop is a new
    // start().
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Offers codings that BodyDecoder knows, while the next option makes curl pass the body on
    // still encoded.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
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
        // Curl has no option here for other methods, so the name is replaced: a PUT with a body is
        // set up like a POST, and a DELETE without one like a GET.
        if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        if (r.method == "POST" || !r.body.empty()) {
            // Must come before COPYPOSTFIELDS, which copies this many bytes; without it the body
            // would be cut at its first zero byte.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body.data());
        }
    }

    // Curl reads "Name:" as an order to leave the header out; "Name;" is its way to send one with
    // an empty value.
    for (const auto& [name, value] : r.headers.fields())
        append(t->headers, value.empty() ? name + ";" : name + ": " + value);
    // The session's headers only fill in what the request does not set itself.
    for (const auto& [name, value] : config.additionalHeaders.fields())
        if (!r.headers.contains(name)) append(t->headers, value.empty() ? name + ";" : name + ": " + value);
    if (r.httpShouldHandleCookies && config.cookieStore && !r.headers.contains("Cookie")) {
        if (auto cookie = config.cookieStore->cookieHeader(r.url)) append(t->headers, "Cookie: " + *cookie);
    }
    if (!r.headers.contains("Content-Type")) append(t->headers, "Content-Type:");  // no guessed type
    // Removes the header with which curl would wait for a 100 answer before sending a larger body.
    append(t->headers, "Expect:");
    // Curl does not copy this list, so the transfer keeps it.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers.get());

    const bool insecure = std::any_of(config.hostsAcceptingInvalidCertificates.begin(),
                                      config.hostsAcceptingInvalidCertificates.end(),
                                      [&](const std::string& h) { return sameHost(h, r.url.host()); });
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, insecure ? 0L : 1L);
    // 2 makes curl check that the certificate names the host; 0 turns the check off for the hosts
    // configured so.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, insecure ? 0L : 2L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // Turns off curl's own cache of authorities. The option exists from 0x075700, that is 7.87.0.
    curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
#endif
    if (!insecure && r.url.isTls()) trustAuthorities(t->task->caFiles_, e);
    for (const auto& entry : t->task->connectTo_) append(t->connectTo, entry);
    if (t->connectTo) curl_easy_setopt(e, CURLOPT_CONNECT_TO, t->connectTo.get());

    const std::uint64_t id = t->task->taskIdentifier();
    // Must precede the emplace below, which would not replace an entry with the same id.
    end(id);  // a task has one transfer at a time
    if (curl_multi_add_handle(multi_.get(), e) != CURLM_OK) {
        t->task->onHopDone(makeUrlError(kUrlErrorUnknown, "cannot start a transfer"));
        return;
    }
    // Moving the pointer leaves the Transfer where it is, so the addresses given to curl stay
    // valid.
    active_.emplace(id, std::move(t));
}

// Does nothing for an unknown id, so a stop may arrive after the transfer has completed.
void HttpEngine::end(std::uint64_t id) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    Transfer& t = *it->second;
    setWaitingForRoom(t, false);
    if (auto host = hostHeld_.find(t.host); host != hostHeld_.end()) {
        // Only the host's count shrinks here; the total falls when release() is called. The min
        // keeps the unsigned count from wrapping.
        host->second -= std::min(host->second, t.counted);
        if (host->second == 0) hostHeld_.erase(host);
    }
    // Must come before the erase, which cleans up the easy handle.
    curl_multi_remove_handle(multi_.get(), it->second->easy.get());
    active_.erase(it);
}

void HttpEngine::run() {
    for (;;) {
        std::deque<Command> commands;
        {
            std::lock_guard lock(mutex_);
            if (quit_) return;
            // Taken in one go, so the lock is not held while commands run and other threads can
            // keep queueing.
            commands.swap(commands_);
        }
        for (auto& c : commands) {
            if (c.task)
                begin(std::move(c));
            else
                end(c.stopId);
        }
        // Ended transfers may have freed room or left another one the oldest.
        resumePaused();
        int running = 0;
        curl_multi_perform(multi_.get(), &running);
        int queued = 0;
        while (CURLMsg* m = curl_multi_info_read(multi_.get(), &queued)) {
            if (m->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
            if (!t) continue;
            // Copied now, because the message is no longer valid once end() removes the handle.
            const CURLcode rc = m->data.result;
            std::optional<Error> error;
            // A transfer stopped by its task (cut, cancelled) fails too: its body is no answer.
            if (rc != CURLE_OK && t->undecodable)
                error = makeUrlError(kUrlErrorBadServerResponse, "the answer's body does not decode");
            else if (rc != CURLE_OK)
                error = errorForCurlCode(rc, t->errorBuffer);
            else if (rc == CURLE_OK && !t->headComplete)
                error = makeUrlError(kUrlErrorBadServerResponse, "no answer head");
            // Keeps the task alive past end(), which destroys the transfer and its reference.
            auto task = t->task;
            end(task->taskIdentifier());
            task->onHopDone(std::move(error));
        }
        // Transfers that just completed may have made room, so this is checked before the thread
        // sleeps.
        resumePaused();
        // Returns early on socket activity or a wake-up. The limit of a second means paused
        // transfers are looked at again even without one.
        curl_multi_poll(multi_.get(), nullptr, 0, 1000, nullptr);
    }
}

}  // namespace plat
