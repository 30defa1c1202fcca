#include "platform/graphics/PixelBudget.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/core/DispatchQueue.h"
#include "platform/core/Shutdown.h"

namespace plat {
namespace {

std::atomic<std::size_t> reserved{0};
std::atomic<std::size_t> peak{0};

// Those waiting for room to come back, and how often it has.
std::atomic<std::uint64_t> givenBack{0};
std::atomic<bool> anyWaits{false};
struct RoomWaits {
    std::mutex mutex;
    std::vector<std::pair<std::weak_ptr<const void>, Task>> waiting;
};

RoomWaits& roomWaits() {
    static auto* waits = new RoomWaits();  // used until the process ends
    return *waits;
}

void giveBack(std::size_t bytes) {
    reserved -= bytes;
    ++givenBack;
    // Paired with whenRoomComesBack, which raises the flag before it reads the count: one of the two
    // sees the other.
    if (!anyWaits.load()) return;
    std::vector<std::pair<std::weak_ptr<const void>, Task>> woken;
    {
        std::lock_guard lock(roomWaits().mutex);
        woken.swap(roomWaits().waiting);
        anyWaits = false;
    }
    for (auto& [owner, wake] : woken)
        if (!owner.expired()) dispatchMain(std::move(wake));
}

void notePeak(std::size_t now) {
    std::size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

struct Job {
    std::optional<std::weak_ptr<const void>> owner;
    Task task;
    bool gone() const { return owner && owner->expired(); }
};

// The decodes of one owner (or of nobody), waiting in order.
struct Turn {
    std::optional<std::weak_ptr<const void>> owner;
    std::deque<Job> waiting;
    // When a decode of this owner last started; 0 for an owner that has had none.
    std::uint64_t lastStarted = 0;
    bool gone() const { return owner && owner->expired(); }
    bool isOwnedBy(const std::optional<std::weak_ptr<const void>>& other) const {
        if (!owner || !other) return !owner && !other;
        return !owner->owner_before(*other) && !other->owner_before(*owner);
    }
};

// The decodes waiting, apart from the queue's own tasks so that they can be dropped before they run.
// Owners take turns: the next decode is that of the owner whose last one started longest ago, so that
// however many pictures a page queues, a picture of another owner waits for one of them at most.
struct Jobs {
    std::mutex mutex;
    // Owners that live (their place kept while nothing of theirs waits), in the order they came.
    std::vector<Turn> turns;
    std::uint64_t started = 0;
    bool ending = false;
};

Jobs& jobs() {
    static auto* all = new Jobs();  // used until the process ends
    return *all;
}

std::atomic<bool> ending{false};
std::atomic<double> share{PixelBudget::kDecodeShare.count()};
thread_local const Job* running = nullptr;

// Drops the decodes of owners that are gone; their bytes go with them, outside the lock.
std::vector<Turn> takeGone(Jobs& all) {
    std::vector<Turn> gone;
    for (auto it = all.turns.begin(); it != all.turns.end();) {
        if (it->gone()) {
            gone.push_back(std::move(*it));
            it = all.turns.erase(it);
        } else {
            ++it;
        }
    }
    return gone;
}

void runNext() {
    Job job;
    std::vector<Turn> gone;
    {
        std::lock_guard lock(jobs().mutex);
        gone = takeGone(jobs());
        Turn* next = nullptr;
        for (auto& turn : jobs().turns)
            if (!turn.waiting.empty() && (!next || turn.lastStarted < next->lastStarted)) next = &turn;
        if (!next) return;
        job = std::move(next->waiting.front());
        next->waiting.pop_front();
        next->lastStarted = ++jobs().started;
    }
    gone.clear();
    // Below the main loop: a thread of the queue lowers itself once, whenever the queue starts one.
    static thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), PixelBudget::kDecodeNice);
    }
    running = &job;
    if (job.task) job.task();
    running = nullptr;
}

void enqueue(Job job) {
    std::vector<Turn> gone;
    {
        std::lock_guard lock(jobs().mutex);
        if (jobs().ending) return;
        gone = takeGone(jobs());
        auto turn = std::find_if(jobs().turns.begin(), jobs().turns.end(),
                                 [&](const Turn& t) { return t.isOwnedBy(job.owner); });
        if (turn == jobs().turns.end())
            turn = jobs().turns.insert(jobs().turns.end(), Turn{job.owner, {}, 0});
        turn->waiting.push_back(std::move(job));
    }
    PixelBudget::decodingQueue()->async(&runNext);
}

// The exit leaves the pictures: what is queued goes, what runs stops at its next check.
void abandonDecodes() {
    std::vector<Turn> dropped;
    {
        std::lock_guard lock(jobs().mutex);
        jobs().ending = true;
        ending = true;
        dropped.swap(jobs().turns);
    }
}

void takeDecodesAgain() {
    std::lock_guard lock(jobs().mutex);
    jobs().ending = false;
    ending = false;
}

[[maybe_unused]] const bool registeredForShutdown = addShutdownStage(&abandonDecodes, &takeDecodesAgain);

}  // namespace

PixelBudget::Reservation::~Reservation() {
    if (bytes_) giveBack(bytes_);
}

PixelBudget::Reservation::Reservation(Reservation&& other) noexcept
    : bytes_(std::exchange(other.bytes_, 0)) {}

PixelBudget::Reservation& PixelBudget::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        if (bytes_) giveBack(bytes_);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

void PixelBudget::Reservation::shrinkTo(std::size_t bytes) {
    if (bytes >= bytes_) return;
    giveBack(bytes_ - bytes);
    bytes_ = bytes;
}

static thread_local std::size_t refusals = 0;
static thread_local std::uint64_t seenAtRefusal = 0;

std::optional<PixelBudget::Reservation> PixelBudget::reserve(std::size_t bytes) {
    const std::uint64_t seen = givenBack.load();
    std::size_t now = reserved.load();
    do {
        if (bytes > kBytes || now > kBytes - bytes) {
            ++refusals;
            seenAtRefusal = seen;
            return std::nullopt;
        }
    } while (!reserved.compare_exchange_weak(now, now + bytes));
    notePeak(now + bytes);
    return Reservation(bytes);
}

PixelBudget::Reservation PixelBudget::take(std::size_t bytes) {
    notePeak(reserved += bytes);
    return Reservation(bytes);
}

std::size_t PixelBudget::refusalsOnThisThread() {
    return refusals;
}

std::uint64_t PixelBudget::roomSeenAtLastRefusalOnThisThread() {
    return seenAtRefusal;
}

void PixelBudget::whenRoomComesBack(std::weak_ptr<const void> owner, std::uint64_t seen, Task wake) {
    {
        std::lock_guard lock(roomWaits().mutex);
        anyWaits = true;
        if (givenBack.load() == seen) {
            auto& waiting = roomWaits().waiting;
            std::erase_if(waiting, [&](const auto& waits) {
                return !waits.first.owner_before(owner) && !owner.owner_before(waits.first);
            });
            waiting.emplace_back(std::move(owner), std::move(wake));
            return;
        }
        anyWaits = !roomWaits().waiting.empty();
    }
    dispatchMain(std::move(wake));
}

std::size_t PixelBudget::reservedBytes() {
    return reserved.load();
}

std::size_t PixelBudget::peakBytes() {
    return peak.load();
}

void PixelBudget::forgetPeak() {
    peak = reserved.load();
}

void PixelBudget::decode(std::weak_ptr<const void> owner, Task task) {
    enqueue(Job{std::move(owner), std::move(task)});
}

void PixelBudget::decode(Task task) {
    enqueue(Job{std::nullopt, std::move(task)});
}

bool PixelBudget::decodeAbandoned() {
    return running && (ending || running->gone());
}

Seconds PixelBudget::decodeShare() {
    return Seconds(share.load());
}

void PixelBudget::setDecodeShare(Seconds value) {
    share = value.count();
}

std::size_t PixelBudget::waitingDecodes() {
    std::lock_guard lock(jobs().mutex);
    std::size_t waiting = 0;
    for (const auto& turn : jobs().turns)
        if (!turn.gone()) waiting += turn.waiting.size();
    return waiting;
}

std::shared_ptr<DispatchQueue> PixelBudget::decodingQueue() {
    // Never destroyed: decodes may still be queued while statics go away at exit.
    static auto* queue = new std::shared_ptr<DispatchQueue>(DispatchQueue::serial("Pictures"));
    return *queue;
}

}  // namespace plat
