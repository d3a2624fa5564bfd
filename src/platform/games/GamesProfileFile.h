#pragma once
// The local games profile on disk: the file "games.sqlite3" in the data folder, apart from the
// game's own settings. It holds who signed in, the best score of each leaderboard and the
// unlocked achievements, each with the UTC date-time it happened ("yyyy-MM-dd HH:mm:ss").
//
// The whole profile is read when the file is opened; reads never touch the disk. Each change
// is written at once in its own statement; a change that can't be written is logged and
// reported as failed, and the profile in memory stays as the file has it, so the same report
// later tries again.
//
// (In the browser the profile is one storage item instead: see InItem.)
//
// A file that is not a readable profile (no database, a damaged one, a symbolic link, a log
// without its database, anything but the profile's tables as the game makes them) is moved
// aside, never deleted — renamed to "games.sqlite3.corrupt-<UTC yyyymmddThhmmssZ>" with its
// side files — and the profile starts empty. When no file can be opened at all the profile
// lives in memory for this run.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class ItemStorage;

class GamesProfileFile {
public:
    static constexpr const char* FILE_NAME = "games.sqlite3";
    // The browser's profile: one storage item (see InItem).
    static constexpr const char* ITEM = "vortalux.games";
    using LogFunction = std::function<void(const std::string&)>;

    struct Score {
        int64_t value = 0;
        std::string reachedAt;
    };
    // Everything the profile holds.
    struct Record {
        std::optional<std::string> player;
        std::string signedInAt;
        std::map<std::string, Score> scores;
        std::map<std::string, std::string> unlocked;
    };
    // Where the profile's changes are written: the SQLite file, a storage item, or nowhere.
    class Storage {
    public:
        enum class Change { Player, Score, Unlock };
        virtual ~Storage() = default;
        // Stores `next`, which differs from what is stored by this one change (of the score
        // or achievement `id`); false (and why) when nothing could be stored.
        virtual bool Write(const Record& next, Change change, const std::string& id, std::string& why) = 0;
    };

    // Never null: a profile that can't be kept on disk is kept in memory (with a log line).
    static std::unique_ptr<GamesProfileFile> Open(const std::filesystem::path& dataDir, LogFunction log);
    // A profile in memory only: for runs that must leave no file behind.
    static std::unique_ptr<GamesProfileFile> InMemory(LogFunction log);
    // The profile in the item "vortalux.games" of `storage` (the browser's localStorage), the
    // whole profile rewritten in one write at each change. A damaged item is moved aside
    // ("vortalux.games.damaged-<UTC stamp>") and the profile starts with what could still be
    // read of it; while it can't be moved, or the storage can't be read, the profile lives in
    // memory for this run. `storage` must outlive the profile.
    static std::unique_ptr<GamesProfileFile> InItem(ItemStorage& storage, LogFunction log);
    ~GamesProfileFile();
    GamesProfileFile(const GamesProfileFile&) = delete;
    GamesProfileFile& operator=(const GamesProfileFile&) = delete;

    // Empty path when the profile lives in memory only (or in a storage item).
    const std::filesystem::path& Path() const { return _path; }

    // The player who signed in on this device; nullopt before the first sign-in.
    const std::optional<std::string>& PlayerName() const { return _record.player; }
    bool SetPlayer(const std::string& name, const std::string& at);

    std::optional<Score> BestScore(const std::string& leaderboardId) const;
    // Stores the score as the leaderboard's best (the caller has checked that it is better).
    bool SetBestScore(const std::string& leaderboardId, int64_t score, const std::string& at);

    // When the achievement was unlocked; nullopt while it is locked.
    std::optional<std::string> UnlockedAt(const std::string& achievementId) const;
    // Unlocks it with that date; an achievement already unlocked keeps its first date.
    bool Unlock(const std::string& achievementId, const std::string& at);

private:
    GamesProfileFile(std::unique_ptr<Storage> storage, std::filesystem::path path, LogFunction log, Record record);
    // Writes the one change that makes `next`; the profile in memory becomes `next` only then.
    bool Store(const char* what, Record next, Storage::Change change, const std::string& id);

    std::unique_ptr<Storage> _storage;
    std::filesystem::path _path;
    LogFunction _log;
    Record _record;
};

}  // namespace platform
