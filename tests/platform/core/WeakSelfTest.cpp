/*
 * Checks the helpers that let an object hand out pointers to itself in its own type, and bind its
 * methods to callbacks without keeping it alive. Both depend on a shared_ptr owning the object:
 * before there is one, or once the last is gone, weak pointers are empty and bound calls do
 * nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/WeakSelf.h"

namespace {

// The standard base is inherited here, so a derived type's own shared_from_this gives a pointer to
// Base; the helpers have to give back the derived type.
struct Base : std::enable_shared_from_this<Base> {
    virtual ~Base() = default;
};

// Kept outside the object, because it is read after the destructor that writes it.
bool selfSeenWhileDying = false;

struct Screen : Base {
    // The owner count is already zero when a destructor runs, so the weak pointer must be expired
    // even though the object's members still exist.
    ~Screen() override { selfSeenWhileDying = !plat::weakSelf(this).expired(); }
};

TEST(WeakSelfTest, GivesThisAsItsOwnTypeSharingTheOwnersCountAndNothingOnceItDies) {
    auto screen = std::make_shared<Screen>();
    std::shared_ptr<Screen> strong = plat::sharedSelf(screen.get());
    std::weak_ptr<Screen> weak = plat::weakSelf(screen.get());
    EXPECT_EQ(strong, screen);
    // Two owners, screen and strong; the weak pointer does not count.
    EXPECT_EQ(screen.use_count(), 2);
    EXPECT_EQ(weak.lock(), screen);

    strong.reset();
    screen.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(selfSeenWhileDying);

    // No shared_ptr owns a stack object, so the weak form is empty and the strong form throws.
    Screen unowned;
    EXPECT_TRUE(plat::weakSelf(&unowned).expired());
    EXPECT_THROW(plat::sharedSelf(&unowned), std::bad_weak_ptr);
}

struct Counter : Base {
    std::vector<std::string> heard;
    void hear(const std::string& text, int times) {
        for (int i = 0; i < times; ++i) heard.push_back(text);
    }
    int size() const { return static_cast<int>(heard.size()); }
    void tick() { heard.push_back("tick"); }
};

TEST(WeakSelfTest, ABoundMethodRunsWithItsArgumentsWhileTheObjectLivesAndNotAfter) {
    auto counter = std::make_shared<Counter>();
    auto hear = plat::bindWeak(counter.get(), &Counter::hear);
    auto hearHeld = plat::bindWeak(std::weak_ptr<Counter>(counter), &Counter::hear);
    auto size = plat::bindWeak(counter.get(), &Counter::size);
    std::function<void(Counter&)> pressed = plat::bindWeak(counter.get(), &Counter::tick);
    hear("a", 2);
    hearHeld("b", 1);
    // The result is dropped and no entry is added, so this call leaves no trace in the list below.
    size();
    pressed(*counter);                // a method without parameters serves a target that passes its sender
    hear("e", 1, "the sender", 4.5);  // what the method does not take is dropped
    std::function<void(const std::string&, int, const Counter&)> observer = hearHeld;
    observer("f", 1, *counter);
    EXPECT_EQ(counter->heard, (std::vector<std::string>{"a", "a", "b", "tick", "e", "f"}));
    struct Louder : Counter {};
    auto louder = std::make_shared<Louder>();
    plat::bindWeak(std::weak_ptr<Louder>(louder), &Counter::hear)("g", 1);  // a method of its base
    EXPECT_EQ(louder->heard, std::vector<std::string>{"g"});
    EXPECT_EQ(counter.use_count(), 1) << "a bound method keeps no strong reference";

    counter.reset();
    hear("c", 1);  // nothing to call, nothing to crash
    hearHeld("c", 1);
    Counter other;
    // The argument is only the sender; the call is still bound to the counter that is gone.
    pressed(other);

    Counter unowned;
    auto early = plat::bindWeak(&unowned, &Counter::hear);
    early("d", 1);
    EXPECT_TRUE(unowned.heard.empty()) << "bound before anything held it: never runs";
}

}  // namespace
