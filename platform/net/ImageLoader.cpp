#include "platform/net/ImageLoader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "platform/core/DispatchQueue.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"
#include "platform/graphics/PixelBudget.h"
#include "platform/graphics/Screen.h"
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

ImagePtr decode(std::string_view bytes, const std::optional<PixelSize>& cover) {
    auto decoded = decodeImageWithinBudget(bytes, ImageLoader::kMaxPixels, cover);
    if (!decoded) return nullptr;
    const double scale = 1.0 / decoded->factor;
    return Image::fromDecoded(std::move(*decoded), scale);
}

// The pixels a view of `shownAt` points shows; nothing when its size is unknown.
std::optional<PixelSize> coverFor(Size shownAt) {
    if (!(shownAt.width > 0) || !(shownAt.height > 0)) return std::nullopt;
    auto side = [](double points) {
        return static_cast<int>(std::clamp(std::ceil(points * Screen::scale()),
                                           double{ImageLoader::kMinShownPixels},
                                           double{kMaxDecodedImageDimension}));
    };
    return PixelSize{side(shownAt.width), side(shownAt.height)};
}

// The disk level is read and written here, so that no look-up waits behind a slow decode.
std::shared_ptr<DispatchQueue> diskQueue() {
    // Never destroyed: reads may still be queued while statics go away at exit.
    static auto* queue = new std::shared_ptr<DispatchQueue>(DispatchQueue::serial("Image files"));
    return *queue;
}

bool sharpEnough(const Image& image, const std::optional<PixelSize>& cover) {
    if (image.scale() >= 1.0) return true;  // kept whole
    return cover && image.pixelWidth() >= cover->width && image.pixelHeight() >= cover->height;
}

// Whether a picture decoded for `decodedFor` is the best there is for a view wanting `wanted`: the
// decoder may have kept fewer pixels than asked, to stay within its bounds.
bool decodedForAtLeast(const std::optional<PixelSize>& decodedFor, const std::optional<PixelSize>& wanted) {
    if (!decodedFor) return true;
    return wanted && wanted->width <= decodedFor->width && wanted->height <= decodedFor->height;
}

// A cover that serves every waiter; nothing when one wants the whole picture.
template <class Waiters>
std::optional<PixelSize> widestCover(const Waiters& waiters) {
    std::optional<PixelSize> widest;
    for (const auto& waiter : waiters) {
        if (!waiter.cover) return std::nullopt;
        widest = PixelSize{std::max(widest ? widest->width : 0, waiter.cover->width),
                           std::max(widest ? widest->height : 0, waiter.cover->height)};
    }
    return widest;
}

using HeldBytes = std::shared_ptr<std::atomic<std::size_t>>;

// Counts `bytes` more unless that takes the files held past the loader's bound.
bool hold(std::atomic<std::size_t>& held, std::size_t bytes) {
    std::size_t now = held.load();
    do {
        if (bytes > ImageLoader::kMaxAnswerBytes || now > ImageLoader::kMaxAnswerBytes - bytes) return false;
    } while (!held.compare_exchange_weak(now, now + bytes));
    return true;
}

// A picture's file, counted against the loader's bound while it waits for its decode or its writing
// to the disk level.
struct HeldFile {
    HeldFile(std::string file, HeldBytes counted) : bytes(std::move(file)), held(std::move(counted)) {}
    ~HeldFile() { *held -= bytes.size(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    const std::string bytes;
    const HeldBytes held;
};

using File = std::shared_ptr<const HeldFile>;

}  // namespace

// The loader's answers, read as they arrive on a queue of their own, so that one is cut as soon as it
// outgrows its picture or the loader's bound, never after what the main loop has to do first. Kept by
// the session until it is invalidated, so that a download still ends, for its waiters, once the
// loader is gone.
class ImageLoader::Answers : public HttpSessionDelegate {
public:
    // Called on the main loop.
    using Ended = std::function<void(File file, std::optional<Error> failure)>;

    void fetch(HttpSession& session, const Url& url, Ended ended) {
        HttpRequest request(url);
        request.headers.set("Accept", "image/*");
        auto task = session.dataTask(request);
        {
            std::lock_guard lock(mutex_);
            arriving_[task.get()] = Arriving{task, {}, 0, false, std::move(ended)};
        }
        task->resume();
    }

    // Only a success that may be a picture is read.
    bool didReceiveResponse(HttpTask&, const HttpResponse& response) override {
        return response.statusCode >= 200 && response.statusCode <= 299 &&
               ArrivingImageFile::mayBeImageType(response.mimeType());
    }

    void didReceiveData(HttpTask& task, std::string_view data) override {
        std::shared_ptr<HttpTask> cut;
        {
            std::lock_guard lock(mutex_);
            auto it = arriving_.find(&task);
            if (it == arriving_.end() || it->second.cut) return;
            Arriving& answer = it->second;
            if (hold(*held, data.size())) {
                answer.counted += data.size();
                if (answer.file.append(data)) return;
            }
            *held -= answer.counted;
            answer.counted = 0;
            answer.file = {};
            answer.cut = true;
            cut = answer.task;
        }
        cut->cancel();
    }

    void didCompleteWithError(HttpTask& task, const std::optional<Error>& error) override {
        Arriving answer;
        {
            std::lock_guard lock(mutex_);
            auto it = arriving_.find(&task);
            if (it == arriving_.end()) return;
            answer = std::move(it->second);
            arriving_.erase(it);
        }
        const auto response = task.response();
        std::optional<Error> failure;
        if (response && (response->statusCode < 200 || response->statusCode > 299))
            failure = loaderError(2, "status " + std::to_string(response->statusCode));
        else if (response && !ArrivingImageFile::mayBeImageType(response->mimeType()))
            failure = loaderError(3, "the answer is no image (" + response->mimeType() + ")");
        else if (answer.cut)
            failure = loaderError(5, "the answer is larger than its picture takes or than the loader holds");
        else if (error)
            failure = error;
        else if (!response)
            failure = loaderError(2, "status 0");
        File file;
        if (failure)
            *held -= answer.counted;
        else
            file = std::make_shared<const HeldFile>(answer.file.take(), held);
        dispatchMain([ended = std::move(answer.ended), file = std::move(file), failure = std::move(failure)] {
            ended(file, failure);
        });
    }

    // The bytes of the files held: arriving, waiting for a decode or being written to disk.
    const HeldBytes held = std::make_shared<std::atomic<std::size_t>>(0);

private:
    struct Arriving {
        std::shared_ptr<HttpTask> task;
        ArrivingImageFile file;
        std::size_t counted = 0;  // its bytes held
        bool cut = false;
        Ended ended;
    };
    std::mutex mutex_;
    std::map<const HttpTask*, Arriving> arriving_;
};

ImageLoader& ImageLoader::shared() {
    return sharedInstance<ImageLoader>();
}

ImageLoader::ImageLoader() {
    if (!ImageCache::sharedImageCache().formatWithName(kDiskFormat))
        ImageCache::sharedImageCache().registerImageFormat({kDiskFormat, 0.9, std::uint64_t{64} << 20});
    auto configuration = HttpSessionConfiguration::defaultConfiguration();
    // No one answer outgrows what the loader holds in all, even before the main loop sees it arrive.
    for (std::size_t* limit : {&configuration.answerLimits.text, &configuration.answerLimits.image,
                               &configuration.answerLimits.other})
        *limit = std::min(*limit, kMaxAnswerBytes);
    memory_->answers = std::make_shared<Answers>();
    memory_->session =
        HttpSession::create(configuration, memory_->answers, DispatchQueue::serial("Image answers"));
}

ImageLoader::~ImageLoader() {
    memory_->session->invalidateAndCancel();
}

ImagePtr ImageLoader::Memory::image(const std::string& key) {
    auto it = images.find(key);
    if (it == images.end()) return nullptr;
    recent.splice(recent.begin(), recent, it->second.second);
    return it->second.first;
}

void ImageLoader::Memory::remember(const std::string& key, ImagePtr image,
                                   std::optional<PixelSize> decodedForCover) {
    auto forget = [this](const std::string& k) {
        auto it = images.find(k);
        if (it == images.end()) return;
        bytes -= pixelBytes(*it->second.first);
        decodedFor.erase(k);  // before `k`, which may be the list's own, goes
        recent.erase(it->second.second);
        images.erase(it);
    };
    forget(key);
    const std::size_t size = pixelBytes(*image);
    if (size > kMemoryBytes) return;
    recent.push_front(key);
    images[key] = {std::move(image), recent.begin()};
    decodedFor[key] = decodedForCover;
    bytes += size;
    while (bytes > kMemoryBytes) forget(recent.back());
}

void ImageLoader::clearMemory() {
    memory_->images.clear();
    memory_->decodedFor.clear();
    memory_->recent.clear();
    memory_->bytes = 0;
}

void ImageLoader::loadImage(const std::optional<Url>& url, unsigned options, Completion completion,
                            Size shownAt) {
    ASSERT_MAIN_THREAD();
    if (!url || !url->isValid()) {
        if (completion) completion(nullptr, loaderError(1, "no address"), ImageSource::Network);
        return;
    }
    Waiter waiter{std::move(completion), coverFor(shownAt), (options & kRefreshCached) != 0, false};
    if (auto image = memory_->image(url->absoluteString());
        image && (sharpEnough(*image, waiter.cover) ||
                  decodedForAtLeast(memory_->decodedFor[url->absoluteString()], waiter.cover))) {
        if (waiter.completion) waiter.completion(image, std::nullopt, ImageSource::Memory);
        if (!waiter.refresh) return;
        waiter.cachedShown = true;
    }
    std::vector<Waiter> waiters;
    waiters.push_back(std::move(waiter));
    join(memory_, *url, std::move(waiters));
}

void ImageLoader::join(const std::shared_ptr<Memory>& memory, const Url& url, std::vector<Waiter> waiters) {
    if (waiters.empty()) return;
    const std::string key = url.absoluteString();
    if (auto load = memory->loading.find(key); load != memory->loading.end()) {
        for (auto& waiter : waiters) load->second->waiters.push_back(std::move(waiter));
        return;
    }
    auto load = std::make_shared<Load>();
    // Only a refresh after the memory level answered goes straight to the network.
    const bool cachedShown = waiters.front().cachedShown;
    load->waiters = std::move(waiters);
    memory->loading[key] = load;
    if (cachedShown)
        download(memory, url, std::move(load));
    else
        readDisk(memory, url, std::move(load));
}

void ImageLoader::readDisk(const std::shared_ptr<Memory>& memory, const Url& url,
                           std::shared_ptr<Load> load) {
    const std::string key = url.absoluteString();
    auto arrived = [weakMemory = std::weak_ptr<Memory>(memory), url, key, load](
                       ImagePtr image, std::optional<PixelSize> decodedFor) {
        auto memory = weakMemory.lock();
        std::vector<Waiter> waiters = std::move(load->waiters);
        load->waiters.clear();
        if (!memory) {
            for (const auto& waiter : waiters)
                if (waiter.completion)
                    waiter.completion(
                        image,
                        image ? std::nullopt : std::optional(loaderError(4, "the image loader is gone")),
                        ImageSource::Disk);
            return;
        }
        if (!image) {
            load->waiters = std::move(waiters);
            download(memory, url, load);
            return;
        }
        memory->remember(key, image, decodedFor);
        std::vector<Waiter> shown, again;
        for (auto& waiter : waiters) {
            if (waiter.cachedShown) {
                load->waiters.push_back(std::move(waiter));
            } else if (!sharpEnough(*image, waiter.cover) && !decodedForAtLeast(decodedFor, waiter.cover)) {
                again.push_back(std::move(waiter));  // asked meanwhile for a larger view
            } else {
                if (waiter.refresh) load->waiters.push_back({waiter.completion, waiter.cover, true, true});
                shown.push_back(std::move(waiter));
            }
        }
        if (load->waiters.empty())
            memory->loading.erase(key);
        else
            download(memory, url, load);
        for (const auto& waiter : shown)
            if (waiter.completion) waiter.completion(image, std::nullopt, ImageSource::Disk);
        join(memory, url, std::move(again));
    };
    // Reading and decoding a large picture takes long enough to stall the screen. A file that does not
    // fit the bytes the loader holds now is not read from here.
    diskQueue()->async([owner = std::weak_ptr<const void>(memory), held = memory->answers->held, key,
                        cover = widestCover(load->waiters), arrived] {
        auto stored = ImageCache::sharedImageCache().imageForKey(key, kDiskFormat);
        if (!stored || !hold(*held, stored->image.size())) {
            dispatchMain([arrived, cover] { arrived(nullptr, cover); });
            return;
        }
        PixelBudget::decode(
            owner, [file = std::make_shared<const HeldFile>(std::move(stored->image), held), cover, arrived] {
                ImagePtr image = decode(file->bytes, cover);
                dispatchMain([arrived, image, cover] { arrived(image, cover); });
            });
    });
}

void ImageLoader::download(const std::shared_ptr<Memory>& memory, const Url& url,
                           std::shared_ptr<Load> load) {
    const std::string key = url.absoluteString();
    auto deliver = [weakMemory = std::weak_ptr<Memory>(memory), url, key, load](
                       ImagePtr image, std::optional<Error> failure, std::optional<PixelSize> decodedFor) {
        auto memory = weakMemory.lock();
        if (memory) memory->loading.erase(key);
        if (image && memory) memory->remember(key, image, decodedFor);
        // Taken out first: a completion may load this address again.
        std::vector<Waiter> waiters = std::move(load->waiters);
        load->waiters.clear();
        std::vector<Waiter> again;
        for (auto& waiter : waiters) {
            if (image && memory && !sharpEnough(*image, waiter.cover) &&
                !decodedForAtLeast(decodedFor, waiter.cover))
                again.push_back({std::move(waiter.completion), waiter.cover, false, false});
            else if (waiter.completion)
                waiter.completion(image, failure, ImageSource::Network);
        }
        // Views that asked during the decoding for a larger size read the copy just stored.
        if (memory) join(memory, url, std::move(again));
    };
    memory->answers->fetch(
        *memory->session, url,
        [owner = std::weak_ptr<const void>(memory), key, load, deliver](File file,
                                                                        std::optional<Error> failure) {
            if (failure) {
                deliver(nullptr, failure, std::nullopt);
                return;
            }
            // Decoding a large picture takes long enough to stall the screen.
            PixelBudget::decode(owner, [key, cover = widestCover(load->waiters), deliver, file] {
                ImagePtr image = decode(file->bytes, cover);
                std::optional<Error> failure;
                if (image)
                    diskQueue()->async([file, key] {
                        ImageCache::sharedImageCache().setImage(file->bytes, key, kDiskFormat);
                    });
                else
                    failure =
                        loaderError(3, "the answer is no image of at most " + std::to_string(kMaxPixels) +
                                           " pixels that fits the pixel budget");
                dispatchMain([deliver, image, failure, cover] { deliver(image, failure, cover); });
            });
        });
}

}  // namespace plat
