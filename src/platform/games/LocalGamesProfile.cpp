/*
 * Carries out most requests when they are made, changing the profile file and the signed-in flag
 * there and then, and puts only the handler off: Later queues it and the Delivery component on the
 * attached layer runs the queue in its Update. An interactive sign-in may have to wait for a
 * dialog, whose two buttons both end in FinishSignIn, which passes one status to all who wait. The
 * layer, dialog and screen are held as references that may go empty, so code checks them before
 * use. Reports and screens need a sign-in first.
 */
#include "platform/games/LocalGamesProfile.h"

#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "platform/games/GamesScreens.h"
#include "engine/Log.h"

namespace platform {

namespace screens = games_screens;

namespace {
// Still on screen: a destroyed element lingers until the end of its frame.
bool Showing(const engine::ElementRef& ref) {
    auto* e = ref.Get();
    return e && !e->IsDestroyed();
}
}  // namespace

// Delivers the profile's answers from the frames of the layer it draws on.
class LocalGamesProfile::Delivery : public engine::Component {
public:
    explicit Delivery(LocalGamesProfile* profile) : profile(profile) {}
    void Update(float) override {
        // Null once the profile is gone or has moved to another layer; the component itself stays
        // on the old layer and idles.
        if (profile) profile->DeliverPending();
    }
    LocalGamesProfile* profile;
};

LocalGamesProfile::LocalGamesProfile(std::unique_ptr<GamesProfileFile> file, GamesCatalog catalog,
                                     std::string playerName)
    : _file(std::move(file)), _catalog(std::move(catalog)), _localUser(std::move(playerName)) {
    // A missing file is replaced by one in memory, so the other methods may use _file without a
    // null check.
    if (!_file) _file = GamesProfileFile::InMemory([](const std::string& line) { engine::Log(engine::LogLevel::Info, line); });
}

// The component belongs to the layer, so _delivery is followed only while _layer still finds its
// element. Handlers still queued or waiting on the dialog are dropped without being called.
LocalGamesProfile::~LocalGamesProfile() {
    // The layer may outlive the profile: its component and screens must not call back.
    if (_layer && _delivery) _delivery->profile = nullptr;
    if (auto* d = _dialog.Get()) d->Destroy();
    if (auto* s = _screen.Get()) s->Destroy();
}

// May be called again, for a new clock or size or another layer. Only the clock's address is kept,
// so the clock must live as long as the profile uses it. Queued handlers carry over to the new
// layer.
void LocalGamesProfile::Attach(engine::Element* layer, engine::Vec2 screenSize, const Clock& clock) {
    _clock = &clock;
    _screenSize = screenSize;
    // A dialog or screen open over a screen that changed (a phone turned) covers the new one.
    for (const engine::ElementRef* open : {&_dialog, &_screen})
        if (auto* e = open->Get(); e && e->image) e->image->size = screenSize;
    // The same layer keeps its component, as a second one would run the queue twice a frame; a
    // null layer changes only the clock and size.
    if (!layer || _layer.Get() == layer) return;
    if (_layer && _delivery) _delivery->profile = nullptr;
    _layer = layer->Self();
    _delivery = layer->AddComponent<Delivery>(this);
}

std::string LocalGamesProfile::LocalUserName() {
    std::string name;
    for (const char* variable : {"USER", "LOGNAME"})
        if (const char* v = std::getenv(variable); v && *v) {
            name = v;
            break;
        }
    if (name.empty())
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) name = pw->pw_name;
    // Outside text on a screen: printable characters only, none that a label reads as a
    // markup tag, and short enough for one line.
    std::string shown;
    // The byte is read as unsigned, so the parts of a multi-byte UTF-8 character, 0x80 and up,
    // pass the test against 0x20.
    for (unsigned char c : name)
        if (c >= 0x20 && c != 0x7f && c != '<' && c != '>') shown += char(c);
    constexpr size_t MAX_BYTES = 24;
    if (shown.size() > MAX_BYTES) {
        // Cut before the character that would not fit whole.
        size_t cut = MAX_BYTES;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xc0) == 0x80) --cut;
        // With 23 plain bytes and then a two-byte character, the byte at index 24 is a
        // continuation, so the cut steps back to 23 and the character goes whole.
        shown.resize(cut);
    }
    return shown.empty() ? "Player" : shown;
}

// ---- delivery ----------------------------------------------------------------------

void LocalGamesProfile::Later(std::function<void()> handler) { _pending.push_back(std::move(handler)); }

void LocalGamesProfile::Answer(ReportDone done, bool success) {
    if (done) Later([done = std::move(done), success] { done(success); });
}

void LocalGamesProfile::DeliverPending() {
    // Handlers asked for while these run wait for the next frame.
    auto due = std::move(_pending);
    // A moved-from vector has no promised content, so it is emptied before handlers can add to it.
    _pending.clear();
    for (auto& handler : due) {
        // Caught one by one, so a handler that throws does not keep the rest from their answers.
        try {
            handler();
        } catch (const std::exception& e) {
            engine::Log(engine::LogLevel::Warning, std::string("games profile: a completion handler failed: ") + e.what());
        } catch (...) {
            engine::Log(engine::LogLevel::Warning, "games profile: a completion handler failed");
        }
    }
}

std::string LocalGamesProfile::Now() const {
    return FormatDateTime(_clock ? _clock->UtcNow() : std::chrono::system_clock::now());
}

std::string LocalGamesProfile::Shown(const std::string& storedUtc, size_t length) const {
    auto t = ParseDateTime(storedUtc);
    if (!t) return storedUtc.substr(0, length);
    if (_clock) *t += _clock->LocalOffset();
    return FormatDateTime(*t).substr(0, length);
}

std::string LocalGamesProfile::PlayerName() const { return _file->PlayerName().value_or(_localUser); }

// ---- sign-in ------------------------------------------------------------------------

void LocalGamesProfile::Authenticate(SignInDone done) {
    // Silent: never asks, never draws.
    if (!_signedIn && _file->PlayerName()) _signedIn = true;
    const SignInStatus status = _signedIn ? SignInStatus::Success : SignInStatus::Canceled;
    if (done) Later([done = std::move(done), status] { done(status); });
}

void LocalGamesProfile::ManuallyAuthenticate(SignInDone done) {
    if (_signedIn || _file->PlayerName()) {
        _signedIn = true;
        if (done) Later([done = std::move(done)] { done(SignInStatus::Success); });
        return;
    }
    if (!Showing(_layer)) {
        engine::Log(engine::LogLevel::Warning, "games profile: nowhere to show the sign-in dialog");
        if (done) Later([done = std::move(done)] { done(SignInStatus::InternalError); });
        return;
    }
    // Queued before the check for an open dialog, so a second caller joins the first one's wait.
    // Empty handlers are queued too and skipped in FinishSignIn.
    _waitingForDialog.push_back(std::move(done));
    if (Showing(_dialog)) return;  // one dialog answers everyone waiting on it
    auto dialog = screens::SignInDialog(
        _screenSize, _localUser, [this] { FinishSignIn(SignInStatus::Success); },
        [this] { FinishSignIn(SignInStatus::Canceled); });
    _layer->AddChild(dialog);
    _dialog = dialog;
}

// Runs from inside a dialog button's click. The waiting handlers are only queued here, so they run
// from DeliverPending and may themselves ask to sign in again.
void LocalGamesProfile::FinishSignIn(SignInStatus status) {
    if (auto* d = _dialog.Get()) d->Destroy();
    _dialog.Reset();
    if (status == SignInStatus::Success) {
        _signedIn = true;
        // Signed in for this run even when the file can't keep it (logged by the file).
        _file->SetPlayer(_localUser, Now());
    }
    auto waiting = std::move(_waitingForDialog);
    _waitingForDialog.clear();
    for (auto& done : waiting)
        if (done) Later([done = std::move(done), status] { done(status); });
}

// ---- reports ------------------------------------------------------------------------

void LocalGamesProfile::ReportScore(int64_t score, const std::string& leaderboardId, ReportDone done) {
    if (!_signedIn || score < 0) return Answer(std::move(done), false);
    if (leaderboardId != _catalog.leaderboard.id) {
        engine::LogOnce(engine::LogLevel::Info, "games profile: no leaderboard \"" + leaderboardId + "\"");
        return Answer(std::move(done), false);
    }
    const auto best = _file->BestScore(leaderboardId);
    // An equal score counts as kept and writes nothing, so the earlier date survives: with 500
    // stored, another 500 succeeds without a write and 501 replaces it.
    if (best && best->value >= score) return Answer(std::move(done), true);  // the best stands
    Answer(std::move(done), _file->SetBestScore(leaderboardId, score, Now()));
}

void LocalGamesProfile::ReportProgress(const std::string& achievementId, double progress, ReportDone done) {
    // NaN fails both this comparison with 0 and the one with 100 below, so without the isfinite
    // test it would reach Unlock.
    if (!_signedIn || !std::isfinite(progress) || progress < 0) return Answer(std::move(done), false);
    if (!_catalog.FindAchievement(achievementId)) {
        engine::LogOnce(engine::LogLevel::Info, "games profile: no achievement \"" + achievementId + "\"");
        return Answer(std::move(done), false);
    }
    // An achievement without steps is locked below 100 and unlocked from 100 on.
    if (progress < 100.0) return Answer(std::move(done), true);
    // A progress of 99.9 has already been answered with true and stored nowhere; 100 and also 150
    // get here, and the handler hears what Unlock returned.
    Answer(std::move(done), _file->Unlock(achievementId, Now()));
}

// ---- screens ------------------------------------------------------------------------

void LocalGamesProfile::ShowScreen(const std::string& name, const engine::ElementPtr& screen) {
    CloseScreen();
    _layer->AddChild(screen);
    _screen = screen;
    _screenName = name;
    // A sign-in dialog still waiting for its answer stays on top.
    if (Showing(_dialog)) _layer->AddChild(_dialog.Lock());
}

void LocalGamesProfile::CloseScreen() {
    if (auto* s = _screen.Get()) s->Destroy();
    _screen.Reset();
    _screenName.clear();
}

void LocalGamesProfile::ShowLeaderboardUI(const std::string& leaderboardId) {
    if (!Showing(_layer) || !_signedIn) {
        engine::Log(engine::LogLevel::Warning, std::string("games profile: leaderboard not shown (") + (Showing(_layer) ? "signed out" : "nowhere to draw") + ")");
        return;
    }
    if (leaderboardId != _catalog.leaderboard.id) {
        engine::LogOnce(engine::LogLevel::Info, "games profile: no leaderboard \"" + leaderboardId + "\"");
        return;
    }
    // An open leaderboard is left as it was built, so a better score reported meanwhile shows only
    // after it is closed and opened again.
    if (Showing(_screen) && _screenName == screens::LEADERBOARD) return;
    screens::LeaderboardView view{_catalog.leaderboard.title, PlayerName(), "", ""};
    if (auto best = _file->BestScore(leaderboardId)) {
        view.score = _catalog.formatScore ? _catalog.formatScore(best->value) : std::to_string(best->value);
        view.reachedAt = Shown(best->reachedAt, 16);
    }
    ShowScreen(screens::LEADERBOARD, screens::LeaderboardScreen(_screenSize, view, [this] { CloseScreen(); }));
}

void LocalGamesProfile::ShowAchievementsUI() {
    if (!Showing(_layer) || !_signedIn) {
        engine::Log(engine::LogLevel::Warning, std::string("games profile: achievements not shown (") + (Showing(_layer) ? "signed out" : "nowhere to draw") + ")");
        return;
    }
    if (Showing(_screen) && _screenName == screens::ACHIEVEMENTS) return;
    std::vector<screens::AchievementRow> rows;
    for (const auto& a : _catalog.achievements) {
        const auto at = _file->UnlockedAt(a.id);
        rows.push_back({a.name, a.description, a.picture, at ? Shown(*at, 10) : ""});
    }
    ShowScreen(screens::ACHIEVEMENTS, screens::AchievementsScreen(_screenSize, rows, [this] { CloseScreen(); }));
}

}  // namespace platform
