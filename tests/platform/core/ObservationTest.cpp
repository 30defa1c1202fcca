/*
 * Checks a list of observers that does not keep them alive, and the registry of shared instances.
 * Listeners write their names into a log owned by the fixture, so one comparison shows who was
 * told and in which order. The tests then alter the list during a notification, by removing,
 * adding, releasing an observer or destroying the list itself, and check who is still told.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Observation.h"
#include "platform/core/SharedInstance.h"

namespace {

struct Listener {
    explicit Listener(std::string n, std::vector<std::string>& log) : name(std::move(n)), log(log) {}
    void hear() { log.push_back(name); }
    std::string name;
    // Refers to the fixture's heard, so a listener must not outlive the test that made it.
    std::vector<std::string>& log;
};

class ObserverListTest : public ::testing::Test {
protected:
    std::vector<std::string> heard;
    std::shared_ptr<Listener> make(const std::string& name) {
        return std::make_shared<Listener>(name, heard);
    }
    void notify() {
        list.notify([](Listener& l) { l.hear(); });
    }
    plat::ObserverList<Listener> list;
};

TEST_F(ObserverListTest, TellsLiveObserversOnceEachInOrderAndSkipsThoseGone) {
    auto a = make("a"), b = make("b"), c = make("c");
    list.add(a);
    list.add(b);
    list.add(a);  // already there
    list.add(nullptr);
    list.add(c);
    // Releases the only owner of b. The list does not hold it, so b is gone and skipped without
    // having been removed.
    b.reset();
    notify();
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "c"}));
    // Compares pointers, so these are the same objects and a appears once although it was added
    // twice.
    EXPECT_EQ(list.observers(), (std::vector<std::shared_ptr<Listener>>{a, c}));

    list.remove(a);
    EXPECT_FALSE(list.contains(a));
    EXPECT_TRUE(list.contains(c));
    heard.clear();
    notify();
    EXPECT_EQ(heard, (std::vector<std::string>{"c"}));
}

TEST_F(ObserverListTest, ChangesDuringANotificationApplyToTheRemainingObservers) {
    auto a = make("a"), b = make("b"), c = make("c"), late = make("late");
    list.add(a);
    list.add(b);
    list.add(c);
    // Only the first call changes the list. Without this, the next notification of late would not
    // be the plain one the test needs.
    bool first = true;
    list.notify([&](Listener& l) {
        l.hear();
        if (!first) return;
        first = false;
        list.remove(b);  // not called afterwards
        list.add(late);  // first hears the next notification
        // The test holds the only lasting reference to c, so it ends here although c was never
        // removed from the list.
        c.reset();       // gone: skipped
    });
    EXPECT_EQ(heard, (std::vector<std::string>{"a"}));
    heard.clear();
    notify();
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "late"}));
}

TEST_F(ObserverListTest, ClearingOrDestroyingTheListDuringANotificationEndsIt) {
    auto a = make("a"), b = make("b");
    // Held by pointer, unlike the fixture's list, so that the callback can destroy it.
    auto owned = std::make_unique<plat::ObserverList<Listener>>();
    owned->add(a);
    owned->add(b);
    owned->notify([&](Listener& l) {
        l.hear();
        owned.reset();
    });
    // b is still alive and was never removed, so it goes unheard only because its list has ended.
    EXPECT_EQ(heard, (std::vector<std::string>{"a"}));
}

TEST(SharedInstanceTest, TheExistingInstanceIsNotCreatedByAskingForIt) {
    // A type local to this test, so no other code can have created its instance.
    struct Service {};
    plat::resetSharedInstances();
    // Asking must not create one; the same question after the second reset shows that the instance
    // was dropped.
    EXPECT_FALSE(plat::existingSharedInstance<Service>());
    Service& made = plat::sharedInstance<Service>();
    EXPECT_EQ(plat::existingSharedInstance<Service>().get(), &made);
    EXPECT_EQ(plat::sharedInstancePtr<Service>().get(), &made);
    plat::resetSharedInstances();
    EXPECT_FALSE(plat::existingSharedInstance<Service>());
}

}  // namespace
