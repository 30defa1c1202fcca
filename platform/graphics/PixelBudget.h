#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/RunLoop.h"
#include "platform/core/Time.h"

namespace plat {

class DispatchQueue;

// The bytes of decoded pictures the program holds at once. Pictures from outside (the image loader's,
// web pages') reserve their bytes before the decoder allocates anything and keep the reservation as
// long as their image lives, in caches too; one that does not fit is refused. The program's own
// pictures are counted while they decode but never refused.
class PixelBudget {
public:
    // The program aims at a peak of 64 MB resident, about 45 MB of it before any picture from outside;
    // the image loader's memory level takes half of this, a web page a quarter, and the rest leaves
    // room for one screen-sized picture being decoded.
    static constexpr std::size_t kBytes = std::size_t{32} << 20;

    class Reservation {
    public:
        Reservation() = default;
        ~Reservation();
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        std::size_t bytes() const { return bytes_; }
        // Gives back what the decoder no longer needs.
        void shrinkTo(std::size_t bytes);

    private:
        friend class PixelBudget;
        explicit Reservation(std::size_t bytes) : bytes_(bytes) {}
        std::size_t bytes_ = 0;
    };

    // Nothing when `bytes` would take the program past kBytes.
    static std::optional<Reservation> reserve(std::size_t bytes);
    // Counted however many bytes are held already.
    static Reservation take(std::size_t bytes);

    // How many reserves this thread was refused: a decode that fails with more of them than before
    // failed for want of room, which may free, not for its file.
    static std::size_t refusalsOnThisThread();
    // The room given back so far, as a count of give-backs, when this thread was last refused: what a
    // decode refused for want of room waits on (whenRoomComesBack).
    static std::uint64_t roomSeenAtLastRefusalOnThisThread();
    // Runs `wake` on the main loop once room has been given back after `seen`, whoever gave it (the
    // image loader, the map's tiles, a web page), at once when it has been already; dropped when
    // `owner` is gone first. One wait an owner: a later one replaces the one before. Any thread.
    static void whenRoomComesBack(std::weak_ptr<const void> owner, std::uint64_t seen, Task wake);

    static std::size_t reservedBytes();
    // The most reserved at once since the last forgetPeak.
    static std::size_t peakBytes();
    static void forgetPeak();

    // Pictures from outside decode on one queue, one at a time, so that only one is ever half made,
    // on a thread just below the main loop's priority (kDecodeNice): a frame goes before a decode, and
    // a machine busy with other work still leaves the decodes nearly a fair share of the processor.
    // Owners take turns, the one whose last decode started longest ago first, so that no owner's many
    // pictures keep another's waiting. A decode whose `owner` (a page, a view, a loader) is gone is
    // dropped before it runs, and one running stops at its decoder's next check. The program's exit
    // drops every queued decode and stops the one running.
    static void decode(std::weak_ptr<const void> owner, Task task);
    // A decode nobody owns: only the exit drops it. Those of nobody take their turns as one owner.
    static void decode(Task task);
    // Whether the queued decode running on this thread is to stop: its owner is gone or the program
    // ends. A decode called outside the queue is never abandoned.
    static bool decodeAbandoned();
    // The processor time one decode may take before it is abandoned: the largest picture that is
    // read whole takes a fraction of it, and a file made to take minutes stops the queue no longer.
    static Seconds decodeShare();
    // Tests shorten it to see a decode abandoned.
    static void setDecodeShare(Seconds share);
    static constexpr Seconds kDecodeShare{4.0};
    // The niceness of the decoding thread. Each step of niceness weighs about a quarter less: at 10 a
    // machine loaded at twice its cores left the decodes a twentieth of a core, and pages scrolled
    // past their pictures before any was decoded.
    static constexpr int kDecodeNice = 1;

    // The queue the decodes run on (tests hold it to keep pictures waiting).
    static std::shared_ptr<DispatchQueue> decodingQueue();
    // The decodes queued that have not started (tests wait for theirs to be queued).
    static std::size_t waitingDecodes();
};

}  // namespace plat
