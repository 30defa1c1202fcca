// The car-park getter: the operator offers no car-park data, so an update does nothing at all.
#include <gtest/gtest.h>

#include "module/city/VLMCarParkDataGetter.h"
#include "tests/support/SimFixture.h"

namespace {

using CarParkDataGetterTest = vtest::SimFixture;

TEST_F(CarParkDataGetterTest, UpdateNeverCallsBackAndSendsNothing) {
    int calls = 0;
    {
        VLMCarParkDataGetter getter;
        getter.update([&] { ++calls; });
    }
    settle();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(sim().journal().all().empty());
}

}  // namespace
