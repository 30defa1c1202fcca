/*
 * Lets eight threads race for the first use of a shared instance and checks that one object is
 * built and handed to them all. It then resets the instances and checks that the next request
 * builds another.
 */
#include "platform/core/SharedInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Counts how many were made; its making gives the other threads turns, so that threads asking first
// at once overlap.
struct Counted {
    static inline std::atomic<int> made{0};
    Counted() {
        ++made;
        for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    }
};

TEST(SharedInstanceTest, ThreadsAskingFirstAtOnceGetOneInstanceAndAResetMakesAFreshOne) {
    Counted::made = 0;
    std::atomic<int> ready{0};
    std::vector<Counted*> got(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] {
            // Each thread counts itself in and spins until all eight have, so that their first
            // requests overlap.
            ++ready;
            while (ready < static_cast<int>(got.size())) std::this_thread::yield();
            // Each thread writes its own slot and the slots are read after the joins, so the
            // vector needs no lock.
            got[i] = &plat::sharedInstance<Counted>();
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(Counted::made, 1);
    for (auto* instance : got) EXPECT_EQ(instance, got[0]);
    EXPECT_EQ(plat::sharedInstancePtr<Counted>().get(), got[0]);

    plat::resetSharedInstances();
    // This lookup creates nothing, so it shows the reset before the next call raises the count
    // from 1 to 2.
    EXPECT_EQ(plat::existingSharedInstance<Counted>(), nullptr);
    plat::sharedInstance<Counted>();
    EXPECT_EQ(Counted::made, 2);
}

}  // namespace
