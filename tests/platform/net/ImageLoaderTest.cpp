// The image loader against the simulator's pictures: where each completion comes from, the refresh
// of a cached picture, and answers that are no picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/ImageLoader.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestImages.h"
#include "tools/sim/AdvertisingEndpoints.h"

namespace {

using namespace vtest;

struct Completion {
    bool image;
    bool error;
    plat::ImageSource source;
};

class ImageLoaderTest : public SimFixture {
protected:
    std::vector<Completion> load(const std::string& address, unsigned options, std::size_t expected) {
        std::vector<Completion> completions;
        plat::ImageLoader::shared().loadImage(
            plat::Url::parse(address), options,
            [&](plat::ImagePtr image, const std::optional<plat::Error>& error, plat::ImageSource source) {
                completions.push_back({image != nullptr, error.has_value(), source});
            });
        EXPECT_TRUE(loop().runUntil([&] { return completions.size() >= expected; }, 10s));
        settle();  // any further completion has come by now
        return completions;
    }
    std::size_t hits(const std::string& path) { return sim().journal().matching("GET", path).size(); }
};

TEST_F(ImageLoaderTest, NetworkThenMemoryThenDiskAndARefreshCompletesTwice) {
    const std::string address = "https://img.velmora.test/ads/harbour.png";
    auto first = load(address, plat::ImageLoader::kNone, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].image);
    EXPECT_EQ(first[0].source, plat::ImageSource::Network);

    auto memory = load(address, plat::ImageLoader::kNone, 1);
    ASSERT_EQ(memory.size(), 1u);
    EXPECT_EQ(memory[0].source, plat::ImageSource::Memory);
    EXPECT_EQ(hits("/ads/harbour.png"), 1u);

    plat::ImageLoader::shared().clearMemory();
    auto disk = load(address, plat::ImageLoader::kNone, 1);
    ASSERT_EQ(disk.size(), 1u);
    EXPECT_EQ(disk[0].source, plat::ImageSource::Disk);
    EXPECT_EQ(hits("/ads/harbour.png"), 1u);

    auto refreshed = load(address, plat::ImageLoader::kRefreshCached, 2);
    ASSERT_EQ(refreshed.size(), 2u);
    EXPECT_EQ(refreshed[0].source, plat::ImageSource::Memory);
    EXPECT_EQ(refreshed[1].source, plat::ImageSource::Network);
    EXPECT_TRUE(refreshed[1].image);
    EXPECT_EQ(hits("/ads/harbour.png"), 2u);
}

// Views asking for a picture that is still downloading wait for that download, whether it brings a
// picture or fails; a later load of a failed address asks again.
TEST_F(ImageLoaderTest, LoadsOfAnAddressInFlightShareOneDownload) {
    struct Case {
        const char* address;
        const char* path;
        bool succeeds;
    };
    for (const Case& c : {Case{"https://img.velmora.test/ads/harbour.png", "/ads/harbour.png", true},
                          Case{"https://img.velmora.test/ads/broken.png", "/ads/broken.png", false}}) {
        const std::string address = c.address;
        const bool succeeds = c.succeeds;
        SCOPED_TRACE(address);
        std::vector<Completion> completions;
        for (int view = 0; view < 3; ++view)
            plat::ImageLoader::shared().loadImage(
                plat::Url::parse(address), plat::ImageLoader::kNone,
                [&](plat::ImagePtr image, const std::optional<plat::Error>& error, plat::ImageSource source) {
                    completions.push_back({image != nullptr, error.has_value(), source});
                    // A completion loading the same address again starts no second download.
                    if (completions.size() == 1)
                        plat::ImageLoader::shared().loadImage(plat::Url::parse(address),
                                                              plat::ImageLoader::kNone, nullptr);
                });
        ASSERT_TRUE(loop().runUntil([&] { return completions.size() == 3; }, 10s));
        settle();
        for (const auto& completion : completions) {
            EXPECT_EQ(completion.image, succeeds);
            EXPECT_EQ(completion.error, !succeeds);
            EXPECT_EQ(completion.source, plat::ImageSource::Network);
        }
        EXPECT_EQ(hits(c.path), succeeds ? 1u : 2u);
    }
}

TEST_F(ImageLoaderTest, AnswersThatAreNoPictureFailAndAreNotKept) {
    for (const char* address :
         {"https://img.velmora.test/ads/broken.png", "https://img.velmora.test/track/empty",
          "https://img.velmora.test/nowhere.png"}) {
        SCOPED_TRACE(address);
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto completions = load(address, plat::ImageLoader::kRefreshCached, 1);
            ASSERT_EQ(completions.size(), 1u);
            EXPECT_FALSE(completions[0].image);
            EXPECT_TRUE(completions[0].error);
            EXPECT_EQ(completions[0].source, plat::ImageSource::Network);
        }
    }
    // Without an address the loader fails at once, sending nothing.
    bool failed = false;
    sim().journal().clear();
    plat::ImageLoader::shared().loadImage(std::nullopt, plat::ImageLoader::kNone,
                                          [&](plat::ImagePtr image, const auto& error, plat::ImageSource) {
                                              failed = !image && error.has_value();
                                          });
    EXPECT_TRUE(failed);
    EXPECT_EQ(sim().journal().size(), 0u);
}

// A picture of more pixels than the loader decodes fails, however few bytes it takes on the wire; one
// just within the budget loads, and the memory level stays within its bytes either way.
TEST_F(ImageLoaderTest, PicturesBeyondThePixelBudgetFail) {
    const int width = 4096;
    for (const int height : {4096, 4097}) {
        SCOPED_TRACE(height);
        const std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height, 0);
        const std::string png = vtest::encodePng(width, height, 1, pixels.data());
        const std::string path = "/large-" + std::to_string(height) + ".png";
        sim().route("img.velmora.test", "GET", path,
                    [png](const sim::Request&) { return sim::Response::text(png, "image/png"); });
        plat::ImageLoader::shared().clearMemory();
        auto completions = load("https://img.velmora.test" + path, plat::ImageLoader::kNone, 1);
        ASSERT_EQ(completions.size(), 1u);
        const bool within = static_cast<std::size_t>(width) * height <= plat::ImageLoader::kMaxPixels;
        EXPECT_EQ(completions[0].image, within);
        EXPECT_EQ(completions[0].error, !within);
        EXPECT_LE(plat::ImageLoader::shared().memoryBytes(), plat::ImageLoader::kMemoryBytes);
    }
}

}  // namespace
