#pragma once
#include <cstdio>
#include <filesystem>
#include <string>

namespace platform {

// The window's log on disk, beside standard error: vortalux.log in the desktop's state
// folder, kept small by rotation — once it holds maxBytes it becomes vortalux.log.1 (the one
// before is dropped) and a new one starts. Each line carries its UTC time.
class LogFile {
public:
    // $XDG_STATE_HOME/vortalux, else ~/.local/state/vortalux; empty when neither is known.
    static std::filesystem::path DefaultFolder();

    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Makes the folder if need be and appends to its vortalux.log. False (and `why`) when it
    // can't: the game then logs to standard error only.
    bool Open(const std::filesystem::path& folder, std::string& why, long maxBytes = kDefaultMaxBytes);
    bool IsOpen() const { return _file != nullptr; }
    void Write(const std::string& line);
    const std::filesystem::path& path() const { return _path; }

    static constexpr long kDefaultMaxBytes = 256 * 1024;

private:
    bool Reopen();
    void Rotate();

    std::FILE* _file = nullptr;
    std::filesystem::path _path;
    long _maxBytes = kDefaultMaxBytes;
    long _size = 0;
};

}  // namespace platform
