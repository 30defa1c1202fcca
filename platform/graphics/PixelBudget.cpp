#include "platform/graphics/PixelBudget.h"

#include <atomic>
#include <utility>

#include "platform/core/DispatchQueue.h"

namespace plat {
namespace {

std::atomic<std::size_t> reserved{0};
std::atomic<std::size_t> peak{0};

void notePeak(std::size_t now) {
    std::size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

}  // namespace

PixelBudget::Reservation::~Reservation() {
    if (bytes_) reserved -= bytes_;
}

PixelBudget::Reservation::Reservation(Reservation&& other) noexcept
    : bytes_(std::exchange(other.bytes_, 0)) {}

PixelBudget::Reservation& PixelBudget::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        if (bytes_) reserved -= bytes_;
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

void PixelBudget::Reservation::shrinkTo(std::size_t bytes) {
    if (bytes >= bytes_) return;
    reserved -= bytes_ - bytes;
    bytes_ = bytes;
}

std::optional<PixelBudget::Reservation> PixelBudget::reserve(std::size_t bytes) {
    std::size_t now = reserved.load();
    do {
        if (bytes > kBytes || now > kBytes - bytes) return std::nullopt;
    } while (!reserved.compare_exchange_weak(now, now + bytes));
    notePeak(now + bytes);
    return Reservation(bytes);
}

PixelBudget::Reservation PixelBudget::take(std::size_t bytes) {
    notePeak(reserved += bytes);
    return Reservation(bytes);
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

std::shared_ptr<DispatchQueue> PixelBudget::decodingQueue() {
    // Never destroyed: decodes may still be queued while statics go away at exit.
    static auto* queue = new std::shared_ptr<DispatchQueue>(DispatchQueue::serial("Pictures"));
    return *queue;
}

}  // namespace plat
