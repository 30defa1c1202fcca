/*
 * Runs the login overlay through a portal login with a stored account, reports success a second
 * time, and checks that the main screen is entered once.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/app/AppTestSupport.h"

namespace {

using namespace vtest;

class LoginOverlayTest : public AppFixture {};

TEST_F(LoginOverlayTest, ASecondSuccessWithinTheSecondEntersTheMainScreenOnce) {
    onWifi("Velmora");
    world().setNetwork(sim::Network::OwnPortal);
    world().addAccount(kAppPhone, kAppPassword);
    storeAccount();
    launch(false);
    ASSERT_TRUE(waitFor([&] { return topmost() == "overlay success"; }));
    auto shown = overlay();
    advance(0.5);
    shown->setAsSuccess();
    // The second report came 0.5 s after success was seen; 1.1 s after it the main screen must be
    // up.
    advance(0.6);
    auto first = main();
    ASSERT_TRUE(first);
    EXPECT_FALSE(overlay());
    // One more second would let a second entry replace the main screen; the same pointer rules
    // that out.
    advance(1.0);
    EXPECT_EQ(main(), first);
    // The root holds one screen: the navigation stack of the one main screen.
    EXPECT_EQ(root()->childViewControllers().size(), 1u);
    EXPECT_EQ(stateNames(), (std::vector<std::string>{"overlay detecting", "overlay authenticating",
                                                      "overlay success", "main"}));
}

}  // namespace
