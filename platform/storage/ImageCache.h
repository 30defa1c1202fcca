#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/Data.h"

namespace plat {

// How the images of one named format are kept. Images are encoded bytes; they are stored as given,
// and `compressionQuality` (0 to 1) is the quality an encoder of the format would use.
struct ImageCacheFormat {
    std::string name;
    double compressionQuality = 0.75;
    // Bytes the disk level may hold; 0 means no limit.
    std::uint64_t diskCapacity = 0;
    // Bytes the memory level may hold; 0 means no limit.
    std::uint64_t memoryCapacity = std::uint64_t{8} << 20;
};

struct CachedImage {
    Data image;
    std::optional<std::string> meta;
};

// A shared image cache with a memory level and a disk level per registered format, under
// Paths::cachesDir()/ImageCache/<format>. A full level evicts its least recently used images. Keys
// are any text (a URL, usually). Safe from any thread.
class ImageCache {
public:
    static ImageCache& sharedImageCache();

    // Registering a name again replaces its settings; stored images stay.
    void registerImageFormat(const ImageCacheFormat& format);
    std::optional<ImageCacheFormat> formatWithName(const std::string& name) const;

    // Forgets every image of the format, in memory and on disk.
    void purgeCacheForFormat(const std::string& formatName);

    // The image and its meta text; the disk level answers when memory does not. Nothing for an
    // unknown format or key.
    std::optional<CachedImage> imageForKey(const std::string& key, const std::string& formatName);
    // Stores the image in both levels. False for an unknown format or a failed disk write (the
    // memory level holds it all the same).
    bool setImage(const Data& image, const std::string& key, const std::string& formatName,
                  const std::optional<std::string>& meta = std::nullopt);
    void removeImageForKey(const std::string& key, const std::string& formatName);

    ImageCache();
    ~ImageCache();

private:
    struct Level;
    Level* levelLocked(const std::string& formatName);

    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Level>> levels_;
};

}  // namespace plat
