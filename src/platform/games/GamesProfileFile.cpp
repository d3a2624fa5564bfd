// The games profile's logic and its storages that need no database: in memory, and one
// storage item (the browser's). The SQLite file is in GamesProfileSqlite.cpp.
#include "platform/games/GamesProfileFile.h"

#include <cstdlib>

#include "platform/store/EntriesItem.h"
#include "platform/store/ItemStorage.h"

namespace platform {

namespace {

// Keeps nothing: every change is accepted.
class MemoryStorage final : public GamesProfileFile::Storage {
public:
    bool Write(const GamesProfileFile::Record&, Change, const std::string&, std::string&) override { return true; }
};

constexpr const char* kKind = "games";
// These names are the stored format: after changing one, items already written would hold entries
// FromEntries does not know and be treated as damaged.
constexpr const char* kPlayer = "player";
constexpr const char* kSignedInAt = "player signed in";
const std::string kScore = "score ";
const std::string kAchievement = "achievement ";

// Without a player neither of the two player entries is written. A score of 1200 on "weekly"
// becomes the entry "score weekly", holding "1200", a space and the date-time.
entriesitem::Entries ToEntries(const GamesProfileFile::Record& record) {
    entriesitem::Entries entries;
    if (record.player) {
        entries[kPlayer] = *record.player;
        entries[kSignedInAt] = record.signedInAt;
    }
    for (const auto& [id, score] : record.scores)
        entries[kScore + id] = std::to_string(score.value) + " " + score.reachedAt;
    for (const auto& [id, at] : record.unlocked) entries[kAchievement + id] = at;
    return entries;
}

// The record the entries hold; false when one of them is not the profile's.
bool FromEntries(const entriesitem::Entries& entries, GamesProfileFile::Record& record) {
    // A bad entry is skipped and remembered rather than ending the loop, so the good ones still
    // fill the record that InItem goes on with.
    bool allOurs = true;
    for (const auto& [name, value] : entries) {
        if (name == kPlayer) {
            record.player = value;
        } else if (name == kSignedInAt) {
            record.signedInAt = value;
        } else if (name.rfind(kScore, 0) == 0) {
            // Only the first space separates: the date-time has a space of its own and must stay
            // whole. With no space at all, number takes the entire value and the entry is refused
            // below.
            const size_t space = value.find(' ');
            char* end = nullptr;
            const std::string number = value.substr(0, space);
            const long long score = std::strtoll(number.c_str(), &end, 10);
            // Empty text needs its own test, because strtoll then leaves end on the terminator
            // just as it does after a complete number. "12x" stops at the x and is refused, and so
            // is "-5".
            if (number.empty() || *end != '\0' || score < 0 || space == std::string::npos) {
                allOurs = false;
                continue;
            }
            // The id is all that follows the prefix, so it may contain spaces itself.
            record.scores[name.substr(kScore.size())] = {score, value.substr(space + 1)};
        } else if (name.rfind(kAchievement, 0) == 0) {
            record.unlocked[name.substr(kAchievement.size())] = value;
        } else {
            allOurs = false;
        }
    }
    return allOurs;
}

// The whole profile in one item, rewritten at every change.
class ItemStorageOfProfile final : public GamesProfileFile::Storage {
public:
    explicit ItemStorageOfProfile(ItemStorage& items) : _items(items) {}
    // The change and its id go unused because the item is replaced as a whole, so next must always
    // be the complete profile.
    bool Write(const GamesProfileFile::Record& next, Change, const std::string&, std::string& why) override {
        return _items.Set(GamesProfileFile::ITEM, entriesitem::Encode(kKind, ToEntries(next)), why) ==
               ItemStorage::Result::Ok;
    }

private:
    ItemStorage& _items;
};

}  // namespace

// The constructor is private, which make_unique can't reach, hence the plain new here and in the
// other factories.
std::unique_ptr<GamesProfileFile> GamesProfileFile::InMemory(LogFunction log) {
    return std::unique_ptr<GamesProfileFile>(
        new GamesProfileFile(std::make_unique<MemoryStorage>(), {}, std::move(log), {}));
}

std::unique_ptr<GamesProfileFile> GamesProfileFile::InItem(ItemStorage& storage, LogFunction log) {
    auto say = [&log](const std::string& line) {
        if (log) log("games profile: " + line);
    };
    const auto read = storage.Get(ITEM);
    // A failed read must not pass for an empty profile: the first change would then write over
    // whatever the item holds.
    if (read.result != ItemStorage::Result::Ok) {
        say("the browser's storage can't be read (" + read.why + "); the profile is kept in memory for this run");
        return InMemory(std::move(log));
    }
    Record record;
    // No text means nothing was stored yet: the record stays empty, and the item is first written
    // at the first change.
    if (read.text) {
        const auto decoded = entriesitem::Decode(kKind, *read.text);
        const bool ours = FromEntries(decoded.entries, record);
        if (!decoded.whole || !ours) {
            std::string movedTo, why;
            // The move has to succeed before a storage for this item is handed out, since its
            // first write would replace the damaged text. When it fails, the profile in memory
            // still takes over the entries that could be read.
            if (!MoveItemAside(storage, ITEM, movedTo, why)) {
                say(std::string(ITEM) + " is damaged and could not be moved aside (" + why +
                    "); the profile is kept in memory for this run");
                auto memory = InMemory(std::move(log));
                memory->_record = std::move(record);
                return memory;
            }
            say(std::string(ITEM) + " is damaged (" + (decoded.whole ? "entries that are not the profile's" : decoded.why) +
                "); moved aside to " + movedTo + "; starting with what could still be read of it");
        }
    }
    return std::unique_ptr<GamesProfileFile>(
        new GamesProfileFile(std::make_unique<ItemStorageOfProfile>(storage), {}, std::move(log), std::move(record)));
}

GamesProfileFile::GamesProfileFile(std::unique_ptr<Storage> storage, std::filesystem::path path, LogFunction log,
                                   Record record)
    : _storage(std::move(storage)), _path(std::move(path)), _log(std::move(log)), _record(std::move(record)) {}

// Destroying the profile destroys its storage, and for the SQLite file that is when the log is
// folded in and the connection closed.
GamesProfileFile::~GamesProfileFile() = default;

// The setters come through here with a changed copy of the whole record, so a failed write has
// nothing to undo. A storage that fails without giving a reason, as a refused SQLite binding does,
// is logged as an unknown error.
bool GamesProfileFile::Store(const char* what, Record next, Storage::Change change, const std::string& id) {
    std::string why;
    if (!_storage->Write(next, change, id, why)) {
        if (_log) _log(std::string("games profile: could not store ") + what + ": " + (why.empty() ? "unknown error" : why));
        return false;
    }
    _record = std::move(next);
    return true;
}

bool GamesProfileFile::SetPlayer(const std::string& name, const std::string& at) {
    Record next = _record;
    next.player = name;
    next.signedInAt = at;
    return Store("the player", std::move(next), Storage::Change::Player, "");
}

std::optional<GamesProfileFile::Score> GamesProfileFile::BestScore(const std::string& leaderboardId) const {
    auto it = _record.scores.find(leaderboardId);
    if (it == _record.scores.end()) return std::nullopt;
    return it->second;
}

bool GamesProfileFile::SetBestScore(const std::string& leaderboardId, int64_t score, const std::string& at) {
    Record next = _record;
    next.scores[leaderboardId] = {score, at};
    return Store("a score", std::move(next), Storage::Change::Score, leaderboardId);
}

std::optional<std::string> GamesProfileFile::UnlockedAt(const std::string& achievementId) const {
    auto it = _record.unlocked.find(achievementId);
    if (it == _record.unlocked.end()) return std::nullopt;
    return it->second;
}

bool GamesProfileFile::Unlock(const std::string& achievementId, const std::string& at) {
    // A repeated unlock succeeds without a write, so callers may report the same achievement
    // again.
    if (_record.unlocked.count(achievementId)) return true;
    Record next = _record;
    next.unlocked[achievementId] = at;
    return Store("an achievement", std::move(next), Storage::Change::Unlock, achievementId);
}

}  // namespace platform
