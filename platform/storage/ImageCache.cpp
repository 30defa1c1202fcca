/*
 * Serves images from a per-format pair of levels, a map in memory and a folder of files, behind
 * one mutex. A lookup tries memory first, then reads the files and copies what it finds back into
 * memory; a store writes the files first and then fills memory. Recency is a linked list in memory
 * and the image file's modification time on disk, so disk order carries over between runs. A
 * format has to be registered before its images can be stored or found, since registration creates
 * the level and sets its folder and limits.
 */
#include "platform/storage/ImageCache.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <list>
#include <unordered_map>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedInstance.h"
#include "platform/text/Crypto.h"

namespace plat {
namespace fs = std::filesystem;

namespace {

constexpr const char* kImageSuffix = ".img";
constexpr const char* kMetaSuffix = ".meta";

// File names come from digests so that any key and format name is a safe, fixed-length name.
std::string fileStem(const std::string& text) {
    // Keeps 40 of the 64 hex digits, which is 160 bits of the digest. Changing the length or the
    // hash would leave files already on disk unreachable under their keys.
    return sha256Hex(text).substr(0, 40);
}

}  // namespace

// Holds no lock of its own: ImageCache calls in with mutex_ held. In memory, `recency` and
// `memory` hold the same keys, each entry's `position` points at its own list node, and
// `memoryBytes` is the sum of costOf over the entries.
struct ImageCache::Level {
    ImageCacheFormat format;
    fs::path directory;
    std::list<std::string> recency;  // most recent first
    struct Entry {
        CachedImage value;
        std::list<std::string>::iterator position;
    };
    std::unordered_map<std::string, Entry> memory;
    std::uint64_t memoryBytes = 0;
    // File times order the disk level; the file system's clock is too coarse to tell quick writes apart.
    fs::file_time_type lastStamp{};

    // Gives strictly rising times even when the clock stands still or is set back: if the last
    // stamp was T and the clock still reads T, the result is T plus one microsecond.
    fs::file_time_type nextStamp() {
        lastStamp = std::max(fs::file_time_type::clock::now(), lastStamp + std::chrono::microseconds(1));
        return lastStamp;
    }

    // Starts from the newest time already in the folder, so files touched in this run sort after
    // those of earlier runs. A missing folder just leaves the stamp as it was.
    void loadLastStamp() {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(directory, ec)) {
            std::error_code itemError;
            auto time = entry.last_write_time(itemError);
            if (!itemError) lastStamp = std::max(lastStamp, time);
        }
    }

    static std::uint64_t costOf(const CachedImage& image) {
        return image.image.size() + (image.meta ? image.meta->size() : 0);
    }

    // `key` may be a reference into `recency` itself, as when trimMemory passes the last element,
    // so it must not be used once that node is erased. The map entry is therefore erased by
    // iterator, and its cost is subtracted while it still exists.
    void forgetInMemory(const std::string& key) {
        auto it = memory.find(key);
        if (it == memory.end()) return;
        memoryBytes -= costOf(it->second.value);
        recency.erase(it->second.position);
        memory.erase(it);
    }

    // The old entry goes first, so an image too large for the level still displaces its
    // predecessor instead of leaving outdated bytes to be served.
    void keepInMemory(const std::string& key, CachedImage value) {
        forgetInMemory(key);
        const std::uint64_t cost = costOf(value);
        if (format.memoryCapacity != 0 && cost > format.memoryCapacity) return;
        recency.push_front(key);
        memoryBytes += cost;
        memory.emplace(key, Entry{std::move(value), recency.begin()});
        // The new entry is at the front and fits by itself, so trimming stops before reaching it.
        // With a capacity of 100, adding 50 to a held 60 gives 110; the older 60 is dropped and 50
        // remains.
        trimMemory();
    }

    void trimMemory() {
        while (format.memoryCapacity != 0 && memoryBytes > format.memoryCapacity && !recency.empty())
            forgetInMemory(recency.back());
    }

    void touch(const std::string& key) {
        auto it = memory.find(key);
        // Splicing moves the node without invalidating iterators, so the stored `position` stays
        // correct.
        if (it != memory.end()) recency.splice(recency.begin(), recency, it->second.position);
    }

    fs::path imagePath(const std::string& key) const { return directory / (fileStem(key) + kImageSuffix); }
    fs::path metaPath(const std::string& key) const { return directory / (fileStem(key) + kMetaSuffix); }

    // The image file decides whether the key exists; a missing meta file only means no meta text.
    // Failing to update the time does not fail the read.
    std::optional<CachedImage> readFromDisk(const std::string& key) {
        auto image = readFile(imagePath(key));
        if (!image) return std::nullopt;
        CachedImage found{std::move(*image), readFile(metaPath(key))};
        std::error_code ec;
        fs::last_write_time(imagePath(key), nextStamp(), ec);  // recency on disk
        return found;
    }

    bool writeToDisk(const std::string& key, const CachedImage& value) {
        std::error_code ec;
        if (value.meta) {
            // Meta goes first because readers look for the image file: a new key becomes visible
            // only once its meta is in place.
            if (!writeFileAtomically(metaPath(key), *value.meta)) return false;
        } else {
            // Without this, the meta text of an earlier image under the same key would be paired
            // with the new one.
            fs::remove(metaPath(key), ec);
        }
        if (!writeFileAtomically(imagePath(key), value.image)) return false;
        // Stamped before trimming, so the image just written counts as the newest and is the last
        // candidate for eviction.
        fs::last_write_time(imagePath(key), nextStamp(), ec);
        trimDisk();
        return true;
    }

    void removeFromDisk(const std::string& key) {
        std::error_code ec;
        fs::remove(imagePath(key), ec);
        fs::remove(metaPath(key), ec);
    }

    // Drops the least recently used images until the folder fits the format's capacity.
    void trimDisk() {
        if (format.diskCapacity == 0) return;
        struct Item {
            fs::path image;
            std::uint64_t size;
            fs::file_time_type time;
        };
        std::vector<Item> items;
        std::uint64_t total = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(directory, ec)) {
            std::error_code itemError;
            if (!entry.is_regular_file(itemError)) continue;
            const auto size = entry.file_size(itemError);
            if (itemError) continue;
            // Meta files count towards the total too, though only image files become candidates; a
            // meta file leaves together with its image.
            total += size;
            if (entry.path().extension() == kImageSuffix)
                items.push_back({entry.path(), size, entry.last_write_time(itemError)});
        }
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.time < b.time; });
        for (const auto& item : items) {
            if (total <= format.diskCapacity) break;
            fs::path meta = item.image;
            meta.replace_extension(kMetaSuffix);
            const auto metaSize = fs::file_size(meta, ec);
            // The std::min keeps the unsigned total from wrapping below zero. With a capacity of
            // 100 and a total of 120, dropping an oldest image of 60 with a meta of 10 leaves 50
            // and ends the loop.
            if (!ec) total -= std::min(total, static_cast<std::uint64_t>(metaSize));
            fs::remove(meta, ec);
            if (fs::remove(item.image, ec)) total -= std::min(total, item.size);
        }
    }
};

ImageCache& ImageCache::sharedImageCache() {
    return sharedInstance<ImageCache>();
}

// Defined here, where Level is complete, because destroying the map of unique_ptr<Level> needs the
// full type.
ImageCache::ImageCache() = default;
ImageCache::~ImageCache() = default;

void ImageCache::registerImageFormat(const ImageCacheFormat& format) {
    std::lock_guard lock(mutex_);
    auto& level = levels_[format.name];
    // A level that exists is reused, which keeps its images in memory; the trims below then apply
    // the new limits at once.
    if (!level) level = std::make_unique<Level>();
    level->format = format;
    level->directory = Paths::cachesDir() / "ImageCache" / fileStem(format.name);
    removeStaleTempFiles(level->directory);
    level->loadLastStamp();
    level->trimMemory();
    level->trimDisk();
}

std::optional<ImageCacheFormat> ImageCache::formatWithName(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = levels_.find(name);
    if (it == levels_.end()) return std::nullopt;
    return it->second->format;
}

// The caller must hold mutex_. The pointer stays valid after later registrations, as levels are
// held by unique_ptr and never erased from the map.
ImageCache::Level* ImageCache::levelLocked(const std::string& formatName) {
    auto it = levels_.find(formatName);
    return it == levels_.end() ? nullptr : it->second.get();
}

void ImageCache::purgeCacheForFormat(const std::string& formatName) {
    std::lock_guard lock(mutex_);
    Level* level = levelLocked(formatName);
    if (!level) return;
    // The three are reset together to keep them consistent. The level itself stays, so the format
    // remains registered.
    level->memory.clear();
    level->recency.clear();
    level->memoryBytes = 0;
    std::error_code ec;
    fs::remove_all(level->directory, ec);
    if (ec) LOG_WARN("purging image format {} failed: {}", formatName, ec.message());
}

std::optional<CachedImage> ImageCache::imageForKey(const std::string& key, const std::string& formatName) {
    std::lock_guard lock(mutex_);
    Level* level = levelLocked(formatName);
    if (!level) return std::nullopt;
    auto it = level->memory.find(key);
    if (it != level->memory.end()) {
        level->touch(key);
        // `it` is still valid here, since touch reorders only the list and leaves the map alone.
        return it->second.value;
    }
    auto found = level->readFromDisk(key);
    if (found) level->keepInMemory(key, *found);
    return found;
}

bool ImageCache::setImage(const Data& image, const std::string& key, const std::string& formatName,
                          const std::optional<std::string>& meta) {
    std::lock_guard lock(mutex_);
    Level* level = levelLocked(formatName);
    if (!level) return false;
    CachedImage value{image, meta};
    // The disk write comes first because `value` is moved into memory afterwards.
    const bool written = level->writeToDisk(key, value);
    if (!written) LOG_WARN("image of format {} could not be written to disk", formatName);
    level->keepInMemory(key, std::move(value));
    return written;
}

void ImageCache::removeImageForKey(const std::string& key, const std::string& formatName) {
    std::lock_guard lock(mutex_);
    Level* level = levelLocked(formatName);
    if (!level) return;
    level->forgetInMemory(key);
    level->removeFromDisk(key);
}

}  // namespace plat
