#include "platform/web/WebPictureFiles.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/core/DispatchQueue.h"
#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"

namespace plat {

namespace {

std::optional<std::size_t>& keptBound() {
    static std::optional<std::size_t> bound;
    return bound;
}

// Kept files are written and removed here, never on the main loop; a decode reads its file back on the
// pixel budget's queue.
std::shared_ptr<DispatchQueue> fileQueue() {
    static auto* queue = new std::shared_ptr<DispatchQueue>(DispatchQueue::serial("Web pictures"));
    return *queue;
}

// The folders of the pages open, by number.
std::vector<bool>& slots() {
    static std::vector<bool> used;
    return used;
}

void removeAll(const std::filesystem::path& path) {
    fileQueue()->async([path] {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    });
}

}  // namespace

void WebPictureFiles::setMaxKeptBytes(std::optional<std::size_t> bytes) {
    keptBound() = bytes;
}

WebPictureFiles::~WebPictureFiles() {
    if (slot_ < 0) return;
    removeAll(folder_);
    slots()[std::size_t(slot_)] = false;
}

bool WebPictureFiles::keepInMemory(std::size_t bytes) {
    if (inMemory_ + bytes > kMaxKeptInMemoryBytes) return false;
    inMemory_ += bytes;
    return true;
}

std::filesystem::path WebPictureFiles::pathOf(std::size_t number) const {
    return folder_ / std::to_string(number);
}

bool WebPictureFiles::write(std::size_t number, std::shared_ptr<const std::string> file,
                            std::shared_ptr<const void> room, std::function<void(bool ok)> written) {
    const std::size_t bytes = file->size();
    if (onDisk_ + bytes > keptBound().value_or(kMaxKeptBytes)) return false;
    if (slot_ < 0) {
        auto& used = slots();
        slot_ = static_cast<int>(std::find(used.begin(), used.end(), false) - used.begin());
        if (std::size_t(slot_) == used.size()) used.push_back(false);
        used[std::size_t(slot_)] = true;
        // Named after the process too: the numbers are this process's alone, and another process of
        // this code on the same caches folder (one that takes no lock of its folders) has pages too.
        folder_ = Paths::webPicturesDir() / (std::to_string(::getpid()) + "-" + std::to_string(slot_));
        removeAll(folder_);  // what a dead process of this id left, should the start not have cleared it
    }
    onDisk_ += bytes;
    fileQueue()->async([path = pathOf(number), file = std::move(file), room = std::move(room),
                        written = std::move(written)]() mutable {
        // The user's photos, the owner's alone; gone with the page, so never synced.
        const bool ok = writeFileAtomically(path, *file, 0600, Durability::Unsynced);
        file.reset();
        room.reset();
        dispatchMain([written = std::move(written), ok] { written(ok); });
    });
    return true;
}

void WebPictureFiles::forgetInMemory(std::size_t bytes) {
    inMemory_ -= std::min(bytes, inMemory_);
}

void WebPictureFiles::forgetOnDisk(std::size_t number, std::size_t bytes) {
    onDisk_ -= std::min(bytes, onDisk_);
    if (slot_ >= 0) removeAll(pathOf(number));
}

}  // namespace plat
