/*
 * Reads the device's identifiers, model, system version and radio technology and checks their
 * form, not their exact values, where these depend on the machine. The vendor identifier is
 * optional and is examined only where there is one.
 */
#include "platform/system/Device.h"

#include <gtest/gtest.h>

#include "platform/core/SharedInstance.h"
#include "platform/system/Telephony.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {
namespace {

class DeviceTest : public PlatformFixture {};

TEST_F(DeviceTest, IdentifiersAndTexts) {
    auto& device = plat::Device::current();
    const auto vendor = device.identifierForVendor();
    if (vendor) {
        ASSERT_EQ(vendor->size(), 36u);
        for (std::size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ((*vendor)[i], '-');
        // This position holds the UUID version. Version 5 is derived by hashing a name, so the
        // same input gives the same identifier again.
        EXPECT_EQ((*vendor)[14], '5');
        // Stable across fresh instances, as an identifier for vendor must be.
        plat::resetSharedInstances();
        EXPECT_EQ(plat::Device::current().identifierForVendor(), vendor);
    }
    // From here on current() is called anew, because the earlier reference dates from before the
    // reset.
    EXPECT_EQ(plat::Device::current().advertisingIdentifier(), std::nullopt);
    EXPECT_FALSE(plat::Device::current().model().empty());
    EXPECT_FALSE(plat::Device::current().systemVersion().empty());
    EXPECT_EQ(plat::Device::current().userInterfaceIdiom(), plat::UserInterfaceIdiom::Phone);
    EXPECT_EQ(plat::Telephony::shared().currentRadioAccessTechnology(), std::nullopt);
}

}  // namespace
}  // namespace vtest
