/*
 * Registers a hotspot helper and checks which commands reach it when it is sent one directly or
 * when the network changes. Commands are queued and arrive once the loop runs, so each test acts
 * first, runs the loop and then compares. The helper answers by setting a confidence on the
 * network and delivering a response, and that confidence decides whether a second command follows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/NetworkStatus.h"
#include "platform/system/HotspotHelper.h"
#include "tests/support/CaseName.h"
#include "tests/support/PlatformFixture.h"

namespace {

using plat::HotspotHelper;
using Type = plat::HotspotHelperCommandType;
using Confidence = plat::HotspotHelperConfidence;

class HotspotHelperTest : public vtest::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        received.clear();
        // Puts the device on "Home" and lets that change pass through the loop before a helper
        // exists. Without this, the first command a helper got could stem from the set-up.
        plat::NetworkStatus::sharedInstance().setOverride({3, "Home", "10.0.0.2"});
        loop().runPending();
    }
    // A helper that claims `claimed` with `confidence` and answers every command.
    void registerHelper(const std::string& claimed, Confidence confidence = Confidence::High) {
        // The handler is called after this function has returned, so it takes the name and
        // confidence by value. The fixture is captured by pointer, and its list must outlive the
        // registration.
        ASSERT_TRUE(HotspotHelper::shared().registerWithOptions(
            {{plat::kHotspotHelperOptionDisplayName, "Velmora"}},
            [this, claimed, confidence](const auto& command) {
                received.push_back(command->commandType());
                auto response = command->createResponse(plat::HotspotHelperResult::Success);
                // A command need not carry a network, so this has to be checked before the SSID is
                // read.
                if (command->network()) {
                    command->network()->setConfidence(
                        command->network()->SSID() == claimed ? confidence : Confidence::None);
                    response->setNetwork(command->network());
                }
                response->deliver();
                response->deliver();  // a second delivery does not count
            }));
    }
    std::vector<Type> received;
};

TEST_F(HotspotHelperTest, CommandsReachTheHandlerOnTheLoop) {
    registerHelper("Velmora");
    EXPECT_EQ(HotspotHelper::shared().displayName(), "Velmora");
    HotspotHelper::shared().sendCommand(Type::Maintain, "Velmora");
    // Sending must only queue the command; a handler called from inside sendCommand() would
    // already have filled the list.
    EXPECT_TRUE(received.empty());
    loop().runPending();
    EXPECT_EQ(received, std::vector<Type>{Type::Maintain});
    // One response, although the handler delivers twice.
    ASSERT_EQ(HotspotHelper::shared().deliveredResponses().size(), 1u);
    const auto& response = HotspotHelper::shared().deliveredResponses()[0];
    EXPECT_EQ(response.commandType, Type::Maintain);
    // The outer parentheses keep the macro from taking the comma inside the braces as a separator
    // between its arguments.
    EXPECT_EQ(response.network, (plat::DeliveredHotspotResponse::Network{"Velmora", Confidence::High}));
}

TEST_F(HotspotHelperTest, WithoutAHelperCommandsGoNowhere) {
    // A registration without a handler is refused, so the command that follows has nobody to go to
    // and leaves no response.
    EXPECT_FALSE(HotspotHelper::shared().registerWithOptions({}, {}));
    HotspotHelper::shared().sendCommand(Type::Evaluate, "Velmora");
    loop().runPending();
    EXPECT_TRUE(HotspotHelper::shared().deliveredResponses().empty());
}

struct JoinCase {
    const char* name;
    plat::NetworkSnapshot network;
    Confidence claim;
    std::vector<Type> commands;
};

void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << c.name;
}

class HotspotHelperJoinTest : public HotspotHelperTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(HotspotHelperJoinTest, JoiningANetworkAsksTheHelper) {
    const JoinCase& c = GetParam();
    // Registered before the network changes, as the change is what prompts the commands.
    registerHelper("Velmora", c.claim);
    plat::NetworkStatus::sharedInstance().setOverride(c.network);
    loop().runPending();
    EXPECT_EQ(received, c.commands);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HotspotHelperJoinTest,
    ::testing::Values(
        JoinCase{"claimed network",
                 {3, "Velmora", "10.0.0.3"},
                 Confidence::High,
                 {Type::Evaluate, Type::Authenticate}},
        JoinCase{"claimed with low confidence",
                 {3, "Velmora", "10.0.0.3"},
                 Confidence::Low,
                 {Type::Evaluate, Type::Authenticate}},
        JoinCase{"network nobody claims", {3, "Cafe", "10.0.0.3"}, Confidence::High, {Type::Evaluate}},
        JoinCase{"same network, new address", {3, "Home", "10.0.0.7"}, Confidence::High, {}},
        JoinCase{"cellular", {2, std::nullopt, ""}, Confidence::High, {}}),
    vtest::CaseName());

}  // namespace
