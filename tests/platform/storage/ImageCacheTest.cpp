/*
 * Checks that plat::ImageCache keeps images and their meta per format, in memory and on disk. The
 * tests go through the shared cache: a format must be registered before images can be stored or
 * read under it, and restart() drops the shared object to leave only the disk level. What is read
 * back then shows survival on disk, or the effect of a purge or a capacity.
 */
#include "platform/storage/ImageCache.h"

#include "platform/core/SharedInstance.h"
#include "tests/support/PlatformFixture.h"

namespace {

using plat::ImageCache;
using plat::ImageCacheFormat;

class ImageCacheTest : public vtest::PlatformFixture {
protected:
    ImageCache& cache() { return ImageCache::sharedImageCache(); }
    // A capacity of 0 does not mean that nothing is kept: images stored under a disk capacity of 0
    // are still there after restart().
    void registerFormat(const std::string& name, std::uint64_t disk, std::uint64_t memory = 0) {
        ImageCacheFormat format;
        format.name = name;
        format.compressionQuality = 1.0;
        format.diskCapacity = disk;
        format.memoryCapacity = memory;
        cache().registerImageFormat(format);
    }
    // A fresh cache object, as in the next run of the program: only the disk level remains.
    void restart(const std::string& name, std::uint64_t disk) {
        // The registered formats go with the old object, so each one that a test still needs must
        // be registered again.
        plat::resetSharedInstances();
        registerFormat(name, disk);
    }
};

TEST_F(ImageCacheTest, KeepsImagesWithMetaAcrossRuns) {
    registerFormat("F", 0);
    ASSERT_TRUE(cache().setImage("png-bytes", "http://a/1.png", "F", "Tue, 01 Mar 2016 08:00:00 GMT"));
    ASSERT_TRUE(cache().setImage("jpeg", "http://a/2.jpg", "F"));
    restart("F", 0);
    auto first = cache().imageForKey("http://a/1.png", "F");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->image, "png-bytes");
    EXPECT_EQ(first->meta, "Tue, 01 Mar 2016 08:00:00 GMT");
    auto second = cache().imageForKey("http://a/2.jpg", "F");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->meta, std::nullopt);
    EXPECT_FALSE(cache().imageForKey("http://a/3.jpg", "F"));
    EXPECT_FALSE(cache().imageForKey("http://a/1.png", "unknown format"));
    EXPECT_FALSE(cache().setImage("x", "k", "unknown format"));
}

TEST_F(ImageCacheTest, PurgeForgetsOneFormatInMemoryAndOnDisk) {
    registerFormat("Avatar", 0);
    registerFormat("Api", 1000);
    cache().setImage("a", "k", "Avatar");
    cache().setImage("b", "k", "Api");
    cache().purgeCacheForFormat("Avatar");
    EXPECT_FALSE(cache().imageForKey("k", "Avatar"));
    restart("Avatar", 0);
    registerFormat("Api", 1000);
    EXPECT_FALSE(cache().imageForKey("k", "Avatar"));
    ASSERT_TRUE(cache().imageForKey("k", "Api"));
    EXPECT_EQ(cache().imageForKey("k", "Api")->image, "b");
}

TEST_F(ImageCacheTest, DiskCapacityDropsTheLeastRecentlyUsed) {
    // Two 100-byte images fit into 250 and a third makes 300, so storing "new" must push one out.
    registerFormat("F", 250);
    const std::string image(100, 'x');
    cache().setImage(image, "old", "F");
    cache().setImage(image, "used", "F");
    // Reading an image makes it recent, on disk too.
    restart("F", 250);
    ASSERT_TRUE(cache().imageForKey("used", "F"));
    cache().setImage(image, "new", "F");
    restart("F", 250);
    EXPECT_FALSE(cache().imageForKey("old", "F"));
    EXPECT_TRUE(cache().imageForKey("used", "F"));
    EXPECT_TRUE(cache().imageForKey("new", "F"));
}

TEST_F(ImageCacheTest, MemoryCapacityFallsBackToDisk) {
    // One 100-byte image fits into a memory of 150 but two do not.
    registerFormat("F", 0, 150);
    cache().setImage(std::string(100, 'a'), "a", "F");
    cache().setImage(std::string(100, 'b'), "b", "F");  // pushes "a" out of memory
    auto a = cache().imageForKey("a", "F");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->image, std::string(100, 'a'));
}

}  // namespace
