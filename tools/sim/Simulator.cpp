/*
 * Runs an HTTP server and, if asked, an HTTPS one on the loopback address, answering for many
 * virtual hosts from one route table. A request is converted from httplib's form, recorded in the
 * journal, delayed if a delay is set, matched against the routes from newest to oldest, and its
 * answer is written back. One mutex guards the routes, another the stop flag, delay and release
 * count behind the waits. Construction binds the ports and installs the routes before the threads
 * start; stop() wakes the waits before it joins the threads.
 */
#include "tools/sim/Simulator.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/socket.h>
#include "platform/text/AsciiText.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/core/BuildSettings.h"
#include "platform/core/Files.h"
#include "tools/sim/AdvertisingEndpoints.h"
#include "tools/sim/CaptiveWorld.h"
#include "tools/sim/CityFeedEndpoints.h"
#include "tools/sim/DistrictEndpoints.h"
#include "tools/sim/FinanceEndpoints.h"
#include "tools/sim/FmEndpoints.h"
#include "tools/sim/HugePictures.h"
#include "tools/sim/MapTiles.h"
#include "tools/sim/PersonalEndpoints.h"
#include "tools/sim/PortalEndpoints.h"
#include "tools/sim/TestCertificates.h"
#include "tools/sim/TourismEndpoints.h"
#include "tools/sim/WebPages.h"
#include "tools/sim/WebService.h"

namespace sim {
namespace fs = std::filesystem;

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns + into a space and %XX into its byte, so "a%2Bb+c" becomes "a+b c". A percent sign without
// two hex digits after it is copied through.
std::string formDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The first field of that name wins. A field without = counts as present with an empty value,
// unlike a missing one. The text is split before it is decoded, so an escaped & or = stays inside
// its value.
std::optional<std::string> formField(const std::string& encoded, const std::string& name) {
    std::size_t start = 0;
    while (start <= encoded.size()) {
        std::size_t end = encoded.find('&', start);
        if (end == std::string::npos) end = encoded.size();
        std::string pair = encoded.substr(start, end - start);
        std::size_t eq = pair.find('=');
        std::string key = formDecode(pair.substr(0, eq));
        if (!pair.empty() && key == name)
            return eq == std::string::npos ? "" : formDecode(pair.substr(eq + 1));
        start = end + 1;
    }
    return std::nullopt;
}

// "host", "host:port", "[v6]:port" -> the host alone, lower case.
std::string hostWithoutPort(const std::string& value) {
    if (!value.empty() && value.front() == '[') {
        std::size_t close = value.find(']');
        return plat::asciiLowercase(close == std::string::npos ? value : value.substr(0, close + 1));
    }
    return plat::asciiLowercase(value.substr(0, value.find(':')));
}

// Lets callers write "app/wifi.json" for "/app/wifi.json"; a lone "*" stays the pattern that
// matches any path.
std::string normalizedPath(const std::string& path) {
    if (path == "*" || (!path.empty() && path.front() == '/')) return path;
    return "/" + path;
}

bool pathMatches(const std::string& pattern, const std::string& path) {
    if (pattern == "*") return true;
    if (!pattern.empty() && pattern.back() == '*')
        return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == path;
}

// Members of the build settings that name hosts or addresses; the simulator's settings carry them so
// that a program reading its file talks to the same virtual hosts the simulator serves.
bool isHostSetting(const std::string& key) {
    if (key == "connectTo" || key == "caFiles") return false;
    auto endsWith = [&](const char* suffix) {
        std::string s(suffix);
        return key.size() >= s.size() && key.compare(key.size() - s.size(), s.size(), s) == 0;
    };
    return key.find("Host") != std::string::npos || endsWith("URL") || endsWith("Url");
}

bool looksLikeHostName(const std::string& text) {
    // The search for a dot comes first, so an empty text returns before front() and back() are
    // called on it.
    if (text.find('.') == std::string::npos || text.front() == '.' || text.back() == '.') return false;
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; });
}

std::string hostOfAddress(const std::string& address) {
    std::size_t scheme = address.find("://");
    if (scheme == std::string::npos) return address;
    std::string rest = address.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    std::size_t at = rest.rfind('@');
    if (at != std::string::npos) rest = rest.substr(at + 1);
    return hostWithoutPort(rest);
}

// Goes down through nested arrays and objects and passes over numbers, flags and other text.
// Duplicates stay in, since certificateNames drops them.
void collectHosts(const plat::Json& value, std::vector<std::string>& hosts) {
    if (value.is_string()) {
        std::string host = plat::asciiLowercase(hostOfAddress(value.get<std::string>()));
        if (looksLikeHostName(host)) hosts.push_back(host);
    } else if (value.is_array() || value.is_object()) {
        for (const auto& item : value) collectHosts(item, hosts);
    }
}

// Each host, "*.host" for its subdomains, and "*.parent" for its siblings; a wildcard only where at
// least two labels follow it, as TLS clients refuse "*.test".
std::vector<std::string> certificateNames(const std::vector<std::string>& hosts) {
    // "ws.velmora.test" yields itself, "*.ws.velmora.test" and "*.velmora.test"; "velmora.test"
    // yields only itself and "*.velmora.test".
    std::vector<std::string> names;
    auto add = [&](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    for (const auto& host : hosts) {
        if (host.empty()) continue;
        add(host);
        std::size_t dot = host.find('.');
        if (host.front() == '*' || dot == std::string::npos) continue;
        add("*." + host);
        std::string parent = host.substr(dot + 1);
        if (parent.find('.') != std::string::npos) add("*." + parent);
    }
    return names;
}

Headers toHeaders(const httplib::Headers& headers) {
    Headers out;
    for (const auto& [name, value] : headers) {
        // httplib reports the peer's and its own address as headers; they never were on the wire.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        out.emplace(name, value);
    }
    return out;
}

// httplib would take a multipart body apart into files and drop the bytes; the journal keeps the
// bytes as they came, so the type is hidden from httplib until the body is read.
constexpr const char* kHiddenContentType = "X-Velmora-Sim-Content-Type";
// Marks a Content-Length the simulator added for httplib's sake; the journal leaves it out.
constexpr const char* kAddedLength = "X-Velmora-Sim-Added-Length";

// These deleters let unique_ptr free the OpenSSL objects on the throwing paths of makeTlsServer
// too.
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};

// The memory BIOs read the PEM text in place without copying it, so certificates must stay alive
// while they are used. A failed read leaves a null pointer and ends in the exception below.
std::unique_ptr<httplib::SSLServer> makeTlsServer(const TestCertificates& certificates) {
    std::unique_ptr<BIO, BioFree> certBio(
        BIO_new_mem_buf(certificates.certPem.data(), static_cast<int>(certificates.certPem.size())));
    std::unique_ptr<BIO, BioFree> keyBio(
        BIO_new_mem_buf(certificates.keyPem.data(), static_cast<int>(certificates.keyPem.size())));
    std::unique_ptr<X509, X509Free> cert(certBio ? PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr)
                                                 : nullptr);
    std::unique_ptr<EVP_PKEY, PkeyFree> key(
        keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!cert || !key) throw std::runtime_error("simulator: cannot read its own certificate");
    // The server takes its own references.
    auto server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
    if (!server->is_valid()) throw std::runtime_error("simulator: the HTTPS server rejects its certificate");
    return server;
}

}  // namespace

// Orders header names without regard to case, so a lookup of "content-type" finds "Content-Type".
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string Request::header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

// The query is searched first and hides a body field of the same name. The body counts only if it
// is form-encoded or has no type, so JSON or multipart text is not read as fields.
std::optional<std::string> Request::formValue(const std::string& name) const {
    if (auto value = formField(query, name)) return value;
    std::string type = header("Content-Type");
    if (type.empty() || startsWithIgnoringCase(type, "application/x-www-form-urlencoded"))
        return formField(body, name);
    return std::nullopt;
}

Response Response::json(const plat::Json& value, int status) {
    Response r;
    r.status = status;
    r.body = value.dump();
    r.contentType = "application/json";
    return r;
}

Response Response::text(std::string body, std::string contentType, int status) {
    Response r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

Response Response::redirect(const std::string& location, int status) {
    Response r;
    r.status = status;
    r.headers.emplace("Location", location);
    return r;
}

std::vector<Request> Journal::all() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t Journal::size() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

// Searches from the newest request back. An empty host matches any host, but "*" is no wildcard
// for the method here, as it is in matching().
Request Journal::last(const std::string& method, const std::string& host) const {
    std::lock_guard lock(mutex_);
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
        if (it->method == method && (host.empty() || equalsIgnoringCase(it->host, host))) return *it;
    }
    throw std::out_of_range("no " + method + " request" + (host.empty() ? "" : " to " + host) +
                            " in the journal");
}

std::vector<Request> Journal::matching(const std::string& method, const std::string& path) const {
    std::string wanted = normalizedPath(path);
    std::lock_guard lock(mutex_);
    std::vector<Request> out;
    for (const auto& r : requests_) {
        if ((method == "*" || r.method == method) && pathMatches(wanted, r.path)) out.push_back(r);
    }
    return out;
}

void Journal::clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// The lock is released before the notification, so that a woken waiter need not block on it again.
void Journal::add(Request request) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    arrived_.notify_all();
}

// The predicate runs with the journal locked, so it must not call the journal's own methods, which
// take the same mutex. It is tested before waiting, so requests already recorded count; false
// means the time ran out first.
bool Journal::waitFor(const std::function<bool(const std::vector<Request>&)>& predicate,
                      plat::Seconds timeout) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return predicate(requests_); });
}

// The constructor sets the ports, folders and host settings before the server threads start, and
// they stay fixed from then on, so they are read without a lock.
struct Simulator::Impl {
    struct Route {
        std::string host;
        std::string method;
        std::string path;
        Handler handler;
    };

    Options options;
    fs::path workDir;
    bool ownsWorkDir = false;
    fs::path caFile;
    std::vector<std::string> certificateHosts;
    plat::Json hostSettings = plat::Json::object();

    std::unique_ptr<httplib::Server> http;
    std::unique_ptr<httplib::SSLServer> https;
    std::thread httpThread;
    std::thread httpsThread;
    int httpPort = 0;
    int httpsPort = 0;

    Journal journal;
    // Guards routes; it is not held while a handler runs.
    std::mutex routesMutex;
    std::vector<Route> routes;

    // Guards stopped, responseDelay and releases.
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopped = false;
    plat::Seconds responseDelay{0};
    std::uint64_t releases = 0;  // how many times releaseWaits() was called

    std::unique_ptr<WebService> webService;
    std::unique_ptr<CaptiveWorld> captive;

    // Also runs when the constructor throws, so a temporary folder is removed then too; a folder
    // given in the options is left alone. The error code form of remove_all reports failure
    // without throwing out of the destructor.
    ~Impl() {
        std::error_code ec;
        if (ownsWorkDir) fs::remove_all(workDir, ec);
    }

    // The request a server thread is answering: its waits end with the first release after it arrived.
    struct Arrival {
        const Impl* simulator = nullptr;
        std::uint64_t releasesBefore = 0;
    };
    // Thread-local because a server thread answers one request at a time. Simulators in the same
    // process share it, hence the owner pointer that waitUnlessStopped compares.
    static Arrival& currentArrival() {
        thread_local Arrival arrival;
        return arrival;
    }

    // Returns true when the time has passed or a release came, and false after a stop.
    bool waitUnlessStopped(plat::Seconds duration) {
        // A year stands for "forever" without overflowing the clock's arithmetic.
        duration = std::min(duration, plat::Seconds(365.0 * 24 * 3600));
        std::unique_lock lock(stopMutex);
        const Arrival& arrival = currentArrival();
        // Within a handler the count is the one at arrival: for a request that arrived at 3, a
        // release to 4 before the wait begins ends it at once. On other threads it is the current
        // count, so only a later release ends the wait.
        const std::uint64_t before = arrival.simulator == this ? arrival.releasesBefore : releases;
        stopSignal.wait_for(lock, duration, [&] { return stopped || releases > before; });
        return !stopped;
    }

    // Goes from the newest route back, so a later route overrides an earlier one for the same
    // requests. The handler is returned as a copy, so it runs without routesMutex and may itself
    // add routes.
    Handler findHandler(const Request& request) {
        std::lock_guard lock(routesMutex);
        for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
            bool hostOk = it->host == "*" || equalsIgnoringCase(it->host, request.host);
            bool methodOk = it->method == "*" || it->method == request.method ||
                            (request.method == "HEAD" && it->method == "GET");
            if (hostOk && methodOk && pathMatches(it->path, request.path)) return it->handler;
        }
        return nullptr;
    }

    void serve(const httplib::Request& in, httplib::Response& out, const char* scheme) {
        Request request;
        request.method = in.method;
        request.scheme = scheme;
        request.headers = toHeaders(in.headers);
        // Undoes the two header changes of the pre-routing handler, so that handlers and the
        // journal see the headers the client sent.
        auto hidden = request.headers.find(kHiddenContentType);
        if (hidden != request.headers.end()) {
            request.headers.emplace("Content-Type", hidden->second);
            request.headers.erase(hidden);
        }
        if (request.headers.erase(kAddedLength)) request.headers.erase("Content-Length");
        request.host = hostWithoutPort(request.header("Host"));
        // The raw target is preferred because its path and query still have their percent escapes;
        // formField decodes the query later.
        const std::string& target = in.target.empty() ? in.path : in.target;
        std::size_t question = target.find('?');
        request.path = target.substr(0, question);
        if (question != std::string::npos) request.query = target.substr(question + 1);
        request.body = in.body;
        plat::Seconds delay;
        Arrival arrival;
        {
            // Before the journal shows the request, so that a release after that ends its waits.
            std::lock_guard lock(stopMutex);
            delay = responseDelay;
            arrival = currentArrival() = {this, releases};
        }
        // Recorded before the delay and the handler, so a watcher can see a request that is still
        // waiting for its answer.
        journal.add(request);
        if (delay.count() > 0) waitUnlessStopped(delay);

        Response answer;
        if (Handler handler = findHandler(request)) {
            try {
                // A standard exception becomes a 500 with its text, so the client still gets an
                // answer that names the failure.
                answer = handler(request);
            } catch (const std::exception& e) {
                answer =
                    Response::text(std::string("simulator handler failed: ") + e.what(), "text/plain", 500);
            }
        } else {
            answer = Response::text("Not Found", "text/plain", 404);
        }
        // Cleared so that this thread no longer counts as answering the request; write() gets a
        // copy for a body that is held back.
        currentArrival() = {};
        write(answer, out, arrival);
    }

    void write(const Response& answer, httplib::Response& out, const Arrival& arrival) {
        // Left to httplib, a success becomes 206 when it answers a range.
        if (answer.status != 200) out.status = answer.status;
        std::string type = answer.contentType;
        for (const auto& [name, value] : answer.headers) {
            // A Content-Type among the headers replaces contentType instead of being sent beside
            // it.
            if (equalsIgnoringCase(name, "Content-Type")) {
                type = value;
            } else {
                out.headers.emplace(name, value);
            }
        }
        bool bodyless = answer.status == 204 || answer.status == 304 || answer.status < 200;
        if (bodyless) return;
        if (answer.chunked) {
            // The provider runs after this function has returned, so it shares ownership of a copy
            // of the body.
            auto body = std::make_shared<const std::string>(answer.body);
            out.set_chunked_content_provider(
                type, [body, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                    // At most 65,536 bytes at a time: a body of 150,000 goes out as 65,536, 65,536
                    // and 18,928, then an empty piece ends the stream. A failed write returns
                    // false and breaks it off.
                    const std::size_t piece = std::min<std::size_t>(body->size() - sent, 64u << 10);
                    if (piece == 0) {
                        sink.done();
                        return true;
                    }
                    if (!sink.write(body->data() + sent, piece)) return false;
                    sent += piece;
                    return true;
                });
            return;
        }
        // A hold point at or past the end holds nothing back, so the body goes out in the ordinary
        // way.
        if (!answer.heldFrom || *answer.heldFrom >= answer.body.size()) {
            out.set_content(answer.body, type);
            return;
        }
        // httplib asks for the body piece by piece after the handler, still on this thread.
        auto body = std::make_shared<const std::string>(answer.body);
        const std::size_t held = *answer.heldFrom;
        auto started = std::make_shared<bool>(false);
        out.set_content_provider(body->size(), type,
                                 [this, body, held, started, arrival](std::size_t offset, std::size_t length,
                                                                      httplib::DataSink& sink) {
                                     // The first call does not wait, even at offset held, so a
                                     // range that starts there is sent straight away. With 1,000
                                     // bytes held from 400, the first call sends 400; the next
                                     // starts at 400, waits for a release, then sends the other
                                     // 600.
                                     if (std::exchange(*started, true) && offset == held) {
                                         // serve() has cleared the arrival, so it is set again for
                                         // this wait; a release since the request came in then
                                         // counts.
                                         currentArrival() = arrival;
                                         const bool going = waitUnlessStopped(plat::Seconds::max());
                                         currentArrival() = {};
                                         if (!going) return false;
                                     }
                                     const std::size_t end =
                                         offset < held ? std::min(held, offset + length) : offset + length;
                                     return sink.write(body->data() + offset, end - offset);
                                 });
    }

    void installHandlers(httplib::Server& server, const char* scheme) {
        auto handler = [this, scheme](const httplib::Request& in, httplib::Response& out) {
            serve(in, out, scheme);
        };
        // This class matches line breaks too, which a dot would not, so a path with a decoded line
        // break still reaches serve().
        const char* any = R"([\s\S]*)";
        server.Get(any, handler);  // HEAD too
        server.Post(any, handler);
        server.Put(any, handler);
        server.Patch(any, handler);
        server.Delete(any, handler);
        server.Options(any, handler);
        // Runs before httplib reads the body. The request is ours to change: httplib hands it over
        // const only by habit.
        server.set_pre_routing_handler([](const httplib::Request& in, httplib::Response&) {
            auto& request = const_cast<httplib::Request&>(in);
            if (request.is_multipart_form_data()) {
                auto it = request.headers.find("Content-Type");
                // The value is copied under the hidden name first, because it belongs to the entry
                // erased next.
                request.headers.emplace(kHiddenContentType, it->second);
                request.headers.erase(it);
            }
            // A request without length or chunks has no body; httplib would wait for the client to
            // close instead.
            if (!request.has_header("Content-Length") && !request.has_header("Transfer-Encoding")) {
                request.headers.emplace("Content-Length", "0");
                request.headers.emplace(kAddedLength, "1");
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // Not httplib's SO_REUSEPORT: a second server on a busy port must fail, not share it.
        server.set_socket_options([](int sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        server.set_keep_alive_max_count(1);
        server.set_keep_alive_timeout(2);
    }

    // Returns the port in use, or a value not above zero on failure. Port 0 asks the system for a
    // free one.
    int bind(httplib::Server& server, int port) {
        if (port == 0) return server.bind_to_any_port("127.0.0.1");
        return server.bind_to_port("127.0.0.1", port) ? port : -1;
    }

    // The thread holds a reference, so server must outlive it. The wait is bounded at 5,000 sleeps
    // of a millisecond, at least five seconds, after which the thread is returned anyway.
    std::thread run(httplib::Server& server) {
        std::thread thread([&server] { server.listen_after_bind(); });
        // stop() only reaches a server that has begun listening.
        for (int i = 0; i < 5000 && !server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return thread;
    }
};

// The order matters: host names come first because the certificate needs them, then the ports, the
// routes and the threads. The checks that throw come before the threads, so a start that fails at
// one has none to join.
Simulator::Simulator(Options options) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.options = std::move(options);
    if (d.options.workDir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "velmora-sim-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so pattern holds the real folder
        // afterwards.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("simulator: cannot create a temporary folder");
        d.workDir = pattern;
        d.ownsWorkDir = true;
    } else {
        d.workDir = d.options.workDir;
        fs::create_directories(d.workDir);
    }

    std::string operatorHost = plat::BuildSettings::shared().string("operatorHost", "ws.velmora.test");
    d.hostSettings["operatorHost"] = operatorHost;
    std::vector<std::string> hosts{plat::asciiLowercase(operatorHost)};
    // A host setting is passed on unchanged through settings(), whether or not a host name can be
    // read from it.
    for (const auto& [key, value] : plat::BuildSettings::shared().all().items()) {
        if (!isHostSetting(key)) continue;
        d.hostSettings[key] = value;
        // A prefix ("wlan.carrier-portal") is part of a name, not a host.
        if (key.find("Prefix") == std::string::npos) collectHosts(value, hosts);
    }
    for (const auto& extra : d.options.extraHosts) hosts.push_back(plat::asciiLowercase(extra));
    d.certificateHosts = certificateNames(hosts);

    d.http = std::make_unique<httplib::Server>();
    d.installHandlers(*d.http, "http");
    d.httpPort = d.bind(*d.http, d.options.httpPort);
    if (d.httpPort <= 0) throw std::runtime_error("simulator: cannot listen on the HTTP port");

    TestCertificates certificates;
    if (d.options.https) {
        certificates = makeTestCertificates(d.certificateHosts);
        d.https = makeTlsServer(certificates);
        d.installHandlers(*d.https, "https");
        d.httpsPort = d.bind(*d.https, d.options.httpsPort);
        if (d.httpsPort <= 0) throw std::runtime_error("simulator: cannot listen on the HTTPS port");
        // Only once both ports are ours, so a simulator that cannot start leaves another's files alone.
        d.caFile = writeTestCertificates(certificates, d.workDir);
    }

    // Later routes win, so moving an installer can change which one answers where two cover the
    // same path.
    d.webService = std::make_unique<WebService>(*this, operatorHost);
    d.captive = std::make_unique<CaptiveWorld>(*this, operatorHost);
    installWebPages(*this);
    installHugePictures(*this);
    installMapTiles(*this);
    installAdvertisingEndpoints(*this);
    installTourismEndpoints(*this);
    installDistrictEndpoints(*this);
    installFinanceEndpoints(*this);
    installCityFeedEndpoints(*this);
    installPortalEndpoints(*this);
    installPersonalEndpoints(*this);
    installFmEndpoints(*this);

    // Started last, so no request is answered from a half-filled route table.
    d.httpThread = d.run(*d.http);
    if (d.https) d.httpsThread = d.run(*d.https);
}

Simulator::~Simulator() {
    stop();
}

int Simulator::httpPort() const {
    return impl_->httpPort;
}
int Simulator::httpsPort() const {
    return impl_->httpsPort;
}
fs::path Simulator::caFile() const {
    return impl_->caFile;
}
fs::path Simulator::workDir() const {
    return impl_->workDir;
}
std::vector<std::string> Simulator::certificateHosts() const {
    return impl_->certificateHosts;
}

// May be called while the servers run; a request that already has its handler keeps it. Host and
// path are brought to the form serve() gives them, while the method is compared exactly.
void Simulator::route(const std::string& host, const std::string& method, const std::string& path,
                      Handler handler) {
    std::lock_guard lock(impl_->routesMutex);
    impl_->routes.push_back({plat::asciiLowercase(host), method, normalizedPath(path), std::move(handler)});
}

Journal& Simulator::journal() {
    return impl_->journal;
}

// The delay is read once when a request arrives, so requests already waiting keep the old one.
void Simulator::setResponseDelay(plat::Seconds delay) {
    std::lock_guard lock(impl_->stopMutex);
    impl_->responseDelay = delay;
}

bool Simulator::waitUnlessStopped(plat::Seconds duration) {
    return impl_->waitUnlessStopped(duration);
}

// The count changes under the mutex, so a waiter cannot test it and fall asleep between the change
// and the signal. Requests that arrive later start from the new count and are not released by this
// call.
void Simulator::releaseWaits() {
    {
        std::lock_guard lock(impl_->stopMutex);
        ++impl_->releases;
    }
    impl_->stopSignal.notify_all();
}

WebService& Simulator::webService() {
    return *impl_->webService;
}

CaptiveWorld& Simulator::captive() {
    return *impl_->captive;
}

plat::Json Simulator::settings() const {
    plat::Json settings = impl_->hostSettings;
    plat::Json connectTo = plat::Json::array();
    connectTo.push_back(":80:127.0.0.1:" + std::to_string(impl_->httpPort));
    // The finance service's news feed listens on its own port.
    connectTo.push_back(":888:127.0.0.1:" + std::to_string(impl_->httpPort));
    plat::Json caFiles = plat::Json::array();
    if (impl_->https) {
        connectTo.push_back(":443:127.0.0.1:" + std::to_string(impl_->httpsPort));
        caFiles.push_back(impl_->caFile.string());
    }
    settings["connectTo"] = connectTo;
    settings["caFiles"] = caFiles;
    return settings;
}

// An empty path means settings.json in the work folder, which goes away with the simulator if that
// folder is its own temporary one. The path written is returned.
fs::path Simulator::writeSettingsFile(fs::path path) const {
    if (path.empty()) path = impl_->workDir / "settings.json";
    if (!plat::writeFileAtomically(path, settings().dump(2) + "\n"))
        throw std::runtime_error("simulator: cannot write " + path.string());
    return path;
}

// The flag and the signal come first, because joining would otherwise wait for sleeping handlers.
// A second call finds nothing to join, which lets the destructor repeat it. A handler must not
// call this, as the join would wait for that very handler to finish.
void Simulator::stop() {
    Impl& d = *impl_;
    {
        std::lock_guard lock(d.stopMutex);
        d.stopped = true;
    }
    d.stopSignal.notify_all();
    if (d.http) d.http->stop();
    if (d.https) d.https->stop();
    if (d.httpThread.joinable()) d.httpThread.join();
    if (d.httpsThread.joinable()) d.httpsThread.join();
}

}  // namespace sim
