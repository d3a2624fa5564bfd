/*
 * Checks what lies at a database's path before SQLite touches it, opens and tests connections, and
 * moves a damaged database out of the way. The path checks belong before Open, since they look at
 * file types, sizes and the header without SQLite; ReadOnly, FoldLog and QuickCheck work on a
 * connection already open. Open turns extended result codes on, which is why codes are masked with
 * 0xff before they are compared with a primary one. The checks and the move share the list
 * SIDE_FILES, so that a log or journal is treated as part of its database.
 */
#include "platform/store/SqliteFile.h"

#include "platform/store/AsideName.h"

#include "engine/SmallFileReader.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace platform::sqlitefile {
namespace fs = std::filesystem;

bool IsUnreadable(int rc) {
    // The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xff is 11, SQLITE_CORRUPT.
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return true;
        default:
            return false;
    }
}

std::string Message(sqlite3* db, int rc) {
    // sqlite3_errmsg tells of the latest call on db, so ask before making another one. Without a
    // handle, only the general words for rc are left.
    std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text + " (" + std::to_string(rc) + ")";
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    // The text is fetched before its length, because fetching may convert the value and the byte
    // count must be that of the converted text. The explicit length keeps embedded NULs; SQL NULL
    // becomes an empty string.
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr) return {};
    return {reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement, column))};
}

std::string FileUri(const fs::path& path, const char* query) {
    std::string uri = "file:";
    // Bytes are taken as unsigned so that those of non-ASCII characters land at 0x80 and above and
    // are encoded. "/a b#1" with "mode=ro" becomes "file:/a%20b%231?mode=ro"; slashes stay as they
    // are.
    for (unsigned char c : fs::absolute(path).string()) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7f) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        } else {
            uri += char(c);
        }
    }
    return uri + "?" + query;
}

int Open(const std::string& name, int flags, int busyTimeoutMs, Connection& connection, std::string& why) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    // Taken over before rc is looked at: SQLite usually hands back a handle even when opening
    // fails, and it must be closed too. Message can still read the error from it below.
    connection.reset(raw);
    if (rc != SQLITE_OK) {
        why = Message(raw, rc);
        return rc;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, busyTimeoutMs);
    return SQLITE_OK;
}

int ReadOnly(sqlite3* db, bool alone, std::string& why) {
    if (alone) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Exclusive locking keeps the log's index out of shared memory only if it is set before the
    // first read of the database, so call this right after Open.
    const int rc = sqlite3_exec(db, alone ? "PRAGMA query_only=1; PRAGMA locking_mode=EXCLUSIVE" : "PRAGMA query_only=1",
                                nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) why = Message(db, rc);
    return rc;
}

bool FoldLog(sqlite3* db, std::string& why) {
    // A passive checkpoint copies what it can without waiting for readers or writers, so part of
    // the log may remain even on success.
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc == SQLITE_OK || (rc & 0xff) == SQLITE_BUSY) return true;  // busy: a reader's turn, not a fault
    why = Message(db, rc);
    return false;
}

bool Exists(const fs::path& p) { return PathTaken(p); }

std::optional<std::string> HeaderProblem(const fs::path& path) {
    static constexpr char kMagic[] = "SQLite format 3";  // + its NUL: 16 bytes
    char header[sizeof kMagic] = {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(header, sizeof header)) return "too short for a database header";
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return "no database header";
    return std::nullopt;
}

std::optional<std::string> StrayLog(const fs::path& path) {
    std::error_code ec;
    const auto type = fs::symlink_status(path, ec).type();
    // A missing file and one of zero bytes count alike. If the size can't be read, the file is not
    // taken for empty and the search for logs is skipped.
    const bool empty = type == fs::file_type::not_found ||
                       (!ec && type == fs::file_type::regular && fs::file_size(path, ec) == 0 && !ec);
    if (!empty) return std::nullopt;
    for (const char* side : SIDE_FILES) {
        const fs::path file = path.string() + side;
        // The -shm file is passed over because it is only an index that SQLite can rebuild from
        // the log. A size that can't be read comes back as the largest value, not 0, so such a log
        // counts as not empty.
        if (std::string(side) != "-shm" && Exists(file) && (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) != 0))
            return "a " + std::string(side + 1) + " file without its database";
    }
    return std::nullopt;
}

std::optional<std::string> CheckBeforeOpening(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    // Asked before ec, which may be set for a missing path as well; the other way round, a log
    // without its database would go unnoticed.
    if (status.type() == fs::file_type::not_found) return StrayLog(path);
    if (ec) return std::nullopt;
    if (status.type() == fs::file_type::symlink) return "a symbolic link";
    if (status.type() != fs::file_type::regular) return "not a regular file";
    const auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    // Zero bytes are a valid empty database to SQLite, so the header check, which would call the
    // file too short, must not see it.
    if (size == 0) return StrayLog(path);
    return HeaderProblem(path);
}

std::optional<std::string> SideFileProblem(const fs::path& path, const char* side) {
    const fs::path file = path.string() + side;
    struct stat st{};
    // lstat looks at a link itself, not at its target, so a link to a regular file is still
    // reported.
    if (::lstat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::nullopt;
    return file.string() + " is " + engine::FileKind(st.st_mode) + ", not a file SQLite may keep beside the database";
}

std::optional<std::string> SideFilesProblem(const fs::path& path) {
    for (const char* side : SIDE_FILES)
        if (auto problem = SideFileProblem(path, side)) return problem;
    return std::nullopt;
}

int QuickCheck(sqlite3* db, std::string& why) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &raw, nullptr);
    Statement statement(raw);
    if (rc == SQLITE_OK) rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        // A whole database gives the single row "ok"; otherwise the rows are findings, and only
        // the first is passed on.
        const std::string result = ColumnText(raw, 0);
        if (result == "ok") return SQLITE_OK;
        why = "integrity check: " + result;
        return SQLITE_CORRUPT;
    }
    why = Message(db, rc);
    // SQLITE_DONE here means that no row came at all; it is turned into an error so that the
    // caller doesn't take it for a result.
    return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
}

namespace {

std::string Errno(int errnum) { return std::error_code(errnum, std::generic_category()).message(); }

}  // namespace

bool MoveAside(const fs::path& path, std::string& movedTo, std::string& why) {
    // A name taken between the look and the move is looked for again, a few times at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string failure;
        // A name is free only if it is free with every side suffix too: a leftover "-wal" at the
        // new name would otherwise block the move halfway or join the wrong database.
        const std::string target = AsideName(path.string(), "corrupt", [](const std::string& name, std::string& lookWhy) {
            NameState state = StateOfPath(name, lookWhy);
            for (const char* side : SIDE_FILES)
                if (state == NameState::Free) state = StateOfPath(name + side, lookWhy);
            return state;
        }, failure);
        if (target.empty()) {
            why = "no free name beside " + path.string() + " to move it to: " + failure;
            return false;
        }
        // The database itself may be missing while a log or journal remains; then only those are
        // moved.
        if (Exists(path)) {
            const int error = RenameNoReplace(path, target);
            // Another name can be tried only here, while nothing has moved yet. Once the database
            // is at target, its side files must follow to that same name to open with it.
            if (error == EEXIST) continue;
            if (error != 0) {
                why = "could not rename " + path.string() + ": " + Errno(error);
                return false;
            }
        }
        for (const char* side : SIDE_FILES) {
            const std::string from = path.string() + side;
            if (!Exists(from)) continue;
            if (const int error = RenameNoReplace(from, target + side); error != 0) {
                // A stale journal beside a fresh database could be played into it: stop here.
                why = "could not rename " + from + ": " + Errno(error);
                return false;
            }
        }
        // Set only when the whole set has moved, so a filled movedTo names a complete one.
        movedTo = target;
        return true;
    }
    why = "every name beside " + path.string() + " was taken as it was moved";
    return false;
}

}  // namespace platform::sqlitefile
