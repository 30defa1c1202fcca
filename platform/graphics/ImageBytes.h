#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/DispatchQueue.h"
#include "platform/core/PendingWork.h"
#include "platform/graphics/PixelBudget.h"

namespace plat {

// Larger pictures are refused rather than decoded: no screen shows one, and a hostile file of a few
// bytes could ask for gigabytes.
inline constexpr int kMaxDecodedImageDimension = 8192;

// Whether encoded image bytes may be handed to the image decoder. The decoder trusts the code counts
// of a JPEG's Huffman tables and writes past its tables when they add up to more than 256, so such
// files (never valid) are refused before decoding.
bool imageBytesAreSafeToDecode(std::string_view bytes);

// The bytes to hand to the image decoder: a PNG loses its empty data chunks (they carry nothing), as
// the decoder copies one met before any data into a buffer it has not allocated yet. `storage` holds
// the bytes when they had to change; otherwise `bytes` comes back.
std::string_view withoutEmptyPngDataChunks(std::string_view bytes, std::string& storage);

// A decoded bitmap: 32-bit premultiplied ARGB in native byte order (Cairo's ARGB32), row after row.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    // Each pixel stands for `factor` x `factor` pixels of the picture; 1 when it was kept whole.
    int factor = 1;
    // The pixel budget's hold on `pixels`, when they were decoded within it.
    std::shared_ptr<PixelBudget::Reservation> reservation;
};

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The one image decoder, for files and for answers from servers alike: PNG, JPEG, GIF (its first
// frame) or BMP of at most kMaxDecodedImageDimension pixels either way. Nullopt for anything else.
// With `cover`, a picture at least twice that size both ways is scaled down by the largest whole
// factor that still leaves it covering `cover`, each pixel the mean of those it stands for. PNG and
// JPEG are read row by row and scaled while they are read, so that only the kept pixels and a few rows
// are ever held (an interlaced PNG's pixels once); when they would keep more than `maxPixels`, the
// factor grows until they fit. A PNG is read no further than its last row; a JPEG of more scans than
// any encoder writes is refused. Other pictures are decoded whole and refused beyond `maxPixels`.
std::optional<DecodedImage> decodeImage(std::string_view bytes,
                                        std::optional<std::size_t> maxPixels = std::nullopt,
                                        std::optional<PixelSize> cover = std::nullopt);

// The same for a picture from outside, within the PixelBudget: the decoder's whole working memory is
// reserved before it starts, and only the kept pixels stay reserved. A picture whose decoding does
// not fit is refused as unreadable. `minFactor` scales it down at least that much. Without `cover`, a
// picture read row by row keeps at most half the budget, scaled down by the least whole factor that
// fits.
std::optional<DecodedImage> decodeImageWithinBudget(std::string_view bytes, std::size_t maxPixels,
                                                    std::optional<PixelSize> cover, int minFactor = 1);

// The size a picture's head declares, read without decoding it; nullopt when it is no picture.
std::optional<PixelSize> declaredImageSize(std::string_view bytes);

// How many pixels of a picture of `size` decodeImage makes one of, to cover `cover`.
int coverFactor(PixelSize size, std::optional<PixelSize> cover);
// The size of a picture of `size` kept at `factor`.
PixelSize keptSize(PixelSize size, int factor);

// The largest file a picture of `size` comes in: 16-bit RGBA stored plainly, and room for what the
// file holds besides its pixels.
std::size_t imageFileBytesFitting(PixelSize size);

// Bytes of pictures' files from outside that one holder (a web page, the image loader) keeps at once,
// arriving or waiting to be decoded.
inline constexpr std::size_t kMaxHeldImageFileBytes = PixelBudget::kBytes / 4;

// The largest picture file from outside that is read at all: half again the held total, above the
// photos cameras write at their full size. One larger than the held total is read alone
// (HeldImageFiles).
inline constexpr std::size_t kMaxImageFileBytes = kMaxHeldImageFileBytes + kMaxHeldImageFileBytes / 2;

// Whether the first bytes of a file start a picture the decoder reads (PNG, JPEG, GIF or BMP), whatever
// its answer's type says; nullopt while too few of them have come to tell.
std::optional<bool> startsAsImage(std::string_view bytes);

// A picture's file from outside, read as it arrives: once its first bytes are in, a picture, and once
// its head is in, no larger than the picture it declares can take (imageFileBytesFitting).
class ArrivingImageFile {
public:
    // Adds a piece; false once the file starts as no picture or has outgrown the picture its head
    // declares.
    bool append(std::string_view piece);
    const std::string& bytes() const { return bytes_; }
    std::string take();
    // The size its head declares, once the head is in.
    std::optional<PixelSize> declared() const { return declared_; }

private:
    std::string bytes_;
    std::optional<PixelSize> declared_;
    std::size_t headReadAt_ = 0;  // a head not found is looked for again once the bytes doubled
};

// Whether one more load of a host may start, `all` loading in all, `ofHost` of this host and
// `mostOfAnother` of the host loading most besides it: while fewer than `limit` load, and beyond it (up
// to twice it) while another host loads more than this one, so that one slow host never keeps another
// waiting for its loads to end. With `hosts` (those loading or waiting to), a host loading fewer than
// its share of `limit` (at least one) may start whatever the others hold, so that slow hosts together
// never keep another waiting either.
bool fairToStart(std::size_t all, std::size_t ofHost, std::size_t mostOfAnother, std::size_t limit,
                 std::size_t hosts = 0);

// The room the pictures' files of one holder (the image loader, a web page, the map's tiles) take at
// once, arriving, waiting for a decode or being written: `bytes` in all, and at most `downloads` of
// them arriving (more only as fairToStart lets another host's in). A file that does not fit waits until
// room is given back: each host's in the order asked, the next from the host that holds fewest
// downloads, then fewest bytes, then asked first; no host's file waits behind another host's that does
// not fit while room for it is free. A file within its host's fair share (the total divided among the
// hosts holding or waiting) that does not fit asks a download of another host holding more than its
// share to give its room back for it (Room::onAskedBack). One that would take its host past its share
// waits, except a file asked again (`askedAgain`) of a host downloading nothing that no share holds but
// the total does: it is let in as soon as it fits, while no other host holds beyond its share, and its
// room is never asked back. One larger than the whole
// total is let in once nothing else is held, and so is read alone. Any thread.
class HeldImageFiles : public std::enable_shared_from_this<HeldImageFiles> {
public:
    // Downloads arriving at once by default, each starting with a quarter of the total as its room.
    static constexpr int kDownloadsAtOnce = 4;

    // Callbacks run on `queue` (the main loop when none).
    static std::shared_ptr<HeldImageFiles> create(std::size_t bytes = kMaxHeldImageFileBytes,
                                                  int downloads = kDownloadsAtOnce,
                                                  std::shared_ptr<DispatchQueue> queue = nullptr);

    // One file's room in the total, given back when it goes.
    class Room {
    public:
        ~Room();
        Room(const Room&) = delete;
        Room& operator=(const Room&) = delete;
        std::size_t bytes() const;
        // Makes the room `bytes`: less always; more when the total has room for it, or when this is
        // all that is held. False, the room unchanged, otherwise.
        bool resize(std::size_t bytes);
        // Its download ended, well or not: another may start.
        void arrived();
        // Makes the room `bytes` as resize does, but more only within its host's fair share while
        // another host waits: an answer that grows as it arrives never holds up the others.
        bool grow(std::size_t bytes);
        // Whether it was let in beyond its host's share (and so is never asked back).
        bool beyondShare() const;
        // Called on the holder's queue, once, when another host waits for room this download holds
        // beyond its host's share: the owner lets the room go and asks again in its host's turn.
        // Set again, it may be asked again.
        void onAskedBack(std::function<void()> giveBack);
        // The owner keeps the room it was asked back, for it ends sooner than it would come again:
        // another download may be asked meanwhile, this one only once `onAskedBack` is set again.
        void keptWhenAsked();

    private:
        friend class HeldImageFiles;
        bool resizeTo(std::size_t bytes, bool withinShare);
        Room(std::shared_ptr<HeldImageFiles> files, std::size_t bytes, bool downloading, std::string host)
            : files_(std::move(files)), bytes_(bytes), downloading_(downloading), host_(std::move(host)) {}
        const std::shared_ptr<HeldImageFiles> files_;
        std::size_t bytes_;
        bool downloading_;
        const std::string host_;
        std::function<void()> giveBack_;  // until it is asked
        bool askedBack_ = false;          // and not yet given back
        bool beyondShare_ = false;        // let in beyond its host's share: never asked back
    };
    using Admitted = std::function<void(std::shared_ptr<Room> room)>;

    struct Ask {
        std::size_t bytes = 0;
        bool download = true;
        // A download asked again (it learned it needs more room than it had): ahead of what its host
        // has waiting, and let in beyond its host's share where the total holds it.
        bool askedAgain = false;
        std::string host;  // "" for files of no host
        // When more than this is free but not `bytes`, and other hosts hold more than this one: the
        // room it starts with is what is free.
        std::size_t least = 0;
    };
    // Calls `admitted` with a room once its bytes fit and, for a download, once it may start.
    void wait(Ask ask, Admitted admitted);
    // The same for files of no host.
    void wait(std::size_t bytes, bool download, Admitted admitted, bool askedAgain = false) {
        wait(Ask{bytes, download, askedAgain, {}, 0}, std::move(admitted));
    }
    // A room of `bytes` now, when they fit and nobody waits; null otherwise.
    std::shared_ptr<Room> take(std::size_t bytes);
    // Drops what waits: its callbacks never run.
    void cancelWaiting();

    // The room a download asks for before its answer tells its length: a share of the total.
    std::size_t reserve() const { return bytes_ / static_cast<std::size_t>(downloads_); }
    std::size_t totalBytes() const { return bytes_; }
    std::size_t heldBytes() const;
    // The most held at once since the last forgetPeak. For tests.
    std::size_t peakBytes() const;
    void forgetPeak();
    std::size_t waiting() const;

    HeldImageFiles(std::size_t bytes, int downloads, std::shared_ptr<DispatchQueue> queue)
        : bytes_(bytes), downloads_(std::max(downloads, 1)), queue_(std::move(queue)) {}

private:
    struct Waiter {
        Ask ask;
        Admitted admitted;
        PendingWork::Token pending;  // the callback is still to come
    };
    struct Hold {
        std::size_t bytes = 0;
        int downloads = 0;
    };
    bool fitsLocked(std::size_t bytes) const { return held_ == 0 || held_ + bytes <= bytes_; }
    Hold holdOf(const std::string& host) const;
    // The total divided among the hosts holding or waiting.
    std::size_t shareLocked() const;
    bool othersWaitLocked(const std::string& host) const;
    // Whether `ask` is a file asked again of a host downloading nothing that, with what the
    // host holds, passes its share but fits the total, while no other host holds beyond its own.
    bool largerThanAShareLocked(const Ask& ask, std::size_t share) const;
    // Asks a download of the host holding most beyond its share to give its room back; false when
    // none can.
    bool askBackLocked(const std::string& forHost, std::vector<std::function<void()>>& calls);
    // Counts `bytes` and `downloads` more (or fewer) for `host`.
    void holdLocked(const std::string& host, std::ptrdiff_t bytes, int downloads);
    // The next to let in: the first waiting of the host that holds least.
    std::deque<Waiter>::iterator nextLocked(const std::unordered_set<std::string>& passed);
    // Lets in the next ones while they fit.
    void admit();

    const std::size_t bytes_;
    const int downloads_;
    const std::shared_ptr<DispatchQueue> queue_;
    mutable std::mutex mutex_;
    std::size_t held_ = 0;
    std::size_t peak_ = 0;
    int downloading_ = 0;
    std::map<std::string, Hold> hosts_;  // of those holding room
    std::deque<Waiter> waiting_;
    std::vector<Room*> rooms_;              // downloading ones that may be asked back
    int askedBack_ = 0;                     // rooms asked back and not yet given
    std::map<std::string, int> waitingOf_;  // how many wait, by host
};

}  // namespace plat
