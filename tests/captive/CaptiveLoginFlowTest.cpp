/*
 * Runs the Wi-Fi probe and the captive login together against a simulated portal, without any
 * screens. The probe yields the state and the portal's address, the address and the stored
 * credential go into the authenticator, and its observer writes the new token back to the account
 * store. A second probe then confirms that the network is open. Callbacks arrive through the
 * fixture's loop, so each step runs the loop until its result is there.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "captive/VLMCaptiveAuthenticator.h"
#include "captive/VLMWifiDetector.h"
#include "module/account/VLMAccountManager.h"
#include "platform/net/Url.h"
#include "tests/captive/CaptiveTestSupport.h"

namespace {

using namespace std::chrono_literals;
using namespace vtest;

// Stands in for the root view controller: keeps the token a login hands out with the account.
class TokenKeeper : public CaptiveNetworkAuthenticationObserver {
public:
    // Saves only when the login succeeded and came with a quick credential. The whole account is
    // written again, so the user name and password are taken from the accepted credential along
    // with the token.
    void onAuthenticationCompletedUsingCredential(const VLMAuthCredential&,
                                                  const plat::Expected<VLMAuthResultInfo>& result) override {
        if (!result || !result->authenticatedCredential || !result->authenticatedCredential->qcredential)
            return;
        const auto& accepted = *result->authenticatedCredential;
        VLMAccountManager::sharedInstance().saveAccount(
            VLMAccount(accepted.username, accepted.password, accepted.qcredential->authToken, 1));
    }
};

class CaptiveLoginFlowTest : public CaptiveFixture {
protected:
    // Turns the detector's callback into a return value by running the loop until it has been
    // called, for ten seconds at most.
    std::pair<std::optional<std::string>, VLMWifiState> probe() {
        std::optional<std::pair<std::optional<std::string>, VLMWifiState>> outcome;
        VLMWifiDetector::create()->detectWifiConnection(
            [&](const std::optional<std::string>& url, VLMWifiState state,
                const std::optional<std::string>&) { outcome.emplace(url, state); });
        // GoogleTest's ASSERT macros work only in functions returning void. A timeout is therefore
        // recorded as a failure here, and the next line still gives the caller a value.
        EXPECT_TRUE(loop().runUntil([&] { return outcome.has_value(); }, 10s));
        return outcome.value_or(std::pair{std::nullopt, VLMWifiState::NoAccess});
    }
};

// Follows one token through its life: stored on the device, accepted by the portal, replaced by a
// newly issued one, and saved in the old one's place.
TEST_F(CaptiveLoginFlowTest, QuickLoginWithTheStoredTokenThenOnline) {
    ASSERT_TRUE(VLMAccountManager::sharedInstance().saveAccount(VLMAccount(kPhone, kPassword, kToken, 1)));
    world().setNetwork(sim::Network::OwnPortal);
    world().acceptToken(kPhone, kToken, deviceId());
    auto keeper = std::make_shared<TokenKeeper>();
    VLMCaptiveAuthenticator::sharedInstance().observer = keeper;

    auto [portal, state] = probe();
    ASSERT_EQ(state, VLMWifiState::Captive);
    ASSERT_EQ(portal, world().ownRedirectionURL());

    auto credential = VLMAccountManager::sharedInstance().getAccountInEnviron(1)->makeCredential();
    ASSERT_TRUE(credential.has_value());
    // Stays -1 until the callback has run, which tells "not answered yet" from success (0) and
    // failure (1).
    int result = -1;
    ASSERT_TRUE(VLMCaptiveAuthenticator::sharedInstance().doCaptiveAuthenticationWithCredential(
        *credential, *portal, [&](const plat::Expected<VLMAuthResultInfo>& r) { result = r ? 0 : 1; }));
    ASSERT_TRUE(loop().runUntil([&] { return result != -1; }, 10s));
    EXPECT_EQ(result, 0);
    // The exact body shows that a login by token sends no password, and that the device id is
    // encoded as a form value.
    EXPECT_EQ(sim().journal().last("POST").body, std::string("UserName=") + kPhone +
                                                     "&Client=" + plat::Url::encodeFormValue(deviceId()) +
                                                     "&AuthToken=" + kToken);

    const auto issued = world().issuedToken(kPhone);
    ASSERT_TRUE(issued.has_value());
    EXPECT_NE(*issued, kToken);
    // Only the keeper writes the issued token to the store, so this also proves that the observer
    // was told of the login.
    EXPECT_EQ(VLMAccountManager::sharedInstance().getAccountInEnviron(1)->authToken(), issued);

    EXPECT_EQ(probe().second, VLMWifiState::Online);
    expectNoSecretsLogged();
    // The portal issues this token during the test, so the log is searched for it separately.
    EXPECT_EQ(allLogText().find(*issued), std::string::npos);
}

// Probes under each kind of network in one fixture. The two carrier rows hold the device in
// different ways and must still yield the same address.
TEST_F(CaptiveLoginFlowTest, ProbeFindsEveryKindOfHeldNetwork) {
    struct Case {
        const char* name;
        sim::Network network;
        bool metaRefresh;
        VLMWifiState state;
        std::string url;
    };
    const std::vector<Case> cases = {
        {"open", sim::Network::Open, false, VLMWifiState::Online, ""},
        {"own portal", sim::Network::OwnPortal, false, VLMWifiState::Captive, world().ownRedirectionURL()},
        {"carrier by script page", sim::Network::CarrierPortal, false, VLMWifiState::Captive,
         world().carrierRedirectionURL()},
        {"carrier by meta refresh", sim::Network::CarrierPortal, true, VLMWifiState::Captive,
         world().carrierRedirectionURL()},
        {"no access", sim::Network::NoAccess, false, VLMWifiState::NoAccess, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world().setNetwork(c.network);
        // Fresh options for every row, so that the meta refresh of one row does not carry over
        // into the next.
        sim::CarrierPortalOptions carrier;
        carrier.heldByMetaRefresh = c.metaRefresh;
        world().setCarrierPortal(carrier);
        auto [url, state] = probe();
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(url.value_or(""), c.url);
    }
}

}  // namespace
