#include "captive/VLMWifiDetector.h"

#include "platform/AsciiText.h"
#include <sys/utsname.h>

#include <algorithm>
#include <cctype>

#include "platform/Bundle.h"
#include "platform/BuildSettings.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/Regex.h"
#include "platform/TextEncoding.h"
#include "platform/Url.h"
#include "platform/net/HttpSession.h"

namespace {

constexpr plat::Seconds kProbeTimeout{30.0};

std::optional<std::string> hostOf(const std::optional<std::string>& url) {
    if (!url || url->empty()) return std::nullopt;
    auto parsed = plat::Url::parse(*url);
    if (!parsed || parsed->host().empty()) return std::nullopt;
    return plat::asciiLowercase(parsed->host());
}

// A portal pattern is a whole domain name: the host is that domain or lies below it. A substring test
// would hand the account to any host that merely contains a portal's name.
bool hostMatchesDomain(const std::string& host, std::string pattern) {
    pattern = plat::asciiLowercase(std::move(pattern));
    if (pattern.empty()) return false;
    if (host == pattern) return true;
    return host.size() > pattern.size() && host.compare(host.size() - pattern.size(), pattern.size(), pattern) == 0 &&
           host[host.size() - pattern.size() - 1] == '.';
}

// What the platform's URL type accepts: an absolute address or a relative reference, written only
// with the characters an address may hold.
bool parsesAsURL(const std::string& text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c >= 0x7f || std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
        if (c == '%' && (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                         !std::isxdigit(static_cast<unsigned char>(text[i + 2]))))
            return false;
    }
    if (plat::Url::parse(text)) return true;
    static const auto base = plat::Url::parse("http://localhost/");
    return base && plat::Url::resolve(text, *base).has_value();
}

std::string escapeForPattern(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::optional<std::string> firstURLGroup(const std::optional<plat::Regex>& regex, const std::optional<std::string>& html) {
    if (!regex || !html) return std::nullopt;
    for (const auto& match : regex->matches(*html)) {
        if (match.groups.size() > 1 && match.groups[1] && parsesAsURL(*match.groups[1])) return match.groups[1];
    }
    return std::nullopt;
}

std::string userAgent() {
    struct utsname system {};
    uname(&system);
    return fmt::format("{}/{} ({}; iOS {}; Scale/{:.2f})", plat::Bundle::executableName(),
                       plat::Bundle::shortVersionString(), system.machine, system.release, 2.0);
}

}  // namespace

class VLMWifiDetector::SessionDelegate final : public plat::HttpSessionDelegate {
public:
    explicit SessionDelegate(std::shared_ptr<VLMWifiDetector> detector) : detector_(std::move(detector)) {}

    std::optional<plat::HttpRequest> willPerformHttpRedirection(plat::HttpTask&, const plat::HttpResponse& response,
                                                                plat::HttpRequest proposed) override {
        LOG_DEBUG("willPerformHttpRedirection");
        auto location = response.header("Location");
        if (location && parsesAsURL(*location)) {
            LOG_INFO("willPerformHttpRedirection - find redirection url from http header: {}", *location);
            detector_->lastRedirectionUrl = *location;
        }
        return proposed;
    }

    bool didReceiveResponse(plat::HttpTask&, const plat::HttpResponse&) override {
        LOG_DEBUG("didReceiveResponse");
        return true;
    }

    void didReceiveData(plat::HttpTask&, std::string_view data) override {
        LOG_DEBUG("didReceiveData");
        detector_->receivedData.append(data);
    }

    void didCompleteWithError(plat::HttpTask& task, const std::optional<plat::Error>& error) override {
        LOG_DEBUG("didCompleteWithError");
        auto response = task.response();
        detector_->complete(response ? response->statusCode : 0, error.has_value(),
                            error ? error->localizedFailureReason : std::string());
        if (auto session = task.session()) session->finishTasksAndInvalidate();
    }

    void didBecomeInvalid(plat::HttpSession&) override { LOG_DEBUG("didBecomeInvalid"); }

private:
    std::shared_ptr<VLMWifiDetector> detector_;
};

VLMWifiDetector::VLMWifiDetector() = default;
VLMWifiDetector::~VLMWifiDetector() = default;

std::shared_ptr<VLMWifiDetector> VLMWifiDetector::create() { return std::make_shared<VLMWifiDetector>(); }

std::shared_ptr<plat::DispatchQueue> VLMWifiDetector::sharedOperationQueue() {
    static auto* queue = new std::shared_ptr<plat::DispatchQueue>(plat::DispatchQueue::concurrent("GlobalWifiDetectorQueue"));
    return *queue;
}

void VLMWifiDetector::detectWifiConnection(DetectCallback callback) {
    detectCallback_ = std::move(callback);
    receivedData.clear();
    lastRedirectionUrl.reset();

    auto probe = plat::Url::parse(plat::BuildSettings::shared().string("probeURL"));
    session_ = plat::HttpSession::create(plat::HttpSessionConfiguration::ephemeralConfiguration(),
                                         std::make_shared<SessionDelegate>(shared_from_this()), sharedOperationQueue());
    if (!probe) {
        LOG_ERROR("detectWifiConnection - the probe address setting is not a URL");
        complete(0, true, "bad probe address");
        session_->finishTasksAndInvalidate();
        return;
    }
    plat::HttpRequest request(*probe);
    request.cachePolicy = plat::CachePolicy::ReloadIgnoringLocalCacheData;
    request.timeoutInterval = kProbeTimeout;
    request.headers.set("User-Agent", userAgent());
    session_->dataTask(std::move(request))->resume();
    LOG_DEBUG("detectWifiConnection - start detecting network");
}

void VLMWifiDetector::complete(int statusCode, bool transportError, const std::string& errorDescription) {
    if (transportError) {
        LOG_ERROR("complete - error: {}", errorDescription);
        performCallbackOnMainThreadWithRedirectionURL(std::nullopt, VLMWifiStateNoAccess, std::nullopt);
        return;
    }
    std::optional<std::string> html;
    if (plat::isValidUTF8(receivedData)) html = receivedData;
    else html = plat::decodeToUTF8(receivedData, "GB18030");

    switch (determineWhichCarrierCompany(lastRedirectionUrl)) {
        case VLMCarrierCompanyCarrier: {
            auto url = getScriptRedirectionFromHTML(html);
            performCallbackOnMainThreadWithRedirectionURL(url, url ? VLMWifiStateCaptive : VLMWifiStateNoAccess,
                                                          std::nullopt);
            return;
        }
        case VLMCarrierCompanyVelmora:
        case VLMCarrierCompanyVelmoraThird:
        case VLMCarrierCompanyVelmoraFourth:
            performCallbackOnMainThreadWithRedirectionURL(lastRedirectionUrl, VLMWifiStateCaptive, std::nullopt);
            return;
        case VLMCarrierCompanyUnknown:
            break;
    }
    if (statusCode == 204) {
        performCallbackOnMainThreadWithRedirectionURL(std::nullopt, VLMWifiStateOnline, std::nullopt);
        return;
    }
    if (!html) {
        LOG_DEBUG("complete - html is nil");
        performCallbackOnMainThreadWithRedirectionURL(std::nullopt, VLMWifiStateNoAccess, std::nullopt);
        return;
    }
    auto url = getRefreshRedirectionFromHTML(html);
    performCallbackOnMainThreadWithRedirectionURL(url, url ? VLMWifiStateCaptive : VLMWifiStateNoAccess, std::nullopt);
}

void VLMWifiDetector::performCallbackOnMainThreadWithRedirectionURL(const std::optional<std::string>& url,
                                                                    VLMWifiState state,
                                                                    const std::optional<std::string>& message) {
    if (!detectCallback_) return;
    plat::dispatchMain([self = shared_from_this(), url, state, message] {
        auto callback = std::move(self->detectCallback_);
        self->detectCallback_ = nullptr;
        self->receivedData.clear();
        if (callback) std::move(callback)(url, state, message);
    });
}

VLMCarrierCompany VLMWifiDetector::determineWhichCarrierCompany(const std::optional<std::string>& url) {
    auto host = hostOf(url);
    if (!host) return VLMCarrierCompanyUnknown;
    const plat::Json& table = plat::BuildSettings::shared().value("portalHostTable");
    if (!table.is_array()) return VLMCarrierCompanyUnknown;
    for (const auto& row : table) {
        if (!row.is_array() || row.size() != 2 || !row[0].is_array() || !row[1].is_number_integer()) continue;
        for (const auto& pattern : row[0]) {
            if (pattern.is_string() && hostMatchesDomain(*host, pattern.get<std::string>()))
                return static_cast<VLMCarrierCompany>(row[1].get<int>());
        }
    }
    return VLMCarrierCompanyUnknown;
}

bool VLMWifiDetector::isTestEnvironment(const std::optional<std::string>& url) {
    auto testHost = plat::asciiLowercase(plat::BuildSettings::shared().string("testPortalHost"));
    auto host = hostOf(url);
    return !testHost.empty() && host && *host == testHost;
}

std::optional<std::string> VLMWifiDetector::getRefreshRedirectionFromHTML(const std::optional<std::string>& html) {
    auto prefix = escapeForPattern(plat::BuildSettings::shared().string("carrierPortalHostPrefix"));
    auto regex = plat::Regex::make(
        "<[ ]*META[ ]+HTTP-EQUIV[ ]*=[ ]*\"Refresh\".*URL=(.*" + prefix + ".*)\">", plat::Regex::CaseInsensitive);
    return firstURLGroup(regex, html);
}

std::optional<std::string> VLMWifiDetector::getScriptRedirectionFromHTML(const std::optional<std::string>& html) {
    static const auto regex = plat::Regex::make("window[ ]*\\.[ ]*location[ ]*\\.[ ]*href[ ]*=[ ]*\"(.*tportal.*)\"",
                                                plat::Regex::CaseInsensitive);
    return firstURLGroup(regex, html);
}
