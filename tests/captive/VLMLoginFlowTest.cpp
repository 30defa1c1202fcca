/*
 * Drives the login flow against a simulated portal and web service, then checks the outcome told
 * to the caller, the requests that reached the simulator and the account left in storage. A table
 * runs one login per case through either entry point; the remaining tests cover logins that cannot
 * start and a flow dropped while its request is open. The account store, authenticator, login
 * manager and network status are shared singletons, so the fixture sets a known network and stored
 * account before each test. Answers need the event loop, so tests run it until a condition holds
 * before they check.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "captive/VLMCaptiveAuthenticator.h"
#include "captive/VLMLoginFlow.h"
#include "module/account/VLMAccountManager.h"
#include "module/login/VLMLoginManager.h"
#include "platform/net/NetworkStatus.h"
#include "tests/captive/CaptiveTestSupport.h"
#include "tests/support/CaseName.h"
#include "tools/sim/WebService.h"

namespace {

using namespace std::chrono_literals;
using namespace vtest;

// Its token differs from both possible results of a successful login here, no token and "tok-1",
// so comparing accounts tells an untouched store from an overwritten one.
const VLMAccount kOldAccount(kPhone, "pw-old-1", "tok-old", 1);

enum class Net { Cellular, CityOpen, CityPortal, CityNoAccess };
enum class Stored { Old, NewWithoutToken, NewWithPortalToken };

struct FlowCase {
    const char* name;
    Net net;
    bool throughPortal;  // as the login screen does on a city network
    // False still registers the phone number, but with another password, so the refusal tested is
    // a wrong password and not an unknown account.
    bool portalKnowsAccount, serviceKnowsAccount;
    VLMLoginOutcome outcome;
    // Without a value the error is checked only for LoggedIn, where there must be none. The row
    // "web service refuses" therefore leaves its error open.
    std::optional<long> errorCode;  // of the captive domain
    std::size_t portalLogins, serviceLogins;
    bool portalPassed;
    Stored stored;
    friend void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }
};

// The rows fix the order of the two logins: "portal refuses" expects one portal login and none at
// the web service, while "behind the own portal" expects one of each. "open city network" enters
// through the portal path too, yet sends no portal login and so ends without a token.
const FlowCase kFlowCases[] = {
    {"behind the own portal", Net::CityPortal, true, true, true, VLMLoginOutcome::LoggedIn, std::nullopt, 1,
     1, true, Stored::NewWithPortalToken},
    {"open city network", Net::CityOpen, true, true, true, VLMLoginOutcome::LoggedIn, std::nullopt, 0, 1,
     false, Stored::NewWithoutToken},
    {"web service alone", Net::Cellular, false, true, true, VLMLoginOutcome::LoggedIn, std::nullopt, 0, 1,
     false, Stored::NewWithoutToken},
    {"unusable network", Net::CityNoAccess, true, true, true, VLMLoginOutcome::NoNetwork, std::nullopt, 0, 0,
     false, Stored::Old},
    {"portal refuses", Net::CityPortal, true, false, true, VLMLoginOutcome::PortalRefused,
     VLMCaptiveErrorRejected, 1, 0, false, Stored::Old},
    {"web service refuses", Net::Cellular, false, true, false, VLMLoginOutcome::WebServiceRefused,
     std::nullopt, 0, 1, false, Stored::Old},
};

class VLMLoginFlowTest : public CaptiveFixture {
protected:
    // A stored account is needed so that a failed login has something it could wrongly replace. If
    // an ASSERT fails here, googletest skips the test body.
    void SetUp() override {
        CaptiveFixture::SetUp();
        VLMCaptiveAuthenticator::sharedInstance().supportedSSIDs = {"Velmora"};
        ASSERT_TRUE(VLMUUIDManager::sharedInstance().getUUIDString());
        ASSERT_TRUE(VLMAccountManager::sharedInstance().saveAccount(kOldAccount));
        on(Net::Cellular);
    }
    // The Wi-Fi cases all report the same network name, the one in supportedSSIDs; only the
    // simulated world tells open, portal and no access apart. Cellular returns early and leaves
    // the world's network as it was.
    void on(Net net) {
        if (net == Net::Cellular) {
            plat::NetworkStatus::sharedInstance().setOverride(
                {plat::kReachabilityCellular, std::nullopt, ""});
            return;
        }
        plat::NetworkStatus::sharedInstance().setOverride({plat::kReachabilityWifi, "Velmora", "10.1.2.3"});
        world().setNetwork(net == Net::CityOpen     ? sim::Network::Open
                           : net == Net::CityPortal ? sim::Network::OwnPortal
                                                    : sim::Network::NoAccess);
    }
    std::size_t count(const std::string& method, const std::string& path) {
        return sim().journal().matching(method, path).size();
    }
    std::optional<VLMAccount> stored() {
        return VLMAccountManager::sharedInstance().getCurrentEnvironAccount();
    }
    // Carries no token, so any token seen later in a request or in the store was added by the
    // flow.
    VLMAccount typed() const { return VLMAccount(kPhone, kPassword, std::nullopt, 1); }
};

class FlowOutcomes : public VLMLoginFlowTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FlowOutcomes, OneCompletionPerLogin) {
    const FlowCase& c = GetParam();
    world().addAccount(kPhone, c.portalKnowsAccount ? kPassword : "pw-other");
    sim().webService().accounts().addAccount(kPhone, c.serviceKnowsAccount ? kPassword : "pw-other");
    sim().webService().accounts().setAuthToken(kPhone, "tok-1");
    on(c.net);
    // Expected true for each city network, even the one without access, so the answer must not
    // depend on the portal or the web service being reachable.
    EXPECT_EQ(VLMLoginFlow::isOnCaptiveNetwork(), c.net != Net::Cellular);

    auto flow = VLMLoginFlow::create();
    int passed = 0;
    flow->portalPassed = [&] { ++passed; };
    std::vector<VLMLoginResult> heard;
    auto done = [&](const VLMLoginResult& result) { heard.push_back(result); };
    if (c.throughPortal)
        flow->loginThroughPortal(typed(), done);
    else
        flow->loginToWebService(typed(), done);
    EXPECT_TRUE(heard.empty()) << "never before the call returned";
    ASSERT_TRUE(loop().runUntil([&] { return !heard.empty(); }, 10s));
    // The wait above ends with the first completion. Running on for a while gives a second one the
    // chance to arrive and break the size check below.
    settle();

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].outcome, c.outcome);
    if (c.errorCode) {
        ASSERT_TRUE(heard[0].error);
        EXPECT_EQ(heard[0].error->domain, kVLMCaptiveErrorDomain);
        EXPECT_EQ(heard[0].error->code, *c.errorCode);
    }
    if (c.outcome == VLMLoginOutcome::LoggedIn) {
        EXPECT_FALSE(heard[0].error);
    }
    EXPECT_EQ(passed, c.portalPassed ? 1 : 0);
    EXPECT_EQ(count("POST", "/wispr/login"), c.portalLogins);
    const auto logins = sim().journal().matching("POST", "/api/account/login");
    ASSERT_EQ(logins.size(), c.serviceLogins);
    if (!logins.empty()) {
        // After a passed portal the web service login must carry the portal's token; otherwise the
        // field must be absent, not merely empty.
        EXPECT_EQ(logins[0].formValue("authToken"),
                  c.portalPassed ? std::optional<std::string>("tok-1") : std::nullopt);
    }
    switch (c.stored) {
        case Stored::Old:
            EXPECT_EQ(stored(), kOldAccount);
            break;
        case Stored::NewWithoutToken:
            EXPECT_EQ(stored(), typed());
            break;
        case Stored::NewWithPortalToken:
            EXPECT_EQ(stored(), VLMAccount(kPhone, kPassword, "tok-1", 1));
            break;
    }
    expectNoSecretsLogged();
}

INSTANTIATE_TEST_SUITE_P(Cases, FlowOutcomes, ::testing::ValuesIn(kFlowCases), CaseName());

// A login that cannot start says so before the call returns; the running one still ends normally.
TEST_F(VLMLoginFlowTest, ASecondWebServiceLoginWhileOneRunsDoesNotStart) {
    // Holds the answer back until releaseWaits(), so that the two logins are sure to overlap. The
    // route is given without a leading slash, while the journal lists the path with one.
    sim().webService().serveSlow("POST", "api/account/login");
    sim().webService().accounts().addAccount(kPhone, kPassword);
    auto flow = VLMLoginFlow::create();
    std::vector<VLMLoginOutcome> first, second;
    flow->loginToWebService(typed(), [&](const VLMLoginResult& r) { first.push_back(r.outcome); });
    ASSERT_TRUE(loop().runUntil([&] { return count("POST", "/api/account/login") == 1; }, 10s));
    flow->loginToWebService(typed(), [&](const VLMLoginResult& r) { second.push_back(r.outcome); });
    EXPECT_EQ(second, std::vector<VLMLoginOutcome>{VLMLoginOutcome::WebServiceNotStarted});
    sim().releaseWaits();
    ASSERT_TRUE(loop().runUntil([&] { return !first.empty(); }, 10s));
    settle();
    EXPECT_EQ(first, std::vector<VLMLoginOutcome>{VLMLoginOutcome::LoggedIn});
    // Still one request: the second call was turned down before anything was sent.
    EXPECT_EQ(count("POST", "/api/account/login"), 1u);
}

// Behind a portal whose login is already taken by another caller, the flow ends at once and sends nothing.
TEST_F(VLMLoginFlowTest, APortalLoginThatCannotStartEndsTheFlow) {
    on(Net::CityPortal);
    world().addAccount(kPhone, kPassword);
    // Keeps the authenticator busy until releaseWaits(), and then answers 503 so that the earlier
    // login cannot succeed either.
    sim().route("*", "POST", "/wispr/login", [this](const sim::Request&) {
        sim().waitUnlessStopped(std::chrono::hours(1));
        return sim::Response::text("", "text/plain", 503);
    });
    // Occupies the shared authenticator directly, outside the flow; a true result confirms that
    // this login started and the flow's own attempt will collide with it.
    ASSERT_TRUE(VLMCaptiveAuthenticator::sharedInstance().doCaptiveAuthenticationWithCredential(
        *kOldAccount.makeCredential(), world().ownRedirectionURL(),
        [](const plat::Expected<VLMAuthResultInfo>&) {}));
    auto flow = VLMLoginFlow::create();
    std::vector<VLMLoginOutcome> heard;
    flow->loginThroughPortal(typed(), [&](const VLMLoginResult& r) { heard.push_back(r.outcome); });
    ASSERT_TRUE(loop().runUntil([&] { return !heard.empty(); }, 10s));
    EXPECT_EQ(heard, std::vector<VLMLoginOutcome>{VLMLoginOutcome::PortalNotStarted});
    // This one POST belongs to the earlier caller. Waiting for it ensures that a held request
    // exists before the waits are released.
    ASSERT_TRUE(loop().runUntil([&] { return count("POST", "/wispr/login") == 1; }, 10s));
    sim().releaseWaits();
    settle();
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(count("POST", "/api/account/login"), 0u);
    EXPECT_EQ(stored(), kOldAccount);
}

// The owner's going ends the flow: what still answers is neither told nor stored.
TEST_F(VLMLoginFlowTest, AFlowDroppedMidwayTellsAndStoresNothing) {
    sim().webService().serveSlow("POST", "api/account/login");
    sim().webService().accounts().addAccount(kPhone, kPassword);
    auto flow = VLMLoginFlow::create();
    bool told = false;
    flow->loginToWebService(typed(), [&](const VLMLoginResult&) { told = true; });
    ASSERT_TRUE(loop().runUntil([&] { return count("POST", "/api/account/login") == 1; }, 10s));
    // Drops the test's reference only after the request has reached the simulator, so the answer
    // comes back to a flow that is gone.
    flow.reset();
    sim().releaseWaits();
    // The login manager outlives the flow. Without waiting for its status, the checks below could
    // pass merely because no answer had arrived yet.
    ASSERT_TRUE(loop().runUntil([&] { return VLMLoginManager::sharedInstance().wsStatus == 2; }, 10s));
    settle();
    EXPECT_FALSE(told);
    EXPECT_EQ(stored(), kOldAccount);
}

}  // namespace
