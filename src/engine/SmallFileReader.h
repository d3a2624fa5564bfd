#pragma once
// Reading the small files the program keeps beside its data (settings, cached answers and
// pictures) so that no file put in their place can stall or flood it: a FIFO or a device
// is never waited on, and an oversized file is never read.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <sys/types.h>
#include <string>

namespace engine {

inline constexpr size_t SETTINGS_FILE_LIMIT = 64 * 1024;  // a settings file of the desktop

struct SmallFile {
    enum class Status { Read, Missing, NotRegular, TooLarge, Unreadable };
    Status status = Status::Missing;
    std::string bytes;  // the whole file, when Read
    std::string why;    // otherwise, for a log line: what the file is and why it is not read
    bool ok() const { return status == Status::Read; }
    // A file that is there but not used: worth a log line (a missing one is not).
    bool refused() const { return status != Status::Read && status != Status::Missing; }
};

// Whether a symbolic link at the path is read through. The files of the game's own data and
// cache folders refuse one (it would have the game read, as its own, a file it never wrote);
// a file the player names or keeps elsewhere (a script, the window's settings) may be one.
enum class Links { Follow, Refuse };

// What a file that is no regular file is, for a log line: "a symbolic link", "a FIFO", "a
// folder", a device or socket, else "not a regular file" (st_mode as lstat gives it).
const char* FileKind(mode_t mode);

// The whole file when it is a regular file of at most maxBytes: checked before it is opened
// (a FIFO or device is not opened at all), opened without blocking, checked again on the
// opened descriptor, its size checked before reading, and never more than maxBytes read
// even when it grows meanwhile. With Links::Refuse a link is NotRegular and never opened.
SmallFile ReadSmallFile(const std::filesystem::path& path, size_t maxBytes, Links links = Links::Follow);

// The same checks for a file read piece by piece: an open stream ("rb") positioned at its
// start, or null with why set (empty why: the file is not there).
std::FILE* OpenSmallFile(const std::filesystem::path& path, size_t maxBytes, std::string& why, Links links = Links::Follow);

}  // namespace engine
