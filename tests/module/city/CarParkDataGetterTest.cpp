// The car-park getter: the operator offers no car-park data, so it asks for nothing and reports that.
#include <gtest/gtest.h>

#include <optional>

#include "module/city/VLMCarParkDataGetter.h"
#include "module/login/VLMLoginManager.h"
#include "tests/support/SimFixture.h"

namespace {

using CarParkDataGetterTest = vtest::SimFixture;

TEST_F(CarParkDataGetterTest, CallsBackOnceLaterWithAFailureAndSendsNothing) {
    int calls = 0;
    std::optional<plat::Error> error;
    {
        VLMCarParkDataGetter getter;
        getter.update([&](plat::Error e) {
            ++calls;
            error = std::move(e);
        });
    }
    // Never from inside the call, so a caller's state is complete when the answer comes.
    EXPECT_EQ(calls, 0);
    settle();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, kVLMWebserviceOtherErrorDomain);
    EXPECT_EQ(error->code, static_cast<long>(VLMCarParkFailure::NoDataSource));
    EXPECT_TRUE(sim().journal().all().empty());
}

}  // namespace
