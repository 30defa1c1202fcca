#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace plat {

// One program per data folder: two processes on one home would write over each other's cookie jar,
// settings and stored files, and take the same folders for their pages' pictures. The lock is an
// flock on a file in Paths::dataDir(), which the system lets go when its process ends, however it
// ends; a child the program starts (the desktop's opener) does not inherit it.
class DataFolderLock {
public:
    // Tries the lock of the data folder, without waiting.
    DataFolderLock();
    ~DataFolderLock();  // lets it go
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // This process holds it.
    bool held() const { return fd_ >= 0; }
    // Another process holds it: this one must not start.
    bool heldElsewhere() const { return heldElsewhere_; }
    // Why the lock could not be tried at all (the folder or the file cannot be made), when it could not.
    const std::string& problem() const { return problem_; }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
    bool heldElsewhere_ = false;
    std::string problem_;
};

// Removes every page folder of pictures (below Paths::webPicturesDir()) that an earlier run left, as a
// killed one does: no page of this process has taken one yet, and `lock` held, no other process can
// use them. Nothing without the lock. The number of folders removed.
std::size_t removePageFoldersLeftBehind(const DataFolderLock& lock);

}  // namespace plat
