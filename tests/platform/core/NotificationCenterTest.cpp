#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/core/SharedInstance.h"
#include "tests/support/PlatformFixture.h"

namespace {

using NotificationCenterTest = vtest::PlatformFixture;
using plat::Json;
using plat::Notification;
using plat::NotificationCenter;

NotificationCenter& center() { return NotificationCenter::defaultCenter(); }

TEST_F(NotificationCenterTest, DeliversToObserversOfTheNameInRegistrationOrderWithTheUserInfo) {
    std::vector<std::string> calls;
    int owner = 0;
    center().addObserverForName("A", [&](const Notification& n) { calls.push_back("token:" + n.userInfo.dump()); });
    center().addObserver(&owner, "A", [&](const Notification& n) { calls.push_back("owner:" + n.name); });
    center().addObserverForName("B", [&](const Notification&) { calls.push_back("B"); });
    center().addObserverForName("A", [&](const Notification& n) { calls.push_back("last:" + n.userInfo.dump()); });

    center().post("A", Json{{"key", "YES"}});
    EXPECT_EQ(calls, (std::vector<std::string>{"token:{\"key\":\"YES\"}", "owner:A", "last:{\"key\":\"YES\"}"}));

    calls.clear();
    center().post("A");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "token:{}");  // no user info arrives as an empty object
    center().post("nobody listens");
}

TEST_F(NotificationCenterTest, ObserverRemovedDuringDeliveryIsNotCalledAfterwards) {
    std::vector<std::string> calls;
    plat::ObservationToken second;
    int owner = 0;
    center().addObserverForName("N", [&](const Notification&) {
        calls.push_back("first");
        center().removeObserver(second);
        center().removeObserver(&owner);
    });
    second = center().addObserverForName("N", [&](const Notification&) { calls.push_back("second"); });
    center().addObserver(&owner, "N", [&](const Notification&) { calls.push_back("owned"); });
    center().addObserverForName("N", [&](const Notification&) { calls.push_back("fourth"); });

    center().post("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "fourth"}));
}

TEST_F(NotificationCenterTest, CallbacksMayRemoveThemselvesAddObserversAndPost) {
    std::vector<std::string> calls;
    plat::ObservationToken once;
    once = center().addObserverForName("N", [&](const Notification&) {
        calls.push_back("once");
        center().removeObserver(once);  // the running callback stays valid
        center().addObserverForName("N", [&](const Notification&) { calls.push_back("added"); });
        center().post("Inner");
        calls.push_back("once done");
    });
    center().addObserverForName("Inner", [&](const Notification&) { calls.push_back("inner"); });

    center().post("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "inner", "once done"}));  // the new one waits for the next post
    calls.clear();
    center().post("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"added"}));
}

TEST_F(NotificationCenterTest, RemovingByOwnerEndsOnlyThatOwnersObservations) {
    int screen = 0, other = 0;
    std::vector<std::string> calls;
    auto record = [&](std::string what) { return [&, what](const Notification&) { calls.push_back(what); }; };
    center().addObserver(&screen, "A", record("screen A"));
    center().addObserver(&screen, "B", record("screen B"));
    center().addObserver(&other, "A", record("other A"));
    auto token = center().addObserverForName("A", record("token A"));

    center().removeObserver(&screen, "B");
    center().post("A");
    center().post("B");
    EXPECT_EQ(calls, (std::vector<std::string>{"screen A", "other A", "token A"}));

    calls.clear();
    center().removeObserver(&screen);
    center().removeObserver(token);
    center().removeObserver(token);  // twice is harmless
    center().post("A");
    EXPECT_EQ(calls, (std::vector<std::string>{"other A"}));
}

TEST_F(NotificationCenterTest, DeliversSynchronouslyOnThePostingThread) {
    std::thread::id deliveredOn;
    center().addObserverForName("N", [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
    std::thread::id poster;
    std::thread worker([&] {
        poster = std::this_thread::get_id();
        center().post("N");
    });
    worker.join();
    EXPECT_EQ(deliveredOn, poster);
}

TEST_F(NotificationCenterTest, FreshSingletonsStartWithoutObservers) {
    bool called = false;
    center().addObserverForName("N", [&](const Notification&) { called = true; });
    plat::resetSharedInstances();
    center().post("N");
    EXPECT_FALSE(called);
}

}  // namespace
