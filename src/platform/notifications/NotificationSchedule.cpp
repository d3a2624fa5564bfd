/*
 * Keeps notifications, channels and settings in an SQLite file that several programs may open at
 * once. Open and OpenExisting have the file checked against ScheduleLayout and hand its connection
 * to a SqliteNotificationSchedule. Its reads and row changes go through a short-lived Statement,
 * which borrows a prepared statement from the StatementCache and resets it when it goes out of
 * scope. Changes commit one by one, or together between BeginChanges and the matching EndChanges.
 * The destructor commits what is still open, finalizes the statements and folds the log before the
 * connection closes.
 */
#include "platform/notifications/NotificationSchedule.h"

#include <sqlite3.h>

#include <cstdio>
#include <system_error>
#include <unordered_map>

#include "engine/Log.h"
#include "platform/store/CheckedSqliteFile.h"
#include "platform/store/SqliteFile.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The opening and every change wait up to two seconds for another program's write.
constexpr int kBusyTimeoutMs = 2000;

// Whatever is not Delivered is written as "scheduled". Due and NextFireTime spell that word in
// their SQL, so a change here must be made there too.
const char* StatusText(NotificationService::Status s) {
    return s == NotificationService::Status::Delivered ? "delivered" : "scheduled";
}

NotificationService::Status StatusFrom(const std::string& text) {
    return text == "delivered" ? NotificationService::Status::Delivered : NotificationService::Status::Scheduled;
}

// The schedule's statements, each prepared once: the game reads and writes some forty rows at
// every start and every trip to the background.
class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : _db(db) {}
    ~StatementCache() { Clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statement of sql, ready to bind; nullptr (logged) when it can't be prepared.
    sqlite3_stmt* Get(const std::string& sql) {
        // The key is the whole SQL text, so two live Statements of one text would share one
        // sqlite3_stmt and disturb each other's bindings and position. The first must go out of
        // scope before the second is made.
        if (auto it = _prepared.find(sql); it != _prepared.end()) return it->second;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            engine::Log(engine::LogLevel::Warning, std::string("notifications: ") + sqlite3_errmsg(_db));
            sqlite3_finalize(s);
            return nullptr;
        }
        return _prepared[sql] = s;
    }
    void Clear() {
        for (auto& [sql, s] : _prepared) sqlite3_finalize(s);
        _prepared.clear();
    }
    sqlite3* db() const { return _db; }

private:
    sqlite3* _db;
    std::unordered_map<std::string, sqlite3_stmt*> _prepared;
};

// One use of a cached statement: bound, stepped, and reset for its next use at the end.
class Statement {
public:
    // A failed prepare leaves _s null: Bind then does nothing, and Row and Done return false.
    // Text, Int and IsNull may be called only after Row returned true.
    Statement(StatementCache& cache, const std::string& sql) : _db(cache.db()), _s(cache.Get(sql)) {}
    // The reset ends the read even when the caller stopped after the first row, as Find does;
    // otherwise it would stay open on the file. Clearing the bindings frees the copied texts.
    ~Statement() {
        if (!_s) return;
        sqlite3_reset(_s);
        sqlite3_clear_bindings(_s);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return _s != nullptr; }

    // i counts from 1, while the columns in Text and Int count from 0. TRANSIENT makes SQLite copy
    // the text at once, so a temporary may be gone before the step.
    Statement& Bind(int i, const std::string& text) {
        if (_s) sqlite3_bind_text64(_s, i, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        return *this;
    }
    Statement& Bind(int i, int64_t v) {
        if (_s) sqlite3_bind_int64(_s, i, v);
        return *this;
    }
    // The end of the rows and a failure both give false; only the failure is logged.
    bool Row() {
        if (!_s) return false;
        const int rc = sqlite3_step(_s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) engine::Log(engine::LogLevel::Warning, std::string("notifications: ") + sqlite3_errmsg(_db));
        return rc == SQLITE_ROW;
    }
    // For statements that return no rows. True says that the statement ran, not that it touched a
    // row.
    bool Done() {
        if (!_s) return false;
        const int rc = sqlite3_step(_s);
        if (rc != SQLITE_DONE) engine::Log(engine::LogLevel::Warning, std::string("notifications: ") + sqlite3_errmsg(_db));
        return rc == SQLITE_DONE;
    }
    // The text is fetched before its length: sqlite3_column_text may convert the value, and the
    // byte count must be that of the converted form. NULL becomes an empty string.
    std::string Text(int c) const {
        const auto* t = sqlite3_column_text(_s, c);
        return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(_s, c))) : std::string();
    }
    int64_t Int(int c) const { return sqlite3_column_int64(_s, c); }
    bool IsNull(int c) const { return sqlite3_column_type(_s, c) == SQLITE_NULL; }

private:
    sqlite3* _db;
    sqlite3_stmt* _s = nullptr;
};

// ReadEntry reads these columns by position, so the order here and the indexes there must change
// together. The trailing space lets callers append WHERE or ORDER BY directly.
constexpr const char* kColumns =
    "SELECT id, channel, title, text, small_icon, large_icon, number, auto_cancel, fire_local, status "
    "FROM notifications ";

NotificationSchedule::Entry ReadEntry(const Statement& s) {
    NotificationSchedule::Entry e;
    e.id = int(s.Int(0));
    e.channel = s.Text(1);
    e.notification.title = s.Text(2);
    e.notification.text = s.Text(3);
    e.notification.smallIcon = s.Text(4);
    e.notification.largeIcon = s.Text(5);
    e.notification.number = int(s.Int(6));
    e.notification.autoCancel = s.Int(7) != 0;
    e.notification.fireTime = NotificationService::LocalTime(std::chrono::seconds(s.Int(8)));
    e.status = StatusFrom(s.Text(9));
    return e;
}

// LocalTime counts whole seconds, so the count goes into fire_local as it is: 1970-01-02 00:00
// local time is 86400.
int64_t Seconds(NotificationService::LocalTime t) { return t.time_since_epoch().count(); }

}  // namespace

// The schedule in its SQLite file.
class SqliteNotificationSchedule final : public NotificationSchedule {
public:
    SqliteNotificationSchedule(sqlitefile::Connection connection, fs::path path)
        : _connection(std::move(connection)), _db(_connection.get()), _path(std::move(path)), _statements(_db) {}
    ~SqliteNotificationSchedule() override {
        // Changes still open are committed, not dropped. Setting the depth to 1 makes this
        // EndChanges the outermost one; from a depth of 3 a plain call would only count down to 2
        // and write nothing.
        if (_changesDepth > 0) {
            _changesDepth = 1;
            EndChanges();
        }
        _statements.Clear();
        if (std::string why; !sqlitefile::FoldLog(_db, why))
            engine::Log(engine::LogLevel::Warning, "notifications: could not fold the log into " + _path.string() + " at closing (" + why +
                "); it stays beside the file and is folded in at the next start");
    }
    SqliteNotificationSchedule(const SqliteNotificationSchedule&) = delete;
    SqliteNotificationSchedule& operator=(const SqliteNotificationSchedule&) = delete;

    std::optional<Entry> Find(int id) const override;
    std::vector<Entry> All() const override;
    std::vector<Entry> Due(LocalTime now) const override;
    std::optional<LocalTime> NextFireTime() const override;
    bool Put(const Entry& entry) override;
    bool Remove(int id) override;
    bool MarkDelivered(int id, LocalTime fireTime) override;
    bool ReleaseDelivered(int id, LocalTime fireTime) override;
    void PutChannel(const NotificationService::Channel& channel) override;
    std::optional<std::string> Setting(const std::string& key) const override;
    void SetSetting(const std::string& key, const std::string& value) override;
    void BeginChanges() override;
    bool EndChanges() override;
    const fs::path& Path() const override { return _path; }

private:
    // The entry of that id and fire time from one status to the other; false when it isn't there
    // in the first.
    bool SwitchStatus(int id, LocalTime fireTime, Status from, Status to);

    sqlitefile::Connection _connection;  // first: closed after the statements are finalized
    sqlite3* _db;
    fs::path _path;
    int _changesDepth = 0;
    // Mutable because const reads such as Find and Due also prepare their statements at first use.
    mutable StatementCache _statements;
};

namespace {

// The schedule's tables, as the game makes them, with the statements it runs on each.
const sqlitefile::Layout& ScheduleLayout() {
    // Built at the first call and shared by both ways of opening. The columns are repeated in
    // kColumns, ReadEntry and Put, so a new one must be added in all of them.
    static const sqlitefile::Layout layout{
        {{"notifications",
          "CREATE TABLE notifications(id INTEGER PRIMARY KEY, channel TEXT NOT NULL, title TEXT NOT NULL,"
          " text TEXT NOT NULL, small_icon TEXT NOT NULL, large_icon TEXT NOT NULL, number INTEGER NOT NULL,"
          " auto_cancel INTEGER NOT NULL, fire_local INTEGER NOT NULL, status TEXT NOT NULL)",
          {"SELECT id, channel, title, text, small_icon, large_icon, number, auto_cancel, fire_local, status "
           "FROM notifications",
           "INSERT OR REPLACE INTO notifications(id, channel, title, text, small_icon, large_icon, number, auto_cancel,"
           " fire_local, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"}},
         {"channels",
          "CREATE TABLE channels(id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT NOT NULL,"
          " importance INTEGER NOT NULL, lock_screen INTEGER NOT NULL)",
          {"SELECT id, name, description, importance, lock_screen FROM channels",
           "INSERT OR REPLACE INTO channels(id, name, description, importance, lock_screen) VALUES (?, ?, ?, ?, ?)"}},
         {"settings", "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
          {"SELECT key, value FROM settings", "INSERT OR REPLACE INTO settings(key, value) VALUES (?, ?)"}}},
        {},
        kBusyTimeoutMs,
        kBusyTimeoutMs};
    return layout;
}

// The schedule prepares its statements as it first runs them and reads nothing ahead.
sqlitefile::OpenStatus NothingToLoad(sqlite3*, std::string&) { return sqlitefile::OpenStatus::Ok; }

}  // namespace

// why is filled only when a file is there but can't be opened; for a missing file it keeps what
// the caller had in it, so the two nullptr results can be told apart.
std::unique_ptr<NotificationSchedule> NotificationSchedule::OpenExisting(const fs::path& dataDir, std::string* why) {
    const fs::path path = dataDir / FILE_NAME;
    if (!sqlitefile::Exists(path)) return nullptr;
    sqlitefile::Opened opened = sqlitefile::OpenChecked(path, ScheduleLayout(), NothingToLoad);
    if (opened.status != sqlitefile::OpenStatus::Ok) {
        if (why) *why = path.string() + ": " + opened.why;
        return nullptr;
    }
    return std::make_unique<SqliteNotificationSchedule>(std::move(opened.connection), path);
}

std::unique_ptr<NotificationSchedule> NotificationSchedule::Open(const fs::path& dataDir) {
    std::error_code ec;
    // ec keeps this from throwing; whether there is a schedule is decided by the opening below.
    fs::create_directories(dataDir, ec);
    const fs::path path = dataDir / FILE_NAME;
    auto say = [](const std::string& line) { engine::Log(engine::LogLevel::Info, "notifications: " + line); };
    sqlitefile::Opened opened =
        sqlitefile::OpenRecovering(path, ScheduleLayout(), NothingToLoad, {"schedule", "an empty schedule", say, nullptr});
    if (opened.status != sqlitefile::OpenStatus::Ok) {
        say("cannot open " + path.string() + " (" + opened.why + ")");
        return nullptr;
    }
    for (const std::string& note : opened.notes) say(note);
    return std::make_unique<SqliteNotificationSchedule>(std::move(opened.connection), path);
}

void SqliteNotificationSchedule::BeginChanges() {
    // Begin, Begin, End, End takes the depth through 1, 2, 1, 0: BEGIN runs at the first call and
    // COMMIT at the last. The depth is counted even when BEGIN fails, so the pairs still match.
    if (_changesDepth++ > 0) return;
    // IMMEDIATE: the write lock is taken now (waiting for another program's write as any
    // change does), so no change inside can find the file taken by another writer.
    char* error = nullptr;
    if (sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, &error) != SQLITE_OK)
        engine::Log(engine::LogLevel::Warning, std::string("notifications: the changes are written one by one: ") + (error ? error : "?"));
    sqlite3_free(error);
}

bool SqliteNotificationSchedule::EndChanges() {
    // An inner call returns true before anything is committed; only the outermost one can tell
    // whether the changes were written. A call without a matching BeginChanges does nothing.
    if (_changesDepth == 0 || --_changesDepth > 0) return true;
    if (sqlite3_get_autocommit(_db)) return true;  // no transaction began: each change was written
    char* error = nullptr;
    if (sqlite3_exec(_db, "COMMIT", nullptr, nullptr, &error) == SQLITE_OK) return true;
    engine::Log(engine::LogLevel::Warning, std::string("notifications: the changes could not be written: ") + (error ? error : "?"));
    sqlite3_free(error);
    // A failed COMMIT, for instance on a busy file, can leave the transaction open. Rolling back
    // releases the write lock and lets the next BeginChanges start afresh.
    sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

std::optional<NotificationSchedule::Entry> SqliteNotificationSchedule::Find(int id) const {
    Statement s(_statements, (std::string(kColumns) + "WHERE id = ?"));
    s.Bind(1, int64_t(id));
    if (!s.Row()) return std::nullopt;
    return ReadEntry(s);
}

std::vector<NotificationSchedule::Entry> SqliteNotificationSchedule::All() const {
    Statement s(_statements, (std::string(kColumns) + "ORDER BY fire_local, id"));
    std::vector<Entry> out;
    while (s.Row()) out.push_back(ReadEntry(s));
    return out;
}

std::vector<NotificationSchedule::Entry> SqliteNotificationSchedule::Due(LocalTime now) const {
    // An entry is due in its very second: with now at 1000, fire times 900 and 1000 are returned
    // and 1001 is not. The rows are copied out, so the caller may change entries while it walks
    // the list.
    Statement s(_statements,
                (std::string(kColumns) + "WHERE status = 'scheduled' AND fire_local <= ? ORDER BY fire_local, id"));
    s.Bind(1, Seconds(now));
    std::vector<Entry> out;
    while (s.Row()) out.push_back(ReadEntry(s));
    return out;
}

std::optional<NotificationSchedule::LocalTime> SqliteNotificationSchedule::NextFireTime() const {
    Statement s(_statements, "SELECT MIN(fire_local) FROM notifications WHERE status = 'scheduled'");
    // MIN over no rows still gives one row, holding NULL. Without the IsNull check a schedule with
    // nothing waiting would report the fire time 0, in 1970.
    if (!s.Row() || s.IsNull(0)) return std::nullopt;
    return LocalTime(std::chrono::seconds(s.Int(0)));
}

bool SqliteNotificationSchedule::Put(const Entry& e) {
    // REPLACE drops the row already held by that id, so the status is written anew as well: a
    // delivered id put as Scheduled can become due again.
    Statement s(_statements,
                "INSERT OR REPLACE INTO notifications(id, channel, title, text, small_icon, large_icon, number,"
                " auto_cancel, fire_local, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const auto& n = e.notification;
    s.Bind(1, int64_t(e.id)).Bind(2, e.channel).Bind(3, n.title).Bind(4, n.text).Bind(5, n.smallIcon);
    s.Bind(6, n.largeIcon).Bind(7, int64_t(n.number)).Bind(8, int64_t(n.autoCancel ? 1 : 0));
    s.Bind(9, Seconds(n.fireTime)).Bind(10, std::string(StatusText(e.status)));
    return s.Done();
}

bool SqliteNotificationSchedule::Remove(int id) {
    Statement s(_statements, "DELETE FROM notifications WHERE id = ?");
    s.Bind(1, int64_t(id));
    // Also true when there was no such id; false means that the DELETE itself failed.
    return s.Done();
}

bool SqliteNotificationSchedule::MarkDelivered(int id, LocalTime fireTime) {
    return SwitchStatus(id, fireTime, Status::Scheduled, Status::Delivered);
}

bool SqliteNotificationSchedule::ReleaseDelivered(int id, LocalTime fireTime) {
    return SwitchStatus(id, fireTime, Status::Delivered, Status::Scheduled);
}

bool SqliteNotificationSchedule::SwitchStatus(int id, LocalTime fireTime, Status from, Status to) {
    // Test and change are one UPDATE, so of two programs marking the same entry only one still
    // finds the old status. The fire time covers a reschedule in between: if id 7 was due at 1000
    // and has been put again for 2000, marking it for 1000 matches no row.
    Statement s(_statements, "UPDATE notifications SET status = ? WHERE id = ? AND status = ? AND fire_local = ?");
    s.Bind(1, std::string(StatusText(to))).Bind(2, int64_t(id)).Bind(3, std::string(StatusText(from)));
    s.Bind(4, Seconds(fireTime));
    // Done comes first: sqlite3_changes tells of the last completed change, so after a failed
    // UPDATE it would give the count of an earlier one. The id is unique, so the count here is 0
    // or 1.
    return s.Done() && sqlite3_changes(_db) == 1;
}

void SqliteNotificationSchedule::PutChannel(const NotificationService::Channel& c) {
    // The game registers its channel at every start: a channel kept as it is costs no write.
    {
        // The inner block resets this SELECT before the write below starts. All five values are
        // compared, so a new name or importance alone is enough to write the row again.
        Statement kept(_statements, "SELECT 1 FROM channels WHERE id = ? AND name = ? AND description = ? AND importance = ?"
                            " AND lock_screen = ?");
        kept.Bind(1, c.id).Bind(2, c.name).Bind(3, c.description).Bind(4, int64_t(c.importance));
        kept.Bind(5, int64_t(c.lockScreenVisibility));
        if (kept.Row()) return;
    }
    Statement s(_statements,
                "INSERT OR REPLACE INTO channels(id, name, description, importance, lock_screen) VALUES (?, ?, ?, ?, ?)");
    s.Bind(1, c.id).Bind(2, c.name).Bind(3, c.description).Bind(4, int64_t(c.importance));
    s.Bind(5, int64_t(c.lockScreenVisibility));
    s.Done();
}

std::optional<std::string> SqliteNotificationSchedule::Setting(const std::string& key) const {
    Statement s(_statements, "SELECT value FROM settings WHERE key = ?");
    s.Bind(1, key);
    // A missing key gives nullopt, which differs from a key stored with an empty text.
    if (!s.Row()) return std::nullopt;
    return s.Text(0);
}

void SqliteNotificationSchedule::SetSetting(const std::string& key, const std::string& value) {
    Statement s(_statements, "INSERT OR REPLACE INTO settings(key, value) VALUES (?, ?)");
    s.Bind(1, key).Bind(2, value);
    s.Done();
}

}  // namespace platform
