#include "platform/net/ImageLoader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/core/DispatchQueue.h"
#include "platform/core/MainThread.h"
#include "platform/core/SharedInstance.h"
#include "platform/graphics/PixelBudget.h"
#include "platform/graphics/Screen.h"
#include "platform/net/HttpSession.h"
#include "platform/storage/ImageCache.h"
#include "platform/text/AsciiText.h"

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

using Room = std::shared_ptr<HeldImageFiles::Room>;

// A picture's file, holding its room in the loader's total while it waits for its decode or its
// writing to the disk level: the room of its last download and of the bytes kept from those before.
struct HeldFile {
    std::string bytes;
    Room room;
    std::vector<Room> kept;
};

using File = std::shared_ptr<const HeldFile>;

std::optional<std::size_t> number(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text->c_str(), &end, 10);
    if (end == text->c_str()) return std::nullopt;
    return static_cast<std::size_t>(value);
}

std::optional<std::size_t> declaredLength(const HttpResponse& response) {
    return number(response.header("Content-Length"));
}

// "bytes first-last/whole" of a 206: the first byte and the whole length (nullopt when "*").
std::optional<std::pair<std::size_t, std::optional<std::size_t>>> contentRange(const HttpResponse& response) {
    auto range = response.header("Content-Range");
    if (!range || range->rfind("bytes ", 0) != 0) return std::nullopt;
    const std::string rest = range->substr(6);
    const auto first = number(rest);
    const std::size_t slash = rest.find('/');
    if (!first || slash == std::string::npos) return std::nullopt;
    return std::pair{*first, number(rest.substr(slash + 1))};
}

// The validator an If-Range may name: a strong ETag, else Last-Modified.
std::optional<std::string> validatorOf(const HttpResponse& response) {
    if (auto etag = response.header("ETag"); etag && etag->rfind("W/", 0) != 0) return etag;
    return response.header("Last-Modified");
}

}  // namespace

// The loader's answers, read as they arrive on a queue of their own, so that one is cut as soon as it
// outgrows its picture, never after what the main loop has to do first. A download starts once its
// room fits the loader's total: first a share of it, then, once the answer says its length, that
// length, or, while it tells none, what has arrived. An answer that needs more room than the total
// has left, or than its host's fair share while another host waits, or whose room another host's
// picture waits for, stops: with nothing read yet it is asked for again, first in its host's turn,
// with the room it needs; with bytes read it keeps them and goes on from there with a Range request
// once room comes, where its answer named a validator and its whole file fits the total; otherwise it
// starts again from its first byte, with room for the whole picture (its length, or twice what had
// come), so that it comes whole the next time. A download stopped with bytes read goes on guarded: never
// asked back again. Kept by the session until it is invalidated, so that a download still ends, for its
// waiters, once the loader is gone.
class ImageLoader::Answers : public HttpSessionDelegate, public std::enable_shared_from_this<Answers> {
public:
    // Called on the main loop.
    using Ended = std::function<void(File file, std::optional<Error> failure)>;

    // Bytes kept from a download that stopped, to go on from with a Range request.
    struct Partial {
        ArrivingImageFile file;
        std::vector<Room> rooms;
        std::string validator;
        std::optional<std::size_t> length;  // the whole file's, when told
    };
    // How a download starts.
    struct Attempt {
        std::size_t room = 0;  // what it waits for; 0 for a share
        int asked = 0;         // how many times it was started before
        // It stopped with bytes read: it goes on guarded, never asked back again and growing within
        // the total, one download at a time (the others wait for it), so that slow hosts never hold
        // room beyond their share together.
        bool wantsGuard = false;
        bool guarded = false;
        bool restarted = false;  // it started again from its first byte once: never again
        std::shared_ptr<Partial> partial;
    };
    explicit Answers(std::shared_ptr<DispatchQueue> queue)
        : files(HeldImageFiles::create(kMaxAnswerBytes, HeldImageFiles::kDownloadsAtOnce, std::move(queue))) {
    }

    // Its host's downloads wait in turn, and another host's may go ahead of them, starting with the
    // room that is free when that is less than a share, so that one slow host never holds up every
    // picture.
    void fetch(std::weak_ptr<HttpSession> session, const Url& url, Ended ended, Attempt attempt) {
        if (attempt.wantsGuard && !attempt.guarded) {
            std::lock_guard lock(mutex_);
            if (guardTaken_) {
                guardWaiting_.push_back({std::move(session), url, std::move(ended), std::move(attempt)});
                return;
            }
            guardTaken_ = attempt.guarded = true;
        }
        const std::size_t share = files->reserve();
        const std::size_t room = attempt.room;
        // What it kept holds room no one can ask back: the rest goes before everyone else.
        const bool ahead = attempt.guarded && attempt.partial != nullptr;
        files->wait({room ? room : share, true, attempt.asked > 0, asciiLowercase(url.host()),
                     room ? 0 : share / 8, ahead},
                    [self = shared_from_this(), session, url, ended = std::move(ended),
                     attempt = std::move(attempt)](Room room) mutable {
                        self->start(session, url, std::move(ended), std::move(room), std::move(attempt));
                    });
    }

    // Only a success is read; one that says it is larger than a picture is read, or than the room
    // left, is not.
    bool didReceiveResponse(HttpTask& task, const HttpResponse& response) override {
        std::lock_guard lock(mutex_);
        auto it = arriving_.find(&task);
        // A room given back before the answer's head came (its task is being cancelled) reads nothing.
        if (it == arriving_.end() || !it->second.room) return false;
        Arriving& answer = it->second;
        std::optional<std::size_t> length = declaredLength(response);
        const bool encoded = response.header("Content-Encoding").has_value();
        if (const std::size_t had = answer.file.bytes().size(); had > 0) {
            const auto range = contentRange(response);
            if (response.statusCode == 206 && range && range->first == had && !encoded) {
                length = range->second;
                if (!length && answer.length) length = answer.length;
            } else if (response.statusCode == 200) {
                // The server sends the whole file again: what was kept goes.
                answer.file = {};
                answer.kept.clear();
                answer.attempt.restarted = true;
                answer.resumable = false;
                // Room for at least twice what had come, as a start from the first byte takes.
                if (!length) length = 2 * had;
            } else {
                return false;
            }
        } else {
            if (response.statusCode < 200 || response.statusCode > 299) return false;
            answer.resumable = response.statusCode == 200 && !encoded && validatorOf(response);
            if (answer.resumable) answer.validator = *validatorOf(response);
        }
        answer.length = length;
        if (!length) return true;
        if (*length > kMaxImageFileBytes)
            answer.cut = true;
        else if (growLocked(answer, *length, true))
            return true;
        else
            stopLocked(answer);
        answer.room.reset();
        return false;
    }

    void didReceiveData(HttpTask& task, std::string_view data) override {
        std::shared_ptr<HttpTask> stop;
        {
            std::lock_guard lock(mutex_);
            auto it = arriving_.find(&task);
            if (it == arriving_.end() || !it->second.room) return;
            Arriving& answer = it->second;
            if (!answer.file.append(data) || answer.file.bytes().size() > kMaxImageFileBytes)
                answer.cut = true;
            else if (growLocked(answer, answer.file.bytes().size()))
                return;
            else
                stopLocked(answer);
            answer.file = {};
            answer.room.reset();
            stop = answer.task;
        }
        stop->cancel();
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
        if (answer.again) {
            fetch(answer.session, answer.url, std::move(answer.ended), std::move(*answer.again));
            return;
        }
        if (answer.attempt.guarded) passGuard();
        const auto response = task.response();
        std::optional<Error> failure;
        if (response && (response->statusCode < 200 || response->statusCode > 299))
            failure = loaderError(2, "status " + std::to_string(response->statusCode));
        else if (answer.cut)
            failure = loaderError(5, "the answer is larger than its picture takes or than the loader holds");
        else if (error)
            failure = error;
        else if (!response)
            failure = loaderError(2, "status 0");
        else if (startsAsImage(answer.file.bytes()) != true)
            failure = loaderError(3, "the answer is no image (" + response->mimeType() + ")");
        File file;
        if (!failure) {
            answer.room->arrived();
            answer.room->resize(answer.file.bytes().size() -
                                std::min(keptBytes(answer), answer.file.bytes().size()));
            file = std::make_shared<const HeldFile>(
                HeldFile{answer.file.take(), std::move(answer.room), std::move(answer.kept)});
        }
        answer.room.reset();
        answer.kept.clear();
        dispatchMain([ended = std::move(answer.ended), file = std::move(file), failure = std::move(failure)] {
            ended(file, failure);
        });
    }

    // The room of the files held: arriving, waiting for a decode or being written to disk.
    const std::shared_ptr<HeldImageFiles> files;

private:
    struct Arriving {
        std::shared_ptr<HttpTask> task;
        Url url;
        std::weak_ptr<HttpSession> session;
        Attempt attempt;  // its partial moved into `file` and `kept`
        Room room;        // none once it is cut or let go
        Ended ended;
        ArrivingImageFile file;
        std::vector<Room> kept;  // the room of the bytes kept from the downloads before
        std::string validator;
        std::optional<std::size_t> length;  // the whole file's
        bool resumable = false;
        bool cut = false;
        std::optional<Attempt> again;  // how it starts again
    };

    static std::size_t keptBytes(const Arriving& answer) {
        std::size_t bytes = 0;
        for (const auto& room : answer.kept) bytes += room->bytes();
        return bytes;
    }

    // Makes the answer's room hold `bytes` of the file (exactly, when its length is told): within its
    // host's share while another host waits, or, once it stopped, within the total.
    static bool growLocked(Arriving& answer, std::size_t bytes, bool told = false) {
        const std::size_t kept = keptBytes(answer);
        const std::size_t own = bytes > kept ? bytes - kept : 0;
        if (own <= answer.room->bytes()) return !told || answer.room->resize(own);
        return answer.attempt.guarded ? answer.room->resize(own) : answer.room->grow(own);
    }

    // The answer cannot have the room it needs, or is asked to give its room back: sets how it starts
    // again, or cuts it past kMaxStarts. The caller lets its task go.
    void stopLocked(Arriving& answer) {
        Attempt next;
        next.asked = answer.attempt.asked + 1;
        next.wantsGuard = answer.attempt.wantsGuard;
        next.guarded = answer.attempt.guarded;
        next.restarted = answer.attempt.restarted;
        const std::size_t total = files->totalBytes();
        const std::size_t room = keptBytes(answer) + answer.room->bytes();
        // What arrived within its room: a piece that passed it is read again.
        const std::size_t had = std::min(answer.file.bytes().size(), room);
        const std::size_t whole = answer.length ? *answer.length : 0;
        if (next.asked >= kMaxStarts) {
            answer.cut = true;
            return;
        }
        if (had == 0) {
            // Its told length, else a share again, starting with less where that is what is free.
            next.room = whole;
        } else if (answer.resumable && had < total && (!answer.length || (had < whole && whole <= total))) {
            // Kept, and gone on with from where it stopped. Not a file above the total: what is kept
            // holds rooms apart from the next one's, which could then never grow to the rest.
            next.wantsGuard = true;
            auto partial = std::make_shared<Partial>();
            if (had < answer.file.bytes().size()) {
                ArrivingImageFile within;
                within.append(std::string_view(answer.file.bytes()).substr(0, had));
                answer.file = std::move(within);
            }
            partial->file = std::move(answer.file);
            answer.room->arrived();
            answer.room->resize(had - std::min(keptBytes(answer), had));
            partial->rooms = std::move(answer.kept);
            partial->rooms.push_back(std::move(answer.room));
            partial->validator = answer.validator;
            partial->length = answer.length;
            next.partial = std::move(partial);
            // Room for the rest, else twice what came, within the total beside what is kept.
            next.room = std::min(answer.length ? whole - had : had, total - had);
        } else {
            // From its first byte, with room for the whole file: its told length, else twice what came.
            // Only a file outgrowing that twice is read a third time.
            next.wantsGuard = true;
            next.restarted = true;
            next.room = answer.length ? whole
                                      : (2 * had <= total ? 2 * had
                                         : had < total    ? total
                                                          : kMaxImageFileBytes);
        }
        answer.file = {};
        answer.kept.clear();
        answer.again = std::move(next);
    }

    void start(const std::weak_ptr<HttpSession>& weakSession, const Url& url, Ended ended, Room room,
               Attempt attempt) {
        auto session = weakSession.lock();
        if (!session) {
            if (attempt.guarded) passGuard();
            dispatchMain(
                [ended = std::move(ended)] { ended(nullptr, loaderError(4, "the image loader is gone")); });
            return;
        }
        HttpRequest request(url);
        request.headers.set("Accept", "image/*");
        // Pictures come typed as anything: no one kind's limit, but the largest file read.
        request.answerLimit = kMaxImageFileBytes;
        Arriving answer;
        if (auto partial = std::move(attempt.partial)) {
            request.headers.set("Range", "bytes=" + std::to_string(partial->file.bytes().size()) + "-");
            request.headers.set("If-Range", partial->validator);
            // A stored answer would be the whole file again.
            request.cachePolicy = CachePolicy::ReloadIgnoringLocalCacheData;
            answer.file = std::move(partial->file);
            answer.kept = std::move(partial->rooms);
            answer.validator = std::move(partial->validator);
            answer.length = partial->length;
            answer.resumable = true;
        }
        auto task = session->dataTask(request);
        // Another host's picture waits for what this one holds beyond its host's share.
        if (!attempt.guarded)
            room->onAskedBack([weakSelf = weak_from_this(), weakTask = std::weak_ptr<HttpTask>(task)] {
                auto self = weakSelf.lock();
                if (auto task = weakTask.lock(); self && task) self->giveBack(*task);
            });
        answer.task = task;
        answer.url = url;
        answer.session = weakSession;
        answer.attempt = std::move(attempt);
        answer.room = std::move(room);
        answer.ended = std::move(ended);
        {
            std::lock_guard lock(mutex_);
            arriving_[task.get()] = std::move(answer);
        }
        task->resume();
    }

    void giveBack(HttpTask& task) {
        {
            std::lock_guard lock(mutex_);
            auto it = arriving_.find(&task);
            if (it == arriving_.end() || !it->second.room) return;
            // Whole already, or more than half come of what its room holds whole and cannot go on
            // from: it ends sooner than it would come again, and gives its room back then.
            const Arriving& answer = it->second;
            if (answer.length && (answer.file.bytes().size() >= *answer.length ||
                                  (!answer.resumable && 2 * answer.file.bytes().size() > *answer.length &&
                                   keptBytes(answer) + answer.room->bytes() >= *answer.length)))
                return;
            stopLocked(it->second);
            it->second.room.reset();
        }
        task.cancel();
    }

    // The guarded download ended: the next waiting for the guard goes.
    void passGuard() {
        std::optional<Waiting> next;
        {
            std::lock_guard lock(mutex_);
            guardTaken_ = false;
            if (guardWaiting_.empty()) return;
            next = std::move(guardWaiting_.front());
            guardWaiting_.pop_front();
        }
        fetch(std::move(next->session), next->url, std::move(next->ended), std::move(next->attempt));
    }

    struct Waiting {
        std::weak_ptr<HttpSession> session;
        Url url;
        Ended ended;
        Attempt attempt;
    };

    std::mutex mutex_;
    std::map<const HttpTask*, Arriving> arriving_;
    bool guardTaken_ = false;
    std::deque<Waiting> guardWaiting_;
};

ImageLoader& ImageLoader::shared() {
    return sharedInstance<ImageLoader>();
}

ImageLoader::ImageLoader() {
    if (!ImageCache::sharedImageCache().formatWithName(kDiskFormat))
        ImageCache::sharedImageCache().registerImageFormat({kDiskFormat, 0.9, std::uint64_t{64} << 20});
    auto queue = DispatchQueue::serial("Image answers");
    memory_->answers = std::make_shared<Answers>(queue);
    memory_->session =
        HttpSession::create(HttpSessionConfiguration::defaultConfiguration(), memory_->answers, queue);
}

HeldImageFiles& ImageLoader::heldFiles() {
    return *memory_->answers->files;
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
    readDiskFile(memory, key, widestCover(load->waiters), std::move(arrived), nullptr);
}

void ImageLoader::readDiskFile(const std::shared_ptr<Memory>& memory, const std::string& key,
                               std::optional<PixelSize> cover,
                               std::function<void(ImagePtr, std::optional<PixelSize>)> arrived, Room room) {
    // Reading and decoding a large picture takes long enough to stall the screen. A file that does not
    // fit the room the loader's total has left is let go and read again once it does.
    diskQueue()->async([owner = std::weak_ptr<const void>(memory), files = memory->answers->files,
                        weakMemory = std::weak_ptr<Memory>(memory), key, cover, arrived, room]() mutable {
        auto stored = ImageCache::sharedImageCache().imageForKey(key, kDiskFormat);
        const std::size_t size = stored ? stored->image.size() : 0;
        if (stored && !room) room = files->take(size);
        if (stored && !room) {
            stored.reset();
            files->wait(size, false, [weakMemory, key, cover, arrived](Room room) {
                if (auto memory = weakMemory.lock())
                    readDiskFile(memory, key, cover, arrived, std::move(room));
                else
                    dispatchMain([arrived, cover] { arrived(nullptr, cover); });
            });
            return;
        }
        if (!stored || !room->resize(size)) {
            dispatchMain([arrived, cover] { arrived(nullptr, cover); });
            return;
        }
        PixelBudget::decode(
            owner,
            [file = std::make_shared<const HeldFile>(HeldFile{std::move(stored->image), std::move(room), {}}),
             cover, arrived] {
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
        memory->session, url,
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
        },
        {});
}

}  // namespace plat
