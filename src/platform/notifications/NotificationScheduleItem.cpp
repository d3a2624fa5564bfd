// The schedule's form that needs no database: one storage item (the browser's), and what the
// schedule's forms share.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "engine/Log.h"
#include "platform/notifications/NotificationSchedule.h"
#include "platform/store/EntriesItem.h"
#include "platform/store/ItemStorage.h"

namespace platform {

namespace {

constexpr const char* kKind = "notifications";

// The whole text must be a number: "12" gives 12, "12x" and "" give nullopt. The empty text is
// tested first because strtoll would return 0 for it with end already on the closing zero byte. A
// number too large for long long comes back as that type's limit.
std::optional<long long> Number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    return v;
}

// The schedule in memory, written whole to its item at each change. One program uses it (the
// open page), so what is in memory is the schedule.
class ItemNotificationSchedule final : public NotificationSchedule {
public:
    ItemNotificationSchedule(ItemStorage* storage) : _storage(storage) {}

    // Reads the item's entries; false when one of them is not the schedule's.
    bool Load(const entriesitem::Entries& entries);

    std::optional<Entry> Find(int id) const override {
        auto it = _entries.find(id);
        if (it == _entries.end()) return std::nullopt;
        return it->second;
    }
    std::vector<Entry> All() const override { return Sorted([](const Entry&) { return true; }); }
    std::vector<Entry> Due(LocalTime now) const override {
        return Sorted([now](const Entry& e) { return e.status == Status::Scheduled && e.notification.fireTime <= now; });
    }
    std::optional<LocalTime> NextFireTime() const override {
        std::optional<LocalTime> next;
        for (const auto& [id, e] : _entries)
            if (e.status == Status::Scheduled && (!next || e.notification.fireTime < *next)) next = e.notification.fireTime;
        return next;
    }
    // The change stands in memory even when false says that the item could not be written; a later
    // write that succeeds stores it too, since Persist writes the whole schedule. BeginChanges and
    // EndChanges are not overridden here, so changes between them are still written one at a time.
    bool Put(const Entry& entry) override {
        _entries[entry.id] = entry;
        return Persist();
    }
    bool Remove(int id) override {
        if (_entries.erase(id) == 0) return true;
        return Persist();
    }
    bool MarkDelivered(int id, LocalTime fireTime) override {
        return SwitchStatus(id, fireTime, Status::Scheduled, Status::Delivered);
    }
    bool ReleaseDelivered(int id, LocalTime fireTime) override {
        return SwitchStatus(id, fireTime, Status::Delivered, Status::Scheduled);
    }
    void PutChannel(const NotificationService::Channel& channel) override {
        _channels[channel.id] = channel;
        Persist();
    }
    std::optional<std::string> Setting(const std::string& key) const override {
        auto it = _settings.find(key);
        if (it == _settings.end()) return std::nullopt;
        return it->second;
    }
    void SetSetting(const std::string& key, const std::string& value) override {
        _settings[key] = value;
        Persist();
    }
    const std::filesystem::path& Path() const override { return _noPath; }

private:
    // The entry of that id and fire time from one status to the other; false when it isn't there
    // in the first. Switched whatever the storage says: only this page delivers.
    bool SwitchStatus(int id, LocalTime fireTime, Status from, Status to) {
        auto it = _entries.find(id);
        // The fire time must match as well: once id 7 has been put again for 2000, a switch meant
        // for its earlier time 1000 returns false and leaves the new entry alone.
        if (it == _entries.end() || it->second.status != from || it->second.notification.fireTime != fireTime) return false;
        it->second.status = to;
        Persist();
        return true;
    }
    template <class Wanted>
    std::vector<Entry> Sorted(Wanted wanted) const {
        std::vector<Entry> out;
        for (const auto& [id, e] : _entries)
            if (wanted(e)) out.push_back(e);
        // The same order as the SQLite form's ORDER BY fire_local, id: with id 7 at 1000, id 3 at
        // 1000 and id 5 at 900 the result is 5, 3, 7.
        std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
            return a.notification.fireTime != b.notification.fireTime ? a.notification.fireTime < b.notification.fireTime
                                                                      : a.id < b.id;
        });
        return out;
    }
    entriesitem::Entries ToEntries() const;
    bool Persist();

    ItemStorage* _storage;  // null: memory only
    std::map<int, Entry> _entries;
    std::map<std::string, NotificationService::Channel> _channels;
    std::map<std::string, std::string> _settings;
    bool _failing = false;
    std::filesystem::path _noPath;
};

// Names: "n <id> <field>", "channel <id> <field>", "setting <key>".
entriesitem::Entries ItemNotificationSchedule::ToEntries() const {
    entriesitem::Entries out;
    for (const auto& [id, e] : _entries) {
        // Id 7 gives nine names, from "n 7 channel" to "n 7 status". Load looks the fields up by
        // the same words, so a field renamed here must be renamed there.
        const std::string n = "n " + std::to_string(id) + " ";
        const auto& x = e.notification;
        out[n + "channel"] = e.channel;
        out[n + "title"] = x.title;
        out[n + "text"] = x.text;
        out[n + "small_icon"] = x.smallIcon;
        out[n + "large_icon"] = x.largeIcon;
        out[n + "number"] = std::to_string(x.number);
        out[n + "auto_cancel"] = x.autoCancel ? "1" : "0";
        out[n + "fire_local"] = std::to_string(x.fireTime.time_since_epoch().count());
        out[n + "status"] = e.status == Status::Delivered ? "delivered" : "scheduled";
    }
    for (const auto& [id, c] : _channels) {
        const std::string n = "channel " + id + "\t";  // a tab ends the id: ids may hold spaces
        out[n + "name"] = c.name;
        out[n + "description"] = c.description;
        out[n + "importance"] = std::to_string(int(c.importance));
        out[n + "lock_screen"] = std::to_string(int(c.lockScreenVisibility));
    }
    for (const auto& [key, value] : _settings) out["setting " + key] = value;
    return out;
}

bool ItemNotificationSchedule::Load(const entriesitem::Entries& entries) {
    bool allOurs = true;
    // The fields of one notification arrive under separate names, so they are gathered by id first
    // and judged together afterwards. What can be read is kept even when Load returns false.
    std::map<int, std::map<std::string, std::string>> notifications;
    for (const auto& [name, value] : entries) {
        if (name.rfind("setting ", 0) == 0) {
            _settings[name.substr(8)] = value;
        } else if (name.rfind("channel ", 0) == 0 && name.find('\t') != std::string::npos) {
            // The last tab is the separator: the field names hold none, so an id with a tab in it
            // still comes back whole. For the id "daily gift" the name starts "channel daily
            // gift", and the id begins after the 8 characters of "channel ".
            const size_t tab = name.rfind('\t');
            auto& c = _channels[name.substr(8, tab - 8)];
            c.id = name.substr(8, tab - 8);
            const std::string field = name.substr(tab + 1);
            if (field == "name") c.name = value;
            else if (field == "description") c.description = value;
            else if (field == "importance") c.importance = NotificationService::Importance(Number(value).value_or(3));
            else if (field == "lock_screen") c.lockScreenVisibility = NotificationService::LockScreenVisibility(Number(value).value_or(0));
        } else if (name.rfind("n ", 0) == 0 && name.find(' ', 2) != std::string::npos) {
            // The id ends at the first space after "n ". In "n 7 small_icon" that is position 3,
            // so the id is the one character at 2 and the field starts at 4.
            const size_t space = name.find(' ', 2);
            const auto id = Number(name.substr(2, space - 2));
            // Ids are ints in memory; a larger number would be cut down by the cast and could land
            // on another entry's id.
            if (!id || *id < INT32_MIN || *id > INT32_MAX) {
                allOurs = false;
                continue;
            }
            notifications[int(*id)][name.substr(space + 1)] = value;
        } else {
            allOurs = false;
        }
    }
    for (auto& [id, fields] : notifications) {
        // fields[...] adds an empty text for a name that was not stored. So a missing number or
        // fire_local fails in Number and drops the entry, while a missing title or icon is just
        // empty. The reference to status stays valid, as inserting into a std::map moves no
        // element.
        const auto number = Number(fields["number"]);
        const auto fire = Number(fields["fire_local"]);
        const std::string& status = fields["status"];
        if (!number || !fire || (status != "scheduled" && status != "delivered")) {
            allOurs = false;  // an entry that can't be told whole is dropped
            continue;
        }
        Entry e;
        e.id = id;
        e.channel = fields["channel"];
        e.notification.title = fields["title"];
        e.notification.text = fields["text"];
        e.notification.smallIcon = fields["small_icon"];
        e.notification.largeIcon = fields["large_icon"];
        e.notification.number = int(*number);
        e.notification.autoCancel = fields["auto_cancel"] == "1";
        e.notification.fireTime = LocalTime(std::chrono::seconds(*fire));
        e.status = status == "delivered" ? Status::Delivered : Status::Scheduled;
        _entries[id] = std::move(e);
    }
    return allOurs;
}

bool ItemNotificationSchedule::Persist() {
    // Preset for a schedule without storage: the && below then skips Set, so nothing else would
    // give a reason.
    std::string why = "the schedule is kept in memory for this run";
    const bool stored = _storage && _storage->Set(ITEM, entriesitem::Encode(kKind, ToEntries()), why) == ItemStorage::Result::Ok;
    if (!stored && !_failing) engine::Log(engine::LogLevel::Warning, "notifications: could not store the schedule (" + why + "); it is kept in memory");
    if (stored && _failing) engine::Log(engine::LogLevel::Info, "notifications: the schedule is stored again");
    // Set last, so the two tests above see the result of the previous call: two failures and then
    // a success log one warning and one "stored again".
    _failing = !stored;
    return stored;
}

}  // namespace

std::unique_ptr<NotificationSchedule> NotificationSchedule::InItem(ItemStorage& storage) {
    const auto read = storage.Get(ITEM);
    if (read.result != ItemStorage::Result::Ok) {
        engine::Log(engine::LogLevel::Warning, "notifications: the browser's storage can't be read (" + read.why + "); the schedule is kept in memory");
        // Without a storage this schedule never writes, so an item that could not be read is not
        // overwritten by an empty schedule.
        return std::make_unique<ItemNotificationSchedule>(nullptr);
    }
    auto schedule = std::make_unique<ItemNotificationSchedule>(&storage);
    if (!read.text) return schedule;
    const auto decoded = entriesitem::Decode(kKind, *read.text);
    // Loaded even when Decode did not find the item whole, so that the entries it did return are
    // kept.
    const bool ours = schedule->Load(decoded.entries);
    if (decoded.whole && ours) return schedule;
    std::string movedTo, why;
    if (!MoveItemAside(storage, ITEM, movedTo, why)) {
        engine::Log(engine::LogLevel::Warning, std::string("notifications: ") + ITEM + " is damaged and could not be moved aside (" + why +
            "); the schedule is kept in memory");
        // This schedule without storage replaces the first one, whose next change would overwrite
        // the damaged item still in its place.
        auto memory = std::make_unique<ItemNotificationSchedule>(nullptr);
        memory->Load(decoded.entries);
        return memory;
    }
    engine::Log(engine::LogLevel::Warning, std::string("notifications: ") + ITEM + " is damaged (" + (decoded.whole ? "entries that are not the schedule's" : decoded.why) +
        "); moved aside to " + movedTo + "; keeping what could still be read of it");
    // What was kept is not written back here; the item gets it with the next change that is
    // stored.
    return schedule;
}

std::string FormatLocalIso(NotificationService::LocalTime t) {
    using namespace std::chrono;
    // floor puts a time before 1970 on the right day: -1 second is day -1 with 86399 seconds left,
    // giving 1969-12-31T23:59:59. For 90061 the day is 1 and 3661 seconds are left, giving
    // 1970-01-02T01:01:01.
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{t - day};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02ld:%02ld:%02ld", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), long(time.hours().count()), long(time.minutes().count()),
                  long(time.seconds().count()));
    return buf;
}

}  // namespace platform
