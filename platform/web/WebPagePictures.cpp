#include "platform/web/WebPagePictures.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/core/DispatchQueue.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/graphics/PixelScaling.h"
#include "platform/net/ImageLoader.h"
#include "platform/web/WebDocument.h"
#include "platform/web/WebPicturePlacement.h"

namespace plat {

namespace {

constexpr std::size_t kMaxDecodedPixels = ImageLoader::kMaxPixels;

// Freeing megabytes of pixels unmaps them, which a frame would wait for: they go on the decoding
// queue, before any decode queued after, so that their room is back for it.
void letPixelsGo(ImagePtr pixels) {
    if (pixels && pixels.use_count() == 1)
        PixelBudget::decodingQueue()->async([pixels = std::move(pixels)]() mutable { pixels.reset(); });
}

std::size_t pixelBytes(PixelSize size) {
    return static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4;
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

std::shared_ptr<WebPagePictures> WebPagePictures::create(std::shared_ptr<HttpSession> session, Page page) {
    return std::make_shared<WebPagePictures>(std::move(session), std::move(page));
}

WebPagePictures::WebPagePictures(std::shared_ptr<HttpSession> session, Page page) : page_(std::move(page)) {
    // The reads call back only from the calls of their tasks, which this forwards while it lives.
    WebPictureReads::Owner calls;
    calls.ended = [this](WebPictureReads::Read read) { readEnded(std::move(read)); };
    calls.waitsForLayout = [this] { page_.layout(true); };
    reads_ = WebPictureReads::create(std::move(session), std::move(calls));
}

WebPagePictures::~WebPagePictures() {
    retry_.cancel();
    reads_.reset();
}

Nanos WebPagePictures::now() const {
    return RunLoop::main().clock().steadyNow();
}

// ---- reads

bool WebPagePictures::read(const Url& url) {
    if (firstReadsAsked_ == kMaxPictures) return false;
    firstReadOrder_.emplace(url.absoluteString(), firstReadsAsked_++);
    ++firstReads_;
    reads_->read(url, false);
    return true;
}

void WebPagePictures::readEnded(WebPictureReads::Read read) {
    if (read.again)
        readAgainEnded(std::move(read));
    else
        firstReadEnded(std::move(read));
}

// Only the head is read here; the pixels wait for a layout to tell their size and place.
void WebPagePictures::firstReadEnded(WebPictureReads::Read read) {
    --firstReads_;
    std::size_t order = 0;
    if (auto asked = firstReadOrder_.find(read.url.absoluteString()); asked != firstReadOrder_.end()) {
        order = asked->second;
        firstReadOrder_.erase(asked);
    }
    WebDocument* document = page_.document();
    if (!document) return;
    if (auto declared = pictureSize(read.body, read.room != nullptr)) {
        document->setImageSize(read.url, Size{double(declared->width), double(declared->height)});
        auto [it, added] = pictures_.try_emplace(read.url.absoluteString());
        Picture& picture = it->second;
        if (!added) letFileGo(picture);
        picture = Picture{};
        picture.url = read.url;
        picture.declared = *declared;
        picture.order = order;
        keep(picture, std::make_shared<const std::string>(std::move(read.body)), std::move(read.room),
             read.noStore);
        if (std::holds_alternative<InHand>(picture.file)) ++unplacedInHand_;
    } else {
        // The first read was no picture: the page goes on without it.
        document->setImage(read.url, nullptr);
    }
    // A layout at once only when it can give back room the reads wait for: laying out a page of
    // thousands of pictures at each read that ends takes minutes.
    page_.layout(firstReads_ == 0 || (unplacedInHand_ > 0 && reads_->awaitsLayout()));
    page_.progressed(true);
}

// A picture read again for a file that was not kept. Its box keeps the size the first read declared,
// whatever this one says.
void WebPagePictures::readAgainEnded(WebPictureReads::Read read) {
    auto it = pictures_.find(read.url.absoluteString());
    if (it == pictures_.end() || !std::holds_alternative<Reading>(it->second.file)) return;
    Picture& picture = it->second;
    picture.file = Unread{};
    if (!pictureSize(read.body, read.room != nullptr)) {
        LOG_DEBUG("web view: a picture could not be read again; it is asked for again later");
        readFailed(picture);
    } else {
        picture.failedReads = 0;
        keep(picture, std::make_shared<const std::string>(std::move(read.body)), std::move(read.room),
             read.noStore);
    }
    placeAgain();
}

void WebPagePictures::readFailed(Picture& picture) {
    const double pause =
        std::min(kLastRetry.count(), kFirstRetry.count() * std::ldexp(1.0, picture.failedReads));
    ++picture.failedReads;
    picture.retryAt = now() + std::chrono::duration_cast<Nanos>(Seconds(pause));
}

// ---- files

void WebPagePictures::keep(Picture& picture, File file, Room room, bool noStore) {
    const std::size_t size = file->size();
    picture.fileBytes = size;
    if (noStore && files_.keepInMemory(size)) {
        picture.file = InMemory{std::move(file)};  // counted in its bound, not in the page's total
        return;
    }
    auto weak = weak_from_this();
    auto written = [weak, key = picture.url.absoluteString()](bool ok) {
        if (auto self = weak.lock()) self->written(key, ok);
    };
    if (!noStore && files_.write(picture.order, file, room, written)) {
        picture.file = Writing{std::move(file), std::move(room)};
        return;
    }
    picture.file = InHand{std::move(file), std::move(room)};
}

void WebPagePictures::written(const std::string& key, bool ok) {
    auto it = pictures_.find(key);
    if (it == pictures_.end()) return;
    Picture& picture = it->second;
    auto* writing = std::get_if<Writing>(&picture.file);
    if (!writing) return;
    if (ok) {
        picture.file = OnDisk{};  // its memory and room go; a decode under way holds its own
        return;
    }
    LOG_WARN("web view: a picture's file could not be kept; it is read again when needed");
    files_.forgetOnDisk(picture.order, picture.fileBytes);
    switch (picture.pixels) {
        case Pixels::None:
            picture.file = InHand{std::move(writing->file), std::move(writing->room)};
            if (!picture.placed) ++unplacedInHand_;
            if (!picture.placed && reads_->awaitsLayout())
                page_.layout(true);  // places it too
            else
                placeAgain();
            break;
        case Pixels::Decoding:
            picture.file = Lent{};  // the decode's copy comes back if it finds no room
            break;
        case Pixels::Decoded:
            letFileGo(picture);
            break;
    }
}

void WebPagePictures::letFileGo(Picture& picture, bool broken) {
    if (std::holds_alternative<InMemory>(picture.file)) files_.forgetInMemory(picture.fileBytes);
    if (std::holds_alternative<OnDisk>(picture.file) || std::holds_alternative<Writing>(picture.file))
        files_.forgetOnDisk(picture.order, picture.fileBytes);
    if (broken)
        picture.file = Broken{};
    else if (!std::holds_alternative<Broken>(picture.file))
        picture.file = Unread{};
}

// ---- pixels

void WebPagePictures::laidOut() {
    WebDocument* document = page_.document();
    if (pictures_.empty() || !document) return;
    boxes_ = document->laidOutImageBoxes();
    for (auto& [key, picture] : pictures_) picture.placed = true;
    unplacedInHand_ = 0;
}

// Lets a picture's pixels go; it keeps its room in the page and is drawn empty.
bool WebPagePictures::release(Picture& picture) {
    if (picture.pixels == Pixels::Decoding) {
        picture.dropWhenDecoded = true;
        picture.dropped->store(true);
        return false;
    }
    if (picture.pixels != Pixels::Decoded) return false;
    if (WebDocument* document = page_.document()) {
        ImagePtr pixels = document->image(picture.url);
        document->releaseImage(picture.url);
        letPixelsGo(std::move(pixels));
    }
    page_.redraw();
    pixelBytes_ -= picture.bytes;
    picture.bytes = 0;
    picture.pixels = Pixels::None;
    return true;
}

// Each picture wanted is decoded on the pixel budget's queue at the size the layout gives it at the
// screen's scale, from its file in memory or kept, or read again when it was not kept; pictures further
// away let their pixels go, keeping their room in the page, and are drawn empty, and a file in hand
// far away goes, to be read again when it comes near.
void WebPagePictures::place(const Rect& view, bool shown) {
    view_ = view;
    shown_ = shown;
    WebDocument* document = page_.document();
    if (!document || pictures_.empty()) return;
    if (!shown) {
        retry_.cancel();
        for (auto& [key, picture] : pictures_) {
            release(picture);
            picture.near = false;
            if (std::holds_alternative<InHand>(picture.file)) letFileGo(picture);
        }
        return;
    }
    const double screen = std::max(view.height(), 1.0);
    const Size pageSize = document->contentSize();
    std::vector<Picture*> placed;
    std::vector<PictureSpot> spots;
    for (auto& [key, picture] : pictures_) {
        if (!picture.placed) continue;
        auto boxes = boxes_.find(key);
        PictureSpot spot =
            spotOf(boxes != boxes_.end() ? &boxes->second : nullptr, picture.declared, view, pageSize);
        spot.holds = picture.pixels != Pixels::None;
        spot.heldBytes = picture.bytes;
        spot.order = picture.order;
        placed.push_back(&picture);
        spots.push_back(spot);
    }
    const auto placings = placePictures(spots, screen, kMaxPixelBytes);
    const Nanos at = now();
    using What = Placing::What;
    std::vector<std::size_t> wanted;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        Picture& picture = *placed[i];
        const Placing& placing = placings[i];
        // Coming near again, a picture whose reads failed is tried afresh.
        const bool near = spots[i].distance <= kNearScreens * screen;
        if (near && !picture.near) {
            picture.failedReads = 0;
            picture.retryAt = Nanos{0};
        }
        picture.near = near;
        if (picture.pixels == Pixels::Decoding && picture.queued)
            picture.queued->distance = spots[i].distance;
        switch (placing.what) {
            case What::Keep:
                if (picture.pixels == Pixels::Decoding) {
                    picture.dropWhenDecoded = false;
                    picture.dropped->store(false);
                }
                break;
            case What::LetGo:
                release(picture);
                break;
            case What::Wanted:
                if (picture.pixels == Pixels::None && !picture.waitsForRoom) wanted.push_back(i);
                break;
            case What::Far:
                if (std::holds_alternative<InHand>(picture.file)) letFileGo(picture);
                break;
        }
    }
    // Nearest first, so that the turns queued together start with what is shown.
    std::stable_sort(wanted.begin(), wanted.end(),
                     [&](std::size_t a, std::size_t b) { return spots[a].distance < spots[b].distance; });
    for (std::size_t i : wanted) {
        Picture& picture = *placed[i];
        if (std::holds_alternative<Unread>(picture.file)) {
            if (at < picture.retryAt || picture.failedReads >= kMaxTries) continue;
            picture.file = Reading{};
            reads_->read(picture.url, true);
            continue;
        }
        // Pixels let go that are still being decoded free their room when they are done.
        if (pixelBytes_ + placings[i].bytes <= kMaxPixelBytes)
            startDecode(picture, spots[i].cover, placings[i].factor, placings[i].bytes, spots[i].distance);
    }
    retryLater();
}

void WebPagePictures::placeAgain() {
    if (view_) place(*view_, shown_);
}

// Pictures near the view that wait for a pause after a failed read are placed again once it has
// passed, so that they are drawn without a scroll.
void WebPagePictures::retryLater() {
    std::optional<Nanos> next;
    const Nanos at = now();
    for (const auto& [key, picture] : pictures_)
        if (picture.near && std::holds_alternative<Unread>(picture.file) && picture.failedReads > 0 &&
            picture.failedReads < kMaxTries && picture.retryAt > at)
            next = std::min(next.value_or(picture.retryAt), picture.retryAt);
    retry_.cancel();
    if (!next) return;
    retry_ = RunLoop::main().dispatchAfter(std::chrono::duration_cast<Seconds>(*next - at),
                                           [weak = weak_from_this()] {
                                               if (auto self = weak.lock()) self->placeAgain();
                                           });
}

// Whoever gives pixels back (the image loader, the map, another page, this one), those that found no
// room look again.
void WebPagePictures::waitForRoom(std::uint64_t seen) {
    auto weak = weak_from_this();
    PixelBudget::whenRoomComesBack(weak, seen, [weak] {
        auto self = weak.lock();
        if (!self) return;
        for (auto& [key, picture] : self->pictures_) picture.waitsForRoom = false;
        self->placeAgain();
    });
}

std::shared_ptr<WebPagePictures::WaitingDecode> WebPagePictures::WaitingDecodes::takeMostUrgent() {
    std::lock_guard lock(mutex);
    auto rank = [](const WaitingDecode& decode) {
        return std::tuple(!decode.dropped->load(), decode.distance.load(), decode.order);
    };
    auto most = std::min_element(waiting.begin(), waiting.end(),
                                 [&](const auto& a, const auto& b) { return rank(*a) < rank(*b); });
    if (most == waiting.end()) return nullptr;
    auto decode = std::move(*most);
    waiting.erase(most);
    return decode;
}

void WebPagePictures::startDecode(Picture& picture, PixelSize cover, int factor, std::size_t bytes,
                                  double distance) {
    File file;
    Room room;
    std::optional<std::filesystem::path> path;
    if (auto* inHand = std::get_if<InHand>(&picture.file)) {
        file = std::move(inHand->file);
        room = std::move(inHand->room);
        picture.file = Lent{};
    } else if (auto* writing = std::get_if<Writing>(&picture.file)) {
        file = writing->file;
    } else if (auto* inMemory = std::get_if<InMemory>(&picture.file)) {
        file = inMemory->file;
    } else if (std::holds_alternative<OnDisk>(picture.file)) {
        path = files_.pathOf(picture.order);
    } else {
        return;
    }
    picture.pixels = Pixels::Decoding;
    picture.dropWhenDecoded = false;
    picture.dropped = std::make_shared<std::atomic<bool>>(false);
    picture.bytes = bytes;
    pixelBytes_ += bytes;
    ++decoding_;
    auto weak = weak_from_this();
    auto queued = std::make_shared<WaitingDecode>();
    queued->order = picture.order;
    queued->distance = distance;
    queued->dropped = picture.dropped;
    picture.queued = queued;
    queued->run = [weak, key = picture.url.absoluteString(), declared = picture.declared,
                   file = std::move(file), path = std::move(path), room = std::move(room), cover, factor,
                   bytes, dropped = picture.dropped]() mutable {
        if (dropped->load()) {
            Decode result;
            result.bytes = bytes;
            result.outcome = Outcome::Dropped;
            result.file = std::move(file);
            result.room = std::move(room);
            dispatchMain([weak, key, result = std::move(result)]() mutable {
                if (auto self = weak.lock()) self->decoded(key, std::move(result));
            });
            return;
        }
        std::optional<std::string> read;
        if (path) read = readFile(*path);
        const std::string_view source = file ? std::string_view(*file) : read ? *read : std::string_view();
        const std::size_t refusals = PixelBudget::refusalsOnThisThread();
        auto decoded =
            source.empty() ? std::nullopt : decodeImageWithinBudget(source, kMaxDecodedPixels, cover, factor);
        read.reset();
        if (decoded && !fitWithin(*decoded, cover)) decoded.reset();
        Decode result;
        result.bytes = bytes;
        if (decoded)
            result.outcome = Outcome::Drawn;
        else if (PixelBudget::refusalsOnThisThread() != refusals)
            result.outcome = Outcome::NoRoom;
        else if (path && source.empty())
            result.outcome = Outcome::Unreadable;
        result.roomSeen = PixelBudget::roomSeenAtLastRefusalOnThisThread();
        if (result.outcome == Outcome::NoRoom) {
            result.file = std::move(file);
            result.room = std::move(room);
        }
        file.reset();
        room.reset();
        auto pixels = decoded ? std::make_shared<DecodedImage>(std::move(*decoded)) : nullptr;
        dispatchMain([weak, key, declared, pixels, result = std::move(result)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            if (pixels)
                result.image = Image::fromDecoded(std::move(*pixels), double(pixels->width) / declared.width);
            self->decoded(key, std::move(result));
        });
    };
    {
        std::lock_guard lock(waitingDecodes_->mutex);
        waitingDecodes_->waiting.push_back(std::move(queued));
    }
    PixelBudget::decode(weak, [waiting = waitingDecodes_] {
        if (auto decode = waiting->takeMostUrgent()) decode->run();
    });
}

void WebPagePictures::decoded(const std::string& key, Decode decode) {
    --decoding_;
    pixelBytes_ -= decode.bytes;
    auto it = pictures_.find(key);
    if (it != pictures_.end()) {
        Picture& picture = it->second;
        const bool lent = std::holds_alternative<Lent>(picture.file);
        picture.pixels = Pixels::None;
        picture.bytes = 0;
        picture.queued.reset();
        switch (decode.outcome) {
            case Outcome::Drawn:
                if (lent) letFileGo(picture);  // the decode took it
                if (decode.image && !picture.dropWhenDecoded && shown_) {
                    picture.bytes = pixelBytes({decode.image->pixelWidth(), decode.image->pixelHeight()});
                    pixelBytes_ += picture.bytes;
                    picture.pixels = Pixels::Decoded;
                    if (WebDocument* document = page_.document())
                        document->setImage(picture.url, decode.image);
                    page_.redraw();
                } else {
                    letPixelsGo(std::move(decode.image));
                }
                break;
            case Outcome::Dropped:
                if (lent) picture.file = InHand{std::move(decode.file), std::move(decode.room)};
                break;
            case Outcome::NoRoom:
                LOG_DEBUG("web view: an image of the page waits for room in the pixel budget");
                if (lent) picture.file = InHand{std::move(decode.file), std::move(decode.room)};
                picture.waitsForRoom = true;
                waitForRoom(decode.roomSeen);
                break;
            case Outcome::Unreadable:
                // Its kept file could not be read back: read from the network when next wanted.
                LOG_WARN("web view: a picture's kept file could not be read; it is read again");
                letFileGo(picture);
                readFailed(picture);
                break;
            case Outcome::Broken:
                // Its box stays at the size it declared, drawn empty, for as long as the page is open.
                LOG_DEBUG("web view: an image of the page did not decode");
                letFileGo(picture, true);
                break;
        }
    }
    placeAgain();
    page_.progressed(false);
}

}  // namespace plat
