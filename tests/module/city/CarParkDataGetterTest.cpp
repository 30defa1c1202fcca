// The car-park getter against the simulator: every answer ends in exactly one callback, with the car
// parks or with a failure.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "module/city/VLMCarParkDataGetter.h"
#include "module/webservice/VLMLoginManager.h"
#include "tests/support/CaseName.h"
#include "tests/support/SimFixture.h"
#include "tools/sim/CarParkEndpoints.h"

namespace {

using namespace std::chrono_literals;
using sim::FeedFault;

struct Case {
    std::string name;
    std::optional<FeedFault> fault;  // none: the usual answer
    std::string expected;            // what the callback was given
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::string describe(const std::optional<std::vector<VLMCarParkInfo>>& carParks,
                     const std::optional<plat::Error>& error) {
    std::string text;
    if (carParks) {
        text = std::to_string(carParks->size());
        if (!carParks->empty()) {
            const auto& first = carParks->front();
            text += " first " + first.name.value_or("nil") + " " + first.address.value_or("nil") + " " +
                    std::to_string(first.available) + "/" + std::to_string(first.total);
        }
    }
    if (error) {
        if (!text.empty()) text += " and ";
        text += "error " + std::to_string(error->code) + " " + error->localizedFailureReason;
        if (error->domain != kVLMWebserviceOtherErrorDomain) text += " in " + error->domain;
    }
    return text;
}

class CarParkDataGetterTest : public vtest::SimFixture, public testing::WithParamInterface<Case> {};

TEST_P(CarParkDataGetterTest, EveryAnswerCallsBackOnceWithCarParksOrAFailure) {
    const Case& c = GetParam();
    if (c.fault) sim::serveCarParkFault(sim(), *c.fault);
    VLMCarParkDataGetter getter;
    int calls = 0;
    std::string result;
    getter.update([&](auto carParks, auto error) {
        ++calls;
        result = describe(carParks, error);
    });
    const auto sent = [&] { return sim().journal().matching("GET", std::string("/") + sim::kCarParkPath); };
    ASSERT_TRUE(loop().runUntil([&] { return !sent().empty(); }, 10s));
    // A slow answer, held at the simulator, outlasts the client's 50 s time-out.
    if (c.fault == FeedFault::Slow) loop().runFor(51s);
    ASSERT_TRUE(loop().runUntil([&] { return calls > 0; }, 10s));
    sim().releaseWaits();
    loop().runFor(1s);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, c.expected);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent().front().scheme, "http");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CarParkDataGetterTest,
    testing::Values(Case{"Good", std::nullopt, "7 first 望澜广场地下停车场 望澜路120号 48/620"},
                    Case{"ErrorStatus", FeedFault::ErrorStatus, "error 1 停车信息暂时不可用"},
                    Case{"WrongShape", FeedFault::WrongShape, "error 2 "},
                    Case{"EmptyList", FeedFault::EmptyList, "0"},
                    Case{"TimedOut", FeedFault::Slow, "error 1 "}),
    vtest::CaseName());

TEST(CarParkParse, EntriesThatAreNoObjectsAreSkippedAndMissingFiguresAreZero) {
    const auto parks = VLMCarParkDataGetter::parseResponse(
        plat::Json{{"data", plat::Json::array({"x", {{"name", "苍澜滨江停车场"}, {"total", "many"}}, 3})}});
    ASSERT_TRUE(parks);
    ASSERT_EQ(parks->size(), 1u);
    EXPECT_EQ(parks->front().name, "苍澜滨江停车场");
    EXPECT_FALSE(parks->front().address);
    EXPECT_EQ(parks->front().total, 0);
    EXPECT_FALSE(VLMCarParkDataGetter::parseResponse(plat::Json{{"data", {{"name", "x"}}}}));
    EXPECT_FALSE(VLMCarParkDataGetter::parseResponse(plat::Json("data")));
}

}  // namespace
