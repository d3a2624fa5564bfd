/*
 * Keeps notifications in a schedule and shows the due ones once the player has agreed in a dialog
 * built here. Update looks at the schedule at most once per clock second and calls DeliverDue,
 * which claims an entry, shows it, and on failure releases the claim and puts the entry on hold.
 * _answer is the player's choice, empty until there is one; it is saved in the schedule's settings
 * and decides whether due entries are shown. Scheduling and cancelling clear _nextCheck, so the
 * next Update looks at once.
 */
#include "platform/notifications/LocalNotificationService.h"

#include "engine/Resources.h"
#include "engine/Json.h"
#include "engine/Log.h"

namespace platform {

namespace {

constexpr const char* kPermissionKey = "permission";
constexpr const char* kDialogFont = "Fonts/Exo2-Bold";

engine::ElementPtr Box(const std::string& name, engine::Vec2 size, engine::Color color) {
    auto e = engine::Element::Create(name);
    auto& image = e->image.emplace();
    image.size = size;
    image.color = color;
    return e;
}

engine::ElementPtr Text(const std::string& name, const std::string& text, int size, engine::Color color,
                        engine::Vec2 box) {
    auto e = engine::Element::Create(name);
    auto& label = e->label.emplace();
    label.font = kDialogFont;
    label.text = text;
    label.fontSize = size;
    label.bestFit = true;
    label.bestFitMax = size;
    label.color = color;
    label.size = box;
    return e;
}

}  // namespace

LocalNotificationService::LocalNotificationService(std::unique_ptr<NotificationSchedule> schedule,
                                                       const Clock& clock, PermissionMode mode)
    : _schedule(std::move(schedule)), _clock(&clock), _mode(mode) {
    // The fixed modes set the answer without reading the stored one. Otherwise _answer stays empty
    // when nothing is stored, which is what lets RequestPermission ask; a stored text other than
    // "allowed" counts as a refusal.
    if (mode == PermissionMode::Allowed) _answer = true;
    else if (mode == PermissionMode::Denied || mode == PermissionMode::Off) _answer = false;
    else if (auto remembered = _schedule->Setting(kPermissionKey)) _answer = *remembered == "allowed";
}

LocalNotificationService::~LocalNotificationService() {
    // The overlay hangs in the layer's tree and its buttons hold this pointer, so it must not
    // outlive the service.
    if (_dialog) _dialog->Destroy();
}

NotificationService::LocalTime LocalNotificationService::LocalNow() const {
    // Rounds down to whole seconds: 10:00:00.9 counts as 10:00:00.
    return LocalTime(std::chrono::floor<std::chrono::seconds>(_clock->LocalNow().time_since_epoch()));
}

void LocalNotificationService::RegisterNotificationChannel(const Channel& channel) { _schedule->PutChannel(channel); }

NotificationService::Status LocalNotificationService::CheckScheduledNotificationStatus(int id) const {
    const auto entry = _schedule->Find(id);
    return entry ? entry->status : Status::Undetermined;
}

void LocalNotificationService::CancelNotification(int id) {
    _schedule->Remove(id);
    _notifier.Close(id);
    _nextCheck.reset();
}

void LocalNotificationService::Schedule(int id, const Notification& n, const std::string& channel) {
    NotificationSchedule::Entry entry{id, channel, n, Status::Scheduled};
    _schedule->Put(entry);
    _nextCheck.reset();
}

void LocalNotificationService::SendNotificationWithExplicitID(const Notification& n, const std::string& channel,
                                                                int id) {
    Schedule(id, n, channel);
}

void LocalNotificationService::UpdateScheduledNotification(int id, const Notification& n,
                                                             const std::string& channel) {
    // Only a notification still waiting can be updated; anything else is a new one.
    Schedule(id, n, channel);
}

void LocalNotificationService::RequestPermission() {
    // Tests whether there is an answer, not whether it was yes: a refusal ends here too, and only
    // AskPermissionAgain opens the dialog after one.
    if (_answer) return;  // asked once: the answer is remembered
    ShowDialog();
}

void LocalNotificationService::AskPermissionAgain() { ShowDialog(); }

NotificationService::Permission LocalNotificationService::PermissionStatus() const {
    return Combined(bool(_dialog), _answer, _notifier.SystemPermission());
}

NotificationService::Permission LocalNotificationService::Combined(bool dialogOpen, std::optional<bool> playersAnswer,
                                                                       SystemNotifier::Permission system) {
    // The order matters. An open dialog outranks an earlier answer, so asking again after a
    // refusal reads as pending, and the system's permission counts only after the player's yes.
    if (dialogOpen) return Permission::RequestPending;
    if (!playersAnswer) return Permission::NotRequested;
    if (!*playersAnswer) return Permission::Denied;
    switch (system) {
        case SystemNotifier::Permission::Granted: return Permission::Allowed;
        case SystemNotifier::Permission::Asking: return Permission::RequestPending;
        case SystemNotifier::Permission::Refused: break;
    }
    // Refused or dismissed by the system: the settings keep their way back to the question.
    return Permission::Denied;
}

void LocalNotificationService::ShowDialog() {
    // One question at a time: a second request while the dialog is open changes nothing.
    if (_dialog) return;
    if (!_layer) {
        // _answer is left as it was, so a first question can still be asked once there is a layer.
        engine::LogOnce(engine::LogLevel::Warning, "notifications: no screen to ask for the permission on");
        return;
    }
    const engine::Color dark{0.13f, 0.13f, 0.16f, 1};
    auto overlay = Box(DIALOG, {20000, 20000}, {0, 0, 0, 0.55f});  // covers any screen; takes every tap behind it
    auto panel = Box("Permission Panel", {520, 340}, {0.97f, 0.97f, 0.98f, 1});
    overlay->AddChild(panel);
    auto question = Text("Permission Question", QUESTION, 32, dark, {440, 130});
    question->position = {0, 85};
    panel->AddChild(question);

    auto button = [&](const char* name, const char* caption, float y, engine::Color fill, engine::Color ink,
                      bool allowed) {
        auto b = Box(name, {440, 72}, fill);
        b->position = {0, y};
        auto& button = b->button.emplace();
        // The handler keeps its own copy of allowed, since it runs long after this function has
        // returned.
        button.onClick = [this, allowed] { Answer(allowed); };
        button.isBack = !allowed;  // the back key leaves the question as a refusal, as a phone's does
        auto text = Text(std::string(name) + " Text", caption, 30, ink, {420, 72});
        b->AddChild(text);
        panel->AddChild(b);
    };
    // The two buttons sit 87 apart and are 72 high, which leaves a gap of 15 between them.
    button(ALLOW_BUTTON, "ALLOW", -35, {0.15f, 0.42f, 0.86f, 1}, {1, 1, 1, 1}, true);
    button(DONT_ALLOW_BUTTON, "DON'T ALLOW", -122, {0.86f, 0.87f, 0.9f, 1}, dark, false);
    _layer->AddChild(overlay);
    // From here the question counts as open, and PermissionStatus reports RequestPending until
    // Answer resets this.
    _dialog = overlay;
}

// Both buttons end here. The choice is stored as well as kept in memory, so a later run that reads
// the setting doesn't ask again, and the system is asked only after a yes.
void LocalNotificationService::Answer(bool allowed) {
    _answer = allowed;
    _schedule->SetSetting(kPermissionKey, allowed ? "allowed" : "denied");
    if (allowed) _notifier.AskSystemPermission();
    engine::Log(engine::LogLevel::Info, std::string("notifications: the player ") + (allowed ? "allowed" : "did not allow") +
                                            " notifications in the game's dialog");
    if (_dialog) _dialog->Destroy();
    _dialog.Reset();
}

std::string LocalNotificationService::IconPath(const Notification& n) const {
    // The large icon is preferred; a name without a file falls through to the small one, and an
    // empty result means no icon.
    for (const std::string& name : {n.largeIcon, n.smallIcon}) {
        if (name.empty()) continue;
        const auto path = engine::Resources::Root() / "Icons" / (name + ".svg");
        std::error_code ec;
        // The error_code forms keep a missing or unreadable path from throwing. The path is made
        // absolute because the notification daemon is another process with its own working
        // directory.
        if (std::filesystem::is_regular_file(path, ec)) return std::filesystem::absolute(path, ec).string();
    }
    return "";
}

// Returns the entries shown and, in Off mode, those dropped unshown, both marked Delivered.
// Entries on hold or claimed by another program are left out.
std::vector<NotificationSchedule::Entry> LocalNotificationService::DeliverDue() {
    std::vector<NotificationSchedule::Entry> delivered;
    const LocalTime now = LocalNow();
    for (auto& entry : _schedule->Due(now)) {
        const LocalTime fireTime = entry.notification.fireTime;
        const std::string what = "notification " + std::to_string(entry.id) + " \"" + entry.notification.title + "\"";
        // A hold counts only for the fire time it was made for, so a notification rescheduled to
        // another time is tried at once.
        if (auto held = _held.find(entry.id); held != _held.end() && held->second.fireTime == fireTime && now < held->second.until)
            continue;  // not shown a moment ago: tried again later
        if (_mode == PermissionMode::Off) {
            if (!_schedule->MarkDelivered(entry.id, fireTime)) continue;  // another program did
            engine::Log(engine::LogLevel::Info, "notifications: " + what + " dropped unshown: notifications are off");
        } else if (_answer != true) {
            // An empty _answer differs from true as well, so an unanswered question holds entries
            // just as a refusal does. Nothing is claimed here, so the entry stays due in the
            // schedule.
            Hold(entry, "is due but not shown: notifications are not allowed; kept until they are");
            continue;
        } else {
            // Claimed before it is shown: programs sharing the schedule could otherwise both show
            // it, each finding it still waiting.
            if (!_schedule->MarkDelivered(entry.id, fireTime)) continue;  // another program shows it
            std::string why;
            const bool shown = _show ? _show(entry, why)
                                     : _notifier.Show(entry.id, entry.notification.title, entry.notification.text,
                                                      IconPath(entry.notification), why);
            if (!shown) {
                // Gives the claim back, or the entry would stay marked as delivered though nobody
                // saw it.
                _schedule->ReleaseDelivered(entry.id, fireTime);
                Hold(entry, "not shown (" + why + "); kept to be shown later");
                continue;
            }
        }
        _held.erase(entry.id);
        entry.status = Status::Delivered;
        delivered.push_back(std::move(entry));
    }
    _nextCheck.reset();
    return delivered;
}

void LocalNotificationService::Hold(const NotificationSchedule::Entry& entry, const std::string& why) {
    const LocalTime fireTime = entry.notification.fireTime;
    Held& held = _held[entry.id];
    // A new fire time starts a fresh record, so its first failure is logged again. For the same
    // fire time only the retry moment moves on, and the warning appears once instead of at each
    // retry.
    if (held.fireTime != fireTime) held = Held{fireTime, {}, false};
    held.until = LocalNow() + RETRY_AFTER;
    if (held.logged) return;
    held.logged = true;
    engine::Log(engine::LogLevel::Warning, "notifications: notification " + std::to_string(entry.id) + " \"" +
                                               entry.notification.title + "\" " + why);
}

void LocalNotificationService::Update() {
    // Looks at the schedule once a second of the clock: another program may change it too.
    const LocalTime now = LocalNow();
    // With whole seconds, a look at 10:00:00 sets the next to 10:00:01, and further calls within
    // that second return here without touching the schedule.
    if (_nextCheck && now < *_nextCheck) return;
    _nextCheck = now + std::chrono::seconds(1);
    const auto next = _schedule->NextFireTime();
    if (next && *next <= now) DeliverDue();
    // Set again because DeliverDue clears it; otherwise the very next call would query the
    // schedule once more.
    _nextCheck = now + std::chrono::seconds(1);
}

std::string LocalNotificationService::ListJson() const { return ListJson(_schedule->All()); }

// Writes one object per line. An empty list gives "[]" and a newline, as first is still true at
// the end. A status other than Delivered is written as "scheduled".
std::string LocalNotificationService::ListJson(const std::vector<NotificationSchedule::Entry>& entries) {
    std::string out = "[";
    bool first = true;
    for (const auto& e : entries) {
        out += first ? "\n" : ",\n";
        first = false;
        const auto& n = e.notification;
        out += "  {\"id\": " + std::to_string(e.id) + ", \"channel\": \"" + engine::JsonEscape(e.channel) +
               "\", \"title\": \"" + engine::JsonEscape(n.title) + "\", \"text\": \"" + engine::JsonEscape(n.text) +
               "\", \"fireTime\": \"" + FormatLocalIso(n.fireTime) + "\", \"number\": " + std::to_string(n.number) +
               ", \"status\": \"" + (e.status == Status::Delivered ? "delivered" : "scheduled") + "\"}";
    }
    out += first ? "]\n" : "\n]\n";
    return out;
}

}  // namespace platform
