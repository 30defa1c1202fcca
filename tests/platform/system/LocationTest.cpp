#include "platform/system/Location.h"

#include <gtest/gtest.h>

#include "platform/core/BuildSettings.h"
#include "platform/core/SharedInstance.h"
#include "tests/support/PlatformFixture.h"

namespace vtest {
namespace {

using plat::Json;

struct Recorder : plat::LocationManagerDelegate {
    void locationManagerDidUpdateLocations(plat::LocationManager&,
                                           const std::vector<plat::Location>& l) override {
        locations.insert(locations.end(), l.begin(), l.end());
    }
    void locationManagerDidFailWithError(plat::LocationManager&, const plat::Error& e) override {
        errors.push_back(e.code);
    }
    void locationManagerDidChangeAuthorizationStatus(plat::LocationManager&,
                                                     plat::AuthorizationStatus s) override {
        statuses.push_back(s);
    }
    std::vector<plat::Location> locations;
    std::vector<long> errors;
    std::vector<plat::AuthorizationStatus> statuses;
};

class LocationTest : public PlatformFixture {};

TEST_F(LocationTest, FixesFromTheSettingAndTheRefusal) {
    struct Case {
        const char* name;
        Json setting;
        plat::AuthorizationStatus status;
        std::size_t locations;
        std::vector<long> errors;
    } cases[] = {
        {"position",
         {{"latitude", 27.2}, {"longitude", 131.4}, {"accuracy", 12}},
         plat::AuthorizationStatus::AuthorizedWhenInUse,
         1,
         {}},
        {"no position",
         Json::object(),
         plat::AuthorizationStatus::AuthorizedWhenInUse,
         0,
         {plat::kLocationErrorLocationUnknown}},
        {"out of range",
         {{"latitude", 91}, {"longitude", 0}},
         plat::AuthorizationStatus::AuthorizedWhenInUse,
         0,
         {plat::kLocationErrorLocationUnknown}},
        {"refused",
         {{"latitude", 1}, {"longitude", 2}, {"authorization", "denied"}},
         plat::AuthorizationStatus::Denied,
         0,
         {plat::kLocationErrorDenied}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::resetSharedInstances();  // the decision is made once per process
        plat::BuildSettings::shared().set("location", c.setting);
        auto recorder = std::make_shared<Recorder>();
        auto manager = plat::LocationManager::create();
        manager->delegate = recorder;
        manager->requestWhenInUseAuthorization();
        manager->startUpdatingLocation();
        loop().runFor(0.1s);
        EXPECT_EQ(recorder->statuses, std::vector<plat::AuthorizationStatus>{c.status});
        EXPECT_EQ(recorder->locations.size(), c.locations);
        EXPECT_EQ(recorder->errors, c.errors);
        if (c.locations) {
            EXPECT_DOUBLE_EQ(recorder->locations[0].coordinate.latitude, 27.2);
            EXPECT_DOUBLE_EQ(recorder->locations[0].horizontalAccuracy, 12);
            EXPECT_EQ(recorder->locations[0].timestamp, plat::Date::now().addingTimeInterval(-0.1));
        }
    }
}

TEST_F(LocationTest, StoppedBeforeDeliveryReportsNothing) {
    plat::BuildSettings::shared().set("location", {{"latitude", 1}, {"longitude", 2}});
    auto recorder = std::make_shared<Recorder>();
    auto manager = plat::LocationManager::create();
    manager->delegate = recorder;
    manager->requestWhenInUseAuthorization();
    manager->startUpdatingLocation();
    manager->stopUpdatingLocation();
    loop().runFor(1s);
    EXPECT_TRUE(recorder->locations.empty());
    plat::BuildSettings::shared().set("location", {{"enabled", false}});
    EXPECT_FALSE(plat::LocationManager::locationServicesEnabled());
}

}  // namespace
}  // namespace vtest
