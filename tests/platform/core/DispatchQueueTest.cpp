#include "platform/core/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/PlatformFixture.h"

namespace {

using namespace std::chrono_literals;
using plat::DispatchQueue;
using DispatchQueueTest = vtest::PlatformFixture;

std::shared_ptr<DispatchQueue> makeQueue(int threads) {
    return threads == 1 ? DispatchQueue::serial("test.queue")
                        : DispatchQueue::concurrent("test.queue", threads);
}

// A task on the queue's own thread drops the queue's last reference; the thread goes on with the
// tasks queued behind it. Many rounds, so that a thread touching the freed queue shows (at once under
// AddressSanitizer).
TEST_F(DispatchQueueTest, QueueReleasedByItsOwnTaskStillRunsWhatWasQueued) {
    constexpr int kRounds = 300;
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        std::atomic<int> released{0}, after{0};
        for (int i = 0; i < kRounds; ++i) {
            auto queue = makeQueue(threads);
            auto go = std::make_shared<std::atomic<bool>>(false);
            queue->async([go, &released, last = queue]() mutable {
                while (!*go) std::this_thread::yield();
                last.reset();
                ++released;
            });
            queue->async([&after] { ++after; });
            queue.reset();  // the first task now holds the only reference
            *go = true;
        }
        EXPECT_TRUE(loop().runUntil([&] { return released == kRounds && after == kRounds; }, 30s));
        DispatchQueue::joinAllWorkers();  // and the orphaned threads end
        EXPECT_EQ(after.load(), kRounds);
    }
}

TEST_F(DispatchQueueTest, JoinAllWorkersRunsEverythingQueuedThenQueuesStartAgain) {
    auto second = DispatchQueue::serial("test.second");
    auto first = DispatchQueue::concurrent("test.first", 2);
    std::atomic<int> ran{0};
    std::atomic<bool> go{false};
    for (int i = 0; i < 4; ++i) {
        // Work that queues more work on a queue already joined in the same round.
        first->async([&, second] {
            while (!go) std::this_thread::yield();
            ++ran;
            second->async([&] { ++ran; });
        });
    }
    DispatchQueue::global()->async([&] { ++ran; });
    go = true;
    DispatchQueue::joinAllWorkers();
    EXPECT_EQ(ran.load(), 9);

    for (const auto& queue : {first, second, DispatchQueue::global()}) queue->async([&] { ++ran; });
    EXPECT_TRUE(loop().runUntil([&] { return ran == 12; }, 10s));
}

TEST_F(DispatchQueueTest, SerialQueueStaysOneThreadInOrderAcrossJoins) {
    auto queue = DispatchQueue::serial("test.order");
    std::vector<int> order;
    std::atomic<int> inside{0}, most{0};
    for (int i = 0; i < 50; ++i) {
        queue->async([&, i] {
            most = std::max(most.load(), ++inside);
            order.push_back(i);
            --inside;
        });
        if (i % 10 == 9) DispatchQueue::joinAllWorkers();  // the next task starts a thread again
    }
    DispatchQueue::joinAllWorkers();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(most.load(), 1);
}

}  // namespace
