#include "platform/net/ImageLoader.h"

#include "platform/core/DispatchQueue.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"
#include "platform/graphics/ImageBytes.h"
#include "platform/net/HttpSession.h"
#include "platform/storage/ImageCache.h"

namespace plat {

namespace {

Error loaderError(long code, std::string reason) {
    return Error{ImageLoader::kErrorDomain, code, std::move(reason)};
}

std::size_t pixelBytes(const Image& image) {
    return static_cast<std::size_t>(image.pixelWidth()) * static_cast<std::size_t>(image.pixelHeight()) * 4;
}

ImagePtr decode(std::string_view bytes) {
    auto decoded = decodeImage(bytes, ImageLoader::kMaxPixels);
    if (!decoded) return nullptr;
    return std::make_shared<Image>(decoded->width, decoded->height, 1.0, std::move(decoded->pixels));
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
    auto forget = [this](const std::string& k) {
        auto it = images.find(k);
        if (it == images.end()) return;
        bytes -= pixelBytes(*it->second.first);
        recent.erase(it->second.second);
        images.erase(it);
    };
    forget(key);
    const std::size_t size = pixelBytes(*image);
    if (size > kMemoryBytes) return;
    recent.push_front(key);
    images[key] = {std::move(image), recent.begin()};
    bytes += size;
    while (bytes > kMemoryBytes) forget(recent.back());
}

void ImageLoader::clearMemory() {
    memory_->images.clear();
    memory_->recent.clear();
    memory_->bytes = 0;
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
        if (auto decoded = decode(stored->image)) {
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
    auto deliver = [weakMemory = std::weak_ptr<Memory>(memory_), key, waiters](ImagePtr image,
                                                                               std::optional<Error> failure) {
        auto memory = weakMemory.lock();
        if (memory) memory->loading.erase(key);
        if (image && memory) memory->remember(key, image);
        // Taken out first: a completion may load this address again.
        const auto completions = std::move(*waiters);
        for (const auto& completion : completions)
            if (completion) completion(image, failure, ImageSource::Network);
    };
    auto task = HttpSession::shared()->dataTask(
        request, [key, deliver](const Data& body, const std::optional<HttpResponse>& response,
                                const std::optional<Error>& error) {
            std::optional<Error> failure = error;
            if (!failure && (!response || response->statusCode < 200 || response->statusCode > 299))
                failure = loaderError(2, "status " + std::to_string(response ? response->statusCode : 0));
            if (failure) {
                deliver(nullptr, failure);
                return;
            }
            // Decoding a large picture takes long enough to stall the screen.
            DispatchQueue::global()->async([key, deliver, body] {
                ImagePtr image = decode(body);
                std::optional<Error> failure;
                if (image)
                    ImageCache::sharedImageCache().setImage(body, key, kDiskFormat);
                else
                    failure = loaderError(
                        3, "the answer is no image of at most " + std::to_string(kMaxPixels) + " pixels");
                dispatchMain([deliver, image, failure] { deliver(image, failure); });
            });
        });
    task->resume();
}

}  // namespace plat
