// The image loader against the simulator's pictures: where each completion comes from, the refresh
// of a cached picture, and answers that are no picture.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/BuildSettings.h"
#include "platform/core/DispatchQueue.h"
#include "platform/core/RealTimeGuard.h"
#include "platform/graphics/PixelBudget.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/ImageLoader.h"
#include "platform/storage/ImageCache.h"
#include "tests/support/CaseName.h"
#include "tests/support/HostilePictures.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestImages.h"
#include "tools/sim/AdvertisingEndpoints.h"
#include "tools/sim/WebPages.h"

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

// A picture of more pixels than the loader decodes, or whose decoding does not fit the pixel budget,
// fails however few bytes it takes on the wire; one within both loads, and the memory level stays
// within its bytes either way.
// A GIF head declaring `width` x `height` pixels: decoded whole, such a picture must fit the budget.
std::string gifOfSize(int width, int height) {
    auto le = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    return "GIF89a" + le(width) + le(height) + std::string("\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00\x2C", 10) +
           le(0) + le(0) + le(width) + le(height) + std::string("\x00\x02\x02\x44\x01\x00\x3B", 7);
}

// A PNG beyond the pixels the loader keeps is read scaled down to them; a GIF, decoded whole, fails
// when its decoding does not fit the budget. Loaded again, the scaled copy is the best there is.
TEST_F(ImageLoaderTest, PicturesBeyondThePixelBudgetAreScaledDownOrFail) {
    struct Case {
        const char* name;
        std::string body;
        const char* type;
        int keptWidth, keptHeight;  // 0 when it fails
    };
    auto png = [](int width, int height) {
        const std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height, 0);
        return vtest::encodePng(width, height, 1, pixels.data());
    };
    const Case cases[] = {
        {"png of 1024", png(1024, 1024), "image/png", 1024, 1024},
        {"png of 4096", png(4096, 4096), "image/png", 2048, 2048},
        // One row more than half the budget: a third of the picture either way.
        {"png of 4096 by 4097", png(4096, 4097), "image/png", 1366, 1366},
        {"gif of 4096", gifOfSize(4096, 4096), "image/gif", 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/large-" + std::to_string(n++);
        sim().route("img.velmora.test", "GET", path,
                    [body = c.body, type = std::string(c.type)](const sim::Request&) {
                        return sim::Response::text(body, type);
                    });
        plat::ImageLoader::shared().clearMemory();
        plat::PixelBudget::forgetPeak();
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            std::vector<plat::ImagePtr> images;
            int completions = 0;
            plat::ImageLoader::shared().loadImage(
                plat::Url::parse("https://img.velmora.test" + path), plat::ImageLoader::kNone,
                [&](plat::ImagePtr image, const std::optional<plat::Error>& error, plat::ImageSource) {
                    ++completions;
                    EXPECT_EQ(error.has_value(), image == nullptr);
                    images.push_back(image);
                });
            // Decoding 16 million pixels takes a while on a busy machine.
            ASSERT_TRUE(loop().runUntil([&] { return completions > 0; }, 30s));
            settle();
            ASSERT_EQ(completions, 1);
            ASSERT_EQ(images[0] != nullptr, c.keptWidth > 0);
            if (images[0]) {
                EXPECT_EQ(images[0]->pixelWidth(), c.keptWidth);
                EXPECT_EQ(images[0]->pixelHeight(), c.keptHeight);
            }
            EXPECT_LE(plat::ImageLoader::shared().memoryBytes(), plat::ImageLoader::kMemoryBytes);
            EXPECT_LE(plat::PixelBudget::peakBytes(), plat::PixelBudget::kBytes);
        }
        EXPECT_EQ(hits(path), c.keptWidth > 0 ? 1u : 2u);
    }
}

struct LogoCase {
    std::string name;
    int side;        // of the square picture
    double shownAt;  // points either way
    bool loads;
};

void PrintTo(const LogoCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageLoaderLogos : public ImageLoaderTest, public ::testing::WithParamInterface<LogoCase> {};

// Twelve logos loaded at once, held as their views would hold them: the decoded bytes never pass the
// pixel budget, pictures being decoded included; each is kept scaled down to its view, the largest
// read so while it is decoded. Freed, they give their bytes back.
TEST_P(ImageLoaderLogos, TwelveAtOnceStayWithinThePixelBudget) {
    const LogoCase& c = GetParam();
    const std::size_t before = plat::PixelBudget::reservedBytes();
    plat::PixelBudget::forgetPeak();
    std::vector<plat::ImagePtr> held;
    std::size_t completed = 0, failed = 0;
    for (int i = 0; i < 12; ++i) {
        const std::string address = std::string("https://") + sim::kWebPagesHost + "/pictures/" +
                                    std::to_string(c.side) + "x" + std::to_string(c.side) + "-logo" +
                                    std::to_string(i) + ".png";
        plat::ImageLoader::shared().loadImage(
            plat::Url::parse(address), plat::ImageLoader::kNone,
            [&](plat::ImagePtr image, const std::optional<plat::Error>& error, plat::ImageSource) {
                ++completed;
                if (image) held.push_back(image);
                if (error) ++failed;
            },
            plat::Size{c.shownAt, c.shownAt});
    }
    // Twelve decodes of up to 16 million pixels, one after another, on a busy machine.
    ASSERT_TRUE(loop().runUntil([&] { return completed == 12; }, 90s));
    settle();
    EXPECT_LE(plat::PixelBudget::peakBytes(), plat::PixelBudget::kBytes);
    EXPECT_EQ(held.size(), c.loads ? 12u : 0u);
    EXPECT_EQ(failed, c.loads ? 0u : 12u);
    for (const auto& image : held) {
        EXPECT_LT(image->pixelWidth(), c.side);
        EXPECT_GE(image->pixelWidth(), std::ceil(c.shownAt * 2));
        EXPECT_DOUBLE_EQ(image->size().width, c.side);
    }
    held.clear();
    plat::ImageLoader::shared().clearMemory();
    EXPECT_EQ(plat::PixelBudget::reservedBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageLoaderLogos,
                         ::testing::Values(LogoCase{"logos of 4096 pixels", 4096, 60, true},
                                           LogoCase{"logos of 1536 pixels", 1536, 200, true}),
                         vtest::CaseName());

// Pictures held by their views keep their bytes of the budget: once the held ones leave too little
// room, the next picture fails; when they are freed, it loads.
TEST_F(ImageLoaderTest, HeldPicturesKeepTheirShareOfTheBudgetUntilFreed) {
    plat::PixelBudget::forgetPeak();
    std::vector<plat::ImagePtr> held;
    bool refused = false;
    for (int i = 0; i < 12 && !refused; ++i) {
        std::optional<bool> loaded;
        const std::string address = std::string("https://") + sim::kWebPagesHost +
                                    "/pictures/1448x1448-held" + std::to_string(i) + ".png";
        plat::ImageLoader::shared().loadImage(
            plat::Url::parse(address), plat::ImageLoader::kNone,
            [&](plat::ImagePtr image, const std::optional<plat::Error>&, plat::ImageSource) {
                loaded = image != nullptr;
                if (image) held.push_back(image);
            },
            plat::Size{724, 724});
        ASSERT_TRUE(loop().runUntil([&] { return loaded.has_value(); }, 30s));
        refused = !*loaded;
        EXPECT_LE(plat::PixelBudget::reservedBytes(), plat::PixelBudget::kBytes);
    }
    ASSERT_TRUE(refused) << "every picture fitted";
    EXPECT_FALSE(held.empty());
    EXPECT_LE(plat::PixelBudget::peakBytes(), plat::PixelBudget::kBytes);

    held.clear();
    plat::ImageLoader::shared().clearMemory();
    std::optional<bool> loaded;
    plat::ImageLoader::shared().loadImage(
        plat::Url::parse(std::string("https://") + sim::kWebPagesHost + "/pictures/1448x1448-again.png"),
        plat::ImageLoader::kNone,
        [&](plat::ImagePtr image, const std::optional<plat::Error>&, plat::ImageSource) {
            loaded = image != nullptr;
        },
        plat::Size{724, 724});
    ASSERT_TRUE(loop().runUntil([&] { return loaded.has_value(); }, 30s));
    EXPECT_TRUE(*loaded);
}

// A picture from the disk level is read and decoded on a worker queue (its completion comes through
// the main loop, never within loadImage), and kept at the size its view shows it at the screen's
// scale, at least kMinShownPixels either way, its size in points unchanged. The memory level answers
// at once only a view it is sharp enough for.
TEST_F(ImageLoaderTest, DiskPicturesDecodeOnAWorkerAtTheSizeTheyAreShown) {
    const int width = 1600, height = 1200;
    const std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height, 90);
    const std::string png = vtest::encodePng(width, height, 1, pixels.data());
    sim().route("img.velmora.test", "GET", "/poster.png",
                [png](const sim::Request&) { return sim::Response::text(png, "image/png"); });
    const auto url = plat::Url::parse("https://img.velmora.test/poster.png");
    struct Loaded {
        plat::ImagePtr image;
        plat::ImageSource source = plat::ImageSource::Network;
        int completions = 0;
    };
    // `completedWithin`: whether it completed inside loadImage.
    auto load = [&](plat::Size shownAt, bool& completedWithin) {
        auto loaded = std::make_shared<Loaded>();
        plat::ImageLoader::shared().loadImage(
            url, plat::ImageLoader::kNone,
            [loaded](plat::ImagePtr image, const auto&, plat::ImageSource source) {
                loaded->image = std::move(image);
                loaded->source = source;
                ++loaded->completions;
            },
            shownAt);
        completedWithin = loaded->completions > 0;
        EXPECT_TRUE(loop().runUntil([&] { return loaded->completions > 0; }, 10s));
        return loaded;
    };
    bool within = false;
    ASSERT_TRUE(load({}, within)->image);  // fills the disk level
    EXPECT_FALSE(within);

    struct Case {
        const char* name;
        plat::Size shownAt;
        int pixelWidth, pixelHeight;
    };
    for (const Case& c : {
             Case{"unknown size keeps it whole", {}, 1600, 1200},
             Case{"a small view gets the least kept", {40, 40}, 400, 300},  // covers 256 x 256
             Case{"the tighter side decides", {300, 150}, 800, 600},        // covers 600 x 300
             Case{"a view near its size keeps it whole", {500, 400}, 1600, 1200},
             Case{"a size that is no number", {std::nan(""), 100}, 1600, 1200},
         }) {
        SCOPED_TRACE(c.name);
        plat::ImageLoader::shared().clearMemory();
        auto fromDisk = load(c.shownAt, within);
        EXPECT_FALSE(within);
        ASSERT_TRUE(fromDisk->image);
        EXPECT_EQ(fromDisk->source, plat::ImageSource::Disk);
        EXPECT_EQ(fromDisk->image->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(fromDisk->image->pixelHeight(), c.pixelHeight);
        EXPECT_EQ(fromDisk->image->size(), (plat::Size{width, height}));
        EXPECT_EQ(plat::ImageLoader::shared().memoryBytes(),
                  static_cast<std::size_t>(c.pixelWidth) * c.pixelHeight * 4);

        auto again = load(c.shownAt, within);
        EXPECT_TRUE(within);
        EXPECT_EQ(again->source, plat::ImageSource::Memory);
        EXPECT_EQ(again->image, fromDisk->image);
    }

    // A kept-down copy does not serve a larger view: that one reads the disk level again.
    plat::ImageLoader::shared().clearMemory();
    load({40, 40}, within);
    auto larger = load({300, 150}, within);
    EXPECT_FALSE(within);
    EXPECT_EQ(larger->source, plat::ImageSource::Disk);
    EXPECT_EQ(larger->image->pixelWidth(), 800);
    // ... whose copy then serves the smaller view at once.
    auto smaller = load({40, 40}, within);
    EXPECT_TRUE(within);
    EXPECT_EQ(smaller->image, larger->image);
    settle();
    EXPECT_EQ(hits("/poster.png"), 1u);
}

// Views of different sizes asking while one load runs each get a copy sharp enough for them, from one
// download; one that asked for the whole picture gets it whole.
TEST_F(ImageLoaderTest, ViewsOfDifferentSizesShareALoadAndEachIsServedSharpEnough) {
    const int width = 2048, height = 1024;
    const std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height, 40);
    const std::string png = vtest::encodePng(width, height, 1, pixels.data());
    sim().route("img.velmora.test", "GET", "/banner.png",
                [png](const sim::Request&) { return sim::Response::text(png, "image/png"); });
    const auto url = plat::Url::parse("https://img.velmora.test/banner.png");
    const plat::Size sizes[] = {{20, 20}, {400, 100}, {}};
    for (const bool onDisk : {false, true}) {
        SCOPED_TRACE(onDisk ? "disk" : "network");
        plat::ImageLoader::shared().clearMemory();
        std::vector<plat::ImagePtr> images(std::size(sizes));
        std::vector<plat::ImageSource> sources(std::size(sizes));
        int done = 0;
        for (std::size_t i = 0; i < std::size(sizes); ++i)
            plat::ImageLoader::shared().loadImage(
                url, plat::ImageLoader::kNone,
                [&, i](plat::ImagePtr image, const auto&, plat::ImageSource source) {
                    images[i] = std::move(image);
                    sources[i] = source;
                    ++done;
                },
                sizes[i]);
        ASSERT_TRUE(loop().runUntil([&] { return done == 3; }, 10s));
        settle();
        EXPECT_EQ(done, 3);
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            ASSERT_TRUE(images[i]);
            // Never coarser than the view's pixels (the least kept counts for the small one).
            EXPECT_GE(images[i]->pixelWidth(), std::max(256, static_cast<int>(sizes[i].width * 2)));
            EXPECT_GE(images[i]->pixelHeight(), std::max(256, static_cast<int>(sizes[i].height * 2)));
            EXPECT_EQ(images[i]->size(), (plat::Size{width, height}));
            if (!onDisk) {
                EXPECT_EQ(sources[i], plat::ImageSource::Network);
            }
        }
        EXPECT_EQ(images[2]->pixelWidth(), width);
        EXPECT_EQ(hits("/banner.png"), 1u);
    }
}

// A picture on disk that is more than the loader decodes is not shown from there: the loader asks
// the network, and the answer it gets decides.
TEST_F(ImageLoaderTest, ADiskPictureBeyondTheBudgetFallsBackToTheNetwork) {
    const std::string address = "https://img.velmora.test/ads/harbour.png";
    plat::ImageLoader::shared().clearMemory();  // the loader registers its disk format
    ASSERT_TRUE(plat::ImageCache::sharedImageCache().setImage(gifOfSize(4096, 4097), address,
                                                              plat::ImageLoader::kDiskFormat));
    bool completedWithin = true;
    auto completions = std::make_shared<std::vector<Completion>>();
    plat::ImageLoader::shared().loadImage(
        plat::Url::parse(address), plat::ImageLoader::kNone,
        [completions](plat::ImagePtr image, const std::optional<plat::Error>& error,
                      plat::ImageSource source) {
            completions->push_back({image != nullptr, error.has_value(), source});
        },
        plat::Size{100, 100});
    completedWithin = !completions->empty();
    EXPECT_FALSE(completedWithin);
    ASSERT_TRUE(loop().runUntil([&] { return !completions->empty(); }, 10s));
    settle();
    ASSERT_EQ(completions->size(), 1u);
    EXPECT_TRUE((*completions)[0].image);
    EXPECT_EQ((*completions)[0].source, plat::ImageSource::Network);
    EXPECT_EQ(hits("/ads/harbour.png"), 1u);
}

// The disk level is looked up apart from the decoding queue: while a decode holds that queue, a
// picture the disk does not have is already being downloaded.
TEST_F(ImageLoaderTest, DiskLookUpsDoNotWaitBehindADecode) {
    auto released = std::make_shared<std::promise<void>>();
    plat::PixelBudget::decodingQueue()->async([wait = released->get_future().share()] { wait.wait(); });
    bool completed = false;
    plat::ImageLoader::shared().loadImage(
        plat::Url::parse(std::string("http://") + sim::kWebPagesHost + "/pictures/16x16-behind.png"),
        plat::ImageLoader::kNone, [&](plat::ImagePtr, const auto&, plat::ImageSource) { completed = true; });
    const bool asked = loop().runUntil([&] { return hits("/pictures/16x16-behind.png") == 1; }, 10s);
    released->set_value();
    EXPECT_TRUE(asked) << "the download waited for the decode ahead of it";
    EXPECT_TRUE(loop().runUntil([&] { return completed; }, 10s));
}

// A PNG of 64 x 64 whose stream inflates to 1.5 GB of zeros after its rows: from the network it is
// cut once past what its pixels can take, and found on the disk level it is read no further than its
// last row. Either way the process takes no more memory than the pixel budget allows and a few MB.
TEST_F(ImageLoaderTest, APictureOfAGigabyteOfZerosCostsWhatItsPixelsDo) {
    const std::string bomb = vtest::pngOfZeros(64, 64, true, 1536);
    const std::string address = "https://img.velmora.test/zeros.png";
    sim().route("img.velmora.test", "GET", "/zeros.png",
                [bomb](const sim::Request&) { return sim::Response::text(bomb, "image/png"); });
    for (const bool onDisk : {false, true}) {
        SCOPED_TRACE(onDisk ? "disk" : "network");
        plat::ImageLoader::shared().clearMemory();
        if (onDisk) {
            ASSERT_TRUE(
                plat::ImageCache::sharedImageCache().setImage(bomb, address, plat::ImageLoader::kDiskFormat));
        }
        std::optional<plat::ImagePtr> loaded;
        const std::size_t grown = vtest::residentGrowth([&] {
            plat::ImageLoader::shared().loadImage(
                plat::Url::parse(address), plat::ImageLoader::kNone,
                [&](plat::ImagePtr image, const auto&, plat::ImageSource) { loaded = std::move(image); });
            ASSERT_TRUE(loop().runUntil([&] { return loaded.has_value(); }, 30s));
        });
        ASSERT_EQ(*loaded != nullptr, onDisk);
        if (onDisk) {
            EXPECT_EQ((*loaded)->pixelWidth(), 64);
        }
        EXPECT_LT(grown, plat::PixelBudget::kBytes + (std::size_t{8} << 20));
    }
    EXPECT_EQ(hits("/zeros.png"), 1u);
}

// A JPEG photo of `width` x `height`, of a few kilobytes: the first bytes of the tests' photos, zeros
// making up the rest of their size, which the decoder never reads.
std::string photo(int width, int height) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 7 / 3);
    return vtest::encodeJpeg(width, height, 3, rgb.data(), 80);
}

// The same file saying it is `width` x `height` in its frame head.
std::string declaring(std::string jpeg, int width, int height) {
    const std::size_t frame = jpeg.find("\xFF\xC0");
    jpeg[frame + 5] = char(height >> 8), jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char(width >> 8), jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

struct AnswerCase {
    std::string name;
    std::string file;               // the first bytes of each answer's body; zeros follow
    std::size_t smallest, largest;  // the bodies' sizes, spread evenly
    int count;                      // asked at once
    bool saysLength;
    // An honest one loads; a hostile one does not, and the process grows by less than the loader's
    // total meanwhile.
    bool honest;
    std::vector<std::string> types;  // taken in turn; "" for an answer that says none
};

// Honest bursts and hostile answers side by side, each row's answers asked at once, as a list of rows
// asks, of a server answering every connection at once: the honest ones all load, however many and
// however typed, while the files held stay within the loader's total (one larger alone); the hostile
// ones are cut once past what their picture takes, refused for their length, or told by their first
// bytes to be no picture, and cost little: the loader's total and, for each download arriving, what
// the network read ahead of the loader (the pieces on their way and the task's own copy of them).
// Before, a burst lost half its pictures to the total, a photo above it never loaded, and a picture
// typed as a file never showed.
TEST_F(ImageLoaderTest, AnswersAskedAtOnceLoadWithinTheLoadersTotal) {
    constexpr std::size_t kKB = 1024, kMB = kKB * 1024;
    const std::string png = vtest::pngHead(8, 8);
    const std::vector<unsigned char> grey(std::size_t{640} * 480, 200);
    const std::string small = photo(320, 240), large = photo(1280, 960), huge = declaring(small, 4000, 3000);
    const std::string screenshot = vtest::encodePng(640, 480, 1, grey.data());
    const std::vector<std::string> kFileTypes = {"application/octet-stream", "binary/octet-stream",
                                                 "application/vnd.tarvelion-v1+json", ""};
    const AnswerCase cases[] = {
        {"forty photos", small, 340 * kKB, 660 * kKB, 40, true, true, {"image/jpeg"}},
        {"forty screenshots", screenshot, kMB, 2 * kMB, 40, true, true, {"image/png"}},
        {"a photo above the total", large, 9 * kMB, 9 * kMB, 1, true, true, {"image/jpeg"}},
        {"photos typed as files or as the web service's answers", small, 100 * kKB, 400 * kKB, 8, false, true,
         kFileTypes},
        {"8 x 8 pictures of 16 MB, length told", png, 16 * kMB, 16 * kMB, 30, true, false, {"image/png"}},
        {"8 x 8 pictures of 16 MB, length untold", png, 16 * kMB, 16 * kMB, 30, false, false, {"image/png"}},
        {"4000 x 3000 photos of 16 MB", huge, 16 * kMB, 16 * kMB, 40, true, false, {"image/jpeg"}},
        {"html pages", "<html><body>", 16 * kMB, 16 * kMB, 30, false, false, {"text/html", "image/png"}},
    };
    std::vector<vtest::ServedAnswer> answers;
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const AnswerCase& c = cases[row];
        for (int i = 0; i < c.count; ++i) {
            const std::size_t size =
                c.smallest + (c.largest - c.smallest) * std::size_t(i) / std::size_t(c.count);
            const std::string& type = c.types[std::size_t(i) % c.types.size()];
            std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
            if (!type.empty()) head += "Content-Type: " + type + "\r\n";
            if (c.saysLength) head += "Content-Length: " + std::to_string(size) + "\r\n";
            answers.push_back({"/" + std::to_string(row) + "/" + std::to_string(i), head + "\r\n" + c.file,
                               size - c.file.size()});
        }
    }
    vtest::ForkedServer server(std::move(answers));
    ASSERT_GT(server.port(), 0);
    // On a busy machine the loader's queue may run behind the network for a while.
    const std::size_t hostileBound =
        plat::ImageLoader::kMaxAnswerBytes +
        2 * plat::kMaxUndeliveredAnswerBytes * plat::HeldImageFiles::kDownloadsAtOnce;
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const AnswerCase& c = cases[row];
        SCOPED_TRACE(c.name);
        plat::ImageLoader::shared().heldFiles().forgetPeak();
        int loaded = 0, completed = 0;
        const std::size_t grown = vtest::residentGrowth([&] {
            for (int i = 0; i < c.count; ++i)
                plat::ImageLoader::shared().loadImage(
                    plat::Url::parse("http://127.0.0.1:" + std::to_string(server.port()) + "/" +
                                     std::to_string(row) + "/" + std::to_string(i)),
                    plat::ImageLoader::kNone,
                    [&](plat::ImagePtr image, const std::optional<plat::Error>& error, plat::ImageSource) {
                        ++completed;
                        if (image) ++loaded;
                        EXPECT_EQ(error.has_value(), !image);
                    },
                    plat::Size{100, 100});
            ASSERT_TRUE(loop().runUntil([&] { return completed == c.count; }, 60s));
            settle();
        });
        EXPECT_EQ(loaded, c.honest ? c.count : 0);
        vtest::sayFigure(c.name, "rooms reserved at most",
                         plat::ImageLoader::shared().heldFiles().peakBytes());
        vtest::sayFigure(c.name, "resident growth", grown);
        EXPECT_LE(plat::ImageLoader::shared().heldFiles().peakBytes(),
                  std::max(plat::ImageLoader::kMaxAnswerBytes, c.largest));
        // The last files go once written to the disk level.
        EXPECT_TRUE(
            loop().runUntil([] { return plat::ImageLoader::shared().heldFiles().heldBytes() == 0; }, 60s));
        if (!c.honest) {
            EXPECT_LT(grown, hostileBound);
        }
    }
}

struct SlowHostCase {
    std::string name;
    int count;              // pictures asked first, from one host
    std::size_t declared;   // each one's length
    std::size_t sentFirst;  // before a byte a second, or the whole body when they do not trickle
    bool trickles;
};

// Pictures of one host, slow as a hostile hotspot or a poor network makes them, and then one honest
// picture of another host: it loads about as fast as alone, ahead of the slow host's queue, where its
// room fits beside what the slow ones hold; the files held stay within the loader's total. Honest
// bursts of one host all load beside it. Before, it waited for the slow ones' time-outs (60 s each,
// never on the tests' clock).
TEST_F(ImageLoaderTest, APictureOfAnotherHostLoadsBesideASlowHostsQueue) {
    constexpr std::size_t kKB = 1024, kMB = kKB * 1024;
    const std::size_t honestSize = 570 * kKB;
    const SlowHostCase cases[] = {
        {"alone", 0, 0, 0, false},
        {"four declaring 6.9 MB, 3 MB sent, then a byte a second", 4, 6'900'000, 3'000'000, true},
        {"twelve declaring 6.9 MB, 3 MB sent, then a byte a second", 12, 6'900'000, 3'000'000, true},
        {"four declaring 1 MB, 500 KB sent, then a byte a second", 4, kMB, 500 * kKB, true},
        {"forty honest photos", 40, 500 * kKB, 500 * kKB, false},
    };
    const std::string small = photo(320, 240);
    const std::string slowFile = declaring(small, 4000, 3000);
    const std::string honestHead =
        "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: image/jpeg\r\n"
        "Content-Length: " +
        std::to_string(honestSize) + "\r\n\r\n" + small;
    vtest::ForkedServer honest(honestHead, honestSize - small.size());
    ASSERT_GT(honest.port(), 0);
    plat::ImageLoader& loader = plat::ImageLoader::shared();
    const plat::Json simulated = plat::BuildSettings::shared().value("connectTo");
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const SlowHostCase& c = cases[row];
        SCOPED_TRACE(c.name);
        const std::string& file = c.trickles ? slowFile : small;
        const std::string slowHead =
            "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: image/jpeg\r\n"
            "Content-Length: " +
            std::to_string(c.declared) + "\r\n\r\n" + file;
        auto slow = std::make_unique<vtest::ForkedServer>(std::vector<vtest::ServedAnswer>{
            {"", slowHead, c.sentFirst - std::min(c.sentFirst, file.size()), c.trickles}});
        ASSERT_GT(slow->port(), 0);
        plat::Json connectTo =
            plat::Json::array({"slow.velmora.test:80:127.0.0.1:" + std::to_string(slow->port()),
                               "photos.velmora.test:80:127.0.0.1:" + std::to_string(honest.port())});
        for (const auto& entry : simulated) connectTo.push_back(entry);
        plat::BuildSettings::shared().set("connectTo", connectTo);
        loader.heldFiles().forgetPeak();

        int slowCompleted = 0, slowLoaded = 0;
        for (int i = 0; i < c.count; ++i)
            loader.loadImage(
                plat::Url::parse("http://slow.velmora.test/" + std::to_string(row) + "/" + std::to_string(i)),
                plat::ImageLoader::kNone,
                [&](plat::ImagePtr image, const auto&, plat::ImageSource) {
                    ++slowCompleted;
                    if (image) ++slowLoaded;
                },
                plat::Size{100, 100});
        if (c.trickles) {
            // The slow ones hold what they can of the total, the rest waiting in their host's queue.
            const std::size_t arriving =
                std::min<std::size_t>({std::size_t(c.count), plat::HeldImageFiles::kDownloadsAtOnce,
                                       loader.kMaxAnswerBytes / c.declared});
            ASSERT_TRUE(loop().runUntil(
                [&] {
                    return loader.heldFiles().heldBytes() == arriving * c.declared &&
                           loader.heldFiles().waiting() == std::size_t(c.count) - arriving;
                },
                30s));
        }
        std::optional<bool> loaded;
        const auto asked = std::chrono::steady_clock::now();
        loader.loadImage(
            plat::Url::parse("http://photos.velmora.test/" + std::to_string(row)), plat::ImageLoader::kNone,
            [&](plat::ImagePtr image, const auto&, plat::ImageSource) { loaded = image != nullptr; },
            plat::Size{100, 100});
        EXPECT_TRUE(loop().runUntil([&] { return loaded.has_value(); }, 20s))
            << "it waited for the slow host";
        std::printf("figure: %s: the honest picture after %.2f s\n", c.name.c_str(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
        EXPECT_EQ(loaded, std::optional<bool>(true));
        EXPECT_LE(loader.heldFiles().peakBytes(), plat::ImageLoader::kMaxAnswerBytes);

        // An honest burst all loads; a slow host goes, and what it still held or had waiting ends.
        if (!c.trickles) {
            EXPECT_TRUE(loop().runUntil([&] { return slowCompleted == c.count; }, 60s));
        }
        slow.reset();
        ASSERT_TRUE(loop().runUntil([&] { return slowCompleted == c.count; }, 30s));
        EXPECT_EQ(slowLoaded, c.trickles ? 0 : c.count);
        EXPECT_TRUE(loop().runUntil([&] { return loader.heldFiles().heldBytes() == 0; }, 10s));
    }
}

struct FairShareCase {
    std::string name;
    int slowHosts;
    int slowEach;              // pictures of each slow host
    std::size_t declared = 0;  // the length they tell; 0 for none
};

void PrintTo(const FairShareCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageLoaderFairShare : public ImageLoaderTest, public ::testing::WithParamInterface<FairShareCase> {};

// Pictures of one or two hosts that tell no length (or one above a fair share), send 3 MB at once and
// then a byte a second, beside twenty honest pictures of a third host asked before them, at the same
// time and 70 s later: every honest one loads at once, for no slow answer holds room beyond its host's
// share while another host waits; the slow ones end by their own time-outs. Before, a slow one that
// outgrew its room was read alone with the whole total, first in the queue, and the later honest ones
// waited for its time-out; one that told a length past the room left waited first in the queue.
TEST_P(ImageLoaderFairShare, HonestPicturesLoadBesideSlowOnesWithoutALength) {
    const FairShareCase& c = GetParam();
    constexpr std::size_t kKB = 1024, kMB = kKB * 1024;
    constexpr int kHonest = 20;
    const std::size_t honestSize = 570 * kKB;
    const std::string small = photo(320, 240);
    vtest::ForkedServer honest(
        "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: image/jpeg\r\n"
        "Content-Length: " +
            std::to_string(honestSize) + "\r\n\r\n" + small,
        honestSize - small.size());
    ASSERT_GT(honest.port(), 0);
    const std::string slowFile = declaring(small, 4000, 3000);
    std::vector<std::unique_ptr<vtest::ForkedServer>> slow;
    plat::Json connectTo =
        plat::Json::array({"photos.velmora.test:80:127.0.0.1:" + std::to_string(honest.port())});
    for (int host = 0; host < c.slowHosts; ++host) {
        slow.push_back(std::make_unique<vtest::ForkedServer>(std::vector<vtest::ServedAnswer>{
            {"",
             "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: image/jpeg\r\n" +
                 (c.declared ? "Content-Length: " + std::to_string(c.declared) + "\r\n" : "") + "\r\n" +
                 slowFile,
             3 * kMB - slowFile.size(), true}}));
        ASSERT_GT(slow.back()->port(), 0);
        connectTo.push_back("slow" + std::to_string(host) +
                            ".velmora.test:80:127.0.0.1:" + std::to_string(slow.back()->port()));
    }
    for (const auto& entry : plat::BuildSettings::shared().value("connectTo")) connectTo.push_back(entry);
    plat::BuildSettings::shared().set("connectTo", connectTo);
    plat::ImageLoader& loader = plat::ImageLoader::shared();

    int slowCompleted = 0, slowTimedOut = 0;
    auto askSlow = [&] {
        for (int host = 0; host < c.slowHosts; ++host)
            for (int i = 0; i < c.slowEach; ++i)
                loader.loadImage(
                    plat::Url::parse("http://slow" + std::to_string(host) + ".velmora.test/" +
                                     std::to_string(i)),
                    plat::ImageLoader::kNone,
                    [&](plat::ImagePtr, const std::optional<plat::Error>& error, plat::ImageSource) {
                        ++slowCompleted;
                        if (error && error->code == plat::kUrlErrorTimedOut) ++slowTimedOut;
                    },
                    plat::Size{100, 100});
    };
    std::map<std::string, int> loaded;
    std::map<std::string, std::chrono::steady_clock::time_point> asked;
    auto askHonest = [&](const std::string& wave) {
        asked[wave] = std::chrono::steady_clock::now();
        for (int i = 0; i < kHonest; ++i)
            loader.loadImage(
                plat::Url::parse("http://photos.velmora.test/" + wave + "/" + std::to_string(i)),
                plat::ImageLoader::kNone,
                [&, wave](plat::ImagePtr image, const auto&, plat::ImageSource) {
                    loaded[wave] += image ? 1 : 0;
                },
                plat::Size{100, 100});
    };
    // A wave held up by a slow host never loads, whatever the real time, the slow ones' time-outs being
    // on the test's clock, which stands still here: the bound only ends a failing wait, and the time
    // it took (about half a second on loopback) is the figure printed.
    // Counted from when the wave was asked for, under a sanitizer too (runUntil stretches what is left).
    constexpr auto kWithin = 30s;
    auto waveLoads = [&](const std::string& wave) {
        const auto guard =
            (asked[wave] + kWithin * plat::kRealTimeGuardStretch - std::chrono::steady_clock::now()) /
            plat::kRealTimeGuardStretch;
        const bool inTime =
            loop().runUntil([&] { return loaded[wave] == kHonest; }, std::chrono::duration<double>(guard));
        std::printf("figure: %s: wave %s loaded after %.2f s\n", c.name.c_str(), wave.c_str(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - asked[wave]).count());
        return inTime;
    };

    askHonest("before");
    askSlow();
    askHonest("beside");
    EXPECT_TRUE(waveLoads("before"));
    EXPECT_TRUE(waveLoads("beside"));
    loop().runFor(70s);
    askHonest("later");
    EXPECT_TRUE(waveLoads("later"));
    EXPECT_LE(loader.heldFiles().peakBytes(), plat::ImageLoader::kMaxAnswerBytes);

    // Time goes on until every slow picture has ended, each by its time-out.
    const int slowCount = c.slowHosts * c.slowEach;
    const auto giveUp = std::chrono::steady_clock::now() + 60s * plat::kRealTimeGuardStretch;
    while (slowCompleted < slowCount && std::chrono::steady_clock::now() < giveUp) loop().runFor(1s);
    EXPECT_EQ(slowCompleted, slowCount);
    EXPECT_EQ(slowTimedOut, slowCount);
    EXPECT_TRUE(loop().runUntil([&] { return loader.heldFiles().heldBytes() == 0; }, 10s));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageLoaderFairShare,
    ::testing::Values(FairShareCase{"four slow pictures", 1, 4}, FairShareCase{"twelve slow pictures", 1, 12},
                      FairShareCase{"one slow picture of each of two hosts", 2, 1},
                      FairShareCase{"four slow pictures of each of two hosts", 2, 4},
                      FairShareCase{"twelve slow pictures of each of two hosts", 2, 12},
                      FairShareCase{"four declaring 6.9 MB of each of two hosts", 2, 4, 6'900'000}),
    vtest::CaseName());

// One picture of `body`, served by a process of its own at `rate` bytes a second (0: as fast as
// loopback goes), with or without its length, naming a validator or not, and going on from a byte
// (206) when a Range names one with a matching If-Range, where it honours ranges. What it sent is
// counted in memory shared with the test. A hostile one stops sending partway, answers a Range late,
// never or wrongly, or sends more of its file each time it is asked; one whose file changes serves
// `changed` after its first answer, with the validator "v2" or none.
class PictureServer : public vtest::ForkingServer {
public:
    enum class Validator { None, ETag, LastModified };
    enum class Resumes {
        Whole,         // the rest, as asked
        Never,         // nothing, the connection held open
        AByteASecond,  // the rest, slowly
        // Wrongly, whatever the If-Range: the current file from the byte asked (206), 100 KB of it
        // only, nothing it can satisfy (416), or the whole file as a range from its first byte.
        IgnoringIfRange,
        Shorter,
        Unsatisfiable,
        FromZero,
    };
    struct Options {
        std::size_t rate = 0;
        bool length = true;
        Validator validator = Validator::None;
        bool ranges = true;
        std::size_t stallsAfter = 0;       // its first answer sends no more after these bytes; 0: all of them
        Resumes resumes = Resumes::Whole;  // how a Range it honours is answered
        // The n-th answer (from 0) is of the body's first `growsFrom + n * growsBy` bytes.
        std::size_t growsFrom = 0, growsBy = 0;
        std::string changed = {};  // the file after the first answer; empty when it stays
        bool changedTagged = true;
    };
    PictureServer(std::string body, Options options) : body_(std::move(body)), options_(std::move(options)) {
        void* shared =
            mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) return;
        counts_ = new (shared) Counts();
        start();
    }
    ~PictureServer() override {
        stop();
        if (counts_) munmap(counts_, sizeof(Counts));
    }

    std::size_t sent() const { return counts_->sent.load(); }
    int requests() const { return counts_->requests.load(); }
    int resumed() const { return counts_->resumed.load(); }

private:
    struct Counts {
        std::atomic<std::size_t> sent{0};
        std::atomic<int> requests{0};
        std::atomic<int> resumed{0};  // answered 206
    };

    // Writes `value` in decimal at `out`; returns the end. No allocation: this runs in a forked child.
    static char* decimal(char* out, std::size_t value) {
        char digits[24];
        int n = 0;
        do digits[n++] = char('0' + value % 10), value /= 10;
        while (value);
        while (n) *out++ = digits[--n];
        return out;
    }
    static char* text(char* out, std::string_view piece) {
        for (char c : piece) *out++ = c;
        return out;
    }
    // The value of header `name` (lower case) in the request's head; empty when absent.
    static std::string_view field(std::string_view head, std::string_view name) {
        for (std::size_t at = head.find("\r\n"); at != std::string_view::npos;
             at = head.find("\r\n", at + 2)) {
            const std::string_view line = head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
            if (line.size() <= name.size() + 1 || line[name.size()] != ':') continue;
            bool same = true;
            for (std::size_t i = 0; i < name.size() && same; ++i)
                same = char(std::tolower(static_cast<unsigned char>(line[i]))) == name[i];
            if (!same) continue;
            std::string_view value = line.substr(name.size() + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            return value;
        }
        return {};
    }

    void answer(int connection) override {
        // What it counts as sent is near what the loader read, not what waits in the system's buffers.
        const int buffer = 65536;
        setsockopt(connection, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        const std::string head = readHead(connection);
        const int asked = counts_->requests.fetch_add(1);
        const bool changed = asked > 0 && !options_.changed.empty();
        const std::string& body = changed ? options_.changed : body_;
        std::size_t size =
            options_.growsBy
                ? std::min(body.size(), options_.growsFrom + std::size_t(asked) * options_.growsBy)
                : body.size();
        const Validator kind = changed && !options_.changedTagged ? Validator::None : options_.validator;
        const std::string_view validator = kind == Validator::ETag           ? (changed ? "\"v2\"" : "\"v1\"")
                                           : kind == Validator::LastModified ? "Tue, 01 Mar 2022 10:00:00 GMT"
                                                                             : "";
        const std::string_view range = field(head, "range");
        std::size_t from = 0;
        if (options_.ranges && range.substr(0, 6) == "bytes=" &&
            (options_.resumes >= Resumes::IgnoringIfRange ||
             (!validator.empty() && field(head, "if-range") == validator))) {
            for (std::size_t i = 6; i < range.size() && range[i] >= '0' && range[i] <= '9'; ++i)
                from = from * 10 + std::size_t(range[i] - '0');
            from = std::min(from, size);
        }
        if (from && options_.resumes == Resumes::Never) hold();
        const bool partial = from > 0;
        // The range it sends: [first, end) of `size`.
        std::size_t first = from, end = size;
        if (partial && options_.resumes == Resumes::Shorter) end = std::min(size, from + 100'000);
        if (partial && options_.resumes == Resumes::FromZero) first = 0;
        char answerHead[512];
        char* out = text(answerHead, !partial ? "HTTP/1.1 200 OK\r\n"
                                     : options_.resumes == Resumes::Unsatisfiable
                                         ? "HTTP/1.1 416 Range Not Satisfiable\r\n"
                                         : "HTTP/1.1 206 Partial Content\r\n");
        out = text(out, "Connection: close\r\nContent-Type: image/jpeg\r\n");
        if (partial && options_.resumes == Resumes::Unsatisfiable) {
            out = decimal(text(out, "Content-Range: bytes */"), size),
            out = text(out, "\r\nContent-Length: 0\r\n");
            first = end = 0;
        } else if (partial) {
            out = decimal(text(out, "Content-Range: bytes "), first);
            out = decimal(text(out, "-"), end - 1);
            out = decimal(text(out, "/"), size), out = text(out, "\r\n");
            counts_->resumed.fetch_add(1);
        }
        if (options_.length && !(partial && options_.resumes == Resumes::Unsatisfiable))
            out = decimal(text(out, "Content-Length: "), end - first), out = text(out, "\r\n");
        if (kind == Validator::ETag) out = text(text(text(out, "ETag: "), validator), "\r\n");
        if (kind == Validator::LastModified) {
            out = text(text(text(out, "Last-Modified: "), validator), "\r\n");
            // Later than it by more than a second, as a server's clock gives it: the date is a strong
            // validator (RFC 9110 §8.8.2.2).
            out = text(out, "Date: Tue, 01 Mar 2022 10:05:00 GMT\r\n");
        }
        out = text(out, "\r\n");
        bool open = send(connection, answerHead, std::size_t(out - answerHead), MSG_NOSIGNAL) > 0;
        timespec started{};
        clock_gettime(CLOCK_MONOTONIC, &started);
        if (partial && options_.resumes == Resumes::AByteASecond) {
            for (std::size_t at = from; open && at < size; ++at) {
                open = send(connection, body.data() + at, 1, MSG_NOSIGNAL) == 1;
                sleep(1);
            }
            close(connection);
            return;
        }
        if (asked == 0 && options_.stallsAfter) end = std::min(size, options_.stallsAfter);
        constexpr std::size_t kPiece = 16384;
        for (std::size_t at = first, piece = 0; open && at < end; at += piece) {
            piece = std::min(kPiece, end - at);
            const ssize_t n = send(connection, body.data() + at, piece, MSG_NOSIGNAL);
            open = n > 0;
            piece = open ? std::size_t(n) : 0;
            counts_->sent.fetch_add(piece);
            if (!options_.rate) continue;
            // Ahead of the rate: wait until it is kept.
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const double elapsed =
                double(now.tv_sec - started.tv_sec) + double(now.tv_nsec - started.tv_nsec) / 1e9;
            const double due = double(at + piece - first) / double(options_.rate);
            if (due > elapsed) usleep(useconds_t((due - elapsed) * 1e6));
        }
        if (open && asked == 0 && end < size) hold();
        close(connection);
    }
    // Keeps the connection open, sending nothing, until the server goes.
    [[noreturn]] static void hold() {
        for (;;) sleep(1);
    }

    std::string body_;
    Options options_;
    Counts* counts_ = nullptr;
};

struct AskedBackCase {
    std::string name;
    // A's bytes sent between two of B's photos asked; 0 for twelve slow pictures of B asked at once.
    std::size_t strideOfB;
    PictureServer::Options a;
    std::size_t aSize = 7'450'000;
};

void PrintTo(const AskedBackCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageLoaderAskedBack : public ImageLoaderTest, public ::testing::WithParamInterface<AskedBackCase> {};

// Host A sends one 7.45 MB photo, near the loader's total (or one of 10 MB, above it), at 8 MB/s, while host
// B's 2.26 MB photos are asked one after another as A's bytes come (every second and every three seconds of a
// 200 KB/s hotspot), or twelve slow ones at once: A completes, and what A's server sent stays within twice
// the photo (near once where it names a validator and goes on from a byte), asked a few times at most. Twice
// itself may be reached: the loopback's buffers take in what is sent to a paused first answer, up to all of
// it. Before, a download asked to give its room back, or grown past its share, started again from its first
// byte each time B asked: A never completed; one above the total that went on from a byte could never hold
// the rest beside what it kept, and failed once it had started eight times.
TEST_P(ImageLoaderAskedBack, APhotoNearTheTotalCompletesBesideAnotherHostsPhotos) {
    const AskedBackCase& c = GetParam();
    constexpr std::size_t kKB = 1000, kMB = kKB * 1000;
    const std::size_t aSize = c.aSize, bSize = 2'260 * kKB, slowBSize = 500 * kKB;
    std::string aBody = photo(1280, 960), bBody = photo(640, 480);
    aBody.resize(aSize);
    bBody.resize(c.strideOfB ? bSize : slowBSize);
    PictureServer a(aBody, c.a);
    PictureServer b(bBody, {c.strideOfB ? 0 : 500 * kKB, true, PictureServer::Validator::None, false});
    ASSERT_GT(a.port(), 0);
    ASSERT_GT(b.port(), 0);
    plat::Json connectTo = plat::Json::array({"a.velmora.test:80:127.0.0.1:" + std::to_string(a.port()),
                                              "b.velmora.test:80:127.0.0.1:" + std::to_string(b.port())});
    for (const auto& entry : plat::BuildSettings::shared().value("connectTo")) connectTo.push_back(entry);
    plat::BuildSettings::shared().set("connectTo", connectTo);
    plat::ImageLoader& loader = plat::ImageLoader::shared();
    loader.heldFiles().forgetPeak();

    int bAsked = 0, bLoaded = 0, bCompleted = 0;
    auto askB = [&] {
        loader.loadImage(
            plat::Url::parse("http://b.velmora.test/" + std::to_string(bAsked++)), plat::ImageLoader::kNone,
            [&](plat::ImagePtr image, const auto&, plat::ImageSource) {
                ++bCompleted;
                if (image) ++bLoaded;
            },
            plat::Size{100, 100});
    };
    std::optional<bool> aLoaded;
    loader.loadImage(
        plat::Url::parse("http://a.velmora.test/photo"), plat::ImageLoader::kNone,
        [&](plat::ImagePtr image, const std::optional<plat::Error>& error, plat::ImageSource) {
            aLoaded = image != nullptr;
            if (error) ADD_FAILURE() << error->code << " " << error->localizedFailureReason;
        },
        plat::Size{100, 100});
    if (!c.strideOfB)
        for (int i = 0; i < 12; ++i) askB();
    std::size_t nextB = c.strideOfB;
    // Ended by A's completion, or by A's server sending more than twice the photo; the time-out only bounds a
    // hang.
    EXPECT_TRUE(loop().runUntil(
        [&] {
            if (c.strideOfB && a.sent() >= nextB) {
                askB();
                nextB = a.sent() + c.strideOfB;
            }
            return aLoaded.has_value() || a.sent() > 2 * aSize;
        },
        60s));
    std::printf("figure: %s: A after %d requests (%d went on from a byte), %.2f MB sent; %d of B asked\n",
                c.name.c_str(), a.requests(), a.resumed(), double(a.sent()) / double(kMB), bAsked);
    EXPECT_EQ(aLoaded, std::optional<bool>(true));
    EXPECT_LE(a.sent(), 2 * aSize);
    // A photo above the total starts again from its first byte instead.
    if (c.a.validator != PictureServer::Validator::None && c.a.ranges &&
        aSize <= plat::ImageLoader::kMaxAnswerBytes) {
        EXPECT_LT(a.sent(), aSize + aSize / 2);
    }
    EXPECT_LE(a.requests(), 4);
    EXPECT_TRUE(loop().runUntil([&] { return bCompleted == bAsked; }, 30s));
    EXPECT_EQ(bLoaded, bAsked);
    EXPECT_LE(loader.heldFiles().peakBytes(), std::max(plat::ImageLoader::kMaxAnswerBytes, aSize));
    EXPECT_TRUE(loop().runUntil([&] { return loader.heldFiles().heldBytes() == 0; }, 10s));
}

constexpr std::size_t kAskedBackRate = 8'000'000;
using Validator = PictureServer::Validator;
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageLoaderAskedBack,
    ::testing::Values(
        AskedBackCase{"B every second, A without a length", 200'000, {kAskedBackRate, false}},
        AskedBackCase{"B every second, A with a length", 200'000, {kAskedBackRate, true}},
        AskedBackCase{"B every second, A without a length, with an ETag",
                      200'000,
                      {kAskedBackRate, false, Validator::ETag}},
        AskedBackCase{"B every second, A with a length and a date",
                      200'000,
                      {kAskedBackRate, true, Validator::LastModified}},
        AskedBackCase{"B every second, A with an ETag but no ranges",
                      200'000,
                      {kAskedBackRate, false, Validator::ETag, false}},
        AskedBackCase{"B every three seconds, A without a length", 600'000, {kAskedBackRate, false}},
        AskedBackCase{"B every three seconds, A with a length", 600'000, {kAskedBackRate, true}},
        AskedBackCase{"B every three seconds, A without a length, with a date",
                      600'000,
                      {kAskedBackRate, false, Validator::LastModified}},
        AskedBackCase{"B every three seconds, A with a length and an ETag",
                      600'000,
                      {kAskedBackRate, true, Validator::ETag}},
        AskedBackCase{"twelve slow of B, A without a length", 0, {kAskedBackRate, false}},
        AskedBackCase{"twelve slow of B, A with a length", 0, {kAskedBackRate, true}},
        AskedBackCase{"twelve slow of B, A without a length, with an ETag",
                      0,
                      {kAskedBackRate, false, Validator::ETag}},
        AskedBackCase{
            "twelve slow of B, A with a length and an ETag", 0, {kAskedBackRate, true, Validator::ETag}},
        AskedBackCase{"B every second, A above the total with a length and an ETag",
                      200'000,
                      {kAskedBackRate, true, Validator::ETag},
                      10'000'000},
        AskedBackCase{"B every second, A above the total without a length, with a date",
                      200'000,
                      {kAskedBackRate, false, Validator::LastModified},
                      10'000'000}),
    vtest::CaseName());

// Routes each named host to its server on 127.0.0.1, beside the simulator's hosts.
void route(const std::vector<std::pair<std::string, const vtest::ForkingServer*>>& hosts) {
    plat::Json connectTo = plat::Json::array();
    for (const auto& [host, server] : hosts)
        connectTo.push_back(host + ":80:127.0.0.1:" + std::to_string(server->port()));
    for (const auto& entry : plat::BuildSettings::shared().value("connectTo")) connectTo.push_back(entry);
    plat::BuildSettings::shared().set("connectTo", connectTo);
}

// How the pictures asked of one host ended.
struct Asked {
    int ended = 0, loaded = 0;
};

std::shared_ptr<Asked> ask(plat::ImageLoader& loader, const std::vector<std::string>& addresses) {
    auto asked = std::make_shared<Asked>();
    for (const auto& address : addresses)
        loader.loadImage(
            plat::Url::parse(address), plat::ImageLoader::kNone,
            [asked](plat::ImagePtr image, const auto&, plat::ImageSource) {
                ++asked->ended;
                if (image) ++asked->loaded;
            },
            plat::Size{100, 100});
    return asked;
}

struct KeptCase {
    std::string name;
    int hosts;
    bool length;
};

void PrintTo(const KeptCase& c, std::ostream* os) {
    *os << c.name;
}

class ImageLoaderKept : public ImageLoaderTest, public ::testing::WithParamInterface<KeptCase> {};

// Hosts each sending a 6 MB photo that names an ETag, at 2 MB/s, and then another host's small pictures:
// the photos stop beyond their hosts' shares (or are asked back), keep what came and go on from there,
// and every picture loads, the small ones within seconds. Before, two downloads that kept their bytes
// each waited for the room the other kept, and no picture asked after them ever ended.
TEST_P(ImageLoaderKept, PhotosThatKeptTheirBytesAndOtherPicturesAllLoad) {
    const KeptCase& c = GetParam();
    constexpr std::size_t kKB = 1000, kMB = kKB * 1000;
    std::string photoBody = photo(1280, 960), smallBody = photo(320, 240);
    photoBody.resize(6 * kMB);
    smallBody.resize(300 * kKB);
    std::vector<std::unique_ptr<PictureServer>> photos;
    std::vector<std::pair<std::string, const vtest::ForkingServer*>> hosts;
    std::vector<std::string> photoAddresses;
    for (int host = 0; host < c.hosts; ++host) {
        photos.push_back(std::make_unique<PictureServer>(
            photoBody, PictureServer::Options{2 * kMB, c.length, Validator::ETag}));
        ASSERT_GT(photos.back()->port(), 0);
        const std::string name = "p" + std::to_string(host) + ".velmora.test";
        hosts.emplace_back(name, photos.back().get());
        photoAddresses.push_back("http://" + name + "/" + std::to_string(c.hosts) + (c.length ? "l" : "n"));
    }
    PictureServer small(smallBody, {});
    ASSERT_GT(small.port(), 0);
    hosts.emplace_back("s.velmora.test", &small);
    route(hosts);
    plat::ImageLoader& loader = plat::ImageLoader::shared();
    loader.heldFiles().forgetPeak();

    const auto photosAsked = ask(loader, photoAddresses);
    // Under way: more than one of them can be held at once has come.
    ASSERT_TRUE(loop().runUntil(
        [&] {
            std::size_t sent = 0;
            for (const auto& server : photos) sent += server->sent();
            return sent >= 3 * kMB;
        },
        30s));
    std::vector<std::string> smallAddresses;
    for (int i = 0; i < 4; ++i)
        smallAddresses.push_back("http://s.velmora.test/" + std::to_string(c.hosts) + (c.length ? "l" : "n") +
                                 std::to_string(i));
    const auto smallAsked = ask(loader, smallAddresses);
    EXPECT_TRUE(loop().runUntil([&] { return smallAsked->ended == 4; }, 20s)) << "the small ones waited";
    EXPECT_EQ(smallAsked->loaded, 4);
    EXPECT_TRUE(loop().runUntil([&] { return photosAsked->ended == c.hosts; }, 60s));
    EXPECT_EQ(photosAsked->loaded, c.hosts);
    for (const auto& server : photos) EXPECT_LE(server->sent(), 2 * photoBody.size());
    EXPECT_LE(loader.heldFiles().peakBytes(), plat::ImageLoader::kMaxAnswerBytes);
    EXPECT_TRUE(loop().runUntil([&] { return loader.heldFiles().heldBytes() == 0; }, 10s));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageLoaderKept,
    ::testing::Values(KeptCase{"two without a length", 2, false}, KeptCase{"two with a length", 2, true},
                      KeptCase{"three without a length", 3, false}, KeptCase{"three with a length", 3, true},
                      KeptCase{"five without a length", 5, false}, KeptCase{"five with a length", 5, true}),
    vtest::CaseName());

// Four pictures of a slow host declaring 1.9 MB each, 1 MB of each sent and then a byte a second, then a
// photo of a second host without a length, larger than its host's share, and a small picture of a third
// host: the small one loads within seconds in the room left, and the photo once the slow host is gone.
// Before, the photo, asked again with room for twice what had come, held up the small one.
TEST_F(ImageLoaderTest, ASmallPictureLoadsBesideASlowHostAndAPhotoWithoutALength) {
    constexpr std::size_t kKB = 1000, kMB = kKB * 1000;
    const std::string small = photo(320, 240), slowFile = declaring(small, 4000, 3000);
    std::string photoBody = photo(1280, 960), smallBody = small;
    photoBody.resize(4 * kMB);
    smallBody.resize(300 * kKB);
    auto slow = std::make_unique<vtest::ForkedServer>(
        std::vector<vtest::ServedAnswer>{{"",
                                          "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: "
                                          "image/jpeg\r\nContent-Length: 1900000\r\n\r\n" +
                                              slowFile,
                                          kMB - slowFile.size(), true}});
    PictureServer photoServer(photoBody, {.length = false});
    PictureServer smallServer(smallBody, {});
    ASSERT_GT(slow->port(), 0);
    ASSERT_GT(photoServer.port(), 0);
    ASSERT_GT(smallServer.port(), 0);
    route({{"slow.velmora.test", slow.get()},
           {"p.velmora.test", &photoServer},
           {"s.velmora.test", &smallServer}});
    plat::ImageLoader& loader = plat::ImageLoader::shared();

    const auto slowAsked = ask(loader, {"http://slow.velmora.test/0", "http://slow.velmora.test/1",
                                        "http://slow.velmora.test/2", "http://slow.velmora.test/3"});
    ASSERT_TRUE(loop().runUntil([&] { return loader.heldFiles().heldBytes() == 4 * 1'900'000; }, 30s));
    const auto photoAsked = ask(loader, {"http://p.velmora.test/photo"});
    const auto smallAsked = ask(loader, {"http://s.velmora.test/small"});
    EXPECT_TRUE(loop().runUntil([&] { return smallAsked->ended == 1; }, 20s)) << "the small one waited";
    EXPECT_EQ(smallAsked->loaded, 1);

    slow.reset();
    EXPECT_TRUE(loop().runUntil([&] { return slowAsked->ended == 4 && photoAsked->ended == 1; }, 30s));
    EXPECT_EQ(photoAsked->loaded, 1);
    // Its second start may meet the total while the slow host's rooms are still going (a loaded machine):
    // a third start then, each with at least twice the room of the last, so less than three times the file.
    EXPECT_LE(photoServer.sent(), 3 * photoBody.size());
    EXPECT_TRUE(loop().runUntil([&] { return loader.heldFiles().heldBytes() == 0; }, 10s));
}

// `jpeg` made `size` bytes long with `fill` after its end, which the decoder never reads: two files of
// the same length differ in every byte past their pictures.
std::string padded(std::string jpeg, std::size_t size, char fill) {
    jpeg.resize(size, fill);
    return jpeg;
}

struct ResumeCase {
    std::string name;
    PictureServer::Resumes resumes;
    std::size_t changedTo;  // the file's length once it changed; 0 when it stays
    bool changedTagged = true;
};

// A 7 MB photo naming an ETag, asked back for another host's photo once 3 MB of it came, and asked for
// the rest with a Range its server answers wrongly (the file changed and If-Range ignored, a shorter
// range, 416, the whole file as a range) or rightly: the picture shown and kept on disk is always one
// file whole, the rest joined only to its own head, and what its server sent stays within twice the file.
// Before, another file's tail was joined to the kept head and kept on disk, a short range was stored as
// the whole picture, and a 416 or a range from the first byte left the picture failed.
TEST_F(ImageLoaderTest, AResumeIsJoinedOnlyToItsOwnFile) {
    constexpr std::size_t kKB = 1000, kMB = kKB * 1000;
    using Resumes = PictureServer::Resumes;
    const std::string first = padded(photo(1280, 960), 7 * kMB, 'a');
    const ResumeCase cases[] = {
        {"a 206 of another ETag with another length", Resumes::IgnoringIfRange, 6'500 * kKB},
        {"a 206 of another ETag with the same length", Resumes::IgnoringIfRange, 7 * kMB},
        {"a 206 without an ETag and of another length", Resumes::IgnoringIfRange, 7'500 * kKB, false},
        {"a 206 of a shorter range", Resumes::Shorter, 0},
        {"a 416", Resumes::Unsatisfiable, 0},
        {"a 206 of the whole file from its first byte", Resumes::FromZero, 0},
        {"an honest resume", Resumes::Whole, 0},
    };
    std::string bBody = photo(640, 480);
    bBody.resize(2'260 * kKB);
    PictureServer b(bBody, {});
    ASSERT_GT(b.port(), 0);
    plat::ImageLoader& loader = plat::ImageLoader::shared();
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const ResumeCase& c = cases[row];
        SCOPED_TRACE(c.name);
        const std::string changed = c.changedTo ? padded(photo(1200, 900), c.changedTo, 'b') : "";
        PictureServer a(first, {.validator = Validator::ETag,
                                .stallsAfter = 3 * kMB,
                                .resumes = c.resumes,
                                .changed = changed,
                                .changedTagged = c.changedTagged});
        ASSERT_GT(a.port(), 0);
        route({{"a.velmora.test", &a}, {"b.velmora.test", &b}});
        const std::string address = "http://a.velmora.test/" + std::to_string(row);
        const auto aAsked = ask(loader, {address});
        ASSERT_TRUE(loop().runUntil([&] { return a.sent() >= 3 * kMB; }, 30s));
        const auto bAsked = ask(loader, {"http://b.velmora.test/" + std::to_string(row)});
        ASSERT_TRUE(loop().runUntil([&] { return aAsked->ended == 1 && bAsked->ended == 1; }, 30s));
        EXPECT_EQ(aAsked->loaded, 1);
        EXPECT_EQ(bAsked->loaded, 1);
        EXPECT_GE(a.requests(), 2) << "it was never asked back";
        const std::string& whole = changed.empty() ? first : changed;
        EXPECT_LE(a.sent(), 2 * whole.size());
        std::optional<plat::CachedImage> stored;
        ASSERT_TRUE(loop().runUntil(
            [&] {
                stored =
                    plat::ImageCache::sharedImageCache().imageForKey(address, plat::ImageLoader::kDiskFormat);
                return stored.has_value();
            },
            10s));
        EXPECT_TRUE(stored->image == whole) << "kept " << stored->image.size() << " bytes of another file";
        EXPECT_TRUE(loop().runUntil([&] { return loader.heldFiles().heldBytes() == 0; }, 10s));
    }
}

// Pictures of another host asked beside a hostile one: how many ended, and how many loaded.
struct Beside {
    int ended = 0, loaded = 0;
};

std::shared_ptr<Beside> askBeside(plat::ImageLoader& loader, const std::string& base, int count) {
    auto beside = std::make_shared<Beside>();
    for (int i = 0; i < count; ++i)
        loader.loadImage(
            plat::Url::parse(base + std::to_string(i)), plat::ImageLoader::kNone,
            [beside](plat::ImagePtr image, const auto&, plat::ImageSource) {
                ++beside->ended;
                if (image) ++beside->loaded;
            },
            plat::Size{100, 100});
    return beside;
}

// A host whose picture tells a larger length each time it is asked, past its host's share while
// another host's file waits: it stops at its head every time, is started kMaxStarts times and then
// fails, letting its room go, while other hosts' pictures asked beside it load. Its validator changes
// nothing, for no bytes of it were kept.
TEST_F(ImageLoaderTest, APictureNeedingMoreRoomAtEveryStartFailsAfterItsLastStart) {
    constexpr std::size_t kKB = 1000, kMB = kKB * 1000;
    std::string aBody = photo(1280, 960), cBody = photo(320, 240);
    aBody.resize(7 * kMB);
    cBody.resize(300 * kKB);
    plat::ImageLoader& loader = plat::ImageLoader::shared();
    for (const Validator validator : {Validator::None, Validator::ETag}) {
        SCOPED_TRACE(validator == Validator::None ? "no validator" : "an ETag");
        PictureServer a(aBody, {.validator = validator, .growsFrom = 3 * kMB, .growsBy = 512 * kKB});
        PictureServer c(cBody, {});
        ASSERT_GT(a.port(), 0);
        ASSERT_GT(c.port(), 0);
        plat::Json connectTo = plat::Json::array({"a.velmora.test:80:127.0.0.1:" + std::to_string(a.port()),
                                                  "c.velmora.test:80:127.0.0.1:" + std::to_string(c.port())});
        for (const auto& entry : plat::BuildSettings::shared().value("connectTo")) connectTo.push_back(entry);
        plat::BuildSettings::shared().set("connectTo", connectTo);
        // A file of no host held throughout, and another host's file waiting for more than its share.
        auto held = loader.heldFiles().take(1);
        ASSERT_TRUE(held);
        loader.heldFiles().wait({loader.heldFiles().totalBytes(), false, false, "waiting.velmora.test", 0},
                                [](std::shared_ptr<plat::HeldImageFiles::Room>) {});

        std::optional<std::optional<plat::Error>> aEnded;
        const std::string row = validator == Validator::None ? "plain" : "tagged";
        loader.loadImage(
            plat::Url::parse("http://a.velmora.test/" + row), plat::ImageLoader::kNone,
            [&](plat::ImagePtr image, const std::optional<plat::Error>& error, plat::ImageSource) {
                EXPECT_FALSE(image);
                aEnded = error;
            },
            plat::Size{100, 100});
        const auto others = askBeside(loader, "http://c.velmora.test/" + row, 3);
        ASSERT_TRUE(loop().runUntil([&] { return aEnded && others->ended == 3; }, 30s));
        EXPECT_TRUE(aEnded->has_value());
        EXPECT_EQ(a.requests(), plat::ImageLoader::kMaxStarts);
        EXPECT_EQ(others->loaded, 3);
        EXPECT_TRUE(loop().runUntil([&] { return loader.heldFiles().heldBytes() == 1; }, 10s));
        held.reset();  // the waiting file comes in, and goes
        EXPECT_TRUE(loop().runUntil(
            [&] { return loader.heldFiles().heldBytes() == 0 && loader.heldFiles().waiting() == 0; }, 10s));
    }
}

// A host that names a validator, sends part of a photo and no more, and once asked back for another
// host's photo answers the Range request never, or a byte a second: its rooms, the bytes it kept and
// the room for the rest, are held no longer than the request's time-out on the loader's clock; it
// then fails, and another host's pictures load in the room it held.
TEST_F(ImageLoaderTest, AResumedAnswerThatNeverComesHoldsItsRoomUntilItsTimeOut) {
    constexpr std::size_t kKB = 1000, kMB = kKB * 1000;
    std::string aBody = photo(1280, 960), bBody = photo(640, 480), cBody = bBody;
    aBody.resize(7 * kMB);
    bBody.resize(2'260 * kKB);
    cBody.resize(2 * kMB);
    plat::ImageLoader& loader = plat::ImageLoader::shared();
    struct Case {
        const char* name;
        PictureServer::Resumes resumes;
    };
    for (const Case& row : {Case{"never", PictureServer::Resumes::Never},
                            Case{"a byte a second", PictureServer::Resumes::AByteASecond}}) {
        SCOPED_TRACE(row.name);
        PictureServer a(aBody,
                        {.validator = Validator::ETag, .stallsAfter = 3 * kMB, .resumes = row.resumes});
        PictureServer b(bBody, {});
        PictureServer c(cBody, {});
        ASSERT_GT(a.port(), 0);
        ASSERT_GT(b.port(), 0);
        ASSERT_GT(c.port(), 0);
        plat::Json connectTo = plat::Json::array({"a.velmora.test:80:127.0.0.1:" + std::to_string(a.port()),
                                                  "b.velmora.test:80:127.0.0.1:" + std::to_string(b.port()),
                                                  "c.velmora.test:80:127.0.0.1:" + std::to_string(c.port())});
        for (const auto& entry : plat::BuildSettings::shared().value("connectTo")) connectTo.push_back(entry);
        plat::BuildSettings::shared().set("connectTo", connectTo);
        const std::string path =
            std::string("/") + (row.resumes == PictureServer::Resumes::Never ? "n" : "t");

        std::optional<std::optional<plat::Error>> aEnded;
        loader.loadImage(
            plat::Url::parse("http://a.velmora.test" + path), plat::ImageLoader::kNone,
            [&](plat::ImagePtr image, const std::optional<plat::Error>& error, plat::ImageSource) {
                EXPECT_FALSE(image);
                aEnded = error;
            },
            plat::Size{100, 100});
        ASSERT_TRUE(loop().runUntil([&] { return a.sent() >= 3 * kMB; }, 30s));
        std::optional<bool> bLoaded;
        loader.loadImage(
            plat::Url::parse("http://b.velmora.test" + path), plat::ImageLoader::kNone,
            [&](plat::ImagePtr image, const auto&, plat::ImageSource) { bLoaded = image != nullptr; },
            plat::Size{100, 100});
        // B loads in the room A gave back; A asks for the rest, which never comes. The server counts a
        // request when its head is read and a resumed one when it answers the range: both are waited for.
        const int resumed = row.resumes == PictureServer::Resumes::Never ? 0 : 1;
        ASSERT_TRUE(
            loop().runUntil([&] { return bLoaded && a.requests() == 2 && a.resumed() == resumed; }, 30s));
        EXPECT_EQ(bLoaded, std::optional<bool>(true));
        EXPECT_FALSE(aEnded);
        EXPECT_GT(loader.heldFiles().heldBytes(), 0u);

        loop().runFor(61s);  // past the request's time-out
        ASSERT_TRUE(loop().runUntil([&] { return aEnded.has_value(); }, 10s));
        ASSERT_TRUE(aEnded->has_value());
        EXPECT_EQ((*aEnded)->code, plat::kUrlErrorTimedOut);
        EXPECT_TRUE(loop().runUntil([&] { return loader.heldFiles().heldBytes() == 0; }, 10s));
        const auto others = askBeside(loader, "http://c.velmora.test" + path, 4);
        ASSERT_TRUE(loop().runUntil([&] { return others->ended == 4; }, 30s));
        EXPECT_EQ(others->loaded, 4);
        EXPECT_EQ(a.requests(), 2);
    }
}

}  // namespace
