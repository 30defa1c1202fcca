/*
 * Checks loading of shared libraries at run time, both symbol by symbol and as a table of
 * functions. A table names its functions as members bound to it, and load() looks them up, then
 * calls ready() once for the library's own start-up. If the library or one function is missing,
 * load() returns false and ready() is not reached. The tables use the C math library, whose
 * results are easy to verify.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "platform/core/LazyLibrary.h"

namespace {

TEST(LazyLibraryTest, MissingLibraryOrSymbolGivesNullAndAKnownSymbolKeepsItsAddress) {
    plat::LazyLibrary missing("libvelmora-none.so.7");
    EXPECT_EQ(missing.handle(), nullptr);
    EXPECT_EQ(missing.handle(), nullptr);  // asked again: still null, no second attempt to crash on
    EXPECT_EQ(missing.symbol<double(double)>("cos"), nullptr);

    plat::LazyLibrary math("libm.so.6");
    ASSERT_NE(math.handle(), nullptr);
    EXPECT_EQ(math.symbol<void()>("velmora_no_such_function"), nullptr);
    auto* cosine = math.symbol<double(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(math.symbol<double(double)>("cos"), cosine);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

// A complete table whose library start-up counts its runs.
struct Math final : plat::LazySymbols {
    explicit Math(const char* soname = "libm.so.6") : LazySymbols(soname) {}
    Function<double (*)(double)> cosine{this, "cos"};
    Function<double (*)(double, double)> power{this, "pow"};
    int started = 0;

private:
    // Counts without a lock or atomic; the test reads the count after joining its threads, and
    // relies on load() running this once.
    bool ready() override {
        ++started;
        return true;
    }
};

struct MathWithAMissingFunction final : plat::LazySymbols {
    MathWithAMissingFunction() : LazySymbols("libm.so.6") {}
    Function<double (*)(double)> cosine{this, "cos"};
    // A single name that cannot be found is enough to refuse the table, although cos exists.
    Function<void (*)()> missing{this, "velmora_no_such_function"};
    bool started = false;

private:
    bool ready() override {
        started = true;
        return true;
    }
};

TEST(LazyLibraryTest, TableIsFilledAndStartedOnceForEveryThread) {
    Math math;
    std::vector<std::thread> threads;
    // char rather than bool, because vector<bool> packs its elements into shared words and the
    // threads write theirs at the same time.
    std::vector<char> loaded(4, 0);
    for (std::size_t i = 0; i < loaded.size(); ++i)
        threads.emplace_back([&math, &loaded, i] { loaded[i] = math.load(); });
    for (auto& thread : threads) thread.join();
    for (const char ok : loaded) EXPECT_TRUE(ok);
    EXPECT_EQ(math.started, 1);
    EXPECT_TRUE(math.load());
    EXPECT_EQ(math.started, 1);
    EXPECT_DOUBLE_EQ(math.cosine(0.0), 1.0);
    EXPECT_DOUBLE_EQ(math.power(2.0, 10.0), 1024.0);
}

TEST(LazyLibraryTest, TableWithAMissingLibraryOrSymbolIsRefusedAndNotStarted) {
    Math absent("libvelmora-none.so.7");
    EXPECT_FALSE(absent.load());
    // Asking again gives the same refusal, and the start-up count stays 0.
    EXPECT_FALSE(absent.load());
    EXPECT_EQ(absent.started, 0);
    EXPECT_FALSE(absent.cosine);

    MathWithAMissingFunction partial;
    EXPECT_FALSE(partial.load());
    EXPECT_FALSE(partial.started);
    EXPECT_FALSE(partial.missing);
}

}  // namespace
