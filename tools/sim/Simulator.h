#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/Time.h"

// The local simulator of everything outside the phone. It listens on 127.0.0.1 (free ports by
// default), plain HTTP and HTTPS, and tells its virtual hosts apart by the Host header. Tests start it
// in-process; `velmora-sim` runs it as a process for the demo. Each connection serves one request
// ("Connection: close"), so stopping never waits for idle clients.
namespace sim {

class WebService;
class CaptiveWorld;

// Header names are compared without regard to case.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, CaseInsensitiveLess>;

struct Request {
    std::string method;
    std::string scheme;  // "http" or "https"
    std::string host;    // the Host header without the port, lower case
    std::string path;    // as sent (not percent-decoded), without the query
    std::string query;   // raw, without "?"
    Headers headers;
    std::string body;

    std::string header(const std::string& name) const;  // "" when absent
    // A form value of the query or of a form-encoded body, percent-decoded.
    std::optional<std::string> formValue(const std::string& name) const;
};

struct Response {
    int status = 200;
    Headers headers;
    std::string body;
    std::string contentType = "text/plain";
    // Sends `body` up to this offset and the rest only once the waits of this request end
    // (Simulator::releaseWaits or stop); a range that starts at or after it is not held.
    std::optional<std::size_t> heldFrom;
    // Sends `body` in chunks, without a Content-Length, so that the client learns its size only by
    // reading it.
    bool chunked = false;

    static Response json(const plat::Json& value, int status = 200);
    static Response text(std::string body, std::string contentType = "text/plain", int status = 200);
    static Response redirect(const std::string& location, int status = 302);
};

using Handler = std::function<Response(const Request&)>;

// Every request the simulator received, in order of arrival.
class Journal {
public:
    std::vector<Request> all() const;
    std::size_t size() const;
    // The newest request with this method (and host, when given); throws std::out_of_range if none.
    Request last(const std::string& method, const std::string& host = "") const;
    // Method "*" matches any; `path` matches like a route's (a trailing "*" for a prefix).
    std::vector<Request> matching(const std::string& method, const std::string& path) const;
    void clear();
    void add(Request request);
    // Waits until `predicate` holds for the requests received so far, looking again as each one
    // arrives (for a test whose requests come from another thread or process); false when `timeout`
    // passes first. The predicate runs with the journal locked: it must not call the journal.
    bool waitFor(const std::function<bool(const std::vector<Request>&)>& predicate,
                 plat::Seconds timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Request> requests_;
};

struct Options {
    bool https = true;
    int httpPort = 0;  // 0: a free port
    int httpsPort = 0;
    // Where the CA, certificates and settings file go; a temporary folder (removed at the end) when empty.
    std::filesystem::path workDir;
    // Host names the HTTPS certificate covers besides those of the settings ("*.name" wildcards cover
    // one label).
    std::vector<std::string> extraHosts;
};

class Simulator {
public:
    // Listening when it returns; throws std::runtime_error when a port is busy or the keys cannot be
    // made or written.
    explicit Simulator(Options options = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    int httpPort() const;
    int httpsPort() const;
    // The test certificate authority that signed the HTTPS certificates (PEM).
    std::filesystem::path caFile() const;
    std::filesystem::path workDir() const;
    // The host names the HTTPS certificate covers.
    std::vector<std::string> certificateHosts() const;

    // Serves `method` (or "*" for any) on `path` of virtual host `host` (or "*" for any host). A path
    // ending in "*" matches every path with that prefix; "api/x" means "/api/x". GET routes answer HEAD
    // too. Later routes win over earlier ones. Handlers run on the server's threads; one that throws
    // answers 500. Unrouted requests get 404.
    void route(const std::string& host, const std::string& method, const std::string& path, Handler handler);

    Journal& journal();
    // Holds every answer back this long (real time); stop() and releaseWaits() cut the wait short.
    void setResponseDelay(plat::Seconds delay);
    // Waits this long in real time unless stop() or releaseWaits() comes first (for handlers that
    // answer slowly); false when stopped.
    bool waitUnlessStopped(plat::Seconds duration);
    // Ends the response delays and waits of every request already in the journal (and the waits of
    // other threads now in progress) as if their time had passed; later requests wait as usual. Tests
    // hold answers back with a long delay and let them go when they choose: a request still on its way
    // is not reached, so wait for it in the journal, or end the delay before releasing.
    void releaseWaits();

    // The operator's web service, a virtual host installed at start.
    WebService& webService();
    // The probe address and the captive portals, installed at start.
    CaptiveWorld& captive();

    // The settings (connectTo, caFiles, hosts) that point every host of the system at this simulator.
    plat::Json settings() const;
    // Writes settings() to `path` (default: workDir/settings.json) and returns the path.
    std::filesystem::path writeSettingsFile(std::filesystem::path path = {}) const;

    // Stops listening, cuts every wait short and returns once the answers in progress are out, so no
    // handler runs afterwards. Never from a handler. The destructor stops too.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
