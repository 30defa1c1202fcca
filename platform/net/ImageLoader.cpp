#include "platform/net/ImageLoader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/core/DispatchQueue.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"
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
// writing to the disk level.
struct HeldFile {
    std::string bytes;
    Room room;
};

using File = std::shared_ptr<const HeldFile>;

std::optional<std::size_t> number(std::string_view text) {
    std::size_t value = 0;
    std::size_t digits = 0;
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        if (value > (SIZE_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(text[digits] - '0');
    }
    if (digits == 0) return std::nullopt;
    return value;
}

std::optional<std::size_t> declaredLength(const HttpResponse& response) {
    auto length = response.header("Content-Length");
    return length ? number(*length) : std::nullopt;
}

// A 206's "bytes first-last/complete" (RFC 9110 §14.4); nullopt for anything else, "*" included.
struct ContentRange {
    std::size_t first, last, complete;
};

std::optional<ContentRange> contentRange(const HttpResponse& response) {
    auto field = response.header("Content-Range");
    if (!field || field->rfind("bytes ", 0) != 0) return std::nullopt;
    const std::string_view rest = std::string_view(*field).substr(6);
    const std::size_t dash = rest.find('-'), slash = rest.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
        return std::nullopt;
    const auto first = number(rest.substr(0, dash)), last = number(rest.substr(dash + 1, slash - dash - 1)),
               complete = number(rest.substr(slash + 1));
    if (!first || !last || !complete || *first > *last || *last >= *complete) return std::nullopt;
    return ContentRange{*first, *last, *complete};
}

// The validator an If-Range may name (RFC 9110 §13.1.5): a strong ETag; without any ETag, a
// Last-Modified at least a second before the answer's Date, which makes it strong (§8.8.2.2).
std::optional<std::string> validatorOf(const HttpResponse& response) {
    if (auto etag = response.header("ETag")) {
        if (etag->rfind("W/", 0) == 0) return std::nullopt;
        return etag;
    }
    auto modified = response.header("Last-Modified");
    auto date = response.header("Date");
    if (!modified || !date) return std::nullopt;
    const time_t modifiedAt = curl_getdate(modified->c_str(), nullptr),
                 dated = curl_getdate(date->c_str(), nullptr);
    if (modifiedAt == -1 || dated == -1 || dated - modifiedAt < 1) return std::nullopt;
    return modified;
}

// Bytes kept from a download that stopped, to go on from with a Range request: in a file of no name
// in the caches folder, which goes with its descriptor, so that they hold no room in memory meanwhile.
class KeptBytes {
public:
    // Nullopt when the file cannot be made or written (a full disk): the download starts again instead.
    static std::shared_ptr<KeptBytes> keep(std::string_view bytes) {
        std::error_code error;
        std::filesystem::create_directories(Paths::cachesDir(), error);
        const int fd = ::open(Paths::cachesDir().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) return nullptr;
        auto kept = std::shared_ptr<KeptBytes>(new KeptBytes(fd, bytes.size()));
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::pwrite(fd, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
            if (n <= 0) return nullptr;
            at += static_cast<std::size_t>(n);
        }
        return kept;
    }
    ~KeptBytes() { ::close(fd_); }
    KeptBytes(const KeptBytes&) = delete;
    KeptBytes& operator=(const KeptBytes&) = delete;
    std::size_t size() const { return size_; }
    // Empty when they cannot be read back whole.
    std::string read() const {
        std::string bytes(size_, '\0');
        for (std::size_t at = 0; at < size_;) {
            const ssize_t n = ::pread(fd_, bytes.data() + at, size_ - at, static_cast<off_t>(at));
            if (n <= 0) return {};
            at += static_cast<std::size_t>(n);
        }
        return bytes;
    }

private:
    KeptBytes(int fd, std::size_t size) : fd_(fd), size_(size) {}
    const int fd_;
    const std::size_t size_;
};

}  // namespace

// The loader's answers, read as they arrive on a queue of their own, so that one is cut as soon as it
// outgrows its picture, never after what the main loop has to do first. A download starts once its
// room fits the loader's total: first a share of it, then, once the answer says its length, that
// length, or, while it tells none, what has arrived. An answer that needs more room than the total
// has left, or than its host's fair share while another host waits, or whose room another host's
// picture waits for, stops and is asked again in its host's turn with room for the whole file (its
// told length, else twice what came): where it had bytes and named a validator, they are kept on disk,
// holding no room, and it goes on from them with a Range request; otherwise it starts from its first
// byte. A resumed answer is joined to what was kept only when it is the rest of the same file (RFC 9110
// §15.3.7); any other drops what was kept and the file is asked whole, never resumed again. Kept by the
// session until it is invalidated, so that a download still ends, for its waiters, once the loader is
// gone.
class ImageLoader::Answers : public HttpSessionDelegate, public std::enable_shared_from_this<Answers> {
public:
    // Called on the main loop.
    using Ended = std::function<void(File file, std::optional<Error> failure)>;

    // What goes from one start of a download to the next.
    struct Download {
        std::weak_ptr<HttpSession> session;
        Url url;
        Ended ended;
        int starts = 0;        // how many times it was started before
        std::size_t room = 0;  // what its next start waits for; 0 for a share
        // What it goes on from, with the first answer's validator and told length.
        std::shared_ptr<const KeptBytes> kept;
        std::string validator;
        std::optional<std::size_t> length;
        bool whole = false;  // a resume was refused: asked from its first byte, never resumed again
        // It stopped once with bytes come: let in beyond its host's share, it grows within the total, so
        // that it comes whole the next time.
        bool outgrewItsRoom = false;
    };

    explicit Answers(std::shared_ptr<DispatchQueue> queue)
        : files(HeldImageFiles::create(kMaxAnswerBytes, HeldImageFiles::kDownloadsAtOnce, std::move(queue))) {
    }

    // Its host's downloads wait in turn, and another host's may go ahead of them, starting with the
    // room that is free when that is less than a share, so that one slow host never holds up every
    // picture.
    void fetch(Download download) {
        const std::size_t share = files->reserve();
        const std::size_t room = download.room;
        const std::string host = asciiLowercase(download.url.host());
        files->wait({room ? room : share, true, download.starts > 0, host, room ? 0 : share / 8},
                    [self = shared_from_this(), download = std::move(download)](Room room) mutable {
                        self->start(std::move(download), std::move(room));
                    });
    }

    // Only a success is read, and of a resume only the rest of the kept file; one that says it is
    // larger than a picture is read, or than the room left, is not.
    bool didReceiveResponse(HttpTask& task, const HttpResponse& response) override {
        std::lock_guard lock(mutex_);
        auto it = arriving_.find(&task);
        if (it == arriving_.end() || it->second.state != State::Asked) return false;
        Answer& answer = it->second;
        std::optional<std::size_t> length = declaredLength(response);
        const bool encoded = response.header("Content-Encoding").has_value();
        const auto range = response.statusCode == 206 && !encoded ? contentRange(response) : std::nullopt;
        if (answer.from > 0) {
            // A 206 is the rest of the kept file only with the same strong validator (§15.3.7.3),
            // from the kept byte to the end of a file of the first answer's length (§14.4).
            const Download& download = answer.download;
            if (range && range->first == answer.from && range->last + 1 == range->complete &&
                (!download.length || range->complete == *download.length) &&
                validatorOf(response) == download.validator) {
                length = range->complete;
            } else if (response.statusCode == 200 ||
                       (range && range->first == 0 && range->last + 1 == range->complete)) {
                // The whole file, of whatever validator.
                answer.file = {};
                answer.from = 0;
                answer.download.whole = true;
                if (range) length = range->complete;
            } else {
                // Another file's bytes, a part of it, or none (416): what was kept goes.
                stopLocked(answer, Stop::ResumeRefused);
                return false;
            }
        } else if (response.statusCode < 200 || response.statusCode > 299 ||
                   (response.statusCode == 206 &&
                    !(range && range->first == 0 && range->last + 1 == range->complete))) {
            // A part of a file nobody asked a part of is no picture.
            return false;
        } else if (range) {
            length = range->complete;
        }
        if (answer.from == 0) {
            answer.download.validator =
                encoded || answer.download.whole ? "" : validatorOf(response).value_or("");
            answer.download.length = length;
        }
        answer.length = length;
        answer.state = State::Arriving;
        if (answer.declined) {
            answer.declined = false;
            askable(answer.task, *answer.room);
        }
        if (!length) return true;
        if (*length > kMaxImageFileBytes)
            stopLocked(answer, Stop::Cut);
        else if (!growLocked(answer, *length, true))
            stopLocked(answer, Stop::NoRoom);
        else
            return true;
        return false;
    }

    void didReceiveData(HttpTask& task, std::string_view data) override {
        std::shared_ptr<HttpTask> stop;
        {
            std::lock_guard lock(mutex_);
            auto it = arriving_.find(&task);
            if (it == arriving_.end() || it->second.state != State::Arriving) return;
            Answer& answer = it->second;
            if (!answer.file.append(data) || answer.file.bytes().size() > kMaxImageFileBytes ||
                (answer.length && answer.file.bytes().size() > *answer.length))
                stopLocked(answer, Stop::Cut);
            else if (!growLocked(answer, answer.file.bytes().size()))
                stopLocked(answer, Stop::NoRoom);
            else
                return;
            stop = answer.task;
        }
        stop->cancel();
    }

    void didCompleteWithError(HttpTask& task, const std::optional<Error>& error) override {
        Answer answer;
        {
            std::lock_guard lock(mutex_);
            auto it = arriving_.find(&task);
            if (it == arriving_.end()) return;
            answer = std::move(it->second);
            arriving_.erase(it);
        }
        if (answer.state == State::Again) {
            again(std::move(answer));
            return;
        }
        const auto response = task.response();
        std::optional<Error> failure;
        if (answer.state == State::Failed)
            failure = loaderError(5, "the answer is larger than its picture takes or than the loader holds");
        else if (response && (response->statusCode < 200 || response->statusCode > 299))
            failure = loaderError(2, "status " + std::to_string(response->statusCode));
        else if (error)
            failure = error;
        else if (!response)
            failure = loaderError(2, "status 0");
        else if (answer.length && answer.file.bytes().size() != *answer.length)
            failure = loaderError(2, "the answer ended before its length");
        else if (startsAsImage(answer.file.bytes()) != true)
            failure = loaderError(3, "the answer is no image (" + response->mimeType() + ")");
        File file;
        if (!failure) {
            answer.room->arrived();
            answer.room->resize(answer.file.bytes().size());
            file = std::make_shared<const HeldFile>(HeldFile{answer.file.take(), std::move(answer.room)});
        }
        answer.room.reset();
        dispatchMain([ended = std::move(answer.download.ended), file = std::move(file),
                      failure = std::move(failure)] { ended(file, failure); });
    }

    // The room of the files held: arriving, waiting for a decode or being written to disk.
    const std::shared_ptr<HeldImageFiles> files;

private:
    // Where one start of a download stands, one at a time:
    //   Asked    its request sent, its room held; its answer's head moves it on
    //   Arriving its body read within its room
    //   Again    stopped, its task let go: once the task ends, what came is kept (where it can go on
    //            from it) and its room given back, and it waits for room again
    //   Failed   cut: once its task ends, it fails
    // Every move out of Asked or Arriving other than to Arriving or its task's end is stopLocked's.
    enum class State { Asked, Arriving, Again, Failed };
    struct Answer {
        Download download;
        std::shared_ptr<HttpTask> task;
        State state = State::Asked;
        Room room;
        ArrivingImageFile file;             // the kept bytes first, when it goes on from them
        std::size_t from = 0;               // how many were kept: its Range's first byte
        std::optional<std::size_t> length;  // the whole file's, once told
        bool declined = false;              // kept its room when asked: asked again once that changes
    };
    enum class Stop { NoRoom, AskedBack, ResumeRefused, Cut };

    // Makes the answer's room hold `bytes` of the file (exactly, when its length is told): within its
    // host's share while another host waits, or, once it stopped with bytes come and was let in beyond
    // its share (one host's at a time), within the total.
    static bool growLocked(Answer& answer, std::size_t bytes, bool told = false) {
        Room& room = answer.room;
        if (bytes <= room->bytes()) return !told || room->resize(bytes);
        return answer.download.outgrewItsRoom && room->beyondShare() ? room->resize(bytes)
                                                                     : room->grow(bytes);
    }

    // The room to ask for a whole file: its length, else twice what came (a third start only for a file
    // outgrowing that), within the total unless what came already passed it.
    std::size_t wholeRoom(std::optional<std::size_t> length, std::size_t had) const {
        const std::size_t total = files->totalBytes();
        if (length) return *length;
        return 2 * had <= total ? 2 * had : had < total ? total : kMaxImageFileBytes;
    }

    // The answer is cut, cannot have the room it needs, is asked to give its room back, or is not the
    // rest of what was kept: sets how the download starts again, or cuts it past kMaxStarts. The caller
    // lets its task go.
    void stopLocked(Answer& answer, Stop why) {
        Download& download = answer.download;
        ++download.starts;
        if (why == Stop::Cut || download.starts >= kMaxStarts) {
            answer.state = State::Failed;
            answer.file = {};
            answer.room.reset();
            return;
        }
        answer.state = State::Again;
        // What arrived within its room: a piece that passed it is read again.
        const std::size_t had =
            why == Stop::ResumeRefused ? 0 : std::min(answer.file.bytes().size(), answer.room->bytes());
        const std::size_t whole = answer.length.value_or(0);
        if (why == Stop::ResumeRefused) {
            download.whole = true;
            download.room = answer.room->bytes();
            answer.file = {};
        } else if (had == 0) {
            download.room = whole;  // its told length, else a share again
        } else {
            download.room = wholeRoom(answer.length, had);
            download.outgrewItsRoom = true;
        }
        // Kept once its task ended, where it can go on from them; the room beyond them goes now.
        if (had > 0 && !download.whole && !download.validator.empty() && (!answer.length || had < whole)) {
            if (had < answer.file.bytes().size()) {
                ArrivingImageFile within;
                within.append(std::string_view(answer.file.bytes()).substr(0, had));
                answer.file = std::move(within);
            }
            answer.room->arrived();
            answer.room->resize(had);
        } else {
            answer.file = {};
            answer.room.reset();
        }
    }

    // A stopped download's task ended: what it kept goes to disk and its room back, and it waits again.
    void again(Answer answer) {
        Download download = std::move(answer.download);
        download.kept = nullptr;
        if (!answer.file.bytes().empty()) download.kept = KeptBytes::keep(answer.file.bytes());
        answer.file = {};
        answer.room.reset();
        fetch(std::move(download));
    }

    void start(Download download, Room room) {
        auto session = download.session.lock();
        if (!session) {
            dispatchMain([ended = std::move(download.ended)] {
                ended(nullptr, loaderError(4, "the image loader is gone"));
            });
            return;
        }
        HttpRequest request(download.url);
        request.headers.set("Accept", "image/*");
        // Pictures come typed as anything: no one kind's limit, but the largest file read.
        request.answerLimit = kMaxImageFileBytes;
        Answer answer;
        if (auto kept = std::move(download.kept)) {
            // Its room holds the whole file: the kept bytes come back into it.
            if (std::string bytes = kept->read(); !bytes.empty() && answer.file.append(bytes)) {
                answer.from = bytes.size();
                request.headers.set("Range", "bytes=" + std::to_string(answer.from) + "-");
                request.headers.set("If-Range", download.validator);
                // A stored answer would be the whole file again.
                request.cachePolicy = CachePolicy::ReloadIgnoringLocalCacheData;
            } else {
                answer.file = {};
            }
        }
        auto task = session->dataTask(request);
        // Another host's picture waits for what this one holds beyond its host's share. Never asked for a
        // room let in beyond its share.
        askable(task, *room);
        answer.download = std::move(download);
        answer.task = task;
        answer.room = std::move(room);
        {
            std::lock_guard lock(mutex_);
            const std::string host = answer.download.url.host();
            arriving_[task.get()] = std::move(answer);
            // One that kept its room for being all its host had started is not that now.
            for (auto& [other, kept] : arriving_)
                if (kept.declined && kept.state == State::Arriving && kept.download.url.host() == host) {
                    kept.declined = false;
                    askable(kept.task, *kept.room);
                }
        }
        task->resume();
    }

    void askable(const std::shared_ptr<HttpTask>& task, HeldImageFiles::Room& room) {
        room.onAskedBack([weakSelf = weak_from_this(), weakTask = std::weak_ptr<HttpTask>(task)] {
            auto self = weakSelf.lock();
            if (auto task = weakTask.lock(); self && task) self->giveBack(*task);
        });
    }

    void giveBack(HttpTask& task) {
        Room kept;
        {
            std::lock_guard lock(mutex_);
            auto it = arriving_.find(&task);
            if (it == arriving_.end()) return;
            Answer& answer = it->second;
            // Stopped already, its room goes as its task ends.
            if (answer.state != State::Asked && answer.state != State::Arriving) return;
            // Before its head it would only start again as it did: it gives its room back once its
            // head or its time-out comes, if it does not fit then.
            const bool beforeHead = answer.state == State::Asked;
            // Started again with room for its whole file, it keeps it while it is all its host has
            // started: it would only come again.
            const bool alone =
                !beforeHead && answer.download.outgrewItsRoom &&
                std::none_of(arriving_.begin(), arriving_.end(), [&](const auto& other) {
                    return &other.second != &answer &&
                           (other.second.state == State::Asked || other.second.state == State::Arriving) &&
                           other.second.download.url.host() == answer.download.url.host();
                });
            // Whole already, or more than half come of what its room holds whole and cannot go on
            // from: it ends sooner than it would come again.
            const std::size_t had = answer.file.bytes().size();
            const bool resumable = !answer.download.validator.empty() && !answer.download.whole;
            const bool nearlyWhole = !beforeHead && answer.length &&
                                     (had >= *answer.length || (!resumable && 2 * had > *answer.length &&
                                                                answer.room->bytes() >= *answer.length));
            if (beforeHead || alone || nearlyWhole) {
                kept = answer.room;
                answer.declined = true;
            } else
                stopLocked(answer, Stop::AskedBack);
        }
        // Kept for now, it must not hold up the asking of another.
        if (kept)
            kept->keptWhenAsked();
        else
            task.cancel();
    }

    std::mutex mutex_;
    std::map<const HttpTask*, Answer> arriving_;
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
            [file = std::make_shared<const HeldFile>(HeldFile{std::move(stored->image), std::move(room)}),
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
    Answers::Download download;
    download.session = memory->session;
    download.url = url;
    download.ended = [owner = std::weak_ptr<const void>(memory), key, load, deliver](
                         File file, std::optional<Error> failure) {
        if (failure) {
            deliver(nullptr, failure, std::nullopt);
            return;
        }
        // Decoding a large picture takes long enough to stall the screen.
        PixelBudget::decode(owner, [key, cover = widestCover(load->waiters), deliver, file] {
            ImagePtr image = decode(file->bytes, cover);
            std::optional<Error> failure;
            if (image)
                diskQueue()->async(
                    [file, key] { ImageCache::sharedImageCache().setImage(file->bytes, key, kDiskFormat); });
            else
                failure = loaderError(3, "the answer is no image of at most " + std::to_string(kMaxPixels) +
                                             " pixels that fits the pixel budget");
            dispatchMain([deliver, image, failure, cover] { deliver(image, failure, cover); });
        });
    };
    memory->answers->fetch(std::move(download));
}

}  // namespace plat
