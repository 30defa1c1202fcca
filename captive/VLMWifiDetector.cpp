/*
 * Sends one request to the configured probe address and judges from redirects, status and body
 * whether the network is open, captive or unusable. detectWifiConnection opens a session with a
 * Probe as its delegate; the Probe notes the last redirect target and gathers the body until the
 * transfer ends. It then tests in a fixed order: carrier redirect, own portal redirect, status
 * 204, meta refresh in the page. The verdict is posted to the main loop. Both page readers accept
 * only captured text that parses as a URL.
 */
#include "captive/VLMWifiDetector.h"

#include <sys/utsname.h>
#include "platform/text/AsciiText.h"

#include <cctype>

#include "module/common/PortalAddress.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Bundle.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/Log.h"
#include "platform/net/HttpSession.h"
#include "platform/net/Url.h"
#include "platform/text/Regex.h"
#include "platform/text/TextEncoding.h"

namespace {

constexpr plat::Seconds kProbeTimeout{30.0};

// What the platform's URL type accepts: an absolute address or a relative reference, written only
// with the characters an address may hold.
bool parsesAsURL(const std::string& text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The unsigned type puts bytes from 0x80 up above 0x7f instead of below zero. Non-ASCII
        // text is thus refused unless it is percent-encoded.
        auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c >= 0x7f ||
            std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
        // A percent sign needs two hex digits after it. In "a%2" the sign is at index 1, so i + 2
        // is 3, the size, and the test ends before it reads past the text.
        if (c == '%' && (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                         !std::isxdigit(static_cast<unsigned char>(text[i + 2]))))
            return false;
    }
    if (plat::Url::parse(text)) return true;
    // A relative reference is resolved against a stand-by base. Only whether that works matters;
    // the resolved address is dropped.
    static const auto base = plat::Url::parse("http://localhost/");
    return base && plat::Url::resolve(text, *base).has_value();
}

// Puts a backslash before each character with a meaning in a pattern, so that a setting matches
// literally: "wlan.a" becomes "wlan\.a", whose dot no longer matches any character.
std::string escapeForPattern(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// Goes on to later matches when the text captured by an earlier one is not a URL. A pattern that
// could not be made, or a missing page, gives nothing.
std::optional<std::string> firstURLGroup(const std::optional<plat::Regex>& regex,
                                         const std::optional<std::string>& html) {
    if (!regex || !html) return std::nullopt;
    for (const auto& match : regex->matches(*html)) {
        if (match.groups.size() > 1 && match.groups[1] && parsesAsURL(*match.groups[1]))
            return match.groups[1];
    }
    return std::nullopt;
}

std::string userAgent() {
    // Zeroed first, so the fields read as empty strings should uname fail.
    struct utsname system {};
    uname(&system);
    return fmt::format("{}/{} ({}; iOS {}; Scale/{:.2f})", plat::Bundle::executableName(),
                       plat::Bundle::shortVersionString(), system.machine, system.release, 2.0);
}

}  // namespace

// The redirect and data steps only collect; the verdict is given in the completion step alone.
class VLMWifiDetector::Probe final : public plat::HttpSessionDelegate {
public:
    explicit Probe(DetectCallback callback) : detectCallback_(std::move(callback)) {}

    std::optional<plat::HttpRequest> willPerformHttpRedirection(plat::HttpTask&,
                                                                const plat::HttpResponse& response,
                                                                plat::HttpRequest proposed) override {
        LOG_DEBUG("willPerformHttpRedirection");
        auto location = response.header("Location");
        // A missing or unusable Location keeps the previous target, so after several hops the last
        // usable one counts. The proposed request is returned either way, which lets the transfer
        // go on to the final page.
        if (location && parsesAsURL(*location)) {
            LOG_INFO("willPerformHttpRedirection - find redirection url from http header: {}", *location);
            lastRedirectionUrl_ = *location;
        }
        return proposed;
    }

    bool didReceiveResponse(plat::HttpTask&, const plat::HttpResponse&) override {
        LOG_DEBUG("didReceiveResponse");
        return true;
    }

    void didReceiveData(plat::HttpTask&, std::string_view data) override {
        LOG_DEBUG("didReceiveData");
        // The body may come in pieces. Decoding waits for the end, since a character of several
        // bytes can be split between two of them.
        receivedData_.append(data);
    }

    void didCompleteWithError(plat::HttpTask& task, const std::optional<plat::Error>& error) override {
        LOG_DEBUG("didCompleteWithError");
        if (error) {
            LOG_ERROR("didCompleteWithError - error: {{domain: {}, code: {}, reason: {}}}", error->domain,
                      error->code, error->localizedFailureReason);
            // A transport error outweighs a portal redirect seen earlier in the same probe.
            performCallbackOnMainThreadWithRedirectionURL(std::nullopt, VLMWifiState::NoAccess, std::nullopt);
        } else {
            auto response = task.response();
            // Without a response the status counts as 0, which cannot pass for 204; redirect and
            // page then decide.
            complete(response ? response->statusCode : 0);
        }
        // The session was made for this one task, so it is closed on success and on error alike.
        if (auto session = task.session()) session->finishTasksAndInvalidate();
    }

    void didBecomeInvalid(plat::HttpSession&) override { LOG_DEBUG("didBecomeInvalid"); }

private:
    void complete(int statusCode) {
        std::optional<std::string> html;
        // UTF-8 goes first because its strict form rarely fits other encodings, while GB18030
        // would read many UTF-8 bytes as different characters. If the second decoding fails too,
        // `html` holds nothing.
        if (plat::isValidUTF8(receivedData_))
            html = receivedData_;
        else
            html = plat::decodeToUTF8(receivedData_, "GB18030");

        const PortalFamily family = PortalAddress::classify(lastRedirectionUrl_.value_or("")).family();
        // Here the redirect target is not the address to report: the login address must be found
        // in the page's script. If it is not there, the verdict is NoAccess whatever the status.
        if (family == PortalFamily::Carrier) {
            auto url = getScriptRedirectionFromHTML(html);
            performCallbackOnMainThreadWithRedirectionURL(
                url, url ? VLMWifiState::Captive : VLMWifiState::NoAccess, std::nullopt);
            return;
        }
        // Needs no page at all: the redirect target itself is reported. This stands before the
        // status test, so a redirect to an own portal outweighs a 204.
        if (isOwnPortalFamily(family)) {
            performCallbackOnMainThreadWithRedirectionURL(lastRedirectionUrl_, VLMWifiState::Captive,
                                                          std::nullopt);
            return;
        }
        // 204 means an answer without content, which the probe takes as proof of open access once
        // both kinds of portal redirect are ruled out.
        if (statusCode == 204) {
            performCallbackOnMainThreadWithRedirectionURL(std::nullopt, VLMWifiState::Online, std::nullopt);
            return;
        }
        if (!html) {
            LOG_DEBUG("complete - html is nil");
            performCallbackOnMainThreadWithRedirectionURL(std::nullopt, VLMWifiState::NoAccess, std::nullopt);
            return;
        }
        // Any other status ends here, 200 included. An ordinary page without a matching refresh is
        // NoAccess, not Online.
        auto url = getRefreshRedirectionFromHTML(html);
        performCallbackOnMainThreadWithRedirectionURL(
            url, url ? VLMWifiState::Captive : VLMWifiState::NoAccess, std::nullopt);
    }

    // The result leaves this queue as a copy; nothing of the probe is touched on the main loop.
    void performCallbackOnMainThreadWithRedirectionURL(const std::optional<std::string>& url,
                                                       VLMWifiState state,
                                                       const std::optional<std::string>& message) {
        receivedData_.clear();
        // An empty callback is allowed; the verdict is then dropped.
        if (!detectCallback_) return;
        plat::dispatchMain(plat::bindOnce(std::move(detectCallback_), url, state, message));
    }

    DetectCallback detectCallback_;
    // The target of the last redirect as written in its Location (it may be relative).
    std::optional<std::string> lastRedirectionUrl_;
    // The final answer's body.
    plat::Data receivedData_;
};

VLMWifiDetector::VLMWifiDetector() = default;
VLMWifiDetector::~VLMWifiDetector() = default;

std::shared_ptr<VLMWifiDetector> VLMWifiDetector::create() {
    return std::make_shared<VLMWifiDetector>();
}

std::shared_ptr<plat::DispatchQueue> VLMWifiDetector::sharedOperationQueue() {
    // Allocated once and never freed, so the queue is not destroyed at exit while network steps
    // may still need it.
    static auto* queue =
        new std::shared_ptr<plat::DispatchQueue>(plat::DispatchQueue::concurrent("GlobalWifiDetectorQueue"));
    return *queue;
}

void VLMWifiDetector::detectWifiConnection(DetectCallback callback) {
    // A bad setting is reported through the main loop like any other verdict, and no session is
    // made.
    auto probe = plat::Url::parse(plat::BuildSettings::shared().string("probeURL"));
    if (!probe) {
        LOG_ERROR("detectWifiConnection - the probe address setting is not a URL");
        if (callback)
            plat::dispatchMain(
                plat::bindOnce(std::move(callback), std::nullopt, VLMWifiState::NoAccess, std::nullopt));
        return;
    }
    session_ =
        plat::HttpSession::create(plat::HttpSessionConfiguration::ephemeralConfiguration(),
                                  std::make_shared<Probe>(std::move(callback)), sharedOperationQueue());
    plat::HttpRequest request(*probe);
    // A cached answer would describe the network of an earlier probe instead of the present one.
    request.cachePolicy = plat::CachePolicy::ReloadIgnoringLocalCacheData;
    request.timeoutInterval = kProbeTimeout;
    request.headers.set("User-Agent", userAgent());
    session_->dataTask(std::move(request))->resume();
    LOG_DEBUG("detectWifiConnection - start detecting network");
}

std::optional<std::string> VLMWifiDetector::getRefreshRedirectionFromHTML(
    const std::optional<std::string>& html) {
    // The setting is read on each call, so this pattern is rebuilt each time, unlike the constant
    // one for scripts. The captured address must contain the prefix; letter case is ignored.
    auto prefix = escapeForPattern(plat::BuildSettings::shared().string("carrierPortalHostPrefix"));
    auto regex = plat::Regex::make("<[ ]*META[ ]+HTTP-EQUIV[ ]*=[ ]*\"Refresh\".*URL=(.*" + prefix + ".*)\">",
                                   plat::Regex::CaseInsensitive);
    return firstURLGroup(regex, html);
}

std::optional<std::string> VLMWifiDetector::getScriptRedirectionFromHTML(
    const std::optional<std::string>& html) {
    // The captured text must contain "tportal". A script that sets window.location.href =
    // "/tportal/login" yields /tportal/login, so the result may be relative.
    static const auto regex = plat::Regex::make(
        "window[ ]*\\.[ ]*location[ ]*\\.[ ]*href[ ]*=[ ]*\"(.*tportal.*)\"", plat::Regex::CaseInsensitive);
    return firstURLGroup(regex, html);
}
