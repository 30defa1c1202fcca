/*
 * Talks to a portal in two steps: a GET fetches the redirect message, then a POST to an address
 * named in that message carries the login or the phone number. The public methods wrap the
 * caller's callback for the main loop once, and the private post methods expect it already
 * wrapped. The session is chosen at the start and used for both steps, so changing
 * allowsInvalidCert midway does not affect a request under way. Addresses are resolved against the
 * one their message came from, and checked before personal data is sent. Logoff is a single POST
 * of its own.
 */
#include "captive/VLMCustomWisprAuthenticationManager.h"

#include "captive/ResponseText.h"
#include "captive/UnsafeURLSession.h"
#include "captive/WisprRequest.h"
#include "captive/WisprXml.h"
#include "module/account/VLMUUIDManager.h"
#include "platform/core/Log.h"
#include "platform/net/HttpSession.h"
#include "platform/net/Url.h"

namespace {

constexpr plat::Seconds kRequestTimeout{30.0};
constexpr plat::Seconds kLogoffTimeout{20.0};

// Gives nothing when makeWisprRequest cannot build a request from the address, so callers test the
// result before they set a body.
std::optional<plat::HttpRequest> ownRequest(const std::string& url, const std::string& method,
                                            plat::Seconds timeout = kRequestTimeout) {
    auto request = makeWisprRequest(url, method, timeout);
    if (request) {
        request->headers.set("User-Agent", "wispr!Tessaro");
        request->headers.set("Accept", "application/xml");
    }
    return request;
}

VLMAuthResultInfo messageOnly(const std::optional<std::string>& message) {
    VLMAuthResultInfo info;
    info.message = message;
    return info;
}

}  // namespace

std::shared_ptr<VLMCustomWisprAuthenticationManager> VLMCustomWisprAuthenticationManager::create() {
    return std::make_shared<VLMCustomWisprAuthenticationManager>();
}

std::optional<std::string> VLMCustomWisprAuthenticationManager::extractURLWrapper(
    const std::optional<std::string>& text) {
    // The leading :: picks the free function; without it the name would find this member again and
    // the call would recurse without end.
    return ::extractURLWrapper(text);
}

std::optional<std::string> VLMCustomWisprAuthenticationManager::fixURL(
    const std::optional<std::string>& address, const std::optional<std::string>& base) {
    // A relative address such as /login takes its scheme and host from the base. Nothing comes
    // back for a missing address, so callers can chain this on an optional field without testing
    // it first.
    if (!address) return std::nullopt;
    auto baseURL = base ? plat::Url::parse(*base) : std::nullopt;
    // Without a usable base the text is returned unparsed, so a caller may receive a relative or
    // empty address here and must check it.
    if (!baseURL) return address;
    auto resolved = plat::Url::resolve(*address, *baseURL);
    if (!resolved) return std::nullopt;
    return resolved->absoluteString();
}

std::shared_ptr<plat::HttpSession> VLMCustomWisprAuthenticationManager::instanceURLSession() const {
    // The flag is read at each call, so a new setting applies to the next operation and not to one
    // that already holds its session.
    return allowsInvalidCert() ? UnsafeURLSession::sharedInstance().session() : wisprSharedSession();
}

void VLMCustomWisprAuthenticationManager::startAuthenticationTo(const std::string& redirectionURL,
                                                                const VLMAuthCredential& credential,
                                                                LoginCallback callback) {
    LOG_INFO("startAuthenticationTo");
    // Wrapped before the first request, because the lambda below runs on the session's worker
    // queue and each of its returns calls this callback directly.
    callback = deliveredOnMainLoop(std::move(callback));
    // Read on the caller's thread: the device identifier lives in the keychain.
    std::optional<std::string> clientId;
    // An identifier stored with the credential wins over the device's own: a stored token was
    // saved together with the identifier sent when it was issued, and the two are sent as a pair.
    if (credential.qcredential && !credential.qcredential->uuid.empty())
        clientId = credential.qcredential->uuid;
    else
        clientId = VLMUUIDManager::sharedInstance().getUUIDString();

    // Kept in a local and captured, so that the login is posted through the same session that
    // fetched the redirect message.
    auto session = instanceURLSession();
    fetchWisprText(session, ownRequest(redirectionURL, "GET"), "startAuthenticationTo",
                   [self = shared_from_this(), session, redirectionURL, credential, clientId,
                    callback = std::move(callback)](const WisprReply& fetched) mutable {
                       if (fetched.error)
                           LOG_INFO("startAuthenticationTo - faild with error {}",
                                    describeWisprError(*fetched.error));
                       const auto& text = fetched.text;
                       // No text means that nothing could be read from the portal, whether or not
                       // an error came with it; the error itself is only logged.
                       if (!text) return std::move(callback)(false, VLMCaptiveErrorNetwork, std::nullopt);
                       VLMCustomWisprRedirectObject redirect;
                       redirect.readFromXMLString(text);
                       // Only 0 lets the login go on. A 50, which is a success in the login reply,
                       // ends here as a network error.
                       if (redirect.responseCode != 0) {
                           LOG_INFO("startAuthenticationTo - failed with code {}", redirect.responseCode);
                           return std::move(callback)(false, VLMCaptiveErrorNetwork, std::nullopt);
                       }
                       // The wrapper comes off first, because fixURL parses whatever it is given
                       // as an address.
                       auto loginURL = fixURL(::extractURLWrapper(redirect.loginURL), redirectionURL);
                       // This catches what fixURL returns unparsed when the redirection address is
                       // no usable base: an empty text or a lone / stops here instead of being
                       // posted to.
                       if (!loginURL || loginURL->size() < 2) {
                           LOG_INFO("startAuthenticationTo - the redirect message has no login address");
                           return std::move(callback)(false, VLMCaptiveErrorNetwork, std::nullopt);
                       }
                       // Calls the private post, not doAuthenticationToURL, which would wrap the
                       // callback again and could pick another session.
                       self->postLogin(session, *loginURL, credential, clientId, redirect.supportQuickLogin,
                                       std::move(callback));
                   });
}

void VLMCustomWisprAuthenticationManager::doAuthenticationToURL(const std::string& loginURL,
                                                                const VLMAuthCredential& credential,
                                                                bool supportQuickLogin,
                                                                LoginCallback callback) {
    // The entry for a caller that already has a login address: it skips the redirect message, so
    // the caller must say itself whether the portal supports quick login.
    callback = deliveredOnMainLoop(std::move(callback));
    std::optional<std::string> clientId;
    if (credential.qcredential && !credential.qcredential->uuid.empty())
        clientId = credential.qcredential->uuid;
    else
        clientId = VLMUUIDManager::sharedInstance().getUUIDString();
    postLogin(instanceURLSession(), loginURL, credential, clientId, supportQuickLogin, std::move(callback));
}

void VLMCustomWisprAuthenticationManager::postLogin(std::shared_ptr<plat::HttpSession> session,
                                                    const std::string& loginURL,
                                                    const VLMAuthCredential& credential,
                                                    const std::optional<std::string>& clientId,
                                                    bool supportQuickLogin, LoginCallback callback) {
    LOG_INFO("doAuthenticationToURL");
    // Checked on the final, resolved address and before any field is put together, since the
    // address came from a portal's message or from the caller and the POST carries the user name
    // with a password or token.
    if (auto problem = credentialAddressProblem(PortalAddress::classify(loginURL))) {
        LOG_WARN("doAuthenticationToURL - the login address {}; nothing sent", *problem);
        // Queued on the session's own queue, so that a refusal arrives later and from the same
        // place as a reply, never from inside this call.
        session->delegateQueue()->async(
            plat::bindOnce(std::move(callback), false, VLMCaptiveErrorNetwork, std::nullopt));
        return;
    }
    std::vector<std::pair<std::string, std::string>> fields{{"UserName", credential.username}};
    // Both parts are needed: a quick credential with an empty token counts as having none, and the
    // password is sent.
    const bool hasToken = credential.qcredential && !credential.qcredential->authToken.empty();
    // Three bodies are possible. Quick login with a token sends UserName, Client and AuthToken,
    // and no password. Quick login without a token sends UserName, Client and Password. Without
    // quick login it is UserName and Password, and a stored token stays unused. Client is left out
    // when there is no identifier.
    if (supportQuickLogin) {
        if (clientId) fields.emplace_back("Client", *clientId);
        if (hasToken) {
            LOG_DEBUG("doAuthenticationToURL - quick login with the stored token");
            fields.emplace_back("AuthToken", credential.qcredential->authToken);
        } else {
            LOG_DEBUG("doAuthenticationToURL - supports quick login but using password");
            fields.emplace_back("Password", credential.password);
        }
    } else {
        LOG_DEBUG("doAuthenticationToURL - quick login not supported");
        fields.emplace_back("Password", credential.password);
    }
    auto request = ownRequest(loginURL, "POST");
    if (request) setWisprFormBody(*request, fields);
    // The lambda keeps loginURL as the base for the logoff address, and clientId to pair it with a
    // new token.
    fetchWisprText(
        session, std::move(request), "doAuthenticationToURL",
        [self = shared_from_this(), loginURL, credential, clientId,
         callback = std::move(callback)](const WisprReply& fetched) mutable {
            if (fetched.error)
                LOG_INFO("doAuthenticationToURL - failed with error {}", describeWisprError(*fetched.error));
            const auto& text = fetched.text;
            if (!text) return std::move(callback)(false, VLMCaptiveErrorNetwork, std::nullopt);
            VLMCustomWisprAuthenticationObject reply;
            reply.readFromXMLString(text);
            // A code without digits reads 0, which would report a refusal as a success.
            const bool success =
                (reply.responseCode == 0 && !reply.responseCodeHasNoDigits) || reply.responseCode == 50;
            // So a real 0 and a 50 succeed, while a code without digits falls through to the
            // failure part below and is reported as a network error.
            if (success) {
                VLMAuthResultInfo info;
                std::optional<VLMQuickCredential> quick;
                // A quick credential is made only from a token in this reply. Without one the
                // returned credential has no quick part, so the token used for this login is not
                // carried over. If no identifier was known, the uuid is stored empty, and the next
                // login then asks VLMUUIDManager again.
                if (reply.authToken && !reply.authToken->empty())
                    quick = VLMQuickCredential{clientId.value_or(""), *reply.authToken};
                info.authenticatedCredential =
                    VLMAuthCredential{credential.username, credential.password, quick};
                info.message = reply.replyMessage;
                // Resolved against the login address, not the first redirection, because this
                // reply came from there. It may be missing even after a success.
                info.logoffURL = fixURL(::extractURLWrapper(reply.logoffURL), loginURL);
                return std::move(callback)(true, VLMCaptiveErrorNone, info);
            }
            LOG_INFO("doAuthenticationToURL - failed with code {}", reply.responseCode);
            VLMAuthResultInfo info = messageOnly(reply.replyMessage);
            // Only 100 is told apart as a rejection; a code such as 7 becomes a network error. The
            // portal's message goes along in both cases, so it can still be shown in place of the
            // code's text.
            if (reply.responseCode == 100) return std::move(callback)(false, VLMCaptiveErrorRejected, info);
            std::move(callback)(false, VLMCaptiveErrorNetwork, info);
        });
}

void VLMCustomWisprAuthenticationManager::sendLogoffRequest(const std::optional<std::string>& logoffURL) {
    // A missing address takes the same path as an empty one, and this caller is not told when the
    // logoff ends.
    sendLogoffRequest(PortalAddress::classify(logoffURL.value_or("")));
}

void VLMCustomWisprAuthenticationManager::sendLogoffRequest(const PortalAddress& logoff,
                                                            plat::OnceCallback<void()> ended) {
    LOG_INFO("sendLogoffRequest - logoff URL {}", logoff.text());
    // Wrapped at once, since ended is called below both on the caller's thread and on the
    // session's queue.
    ended = deliveredOnMainLoop(std::move(ended));
    // The POST has no body: neither user name nor token is sent. It waits for at most
    // kLogoffTimeout, 20 seconds, instead of the 30 of the other requests.
    auto request = ownRequest(logoff.text(), "POST", kLogoffTimeout);
    // Ended must still run when there is nothing to send, or a caller waiting for the logoff would
    // wait for good.
    if (!request) {
        LOG_INFO("sendLogoffRequest - send logoff request failed with error: the address is not absolute");
        return std::move(ended)();
    }
    // The outcome is only logged. An error, an unreadable body and a good answer all lead to the
    // same ended call, so a caller learns that the logoff is over, not that it worked.
    instanceURLSession()
        ->dataTask(std::move(*request),
                   [self = shared_from_this(), ended = std::move(ended)](
                       const plat::Data& body, const std::optional<plat::HttpResponse>& response,
                       const std::optional<plat::Error>& error) mutable {
                       if (error) {
                           LOG_INFO("sendLogoffRequest - send logoff request failed with error {}",
                                    describeWisprError(*error));
                       } else if (!stringFromResponseData(body, response)) {
                           LOG_INFO("sendLogoffRequest - no response");
                       }
                       std::move(ended)();
                   })
        ->resume();
}

void VLMCustomWisprAuthenticationManager::startGetPasswordRequestAt(const std::string& redirectionURL,
                                                                    const std::string& phoneNumber,
                                                                    GetPasswordCallback callback) {
    LOG_INFO("startGetPasswordRequestAt - redirectionURL : {}", redirectionURL);
    // The callback is wrapped here once; the two halves split from it further down inherit that,
    // which is why postGetPassword is called directly.
    callback = deliveredOnMainLoop(std::move(callback));
    auto session = instanceURLSession();
    fetchWisprText(
        session, ownRequest(redirectionURL, "GET"), "startGetPasswordRequestAt",
        [self = shared_from_this(), session, redirectionURL, phoneNumber,
         callback = std::move(callback)](const WisprReply& fetched) mutable {
            if (fetched.error)
                LOG_INFO("startGetPasswordRequestAt - failed with error {}",
                         describeWisprError(*fetched.error));
            const auto& text = fetched.text;
            if (!text) return std::move(callback)(VLMCaptivePasswordFailed, std::nullopt);
            VLMCustomWisprRedirectObject redirect;
            redirect.readFromXMLString(text);
            auto url = fixURL(redirect.getPasswordURL, redirectionURL);
            // Covers both a message without the field and an address that came out empty; the user
            // gets a failure without a message.
            if (!url || url->empty()) {
                LOG_INFO("startGetPasswordRequestAt - the redirect message has no get-password address");
                return std::move(callback)(VLMCaptivePasswordFailed, std::nullopt);
            }
            // A once-callback can be moved into only one lambda, but here both the reply and the
            // failure handler need it. The split gives each a half, and postGetPassword runs just
            // one of them.
            auto [onReply, onFailure] = plat::splitOnce(std::move(callback));
            self->postGetPassword(
                session, phoneNumber, *url,
                [callback = std::move(onReply)](const VLMCustomWisprGetPasswordObject& reply) mutable {
                    // Only 50 means that the password was sent. Unlike in the login reply, a 0 is
                    // a failure here. The portal's message is passed on for a refusal and dropped
                    // for a success.
                    if (reply.responseCode == 50) {
                        LOG_INFO("startGetPasswordRequestAt - get password success.");
                        return std::move(callback)(VLMCaptivePasswordSent, std::nullopt);
                    }
                    LOG_INFO("startGetPasswordRequestAt - get password failure, response code({})",
                             reply.responseCode);
                    std::move(callback)(VLMCaptivePasswordFailed, reply.replyMessage);
                },
                [callback = std::move(onFailure)]() mutable {
                    LOG_INFO("startGetPasswordRequestAt - get password failure, network error.");
                    std::move(callback)(VLMCaptivePasswordFailed, std::nullopt);
                });
        });
}

void VLMCustomWisprAuthenticationManager::sendGetPasswordRequest(const std::string& phoneNumber,
                                                                 const std::string& url,
                                                                 GetPasswordSuccess success,
                                                                 GetPasswordFailure failure) {
    // The two callbacks come from outside and are wrapped separately, as postGetPassword calls
    // them from the worker queue.
    postGetPassword(instanceURLSession(), phoneNumber, url, deliveredOnMainLoop(std::move(success)),
                    deliveredOnMainLoop(std::move(failure)));
}

void VLMCustomWisprAuthenticationManager::postGetPassword(std::shared_ptr<plat::HttpSession> session,
                                                          const std::string& phoneNumber,
                                                          const std::string& url, GetPasswordSuccess success,
                                                          GetPasswordFailure failure) {
    LOG_INFO("sendGetPasswordRequest - get password address {}", addressForLog(url));
    // The same test as for a login, here for the phone number; a refused address ends in failure,
    // with no request made.
    if (auto problem = credentialAddressProblem(PortalAddress::classify(url))) {
        LOG_WARN("sendGetPasswordRequest - the get-password address {}; nothing sent", *problem);
        // Queued for the same reason as in postLogin: the caller never sees failure run before
        // this method returns.
        session->delegateQueue()->async(plat::bindOnce(std::move(failure)));
        return;
    }
    auto request = ownRequest(url, "POST");
    // The body holds the phone number under the same field name that a login uses for its user.
    if (request) setWisprFormBody(*request, {{"UserName", phoneNumber}});
    fetchWisprText(session, std::move(request), "sendGetPasswordRequest",
                   [self = shared_from_this(), success = std::move(success),
                    failure = std::move(failure)](const WisprReply& fetched) mutable {
                       if (fetched.error)
                           LOG_INFO("sendGetPasswordRequest - failed with error {}",
                                    describeWisprError(*fetched.error));
                       const auto& text = fetched.text;
                       // Failure stands for no readable reply at all. Any text the portal returns
                       // goes to success, even a refusal, so that handler must check responseCode
                       // itself.
                       if (!text) return std::move(failure)();
                       VLMCustomWisprGetPasswordObject reply;
                       reply.readFromXMLString(text);
                       std::move(success)(reply);
                   });
}
