/*
 * Runs a login as a chain of asynchronous steps: Wi-Fi probe, portal login if the probe finds one,
 * web-service login, then storing the account. An open network skips the portal step, and both
 * routes meet in loginToWebService. The steps hold the flow weakly and stop without calling the
 * completion once it is gone. Password requests are static and hold no flow, so they do not depend
 * on one staying alive.
 */
#include "captive/VLMLoginFlow.h"

#include "captive/VLMCaptiveAuthenticator.h"
#include "captive/VLMCaptivePasswordGetter.h"
#include "captive/VLMPasswordResultResolver.h"
#include "captive/VLMWifiDetector.h"
#include "module/account/VLMAccountManager.h"
#include "module/login/VLMLoginManager.h"
#include "module/webservice/VLMWSPasswordGetter.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"

namespace {

// The new account first; only once it is stored does the token of an earlier login go, so a keychain
// that refuses the write leaves the earlier account whole.
void storeAccount(const VLMAccount& account) {
    // Saving comes first and a refused write returns at once, so the token is only touched for an
    // account that was really stored.
    auto& manager = VLMAccountManager::sharedInstance();
    if (!manager.saveAccount(account)) {
        LOG_WARN("VLMLoginFlow storeAccount - the account could not be stored, the earlier one is kept");
        return;
    }
    // A non-empty token of its own was saved with the account, so there is nothing old to clear.
    if (account.authToken() && !account.authToken()->empty()) return;
    // Without a token of its own the new account would otherwise be sent with the earlier login's.
    const auto stored = manager.getAccountInEnviron(account.environ());
    // The token is read back after the save. As the new account brought none, one found here was
    // left by an earlier login, and that exact value is passed on for deletion.
    if (stored && stored->authToken())
        manager.deleteRefusedAuthToken(account.environ(), *stored->authToken());
}

// Without an error argument the result carries the outcome alone, as for a login that never
// started.
VLMLoginResult failed(VLMLoginOutcome outcome, std::optional<plat::Error> error = std::nullopt) {
    return {outcome, std::move(error)};
}

}  // namespace

std::shared_ptr<VLMLoginFlow> VLMLoginFlow::create() {
    return std::make_shared<VLMLoginFlow>();
}

bool VLMLoginFlow::isOnCaptiveNetwork() {
    return VLMCaptiveAuthenticator::sharedInstance().isOnCaptiveNetwork();
}

std::optional<std::string> VLMLoginFlow::storedUsername() {
    if (auto account = VLMAccountManager::sharedInstance().getCurrentEnvironAccount())
        return account->username();
    return std::nullopt;
}

void VLMLoginFlow::loginThroughPortal(const VLMAccount& account, Completion done) {
    ASSERT_MAIN_THREAD();
    // An empty callback is replaced by one that does nothing, so the later steps can call it
    // without testing it.
    if (!done) done = [](const VLMLoginResult&) {};
    VLMWifiDetector::create()->detectWifiConnection(
        [weak = weak_from_this(), account, done = std::move(done)](
            const std::optional<std::string>& redirection, VLMWifiState state,
            const std::optional<std::string>&) mutable {
            auto self = weak.lock();
            if (!self) return;
            if (state == VLMWifiState::Online) return self->loginToWebService(account, std::move(done));
            // The states left here are neither Online nor Captive, so neither login is tried.
            if (state != VLMWifiState::Captive) return std::move(done)(failed(VLMLoginOutcome::NoNetwork));
            const auto credential = account.makeCredential();
            // The completion is needed in two places: inside the portal's callback and below,
            // where the start may have been refused. Splitting it gives each place its own handle,
            // since a move into the callback would leave nothing to report a refusal with.
            auto [answer, refused] = plat::splitOnce(std::move(done));
            const bool started =
                credential &&
                VLMCaptiveAuthenticator::sharedInstance().doCaptiveAuthenticationWithCredential(
                    *credential, redirection.value_or(""),
                    [weak, account,
                     answer = std::move(answer)](const plat::Expected<VLMAuthResultInfo>& result) mutable {
                        auto flow = weak.lock();
                        if (!flow) return;
                        if (!result)
                            return std::move(answer)(failed(VLMLoginOutcome::PortalRefused, result.error()));
                        // Stays null when the portal's answer has no credential or no qcredential;
                        // the web-service login then goes ahead without a token.
                        std::optional<std::string> token;
                        if (result->authenticatedCredential && result->authenticatedCredential->qcredential)
                            token = result->authenticatedCredential->qcredential->authToken;
                        flow->portalAnswered(account, token, std::move(answer));
                    });
            if (!started) std::move(refused)(failed(VLMLoginOutcome::PortalNotStarted));
        });
}

// The account is rebuilt with the portal's token, and a null one replaces whatever token the
// caller's account had. The web-service login is started before portalPassed runs, so if it cannot
// start, the completion has already been called by then. The caller holds a locked pointer to the
// flow, which keeps portalPassed valid even if the completion drops the screen's own reference.
void VLMLoginFlow::portalAnswered(const VLMAccount& account, const std::optional<std::string>& token,
                                  Completion done) {
    loginToWebService(VLMAccount(account.username(), account.password(), token, account.environ()),
                      std::move(done));
    if (portalPassed) portalPassed();
}

void VLMLoginFlow::loginToWebService(const VLMAccount& account, Completion done) {
    ASSERT_MAIN_THREAD();
    if (!done) done = [](const VLMLoginResult&) {};
    const auto credential = account.makeCredential();
    auto [answer, refused] = plat::splitOnce(std::move(done));
    const bool started =
        credential && VLMLoginManager::sharedInstance().doWebserviceLoginWithCredential(
                          *credential, [weak = weak_from_this(), account, answer = std::move(answer)](
                                           bool success, const std::optional<plat::Error>& error) mutable {
                              // A flow released in the meantime means the login is neither stored
                              // nor reported, even if the service accepted it.
                              if (!weak.lock()) return;
                              if (!success)
                                  return std::move(answer)(failed(VLMLoginOutcome::WebServiceRefused, error));
                              // Stored before the completion runs, so code there already finds the
                              // new account.
                              storeAccount(account);
                              std::move(answer)(VLMLoginResult{VLMLoginOutcome::LoggedIn, std::nullopt});
                          });
    // Reached at once, before this method returns, when there is no credential or the login
    // manager declines.
    if (!started) std::move(refused)(failed(VLMLoginOutcome::WebServiceNotStarted));
}

void VLMLoginFlow::requestPassword(const std::string& phone,
                                   plat::OnceCallback<void(const VLMPasswordRequestResult&)> done) {
    ASSERT_MAIN_THREAD();
    // Shared by the three ways to the web service: no supported Wi-Fi, a probe that finds no
    // portal, and a portal without a redirection. The phone number is captured by value because
    // the call may come after requestPassword has returned.
    auto askWebService = [phone](plat::OnceCallback<void(const VLMPasswordRequestResult&)> told) {
        VLMWSPasswordGetter().getPassword(
            phone, [told = std::move(told)](const plat::Expected<void>& result) mutable {
                // Only a failure has a reason to show; on success the resolver gets null and uses
                // its own text.
                const auto message =
                    result ? std::nullopt : std::optional(result.error().localizedFailureReason);
                std::move(told)({result.has_value(),
                                 VLMPasswordResultResolver().resolveWSResult(result.has_value(), message)});
            });
    };
    if (!isOnCaptiveNetwork()) return askWebService(std::move(done));
    VLMWifiDetector::create()->detectWifiConnection(
        [askWebService, phone, done = std::move(done)](const std::optional<std::string>& redirection,
                                                       VLMWifiState state,
                                                       const std::optional<std::string>&) mutable {
            // Unlike loginThroughPortal, a probe that finds no network still goes on to the web
            // service, whose failure then supplies the text.
            if (state != VLMWifiState::Captive || !redirection) return askWebService(std::move(done));
            VLMCaptivePasswordGetter().getPasswordForPhone(
                phone, *redirection,
                [done = std::move(done)](VLMCaptivePasswordResult result,
                                         const std::optional<std::string>& message) mutable {
                    // Only VLMCaptivePasswordSent counts as sent; the other results differ in
                    // their text alone.
                    std::move(done)({result == VLMCaptivePasswordSent,
                                     VLMPasswordResultResolver().resolveCaptiveResult(result, message)});
                });
        });
}
