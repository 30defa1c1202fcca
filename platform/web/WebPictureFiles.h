#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/ImageBytes.h"

namespace plat {

// The files of one web page's pictures that the page keeps while it is open, so that each comes from
// the network once: in a folder of the page's under the caches folder (`Web pictures/<process>-<n>`, n
// the lowest number no open page of the process uses, cleared of a killed process's files when the page
// takes it and removed when the page goes), within kMaxKeptBytes; an answer marked no-store in memory
// instead, within kMaxKeptInMemoryBytes. A file past either bound is not kept. Written, removed and
// read back off the main loop. Main loop only.
class WebPictureFiles {
public:
    // Above fifty photos of a camera's full size.
    static constexpr std::size_t kMaxKeptBytes = std::size_t{512} << 20;
    static constexpr std::size_t kMaxKeptInMemoryBytes = kMaxHeldImageFileBytes;

    // Tests lower the bound on disk to see pictures read again from the network.
    static void setMaxKeptBytes(std::optional<std::size_t> bytes);

    WebPictureFiles() = default;
    WebPictureFiles(const WebPictureFiles&) = delete;
    WebPictureFiles& operator=(const WebPictureFiles&) = delete;
    // The folder goes, after the writes queued.
    ~WebPictureFiles();

    // Counts a no-store file of `bytes` kept in memory; false past the bound.
    bool keepInMemory(std::size_t bytes);
    // Counts `file` in the bound on disk and writes it as the page's picture `number`, `room` held until
    // it is written; `written` is told on the main loop whether it was. False past the bound.
    bool write(std::size_t number, std::shared_ptr<const std::string> file, std::shared_ptr<const void> room,
               std::function<void(bool ok)> written);
    std::filesystem::path pathOf(std::size_t number) const;
    // A kept file is no longer needed: its bytes leave the bound, and on disk its file goes (after a
    // write under way).
    void forgetInMemory(std::size_t bytes);
    void forgetOnDisk(std::size_t number, std::size_t bytes);

    std::size_t keptOnDisk() const { return onDisk_; }
    std::size_t keptInMemory() const { return inMemory_; }

private:
    std::filesystem::path folder_;
    int slot_ = -1;
    std::size_t onDisk_ = 0, inMemory_ = 0;
};

}  // namespace plat
