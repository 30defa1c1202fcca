/*
 * Checks a notification center that calls observers by name, synchronously and in the order they
 * registered. Adding an observer returns a Subscription that owns the observation, so resetting,
 * overwriting or destroying it ends the calls. Most tests append to a list of strings and compare
 * it, which checks order and number of calls together. Several change the set of observers from
 * inside a callback, where an ended observer must be skipped and a new one has to wait for the
 * next post.
 */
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

NotificationCenter& center() {
    // Looked up on each call, not kept, because resetSharedInstances puts a fresh center in place
    // of the old one.
    return NotificationCenter::defaultCenter();
}

TEST_F(NotificationCenterTest, DeliversToObserversOfTheNameInRegistrationOrderWithTheUserInfo) {
    std::vector<std::string> calls;
    auto first = center().addObserver(
        "A", [&](const Notification& n) { calls.push_back("first:" + n.userInfo.dump()); });
    auto second =
        center().addObserver("A", [&](const Notification& n) { calls.push_back("second:" + n.name); });
    // Must stay silent: "B" is never posted, so an entry from it would break the comparison below.
    auto other = center().addObserver("B", [&](const Notification&) { calls.push_back("B"); });
    auto last = center().addObserver(
        "A", [&](const Notification& n) { calls.push_back("last:" + n.userInfo.dump()); });

    center().post("A", Json{{"key", "YES"}});
    EXPECT_EQ(calls,
              (std::vector<std::string>{"first:{\"key\":\"YES\"}", "second:A", "last:{\"key\":\"YES\"}"}));

    calls.clear();
    center().post("A");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "first:{}");  // no user info arrives as an empty object
    center().post("nobody listens");
}

TEST_F(NotificationCenterTest, TheObservationLastsAsLongAsItsSubscription) {
    std::vector<std::string> calls;
    // what is captured by copy because the parameter ends when record returns; calls is captured
    // by reference and outlives the observers.
    auto record = [&](std::string what) { return [&, what](const Notification&) { calls.push_back(what); }; };
    plat::Subscription kept = center().addObserver("A", record("kept"));
    {
        auto scoped = center().addObserver("A", record("scoped"));
        center().post("A");
    }
    plat::Subscription moved = center().addObserver("A", record("moved"));
    plat::Subscription target = std::move(moved);
    EXPECT_FALSE(moved.active());
    moved.reset();  // an emptied subscription ends nothing
    plat::Subscription replaced = center().addObserver("A", record("replaced"));
    // Assigning over a live subscription ends the observation it held, so "replaced" is never
    // heard.
    replaced = center().addObserver("A", record("replacement"));
    center().post("A");
    // The first post reaches kept and scoped. The block then ends scoped, and the second post
    // reaches kept, moved and replacement.
    EXPECT_EQ(calls, (std::vector<std::string>{"kept", "scoped", "kept", "moved", "replacement"}));

    calls.clear();
    kept.reset();
    kept.reset();  // twice is harmless
    // Assigning an empty subscription ends the observation just as reset does. It was moved here
    // from another variable, so target is its owner.
    target = plat::Subscription();
    center().post("A");
    EXPECT_EQ(calls, (std::vector<std::string>{"replacement"}));
}

TEST_F(NotificationCenterTest, ObserverEndedDuringDeliveryIsNotCalledAfterwards) {
    std::vector<std::string> calls;
    // Declared ahead of the first observer so that its callback can refer to it; it is filled in
    // before the post.
    plat::Subscription second;
    auto first = center().addObserver("N", [&](const Notification&) {
        calls.push_back("first");
        second.reset();
    });
    second = center().addObserver("N", [&](const Notification&) { calls.push_back("second"); });
    auto third = center().addObserver("N", [&](const Notification&) { calls.push_back("third"); });

    center().post("N");
    // Ending second in the middle of the delivery must not make third miss its turn.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
}

TEST_F(NotificationCenterTest, CallbacksMayEndThemselvesAddObserversAndPost) {
    std::vector<std::string> calls;
    plat::Subscription once, added;
    once = center().addObserver("N", [&](const Notification&) {
        calls.push_back("once");
        // Ends the observation whose callback is running. The lines after it still use the
        // captured variables, so the center has to keep the callback alive until it returns.
        once.reset();  // the running callback stays valid
        added = center().addObserver("N", [&](const Notification&) { calls.push_back("added"); });
        // A nested post is delivered in full before it returns, which puts "inner" ahead of "once
        // done".
        center().post("Inner");
        calls.push_back("once done");
    });
    auto inner = center().addObserver("Inner", [&](const Notification&) { calls.push_back("inner"); });

    center().post("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "inner",
                                               "once done"}));  // the new one waits for the next post
    calls.clear();
    center().post("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"added"}));
}

TEST_F(NotificationCenterTest, DeliversSynchronouslyOnThePostingThread) {
    std::thread::id deliveredOn;
    auto observation =
        center().addObserver("N", [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
    // Both ids are written by the worker and read after the join, so they need no lock. If nothing
    // were delivered, deliveredOn would keep the id of no thread and differ from poster.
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
    auto observation = center().addObserver("N", [&](const Notification&) { called = true; });
    plat::resetSharedInstances();
    center().post("N");
    EXPECT_FALSE(called);
    // Its center has been replaced by now, so the subscription must cope with having nothing left
    // to end.
    observation.reset();  // outliving its center is harmless
}

}  // namespace
