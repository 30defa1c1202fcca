#include <gtest/gtest.h>

#include <memory>

#include "platform/core/WeakSelf.h"

namespace {

struct Base : std::enable_shared_from_this<Base> {
    virtual ~Base() = default;
};

bool selfSeenWhileDying = false;

struct Screen : Base {
    ~Screen() override { selfSeenWhileDying = !plat::weakSelf(this).expired(); }
};

TEST(WeakSelfTest, GivesThisAsItsOwnTypeSharingTheOwnersCountAndNothingOnceItDies) {
    auto screen = std::make_shared<Screen>();
    std::shared_ptr<Screen> strong = plat::sharedSelf(screen.get());
    std::weak_ptr<Screen> weak = plat::weakSelf(screen.get());
    EXPECT_EQ(strong, screen);
    EXPECT_EQ(screen.use_count(), 2);
    EXPECT_EQ(weak.lock(), screen);

    strong.reset();
    screen.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(selfSeenWhileDying);

    Screen unowned;
    EXPECT_TRUE(plat::weakSelf(&unowned).expired());
    EXPECT_THROW(plat::sharedSelf(&unowned), std::bad_weak_ptr);
}

}  // namespace
