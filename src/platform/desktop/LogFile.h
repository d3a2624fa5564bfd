#pragma once
#include <filesystem>
#include <mutex>
#include <string>

namespace platform {

// The window's log on disk, beside standard error: vortalux.log in the desktop's state
// folder, kept small by rotation — once it holds maxBytes it becomes vortalux.log.1 (the one
// before is dropped) and a new one starts. Each line carries its UTC time.
//
// Games of other data folders may share the state folder and its log: each line is appended
// whole, and the size check, the rotation and the reopening that follows another game's
// rotation are done holding an advisory lock (flock) on the folder, so that no line lands in
// a file being dropped. The log is only ever a regular file of that folder, opened without
// following links. A log that cannot be moved aside stops at its bound, saying so once.
class LogFile {
public:
    // $XDG_STATE_HOME/vortalux, else ~/.local/state/vortalux; empty when neither is known.
    static std::filesystem::path DefaultFolder();

    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Makes the folder if need be and appends to its vortalux.log (moved aside first when it
    // is full). False (and `why`) when it can't: the game then logs to standard error only.
    bool Open(const std::filesystem::path& folder, std::string& why, long maxBytes = kDefaultMaxBytes);
    bool IsOpen() const;
    // Any thread may write: the folder's lock keeps out other processes, not other threads.
    void Write(const std::string& line);
    const std::filesystem::path& path() const { return _path; }

    static constexpr long kDefaultMaxBytes = 256 * 1024;

private:
    // Opens the folder's log (a regular file, no link) as _fd; false and why when it can't.
    bool OpenLog(std::string& why);
    // True when the folder's log is still the file written to (no other game rotated it).
    bool StillTheLog() const;
    // Moves a full log aside and starts a new one; false (the log closed) when it can't.
    bool Rotate(std::string& why);
    // Closes the log for this run, with one line on standard error (and in the log, when
    // it can take one).
    void Stop(const std::string& why, bool noteInLog);
    long Size() const;

    mutable std::mutex _mutex;
    int _folderFd = -1;
    int _fd = -1;
    std::filesystem::path _path;
    long _maxBytes = kDefaultMaxBytes;
};

}  // namespace platform
