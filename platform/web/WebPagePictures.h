#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Time.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageBytes.h"
#include "platform/graphics/PixelBudget.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/Url.h"
#include "platform/web/WebPictureFiles.h"
#include "platform/web/WebPictureReads.h"

namespace plat {

class HttpSession;
class HttpTask;
class WebDocument;

// The pictures of one web page, from their first read to their pixels, for as long as the page is
// open: their reads (WebPictureReads), the files the page keeps (WebPictureFiles) and which of them
// hold pixels (placePictures). Each picture's file comes from the network once when it is kept, and
// is decoded again from there whenever its pixels were let go; a file not kept is held until its decode
// takes it, or it goes far, and is read again when wanted. A picture whose read again fails keeps its
// box and is tried again while it is near and the page shown, after a pause that grows with each
// failure, kMaxTries times in a row; one whose file arrived whole and does not decode is drawn empty
// in its box and neither read nor decoded again; one whose decode found no room in the pixel budget
// waits for the budget to tell that room came back. A page not shown holds no pixels and no file in
// hand. Main loop only.
class WebPagePictures : public std::enable_shared_from_this<WebPagePictures> {
public:
    // What the pictures need of their page.
    struct Page {
        std::function<WebDocument*()> document;
        // A picture's size became known: lay out at once (`now`) or soon, pictures arriving together
        // sharing one layout.
        std::function<void(bool now)> layout;
        std::function<void()> redraw;
        // A first read (`readEnded`) or a decode ended.
        std::function<void(bool readEnded)> progressed;
    };

    // Bytes of decoded pixels one page holds at most.
    static constexpr std::size_t kMaxPixelBytes = PixelBudget::kBytes / 4;
    // Bytes of files arriving or waiting in memory (HeldImageFiles).
    static constexpr std::size_t kMaxFileBytes = kMaxHeldImageFileBytes;
    static constexpr std::size_t kMaxKeptBytes = WebPictureFiles::kMaxKeptBytes;
    static constexpr std::size_t kMaxKeptInMemoryBytes = WebPictureFiles::kMaxKeptInMemoryBytes;
    // The pause before a failed read is tried again: doubling from the first, up to the last.
    static constexpr Seconds kFirstRetry{1.0};
    static constexpr Seconds kLastRetry{64.0};
    // Reads again that fail in a row before a picture is left drawn empty until it comes near again.
    static constexpr int kMaxTries = 8;
    // Pictures a page reads, in its order; those past it are drawn empty. Each costs at most about
    // 2.5 KB while the page is open besides its file and pixels (measured with what its read leaves in
    // the URL cache's memory), no more than its <img> element: a page of short tags could otherwise
    // grow by hundreds of megabytes.
    static constexpr std::size_t kMaxPictures = 10000;

    // Tests lower the bound on disk to see pictures read again from the network.
    static void setMaxKeptBytes(std::optional<std::size_t> bytes) { WebPictureFiles::setMaxKeptBytes(bytes); }

    static std::shared_ptr<WebPagePictures> create(std::shared_ptr<HttpSession> session, Page page);
    WebPagePictures(std::shared_ptr<HttpSession> session, Page page);
    // Stops the reads and decodes; the kept files go.
    ~WebPagePictures();

    // The first read of one of the page's pictures, in the page's order; false past kMaxPictures.
    bool read(const Url& url);
    bool answered(HttpTask& task, const HttpResponse& response) { return reads_->answered(task, response); }
    void arrived(HttpTask& task, std::string_view data) { reads_->arrived(task, data); }
    void ended(HttpTask& task, const std::optional<Error>& error) { reads_->ended(task, error); }

    // The page was laid out: the pictures whose size was known are placed.
    void laidOut();
    // Which pictures hold pixels, for what the page's scroll view shows (`view`, in the document's
    // coordinates) and whether the page is on screen at all.
    void place(const Rect& view, bool shown);

    // First reads not ended.
    std::size_t reading() const { return firstReads_; }
    std::size_t decoding() const { return decoding_; }
    // Reads waiting for their turn or their room. For tests.
    std::size_t waitingReads() const { return reads_->waiting(); }

private:
    using File = std::shared_ptr<const std::string>;
    using Room = std::shared_ptr<HeldImageFiles::Room>;
    // Where a picture's file is: one of these at a time.
    struct Unread {};   // read again from the network when wanted
    struct Reading {};  // being read again
    struct InHand {     // arrived and not kept: held for its decode, which takes it
        File file;
        Room room;
    };
    struct Lent {};   // taken by the decode under way, given back when it finds no room
    struct Writing {  // being kept on disk; a decode meanwhile reads it here
        File file;
        Room room;
    };
    struct OnDisk {};
    struct InMemory {  // an answer marked no-store, within the page's bound for those
        File file;
    };
    struct Broken {};  // arrived whole and did not decode: neither read nor decoded again
    using FileState = std::variant<Unread, Reading, InHand, Lent, Writing, OnDisk, InMemory, Broken>;
    enum class Pixels { None, Decoding, Decoded };

    // A decode waiting for its turn on the pixel budget's queue. The page queues one turn a decode and
    // each turn runs the most urgent decode waiting when it comes (a dropped one, which frees its room
    // at once, then the nearest to what is shown), so that a page scrolled faster than its pictures
    // decode draws what is in view before what it has left behind.
    struct WaitingDecode {
        std::size_t order = 0;
        std::atomic<double> distance{0};  // from what is shown, at the last placement
        std::shared_ptr<std::atomic<bool>> dropped;
        Task run;
    };
    struct WaitingDecodes {
        std::mutex mutex;
        std::vector<std::shared_ptr<WaitingDecode>> waiting;
        std::shared_ptr<WaitingDecode> takeMostUrgent();
    };

    struct Picture {
        Url url;
        PixelSize declared;
        std::size_t order = 0;  // among the page's pictures
        bool placed = false;    // laid out since its size was known
        FileState file;
        std::size_t fileBytes = 0;  // of its file, counted in the kept bounds while kept
        Pixels pixels = Pixels::None;
        std::size_t bytes = 0;         // of pixels decoded or being decoded
        bool dropWhenDecoded = false;  // it went far while being decoded
        // Told to its decode: one that has not started when its picture went far never starts, so that
        // a scroll outrunning the decodes never leaves them decoding what was scrolled past.
        std::shared_ptr<std::atomic<bool>> dropped;
        std::shared_ptr<WaitingDecode> queued;  // its decode, while it waits for its turn
        bool waitsForRoom = false;              // its last decode found no room in the pixel budget
        bool near = false;                      // at the last placement
        int failedReads = 0;                    // in a row
        Nanos retryAt{0};                       // not read again before
    };
    // How a decode ended.
    enum class Outcome { Drawn, NoRoom, Unreadable, Broken, Dropped };
    struct Decode {
        std::size_t bytes = 0;
        ImagePtr image;
        Outcome outcome = Outcome::Broken;
        std::uint64_t roomSeen = 0;  // for NoRoom
        File file;                   // lent, given back for NoRoom and Dropped
        Room room;
    };

    void readEnded(WebPictureReads::Read read);
    void firstReadEnded(WebPictureReads::Read read);
    void readAgainEnded(WebPictureReads::Read read);
    // An arrived file: kept when the bounds allow, else held in hand.
    void keep(Picture& picture, File file, Room room, bool noStore);
    void written(const std::string& key, bool ok);
    void startDecode(Picture& picture, PixelSize cover, int factor, std::size_t bytes, double distance);
    void decoded(const std::string& key, Decode decode);
    // The one step every path takes when a picture's file is no longer needed: what it held goes
    // (memory, room, its place in a kept bound, its file on disk), and it is read again when wanted,
    // or never when `broken`.
    void letFileGo(Picture& picture, bool broken = false);
    void readFailed(Picture& picture);
    // Whether pixels went.
    bool release(Picture& picture);
    void placeAgain();
    void retryLater();
    void waitForRoom(std::uint64_t seen);
    Nanos now() const;

    const Page page_;
    std::shared_ptr<WebPictureReads> reads_;
    WebPictureFiles files_;
    std::map<std::string, Picture> pictures_;
    // The place in the page's order of each picture whose first read has not ended.
    std::map<std::string, std::size_t> firstReadOrder_;
    std::size_t firstReadsAsked_ = 0;
    // Files in hand of pictures not laid out yet: room a layout gives back when they are far.
    std::size_t unplacedInHand_ = 0;
    const std::shared_ptr<WaitingDecodes> waitingDecodes_ = std::make_shared<WaitingDecodes>();
    std::map<std::string, std::vector<Rect>> boxes_;
    std::size_t pixelBytes_ = 0;
    std::size_t firstReads_ = 0;
    std::size_t decoding_ = 0;
    std::optional<Rect> view_;
    bool shown_ = true;
    TimerHandle retry_;
};

}  // namespace plat
