/*
 * Logs a user in to a captive portal, logs off and requests passwords, by HTTP requests whose XML
 * replies are read into message objects. A login first GETs the redirection address, takes the
 * login address from that reply and then POSTs the credentials to it. A password request starts
 * with the same kind of GET, but only to rule out a wrong access point, before it POSTs the phone
 * number to a configured host. The public methods wrap the callbacks for the main loop and choose
 * the session; the private post methods rely on both being done already.
 */
#include "captive/VLMCNETWisprAuthenticationManager.h"

#include "captive/ResponseText.h"
#include "captive/UnsafeURLSession.h"
#include "captive/WisprRequest.h"
#include "captive/WisprXml.h"
#include "module/account/VLMAuthResultInfo.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Log.h"
#include "platform/net/HttpSession.h"

namespace {

constexpr plat::Seconds kRequestTimeout{40.0};
constexpr plat::Seconds kLogoffTimeout{20.0};
constexpr long long kWrongAccessPoint = 160;

// Every request of this client is built here, so all of them carry the same User-Agent. When
// makeWisprRequest gives no request, the empty optional is passed through, and the callers hand it
// on to fetchWisprText instead of answering for themselves.
std::optional<plat::HttpRequest> carrierRequest(const std::string& url, const std::string& method,
                                                plat::Seconds timeout = kRequestTimeout) {
    auto request = makeWisprRequest(url, method, timeout);
    if (request) request->headers.set("User-Agent", "VLM+WLAN");
    return request;
}

}  // namespace

// The request handlers call shared_from_this(), which throws std::bad_weak_ptr on an object that
// no shared_ptr owns. An instance made on the stack would therefore fail at its first request,
// although the constructor is public.
std::shared_ptr<VLMCNETWisprAuthenticationManager> VLMCNETWisprAuthenticationManager::create() {
    return std::make_shared<VLMCNETWisprAuthenticationManager>();
}

std::optional<std::string> VLMCNETWisprAuthenticationManager::extractURLWrapper(
    const std::optional<std::string>& text) {
    // The leading :: picks the free function; without it the name would find this method again and
    // recurse without end.
    return ::extractURLWrapper(text);
}

void VLMCNETWisprAuthenticationManager::sendAuthenticationData(const std::string& redirectionURL,
                                                               const std::string& phoneNumber,
                                                               const std::string& password,
                                                               LoginCallback callback) {
    LOG_INFO("sendAuthenticationData - redirectionURL {}", redirectionURL);
    // Wrapped before the first request starts, so that each exit below, and postLogin later, can
    // call it straight from the session's queue.
    callback = deliveredOnMainLoop(std::move(callback));
    auto session = wisprSharedSession();
    fetchWisprText(
        session, carrierRequest(redirectionURL, "GET"), "sendAuthenticationData",
        [self = shared_from_this(), session, phoneNumber, password,
         callback = std::move(callback)](const WisprReply& fetched) mutable {
            // An error is only logged; whether the login goes on depends on the text alone.
            if (fetched.error)
                LOG_INFO("sendAuthenticationData - faild with error {}", describeWisprError(*fetched.error));
            const auto& text = fetched.text;
            if (!text) return std::move(callback)(false, VLMCaptiveErrorNetwork, std::nullopt, std::nullopt);
            VLMCNETWisprRedirectObject redirect;
            redirect.readFromXMLString(text);
            // Tested before the login address, so that a wrong access point gets its own error
            // code even when the reply has no login address, which would otherwise end it as a
            // network error.
            if (redirect.responseCode == kWrongAccessPoint) {
                LOG_ERROR(
                    "sendAuthenticationData - sendAuthenticationData responseCode 160, wrong access "
                    "point, operation failed.");
                return std::move(callback)(false, VLMCaptiveErrorWrongAccessPoint, std::nullopt,
                                           std::nullopt);
            }
            // The address may come inside a wrapper, which is taken off first. What is left must
            // have at least two characters; an empty or one-character result counts as no address.
            auto loginURL = ::extractURLWrapper(redirect.loginURL);
            if (!loginURL || loginURL->size() < 2) {
                LOG_INFO("sendAuthenticationData - the redirect message has no login address");
                return std::move(callback)(false, VLMCaptiveErrorNetwork, std::nullopt, std::nullopt);
            }
            self->postLogin(session, *loginURL, phoneNumber + "@telecom.static@vlm", password,
                            std::move(callback));
        });
}

// Enters at the second step, for a caller that already has the login address. The user name is
// sent exactly as given, without the suffix that sendAuthenticationData adds, so the caller must
// supply the complete name.
void VLMCNETWisprAuthenticationManager::doAuthenticationToURL(const std::string& loginURL,
                                                              const std::string& username,
                                                              const std::string& password,
                                                              LoginCallback callback) {
    postLogin(wisprSharedSession(), loginURL, username, password, deliveredOnMainLoop(std::move(callback)));
}

// Both login paths meet here. The callback must already be wrapped by deliveredOnMainLoop, because
// the handler below calls it directly on the session's queue.
void VLMCNETWisprAuthenticationManager::postLogin(const std::shared_ptr<plat::HttpSession>& session,
                                                  const std::string& loginURL, const std::string& username,
                                                  const std::string& password, LoginCallback callback) {
    LOG_INFO("doAuthenticationToURL");
    // The address usually comes out of a portal's reply, so it is judged before the name and
    // password are put into any request. Moving this check after the request is built and sent
    // would give the credentials away first.
    if (auto problem = credentialAddressProblem(PortalAddress::classify(loginURL))) {
        LOG_WARN("doAuthenticationToURL - the login address {}; nothing sent", *problem);
        // Queued instead of called here, so that a refused address reaches the callback in the
        // same asynchronous way as a failed request, not from inside the caller's own call.
        session->delegateQueue()->async(
            plat::bindOnce(std::move(callback), false, VLMCaptiveErrorNetwork, std::nullopt, std::nullopt));
        return;
    }
    auto request = carrierRequest(loginURL, "POST");
    if (request) {
        setWisprFormBody(*request, {{"button", "Login"},
                                    {"FNAME", "0"},
                                    {"OriginatingServer", loginURL},
                                    {"UserName", username},
                                    {"PassWord", password}});
    }
    fetchWisprText(
        session, std::move(request), "doAuthenticationToURL",
        [self = shared_from_this(), callback = std::move(callback)](const WisprReply& fetched) mutable {
            if (fetched.error)
                LOG_INFO("doAuthenticationToURL - faild with error {}", describeWisprError(*fetched.error));
            const auto& text = fetched.text;
            if (!text) return std::move(callback)(false, VLMCaptiveErrorNetwork, std::nullopt, std::nullopt);
            VLMCNETWisprAuthenticationObject reply;
            reply.readFromXMLString(text);
            // The code decides three ways. 50 is success and passes on the message and the
            // unwrapped logoff address; 100 is a rejection and passes on only the portal's
            // message; anything else, say 70, ends as a network error without a message.
            if (reply.responseCode == 50)
                return std::move(callback)(true, VLMCaptiveErrorNone, reply.replyMessage,
                                           ::extractURLWrapper(reply.logoffURL));
            LOG_INFO("doAuthenticationToURL - failed with code {}", reply.responseCode);
            if (reply.responseCode == 100)
                return std::move(callback)(false, VLMCaptiveErrorRejected, reply.replyMessage, std::nullopt);
            std::move(callback)(false, VLMCaptiveErrorNetwork, std::nullopt, std::nullopt);
        });
}

void VLMCNETWisprAuthenticationManager::sendLogoffRequest(const std::optional<std::string>& logoffURL) {
    // A missing address turns into an empty text and is classified like any other.
    sendLogoffRequest(PortalAddress::classify(logoffURL.value_or("")));
}

void VLMCNETWisprAuthenticationManager::sendLogoffRequest(const PortalAddress& logoff,
                                                          plat::OnceCallback<void()> ended) {
    LOG_INFO("sendLogoffRequest - logoff URL {}", logoff.text());
    ended = deliveredOnMainLoop(std::move(ended));
    // The reply text is not read, so a logoff the portal answers with a refusal ends just like an
    // accepted one. `ended` tells that the attempt is over, not that it worked.
    fetchWisprText(
        wisprSharedSession(), carrierRequest(logoff.text(), "GET", kLogoffTimeout), "sendLogoffRequest",
        [self = shared_from_this(), ended = std::move(ended)](const WisprReply& fetched) mutable {
            if (fetched.error)
                LOG_INFO("sendLogoffRequest - faild with error {}", describeWisprError(*fetched.error));
            std::move(ended)();
        });
}

void VLMCNETWisprAuthenticationManager::startGetPasswordRequestAt(const std::string& redirectionURL,
                                                                  const std::string& phoneNumber,
                                                                  GetPasswordCallback callback) {
    LOG_INFO("startGetPasswordRequestAt - redirectionURL {}", redirectionURL);
    callback = deliveredOnMainLoop(std::move(callback));
    // Settings and session are taken here, on the caller's thread.
    auto session = wisprSharedSession();
    auto serviceHost = plat::BuildSettings::shared().string("carrierPasswordHost");
    fetchWisprText(
        session, carrierRequest(redirectionURL, "GET"), "startGetPasswordRequestAt",
        [self = shared_from_this(), session, serviceHost, phoneNumber,
         callback = std::move(callback)](const WisprReply& fetched) mutable {
            if (fetched.error)
                LOG_INFO("startGetPasswordRequestAt - failed with error {}",
                         describeWisprError(*fetched.error));
            const auto& text = fetched.text;
            if (!text) return std::move(callback)(VLMCaptivePasswordFailed, std::nullopt);
            VLMCNETWisprRedirectObject redirect;
            redirect.readFromXMLString(text);
            // This is the only use made of the first reply; its login address is ignored, since
            // the password service has its own configured host.
            if (redirect.responseCode == kWrongAccessPoint)
                return std::move(callback)(VLMCaptivePasswordWrongAccessPoint, std::nullopt);
            // The callback can run only once but is needed by two handlers, so it is split into
            // two halves. postGetPassword runs just one of its handlers, and so just one half.
            auto [onReply, onFailure] = plat::splitOnce(std::move(callback));
            self->postGetPassword(
                session, serviceHost, phoneNumber,
                [callback = std::move(onReply)](const VLMCNETWisprGetPasswordObject& reply) mutable {
                    // A Code without digits reads 0, which would report a failure as sent.
                    const bool sent = reply.code == 0 && !reply.codeHasNoDigits;
                    // A Code of "0" reports sent, while "5" reports failed. The service's own
                    // message is not passed on in either case.
                    std::move(callback)(sent ? VLMCaptivePasswordSent : VLMCaptivePasswordFailed,
                                        std::nullopt);
                },
                plat::bindOnce(std::move(onFailure), VLMCaptivePasswordFailed, std::nullopt));
        });
}

// Goes straight to the service without the access point check. `success` means only that a reply
// text arrived: the caller must judge `code` and `codeHasNoDigits` itself, as
// startGetPasswordRequestAt does.
void VLMCNETWisprAuthenticationManager::sendGetPasswordRequest(const std::string& phoneNumber,
                                                               GetPasswordSuccess success,
                                                               GetPasswordFailure failure) {
    postGetPassword(wisprSharedSession(), plat::BuildSettings::shared().string("carrierPasswordHost"),
                    phoneNumber, deliveredOnMainLoop(std::move(success)),
                    deliveredOnMainLoop(std::move(failure)));
}

// Expects callbacks that may run on the session's queue; both callers pass handlers that end in
// main loop delivery.
void VLMCNETWisprAuthenticationManager::postGetPassword(const std::shared_ptr<plat::HttpSession>& session,
                                                        const std::string& host,
                                                        const std::string& phoneNumber,
                                                        GetPasswordSuccess success,
                                                        GetPasswordFailure failure) {
    // Without a configured host no request is built, rather than one to an address with an empty
    // host part. The empty optional still goes to fetchWisprText, so the outcome arrives through
    // the handler below.
    auto request = host.empty() ? std::nullopt : carrierRequest("https://" + host + "/indivi_getpwd", "POST");
    if (request)
        setWisprFormBody(*request, {{"userName", phoneNumber}, {"areaName", "vlm"}, {"accessType", "1"}});
    fetchWisprText(session, std::move(request), "sendGetPasswordRequest",
                   [self = shared_from_this(), success = std::move(success),
                    failure = std::move(failure)](const WisprReply& fetched) mutable {
                       if (fetched.error)
                           LOG_INFO("sendGetPasswordRequest - failed with error {}",
                                    describeWisprError(*fetched.error));
                       const auto& text = fetched.text;
                       if (!text) return std::move(failure)();
                       VLMCNETWisprGetPasswordObject reply;
                       reply.readFromXMLString(text);
                       std::move(success)(reply);
                   });
}
