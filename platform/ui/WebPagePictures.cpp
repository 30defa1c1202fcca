#include "platform/ui/WebPagePictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "platform/core/DispatchQueue.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/graphics/PixelScaling.h"
#include "platform/graphics/Screen.h"
#include "platform/net/HttpSession.h"
#include "platform/net/ImageLoader.h"
#include "platform/net/UrlCache.h"
#include "platform/text/AsciiText.h"
#include "platform/ui/WebDocument.h"

namespace plat {

namespace {

constexpr std::size_t kMaxDecodedPixels = ImageLoader::kMaxPixels;
// Pictures within this many screens of what is shown are decoded before they are scrolled to; decoded
// ones keep their pixels within kKeptScreens, so that scrolling back and forth decodes nothing again.
constexpr double kNearScreens = 1;
constexpr double kKeptScreens = 2;
// A picture holding pixels gives them up only to one nearer by this much of a screen, so that a small
// move back and forth decodes nothing.
constexpr double kClearlyNearer = 0.25;

std::optional<std::size_t>& keptBound() {
    static std::optional<std::size_t> bound;
    return bound;
}

std::size_t maxKeptBytes() {
    return keptBound().value_or(WebPagePictures::kMaxKeptBytes);
}

// Kept files are written and removed here, never on the main loop; a decode reads its file back on the
// pixel budget's queue.
std::shared_ptr<DispatchQueue> fileQueue() {
    static auto* queue = new std::shared_ptr<DispatchQueue>(DispatchQueue::serial("Web pictures"));
    return *queue;
}

// The folders of the pages open, by number: a page takes the lowest free one, and clears what a killed
// process left there first.
std::vector<bool>& slots() {
    static std::vector<bool> used;
    return used;
}

std::vector<std::weak_ptr<WebPagePictures>>& livePages() {
    static std::vector<std::weak_ptr<WebPagePictures>> pages;
    return pages;
}

std::size_t pixelBytes(PixelSize size) {
    return static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4;
}

// The pixels a picture decoded at `factor` is kept at for a box of `cover` pixels: no more than the
// box takes (the whole factor leaves up to twice as many each way), so that a screen of pictures fits
// the page's total.
PixelSize keptFor(PixelSize declared, PixelSize cover, int factor) {
    const PixelSize kept = keptSize(declared, factor);
    return {std::min(kept.width, cover.width), std::min(kept.height, cover.height)};
}

// The size a picture's head declares, when it is a picture the page takes.
std::optional<PixelSize> pictureSize(const std::string& body, bool ok) {
    auto declared = ok ? declaredImageSize(body) : std::nullopt;
    if (declared &&
        (declared->width > kMaxDecodedImageDimension || declared->height > kMaxDecodedImageDimension ||
         body.size() > imageFileBytesFitting(*declared)))
        declared.reset();
    if (ok && !declared) LOG_DEBUG("web view: an image of the page did not decode ({} bytes)", body.size());
    return declared;
}

}  // namespace

void WebPagePictures::setMaxKeptBytes(std::optional<std::size_t> bytes) {
    keptBound() = bytes;
}

std::shared_ptr<WebPagePictures> WebPagePictures::create(std::shared_ptr<HttpSession> session, Page page) {
    auto pictures = std::make_shared<WebPagePictures>(std::move(session), std::move(page));
    auto& live = livePages();
    std::erase_if(live, [](const auto& weak) { return weak.expired(); });
    live.push_back(pictures);
    return pictures;
}

WebPagePictures::WebPagePictures(std::shared_ptr<HttpSession> session, Page page)
    : session_(std::move(session)), page_(std::move(page)), files_(HeldImageFiles::create(kMaxFileBytes)) {}

WebPagePictures::~WebPagePictures() {
    retry_.cancel();
    files_->cancelWaiting();
    for (auto& [task, fetch] : fetches_) fetch.task->cancel();
    if (slot_ >= 0) {
        fileQueue()->async([folder = folder_] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        slots()[std::size_t(slot_)] = false;
    }
    // The pixels this page held may be what another waits for.
    if (pixelBytes_ > 0) dispatchMain(&WebPagePictures::othersMayDecode);
}

Nanos WebPagePictures::now() const {
    return RunLoop::main().clock().steadyNow();
}

// ---- reads: a picture's file is read as it comes, so that a page never holds more than kMaxFileBytes
// of them in memory, arriving or waiting. A download starts once a little room fits the page's total
// (so that reads that hang hold little of it); once the answer says its length, that length; one
// needing more room than is left is let go and asked for again, ahead of the others of its host, once
// that room is free (alone, when it is larger than the total). Hosts take turns.

void WebPagePictures::read(const Url& url) {
    ++firstReads_;
    fetch(url, false, 0, 0);
}

void WebPagePictures::fetch(const Url& url, bool again, std::size_t room, int asked) {
    auto weak = weak_from_this();
    const std::size_t start = files_->reserve() / 8;
    files_->wait({room ? room : start, true, asked > 0, asciiLowercase(url.host()), 0},
                 [weak, url, asked, again](std::shared_ptr<HeldImageFiles::Room> room) {
                     auto self = weak.lock();
                     if (!self) return;
                     // Pictures come typed as anything: no one kind's limit, but the largest file read.
                     HttpRequest request(url);
                     request.answerLimit = kMaxImageFileBytes;
                     auto task = self->session_->dataTask(request);
                     Fetch fetch{url, task, std::move(room), asked, {}, false, false, {}, again};
                     self->fetches_.emplace(task.get(), std::move(fetch));
                     task->resume();
                 });
}

// Only a success is read; one that says it is larger than a picture is read, or than the room left, is
// not.
bool WebPagePictures::answered(HttpTask& task, const HttpResponse& response) {
    auto it = fetches_.find(&task);
    if (it == fetches_.end()) return true;
    Fetch& fetch = it->second;
    bool fits = response.statusCode < 400;
    fetch.noStore = hasDirective(response.header("Cache-Control"), "no-store");
    if (auto length = response.header("Content-Length"); fits && length) {
        char* end = nullptr;
        const unsigned long long declared = std::strtoull(length->c_str(), &end, 10);
        if (end != length->c_str() && declared > kMaxImageFileBytes)
            fits = false;
        else if (end != length->c_str() && !fetch.room->resize(declared))
            fetch.again = declared;
    }
    if (!fits || fetch.again) {
        LOG_DEBUG("web view: a picture's answer is no picture that fits now ({}, status {})",
                  response.mimeType(), response.statusCode);
        fetch.refused = true;
        fetch.room.reset();
        return false;
    }
    return true;
}

void WebPagePictures::arrived(HttpTask& task, std::string_view data) {
    auto it = fetches_.find(&task);
    if (it == fetches_.end() || it->second.refused) return;
    Fetch& fetch = it->second;
    if (!fetch.file.append(data) || fetch.file.bytes().size() > kMaxImageFileBytes) {
        LOG_DEBUG("web view: a picture's answer is no picture or larger than its picture takes");
    } else if (const std::size_t size = fetch.file.bytes().size();
               size > fetch.room->bytes() && !fetch.room->resize(std::max(size, files_->reserve())) &&
               !fetch.room->resize(size)) {
        fetch.again = files_->totalBytes();  // its length untold: it is read alone
    } else {
        return;
    }
    fetch.refused = true;
    fetch.file = {};
    fetch.room.reset();
    fetch.task->cancel();
}

void WebPagePictures::ended(HttpTask& task, const std::optional<Error>& error) {
    auto it = fetches_.find(&task);
    if (it == fetches_.end()) return;
    Fetch fetch = std::move(it->second);
    fetches_.erase(it);
    if (fetch.again && fetch.asked < 1) {
        WebPagePictures::fetch(fetch.url, fetch.readAgain, *fetch.again, fetch.asked + 1);
        if (awaitsLayout()) page_.layout(true);
        return;
    }
    const bool ok = !error && !fetch.refused;
    if (ok) {
        fetch.room->arrived();
        fetch.room->resize(fetch.file.bytes().size());
    }
    if (fetch.readAgain)
        readAgainEnded(fetch.url, fetch.file.take(), ok ? std::move(fetch.room) : nullptr, fetch.noStore);
    else
        firstReadEnded(fetch.url, fetch.file.take(), ok ? std::move(fetch.room) : nullptr, fetch.noStore);
}

// `room` holds the file's place in the page's total; none when the answer is no picture. Only the head
// is read here; the pixels wait for a layout to tell their size and place.
void WebPagePictures::firstReadEnded(const Url& url, std::string body,
                                     std::shared_ptr<HeldImageFiles::Room> room, bool noStore) {
    --firstReads_;
    WebDocument* document = page_.document();
    if (!document) return;
    if (auto declared = pictureSize(body, room != nullptr)) {
        document->setImageSize(url, Size{double(declared->width), double(declared->height)});
        const auto& requests = document->imageRequests();
        const auto order = std::find(requests.begin(), requests.end(), url) - requests.begin();
        Picture& picture = pictures_[url.absoluteString()];
        picture = Picture{};
        picture.url = url;
        picture.declared = *declared;
        picture.order = static_cast<std::size_t>(order);
        picture.file = std::make_shared<const std::string>(std::move(body));
        picture.room = std::move(room);
        keep(picture, noStore);
    } else {
        // The first read was no picture: the page goes on without it.
        document->setImage(url, nullptr);
    }
    page_.layout(firstReads_ == 0 || awaitsLayout());
    page_.progressed(true);
}

bool WebPagePictures::awaitsLayout() const {
    return files_->waiting() > 0 && fetches_.empty();
}

// A picture read again for a file that was not kept: held for a decode if it is still wanted. Its box
// keeps the size the first read declared, whatever this one says.
void WebPagePictures::readAgainEnded(const Url& url, std::string body,
                                     std::shared_ptr<HeldImageFiles::Room> room, bool noStore) {
    auto it = pictures_.find(url.absoluteString());
    if (it == pictures_.end()) return;
    Picture& picture = it->second;
    picture.state = Picture::State::Idle;
    if (!pictureSize(body, room != nullptr)) {
        LOG_DEBUG("web view: a picture could not be read again; it is asked for again later");
        picture.noRoom = false;
        failed(picture);
        placeAgain();
        return;
    }
    picture.file = std::make_shared<const std::string>(std::move(body));
    picture.room = std::move(room);
    keep(picture, noStore);
    placeAgain();
}

// ---- kept files: in the page's folder on disk, within the page's bound; a no-store answer in memory
// within a bound of its own. Past either, the file is read again from the network when it is wanted.

std::filesystem::path WebPagePictures::pathOf(const Picture& picture) const {
    return folder_ / std::to_string(picture.order);
}

void WebPagePictures::keep(Picture& picture, bool noStore) {
    const std::size_t size = picture.file->size();
    picture.fileBytes = size;
    if (noStore) {
        if (keptInMemory_ + size > kMaxKeptInMemoryBytes) return;
        keptInMemory_ += size;
        picture.kept = Picture::Kept::InMemory;
        picture.room.reset();  // counted in the kept bound instead
        return;
    }
    if (keptOnDisk_ + size > maxKeptBytes()) return;
    if (slot_ < 0) {
        auto& used = slots();
        slot_ = static_cast<int>(std::find(used.begin(), used.end(), false) - used.begin());
        if (std::size_t(slot_) == used.size()) used.push_back(false);
        used[std::size_t(slot_)] = true;
        folder_ = Paths::cachesDir() / "Web pictures" / std::to_string(slot_);
        fileQueue()->async([folder = folder_] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);  // a killed process's
        });
    }
    keptOnDisk_ += size;
    picture.kept = Picture::Kept::Writing;
    auto weak = weak_from_this();
    fileQueue()->async([weak, key = picture.url.absoluteString(), path = pathOf(picture), file = picture.file,
                        room = picture.room] {
        // The user's photos, the owner's alone; gone with the page, so never synced.
        const bool ok = writeFileAtomically(path, *file, 0600, Durability::Unsynced);
        dispatchMain([weak, key, ok] {
            if (auto self = weak.lock()) self->written(key, ok);
        });
    });
}

void WebPagePictures::written(const std::string& key, bool ok) {
    auto it = pictures_.find(key);
    if (it == pictures_.end()) return;
    Picture& picture = it->second;
    if (picture.kept != Picture::Kept::Writing) return;
    if (!ok) {
        LOG_WARN("web view: a picture's file could not be kept; it is read again when needed");
        keptOnDisk_ -= picture.fileBytes;
        picture.kept = Picture::Kept::No;
        return;
    }
    picture.kept = Picture::Kept::OnDisk;
    // Its memory and room go; a decode under way holds its own.
    picture.file.reset();
    picture.room.reset();
}

// ---- pixels

void WebPagePictures::laidOut() {
    WebDocument* document = page_.document();
    if (pictures_.empty() || !document) return;
    boxes_ = document->laidOutImageBoxes();
    for (auto& [key, picture] : pictures_) picture.placed = true;
}

// Lets a picture's pixels go; it keeps its room in the page and is drawn empty.
bool WebPagePictures::release(Picture& picture) {
    if (picture.state == Picture::State::Decoding) {
        picture.dropWhenDecoded = true;
        return false;
    }
    if (picture.state != Picture::State::Decoded) return false;
    if (WebDocument* document = page_.document()) document->releaseImage(picture.url);
    page_.redraw();
    pixelBytes_ -= picture.bytes;
    picture.bytes = 0;
    picture.state = Picture::State::Idle;
    return true;
}

// Decoded pixels are held for the pictures in and near what the scroll view shows, nearest first,
// within kMaxPixelBytes: each decoded on the pixel budget's queue at the size the layout gives it at
// the screen's scale, from its file in memory or kept, or read again when it was not kept. Pictures
// further away let their pixels go, keeping their room in the page, and are drawn empty. A picture
// holding pixels is ranked as if a quarter screen nearer, so that only a clearly nearer one takes its
// place. Pictures shown when the total is short are scaled down further.
void WebPagePictures::place(const Rect& view, bool shown) {
    view_ = view;
    shown_ = shown;
    WebDocument* document = page_.document();
    if (!document || pictures_.empty()) return;
    using State = Picture::State;
    bool released = false;
    if (!shown) {
        retry_.cancel();
        for (auto& [key, picture] : pictures_) released = release(picture) || released;
        if (released) dispatchMain(&WebPagePictures::othersMayDecode);
        return;
    }
    const double screen = std::max(view.height(), 1.0);
    const Size pageSize = document->contentSize();
    struct Place {
        Picture* picture;
        double distance;  // from what is shown, in points
        bool boxed;       // an <img>, not a background or a list marker
        PixelSize cover;
        double rank;
    };
    std::vector<Place> places;
    places.reserve(pictures_.size());
    for (auto& [key, picture] : pictures_) {
        if (!picture.placed) continue;
        Place place{&picture, 0, false, {}, 0};
        std::optional<Size> shownSize;
        if (auto it = boxes_.find(key); it != boxes_.end()) {
            place.boxed = true;
            place.distance = std::numeric_limits<double>::infinity();
            Size largest;
            for (const Rect& box : it->second) {
                largest = Size{std::max(largest.width, box.width()), std::max(largest.height, box.height())};
                const double apart = std::max({0.0, box.y() - view.maxY(), view.y() - box.maxY(),
                                               box.x() - view.maxX(), view.x() - box.maxX()});
                place.distance = std::min(place.distance, apart);
            }
            shownSize = largest;
        } else {
            // A background or a list marker: at most as wide as the page.
            const double fit = std::min(1.0, std::max(pageSize.width, 1.0) / picture.declared.width);
            shownSize = Size{picture.declared.width * fit, picture.declared.height * fit};
        }
        if (!(shownSize->width >= 1) || !(shownSize->height >= 1)) {
            place.distance = std::numeric_limits<double>::infinity();  // not shown
        } else {
            const double scale = Screen::scale();
            place.cover = {static_cast<int>(std::ceil(shownSize->width * scale)),
                           static_cast<int>(std::ceil(shownSize->height * scale))};
        }
        const bool holds = picture.state == State::Decoded || picture.state == State::Decoding;
        place.rank = place.distance - (holds ? kClearlyNearer * screen : 0);
        places.push_back(place);
    }
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.boxed != b.boxed) return a.boxed;
        return a.picture->order < b.picture->order;
    });
    const Nanos at = now();
    std::size_t room = kMaxPixelBytes;
    std::vector<std::pair<Place, int>> wanted;  // with the factor each is decoded at
    for (const Place& place : places) {
        Picture& picture = *place.picture;
        if (picture.state == State::Decoded || picture.state == State::Decoding) {
            const bool kept = place.distance <= kKeptScreens * screen && picture.bytes <= room;
            if (kept) {
                room -= picture.bytes;
                if (picture.state == State::Decoding) picture.dropWhenDecoded = false;
            } else {
                released = release(picture) || released;
            }
            continue;
        }
        if (place.distance <= kNearScreens * screen && room > 0) {
            const PixelSize declared = picture.declared;
            auto bytesAt = [&](int factor) { return pixelBytes(keptFor(declared, place.cover, factor)); };
            int factor = coverFactor(declared, place.cover);
            if (bytesAt(factor) > room && place.distance == 0) {
                factor = std::max(factor, static_cast<int>(std::sqrt(double(bytesAt(1)) / double(room))));
                while (bytesAt(factor) > room && factor < std::max(declared.width, declared.height)) ++factor;
            }
            if (bytesAt(factor) <= room) {
                room -= bytesAt(factor);
                if (picture.state == State::Idle && at >= picture.retryAt) wanted.emplace_back(place, factor);
                continue;
            }
        }
        // Far: a file in memory that is not being kept goes, to be read again when it comes near.
        if (picture.state == State::Idle && picture.file && picture.kept == Picture::Kept::No) {
            picture.file.reset();
            picture.room.reset();
        }
    }
    for (auto& [place, factor] : wanted) {
        Picture& picture = *place.picture;
        if (!picture.file && picture.kept != Picture::Kept::OnDisk &&
            picture.kept != Picture::Kept::Writing) {
            picture.state = State::Reading;
            fetch(picture.url, true, 0, 0);
            continue;
        }
        const std::size_t bytes = pixelBytes(keptFor(picture.declared, place.cover, factor));
        // Pixels let go that are still being decoded free their room when they are done.
        if (pixelBytes_ + bytes <= kMaxPixelBytes) startDecode(picture, place.cover, factor, bytes);
    }
    retryLater();
    if (released) dispatchMain(&WebPagePictures::othersMayDecode);
}

void WebPagePictures::placeAgain() {
    if (view_) place(*view_, shown_);
}

// Pictures near the view that wait for a pause after a failure are placed again once it has passed,
// so that they are drawn without a scroll.
void WebPagePictures::retryLater() {
    std::optional<Nanos> next;
    const Nanos at = now();
    for (const auto& [key, picture] : pictures_)
        if (picture.state == Picture::State::Idle && picture.failures > 0 && picture.retryAt > at)
            next = std::min(next.value_or(picture.retryAt), picture.retryAt);
    retry_.cancel();
    if (!next) return;
    retry_ = RunLoop::main().dispatchAfter(std::chrono::duration_cast<Seconds>(*next - at),
                                           [weak = weak_from_this()] {
                                               if (auto self = weak.lock()) self->placeAgain();
                                           });
}

// Another page let pixels go: those waiting for room look again.
void WebPagePictures::othersMayDecode() {
    for (const auto& weak : livePages())
        if (auto page = weak.lock()) {
            bool waits = false;
            for (auto& [key, picture] : page->pictures_)
                if (picture.state == Picture::State::Idle && picture.noRoom) {
                    picture.retryAt = Nanos{0};
                    waits = true;
                }
            if (waits) page->placeAgain();
        }
}

void WebPagePictures::failed(Picture& picture) {
    const double pause =
        std::min(kLastRetry.count(), kFirstRetry.count() * std::ldexp(1.0, picture.failures));
    ++picture.failures;
    picture.retryAt = now() + std::chrono::duration_cast<Nanos>(Seconds(pause));
}

void WebPagePictures::startDecode(Picture& picture, PixelSize cover, int factor, std::size_t bytes) {
    picture.state = Picture::State::Decoding;
    picture.dropWhenDecoded = false;
    picture.bytes = bytes;
    pixelBytes_ += bytes;
    ++decoding_;
    std::optional<std::filesystem::path> path;
    if (!picture.file) path = pathOf(picture);
    auto weak = weak_from_this();
    PixelBudget::decode(weak, [weak, key = picture.url.absoluteString(), declared = picture.declared,
                               file = picture.file, path = std::move(path), room = picture.room, cover,
                               factor, bytes]() mutable {
        std::optional<std::string> read;
        if (path) read = readFile(*path);
        const std::string_view source = file ? std::string_view(*file) : read ? *read : std::string_view();
        const std::size_t refusals = PixelBudget::refusalsOnThisThread();
        auto decoded =
            source.empty() ? std::nullopt : decodeImageWithinBudget(source, kMaxDecodedPixels, cover, factor);
        file.reset();
        read.reset();
        room.reset();
        if (decoded && !fitWithin(*decoded, cover)) decoded.reset();
        const bool noRoom = !decoded && PixelBudget::refusalsOnThisThread() != refusals;
        auto result = decoded ? std::make_shared<DecodedImage>(std::move(*decoded)) : nullptr;
        dispatchMain([weak, key, declared, bytes, result, noRoom] {
            auto self = weak.lock();
            if (!self) return;
            ImagePtr image;
            if (result)
                image = Image::fromDecoded(std::move(*result), double(result->width) / declared.width);
            self->decoded(key, bytes, image, noRoom);
        });
    });
    // A file kept on disk is read by the decode; one only in memory stays until it is kept.
    if (picture.kept == Picture::Kept::OnDisk) {
        picture.file.reset();
        picture.room.reset();
    }
}

void WebPagePictures::decoded(const std::string& key, std::size_t bytes, ImagePtr image, bool noRoom) {
    --decoding_;
    pixelBytes_ -= bytes;
    auto it = pictures_.find(key);
    if (it != pictures_.end()) {
        Picture& picture = it->second;
        picture.state = Picture::State::Idle;
        picture.bytes = 0;
        if (image && !picture.dropWhenDecoded && shown_) {
            picture.bytes = pixelBytes({image->pixelWidth(), image->pixelHeight()});
            pixelBytes_ += picture.bytes;
            picture.state = Picture::State::Decoded;
            picture.failures = 0;
            picture.noRoom = false;
            if (WebDocument* document = page_.document()) document->setImage(picture.url, image);
            page_.redraw();
        } else if (!image) {
            // Its box stays at the size it declared, drawn empty, and it is tried again once near.
            picture.noRoom = noRoom;
            LOG_DEBUG("web view: an image of the page did not decode ({})",
                      picture.noRoom ? "no room in the pixel budget" : "its file");
            if (!picture.noRoom && picture.kept != Picture::Kept::Writing) {
                // What was kept may be what is wrong: the next try reads it again.
                if (picture.kept == Picture::Kept::OnDisk) keptOnDisk_ -= picture.fileBytes;
                if (picture.kept == Picture::Kept::InMemory) keptInMemory_ -= picture.fileBytes;
                picture.kept = Picture::Kept::No;
                picture.file.reset();
                picture.room.reset();
            }
            failed(picture);
        }
    }
    placeAgain();
    page_.progressed(false);
}

}  // namespace plat
