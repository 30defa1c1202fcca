#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageBytes.h"
#include "platform/net/Url.h"

namespace plat {

class HttpSession;

// Where a loaded image came from.
enum class ImageSource { Network, Disk, Memory };

// Loads images by address for image views and buttons, through an HTTP session of its own on the
// process-wide cookies and URL cache, with a memory level (decoded images, bounded in bytes) and a
// disk level (the image cache's "remote" format). Loads of an address already being read or
// downloading wait for that load. Answers are read as they arrive, as a web page's pictures are: one
// that starts as no picture, whatever its type says, or larger than the picture its head declares can
// take fails (ArrivingImageFile). The files held at once, arriving, waiting for a decode or being
// written to the disk level, take at most kMaxAnswerBytes (HeldImageFiles): a few downloads at a time,
// the others waiting their turn, each host's in the order asked, the next from the host holding least
// (so that one slow host never holds up the pictures of another), each started once its room fits, no
// host holding room beyond its fair share that another host's pictures wait for (an answer stopped for
// it is asked again in its host's turn with room for its whole file, and is never asked back again; what
// came of it is kept on disk, holding no room, where it can go on from there), a file larger than the
// total alone, none above kMaxImageFileBytes. A resumed answer is joined to what was kept only when it
// is the rest of the same file; otherwise the file is asked whole once more. The disk level is
// read and written on a queue of its own; pictures from it and from the network are decoded on the
// PixelBudget's queue, owned by the loader, within its bytes; a PNG or JPEG is scaled down while it is read
// to at most kMaxPixels pixels (and, shown at no known size, half the budget); a picture of another format of
// more than kMaxPixels pixels, or whose decoding does not fit the budget, fails instead. Main loop only;
// completions run on the main loop, and only the memory level completes within loadImage.
class ImageLoader {
public:
    static ImageLoader& shared();

    enum Options : unsigned {
        kNone = 0,
        // A cached copy completes first, then the network copy completes again.
        kRefreshCached = 1,
    };
    // `image` is null on failure, with the error; a missing address fails at once.
    using Completion =
        std::function<void(ImagePtr image, const std::optional<Error>& error, ImageSource source)>;

    // `shownAt` is the size in points the picture is shown at, when the caller knows it: a picture of
    // at least twice as many pixels either way at the screen's scale is kept scaled down (its size in
    // points unchanged; see decodeImage), and the memory level answers only with a copy that sharp.
    void loadImage(const std::optional<Url>& url, unsigned options, Completion completion, Size shownAt = {});

    // Forgets the memory level (the disk level stays).
    void clearMemory();

    static constexpr const char* kErrorDomain = "plat.imageloader";
    static constexpr const char* kDiskFormat = "remote";
    // More pixels than any screen shows; a picture beyond is scaled down or fails rather than take
    // hundreds of MB.
    static constexpr std::size_t kMaxPixels = std::size_t{4096} * 4096;
    // The least pixels either way a picture shown at a known size keeps, however small the view.
    static constexpr int kMinShownPixels = 256;
    // Bytes of decoded pixels the memory level keeps: half the PixelBudget, so that the pictures it
    // keeps never leave too little to decode the next one.
    static constexpr std::size_t kMemoryBytes = PixelBudget::kBytes / 2;

    // Bytes of pictures' files held at once: the same bound as a web page's.
    static constexpr std::size_t kMaxAnswerBytes = kMaxHeldImageFileBytes;
    // Starts of one download at most: a download stops only for more room than it had, once when asked
    // back, or once when its resume is refused, so an honest one stops a few times.
    static constexpr int kMaxStarts = 8;
    // The room the files take. For tests.
    HeldImageFiles& heldFiles();

    // The bytes of decoded pixels held in memory now.
    std::size_t memoryBytes() const { return memory_->bytes; }

    ImageLoader();
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

private:
    struct Waiter {
        Completion completion;
        std::optional<PixelSize> cover;  // nothing: the whole picture
        bool refresh = false;
        bool cachedShown = false;  // a cached copy has completed already
    };
    // One reading of the disk level and, when it has nothing or a waiter refreshes, one download.
    struct Load {
        std::vector<Waiter> waiters;
    };
    class Answers;
    // Held apart so that an answer arriving after the loader is gone finds nothing to fill.
    struct Memory {
        ImagePtr image(const std::string& key);
        void remember(const std::string& key, ImagePtr image, std::optional<PixelSize> decodedFor);
        std::map<std::string, std::pair<ImagePtr, std::list<std::string>::iterator>> images;
        // The cover each image was decoded for: nothing when for the whole picture.
        std::map<std::string, std::optional<PixelSize>> decodedFor;
        std::list<std::string> recent;  // most recent first
        std::size_t bytes = 0;
        // Loads in flight, by address: one load serves every view that asks meanwhile.
        std::map<std::string, std::shared_ptr<Load>> loading;
        std::shared_ptr<Answers> answers;
        std::shared_ptr<HttpSession> session;
    };
    // Adds the waiters to the address's load in flight, or starts one for them.
    static void join(const std::shared_ptr<Memory>& memory, const Url& url, std::vector<Waiter> waiters);
    static void readDisk(const std::shared_ptr<Memory>& memory, const Url& url, std::shared_ptr<Load> load);
    // Reads and decodes the disk level's file within the room given, or once the room it takes fits.
    static void readDiskFile(const std::shared_ptr<Memory>& memory, const std::string& key,
                             std::optional<PixelSize> cover,
                             std::function<void(ImagePtr, std::optional<PixelSize>)> arrived,
                             std::shared_ptr<HeldImageFiles::Room> room);
    static void download(const std::shared_ptr<Memory>& memory, const Url& url, std::shared_ptr<Load> load);
    std::shared_ptr<Memory> memory_ = std::make_shared<Memory>();
};

}  // namespace plat
