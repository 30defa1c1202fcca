#include "platform/net/ImageLoader.h"

#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"
#include "platform/net/HttpSession.h"
#include "platform/storage/ImageCache.h"

namespace plat {

namespace {

Error loaderError(long code, std::string reason) {
    return Error{ImageLoader::kErrorDomain, code, std::move(reason)};
}

}  // namespace

ImageLoader& ImageLoader::shared() {
    return sharedInstance<ImageLoader>();
}

ImageLoader::ImageLoader() {
    if (!ImageCache::sharedImageCache().formatWithName(kDiskFormat))
        ImageCache::sharedImageCache().registerImageFormat({kDiskFormat, 0.9, std::uint64_t{64} << 20});
}

ImagePtr ImageLoader::Memory::image(const std::string& key) {
    auto it = images.find(key);
    if (it == images.end()) return nullptr;
    recent.splice(recent.begin(), recent, it->second.second);
    return it->second.first;
}

void ImageLoader::Memory::remember(const std::string& key, ImagePtr image) {
    if (auto it = images.find(key); it != images.end()) {
        recent.erase(it->second.second);
        images.erase(it);
    }
    recent.push_front(key);
    images[key] = {std::move(image), recent.begin()};
    while (images.size() > kMemoryCount) {
        images.erase(recent.back());
        recent.pop_back();
    }
}

void ImageLoader::clearMemory() {
    memory_->images.clear();
    memory_->recent.clear();
}

void ImageLoader::loadImage(const std::optional<Url>& url, unsigned options, Completion completion) {
    ASSERT_MAIN_THREAD();
    if (!url || !url->isValid()) {
        if (completion) completion(nullptr, loaderError(1, "no address"), ImageSource::Network);
        return;
    }
    const std::string key = url->absoluteString();
    bool cached = false;
    if (auto image = memory_->image(key)) {
        cached = true;
        if (completion) completion(image, std::nullopt, ImageSource::Memory);
    } else if (auto stored = ImageCache::sharedImageCache().imageForKey(key, kDiskFormat)) {
        if (auto decoded = Image::fromData(stored->image)) {
            cached = true;
            memory_->remember(key, decoded);
            if (completion) completion(decoded, std::nullopt, ImageSource::Disk);
        }
    }
    if (cached && !(options & kRefreshCached)) return;

    if (auto waiting = memory_->loading.find(key); waiting != memory_->loading.end()) {
        waiting->second->push_back(std::move(completion));
        return;
    }
    auto waiters = std::make_shared<std::vector<Completion>>();
    waiters->push_back(std::move(completion));
    memory_->loading[key] = waiters;

    HttpRequest request(*url);
    request.headers.set("Accept", "image/*");
    auto task = HttpSession::shared()->dataTask(
        request, [weakMemory = std::weak_ptr<Memory>(memory_), key, waiters](
                     const Data& body, const std::optional<HttpResponse>& response,
                     const std::optional<Error>& error) {
            ImagePtr image;
            std::optional<Error> failure = error;
            if (!failure && (!response || response->statusCode < 200 || response->statusCode > 299))
                failure = loaderError(2, "status " + std::to_string(response ? response->statusCode : 0));
            if (!failure) {
                image = Image::fromData(body);
                if (!image) failure = loaderError(3, "the answer is no image");
            }
            auto memory = weakMemory.lock();
            if (memory) memory->loading.erase(key);
            if (image) {
                if (memory) memory->remember(key, image);
                ImageCache::sharedImageCache().setImage(body, key, kDiskFormat);
            }
            // Taken out first: a completion may load this address again.
            const auto completions = std::move(*waiters);
            for (const auto& completion : completions)
                if (completion) completion(image, failure, ImageSource::Network);
        });
    task->resume();
}

}  // namespace plat
