#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace plat {

// One program at a time on each folder it writes: the data folder (cookie jar, keychain files), the
// settings folder and the caches folder (logs, kept pictures, the pages' picture folders). Two
// processes on one of them would write over each other's files, and the second would remove the first's
// page folders at its start. Each folder is locked itself, with an flock on a descriptor of the folder:
// whatever stands in it takes no part, and a folder the program may not write in is locked all the same.
// A folder reached by two ways (a link, two variables naming one folder) is the same folder. The system
// lets the locks go when the process ends, however it ends; a child the program starts (the desktop's
// opener) does not inherit them.
class DataFolderLock {
public:
    enum class State {
        Held,           // every folder, by this process
        HeldElsewhere,  // another process holds a folder: this one must not start
        CannotLock,     // a folder cannot be made, opened or locked: this one cannot start
    };

    // Tries the lock of each folder, without waiting: all of them, or none.
    DataFolderLock();
    ~DataFolderLock();  // lets them go
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    bool heldElsewhere() const { return state_ == State::HeldElsewhere; }
    // The folder that stopped the lock and what it is ("caches folder"), when not held.
    const std::filesystem::path& folder() const { return folder_; }
    const std::string& folderName() const { return folderName_; }
    // Why it cannot be locked, naming the folder, when it cannot.
    const std::string& problem() const { return problem_; }

private:
    std::vector<int> fds_;
    State state_ = State::CannotLock;
    std::filesystem::path folder_;
    std::string folderName_;
    std::string problem_;
};

// Removes every page folder of pictures (below Paths::webPicturesDir()) that an earlier run left, as a
// killed one does: no page of this process has taken one yet, and `lock` held, no other program runs on
// the caches folder. Nothing without the lock. The number of folders removed.
std::size_t removePageFoldersLeftBehind(const DataFolderLock& lock);

}  // namespace plat
