#include "platform/net/HttpEngine.h"

#include <openssl/ssl.h>
#include <strings.h>

#include <algorithm>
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

// Whether libcurl hands its TLS setup an OpenSSL context, whose authorities can then be shared.
bool curlUsesOpenSsl() {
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
    if (next) {
        (void)list.release();
        list.reset(next);
    }
}
struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;

struct Slot {
    std::mutex mutex;
    std::unique_ptr<HttpEngine> engine;
    bool closed = false;
};

Slot& slot() {
    static auto* s = new Slot();  // used until the process ends
    return *s;
}

}  // namespace

struct HttpEngine::Transfer {
    std::shared_ptr<HttpTask> task;
    HttpRequest request;
    Easy easy;
    Slist headers;
    Slist connectTo;
    HttpResponse response;
    bool headComplete = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

bool HttpEngine::start(std::shared_ptr<HttpTask> task, HttpRequest request) {
    std::lock_guard lock(slot().mutex);
    if (slot().closed) return false;
    if (!slot().engine) slot().engine.reset(new HttpEngine());
    slot().engine->submit(Command{std::move(task), std::move(request), 0});
    return true;
}

void HttpEngine::stop(std::uint64_t taskId) {
    std::lock_guard lock(slot().mutex);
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
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_.reset(curl_multi_init());
    thread_ = std::thread([this] { run(); });
}

HttpEngine::~HttpEngine() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    curl_multi_wakeup(multi_.get());
    thread_.join();
    for (auto& [id, t] : active_) curl_multi_remove_handle(multi_.get(), t->easy.get());
    active_.clear();
    commands_.clear();
}

void HttpEngine::submit(Command command) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    curl_multi_wakeup(multi_.get());
}

std::size_t HttpEngine::onHeader(char* data, std::size_t size, std::size_t count, void* user) {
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

std::size_t HttpEngine::onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!t->headComplete) return n;
    if (t->task->isFinished()) return 0;  // cancelled or timed out: stop reading
    t->task->onHopData(std::string_view(data, n));
    return n;
}

void HttpEngine::trustAuthorities(const std::vector<std::string>& caFiles, CURL* easy) {
    if (X509_STORE* store = curlUsesOpenSsl() ? caStore(caFiles, easy) : nullptr) {
        // Nothing for curl to load per connection: the context gets the shared store instead.
        curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &HttpEngine::onSslContext);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, store);
    } else if (const std::string* bundle = caBundle(caFiles, easy)) {
        curl_blob blob{const_cast<char*>(bundle->data()), bundle->size(), CURL_BLOB_COPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
}

X509_STORE* HttpEngine::caStore(const std::vector<std::string>& caFiles, CURL* easy) {
    auto it = caStores_.find(caFiles);
    if (it != caStores_.end()) return it->second.get();
    char* systemBundle = nullptr;
    char* systemFolder = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CAINFO, &systemBundle);
    curl_easy_getinfo(easy, CURLINFO_CAPATH, &systemFolder);
    AuthorityStore store =
        makeAuthorityStore(caFiles, systemBundle ? systemBundle : "/etc/ssl/certs/ca-certificates.crt",
                           systemFolder ? systemFolder : "");
    if (!store) return nullptr;
    return caStores_.emplace(caFiles, std::move(store)).first->second.get();
}

CURLcode HttpEngine::onSslContext(CURL*, void* sslContext, void* store) {
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

const std::string* HttpEngine::caBundle(const std::vector<std::string>& caFiles, CURL* easy) {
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
    t->task = std::move(command.task);
    t->request = std::move(command.request);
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
        if (!r.headers.contains(name)) append(t->headers, value.empty() ? name + ";" : name + ": " + value);
    if (r.httpShouldHandleCookies && config.cookieStore && !r.headers.contains("Cookie")) {
        if (auto cookie = config.cookieStore->cookieHeader(r.url)) append(t->headers, "Cookie: " + *cookie);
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
    if (!insecure && r.url.isTls()) trustAuthorities(t->task->caFiles_, e);
    for (const auto& entry : t->task->connectTo_) append(t->connectTo, entry);
    if (t->connectTo) curl_easy_setopt(e, CURLOPT_CONNECT_TO, t->connectTo.get());

    const std::uint64_t id = t->task->taskIdentifier();
    end(id);  // a task has one transfer at a time
    if (curl_multi_add_handle(multi_.get(), e) != CURLM_OK) {
        t->task->onHopDone(makeUrlError(kUrlErrorUnknown, "cannot start a transfer"));
        return;
    }
    active_.emplace(id, std::move(t));
}

void HttpEngine::end(std::uint64_t id) {
    auto it = active_.find(id);
    if (it == active_.end()) return;
    curl_multi_remove_handle(multi_.get(), it->second->easy.get());
    active_.erase(it);
}

void HttpEngine::run() {
    for (;;) {
        std::deque<Command> commands;
        {
            std::lock_guard lock(mutex_);
            if (quit_) return;
            commands.swap(commands_);
        }
        for (auto& c : commands) {
            if (c.task)
                begin(std::move(c));
            else
                end(c.stopId);
        }
        int running = 0;
        curl_multi_perform(multi_.get(), &running);
        int queued = 0;
        while (CURLMsg* m = curl_multi_info_read(multi_.get(), &queued)) {
            if (m->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
            if (!t) continue;
            const CURLcode rc = m->data.result;
            std::optional<Error> error;
            // A transfer stopped by its task (cut, cancelled) fails too: its body is no answer.
            if (rc != CURLE_OK)
                error = errorForCurlCode(rc, t->errorBuffer);
            else if (rc == CURLE_OK && !t->headComplete)
                error = makeUrlError(kUrlErrorBadServerResponse, "no answer head");
            auto task = t->task;
            end(task->taskIdentifier());
            task->onHopDone(std::move(error));
        }
        curl_multi_poll(multi_.get(), nullptr, 0, 1000, nullptr);
    }
}

}  // namespace plat
