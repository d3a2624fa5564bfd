#pragma once
// One running game per data folder: an exclusive lock on the data folder itself, and one on
// the file "vortalux.lock" in it (as earlier versions lock it), both held for the whole run.
// Two games on one saved game would each keep their own state in memory and overwrite the
// other's progress at every commit. The folder's lock is the one no command can undo: a file
// moved over "vortalux.lock" would leave the running game's lock on a name nobody opens.
//
// The lock is an advisory flock(2): the system drops it when the process ends, however it
// ends, so a crash never leaves a stale lock behind. Tools that only read the saved game
// (--dump-store, the reminder tools) don't take it.
#include <filesystem>
#include <string>

namespace platform {

// The browser's twin is WebSaveLock (one tab per saved game).
class DesktopSaveLock {
public:
    enum class Result {
        Held,            // this run holds the lock
        AlreadyRunning,  // another running game holds it
        Unavailable,     // the folder can't be locked or no lock file made (a read-only folder): nothing can be saved either
    };

    DesktopSaveLock() = default;
    ~DesktopSaveLock();
    DesktopSaveLock(const DesktopSaveLock&) = delete;
    DesktopSaveLock& operator=(const DesktopSaveLock&) = delete;

    // Creates the folder if needed and tries to take the lock without waiting; `why` says
    // what went wrong for Unavailable.
    Result Acquire(const std::filesystem::path& dataDir, std::string& why);

    static constexpr const char* FILE_NAME = "vortalux.lock";

private:
    int _folderFd = -1;
    int _fileFd = -1;
};

}  // namespace platform
