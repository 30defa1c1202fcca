#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

namespace plat {

class HttpSession;
class HttpTask;
class WebDocument;

// The pictures of one web page, from their first read to their pixels, for as long as the page is
// open. Each picture's file comes from the network once: it is kept in a folder of the page's (an
// answer marked no-store in memory instead), within the page's bound, and decoded again from there
// whenever its pixels were let go. Pixels are held for the pictures in and near what is shown, nearest
// first, within the page's share of the pixel budget; a picture keeps its pixels until another is
// clearly nearer. A picture whose file could not be read again, or whose decode failed or found no
// room, keeps its box and is tried again once it is near, after a pause that grows with each failure.
// A page not shown holds no pixels. Main loop only.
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
    // Bytes of files one page keeps on disk while it is open: above fifty photos of a camera's full size.
    static constexpr std::size_t kMaxKeptBytes = std::size_t{512} << 20;
    // Bytes of no-store files kept in memory instead.
    static constexpr std::size_t kMaxKeptInMemoryBytes = kMaxHeldImageFileBytes;
    // The pause before a failed picture is tried again: doubling from the first, up to the last.
    static constexpr Seconds kFirstRetry{1.0};
    static constexpr Seconds kLastRetry{64.0};

    // Tests lower the bound on disk to see pictures read again from the network.
    static void setMaxKeptBytes(std::optional<std::size_t> bytes);

    static std::shared_ptr<WebPagePictures> create(std::shared_ptr<HttpSession> session, Page page);
    WebPagePictures(std::shared_ptr<HttpSession> session, Page page);
    // Stops the reads and decodes; the kept files go.
    ~WebPagePictures();

    // The first read of one of the page's pictures.
    void read(const Url& url);
    // The page's session's calls for its tasks; those of other tasks are left alone. `answered` is false
    // when the answer is not to be read.
    bool answered(HttpTask& task, const HttpResponse& response);
    void arrived(HttpTask& task, std::string_view data);
    void ended(HttpTask& task, const std::optional<Error>& error);

    // The page was laid out: the pictures whose size was known are placed.
    void laidOut();
    // Which pictures hold pixels, for what the page's scroll view shows (`view`, in the document's
    // coordinates) and whether the page is on screen at all.
    void place(const Rect& view, bool shown);

    // First reads not ended.
    std::size_t reading() const { return firstReads_; }
    std::size_t decoding() const { return decoding_; }
    // Reads waiting for their turn or their room. For tests.
    std::size_t waitingReads() const { return files_->waiting(); }

private:
    // Files wait for room that those in hand give back once laid out.
    bool awaitsLayout() const;
    struct Picture {
        Url url;
        PixelSize declared;
        std::size_t order = 0;  // among the page's pictures
        // In memory: arrived and waiting for its write or decode, or kept here (no-store).
        std::shared_ptr<const std::string> file;
        std::shared_ptr<HeldImageFiles::Room> room;  // the arrived file's place in the page's total
        enum class Kept { No, Writing, OnDisk, InMemory } kept = Kept::No;
        enum class State { Idle, Decoding, Decoded, Reading } state = State::Idle;
        std::size_t bytes = 0;         // of pixels decoded or being decoded
        bool dropWhenDecoded = false;  // it went far while being decoded
        bool placed = false;           // laid out since its size was known
        std::size_t fileBytes = 0;     // of its file, counted in the kept bounds while kept
        int failures = 0;              // in a row
        bool noRoom = false;           // its last decode found no room in the pixel budget
        Nanos retryAt{0};              // not tried again before
    };
    struct Fetch {
        Url url;
        std::shared_ptr<HttpTask> task;
        std::shared_ptr<HeldImageFiles::Room> room;  // none once it is refused
        int asked = 0;
        ArrivingImageFile file;
        bool refused = false;
        bool noStore = false;
        std::optional<std::size_t> again;  // the room it is to be asked for again with
        bool readAgain = false;            // for a file not kept (after the page's load)
    };

    void fetch(const Url& url, bool again, std::size_t room, int asked);
    void firstReadEnded(const Url& url, std::string body, std::shared_ptr<HeldImageFiles::Room> room,
                        bool noStore);
    void readAgainEnded(const Url& url, std::string body, std::shared_ptr<HeldImageFiles::Room> room,
                        bool noStore);
    void keep(Picture& picture, bool noStore);
    void written(const std::string& key, bool ok);
    void startDecode(Picture& picture, PixelSize cover, int factor, std::size_t bytes);
    // `noRoom`: it failed for want of room in the pixel budget, not for its file.
    void decoded(const std::string& key, std::size_t bytes, ImagePtr image, bool noRoom);
    void failed(Picture& picture);
    // Whether pixels went.
    bool release(Picture& picture);
    void placeAgain();
    void retryLater();
    std::filesystem::path pathOf(const Picture& picture) const;
    Nanos now() const;
    static void othersMayDecode();

    const std::shared_ptr<HttpSession> session_;
    const Page page_;
    std::map<std::string, Picture> pictures_;
    std::map<std::string, std::vector<Rect>> boxes_;
    std::map<HttpTask*, Fetch> fetches_;
    std::shared_ptr<HeldImageFiles> files_;
    std::filesystem::path folder_;
    int slot_ = -1;
    std::size_t keptOnDisk_ = 0, keptInMemory_ = 0;
    std::size_t pixelBytes_ = 0;
    std::size_t firstReads_ = 0;
    std::size_t decoding_ = 0;
    std::optional<Rect> view_;
    bool shown_ = true;
    TimerHandle retry_;
};

}  // namespace plat
