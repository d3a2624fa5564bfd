#pragma once
// The desktop's games service: a local games profile. Sign-in, the best score of each
// leaderboard and the unlocked achievements are kept in the profile file (GamesProfileFile);
// the sign-in dialog, the leaderboard and the achievements screens are drawn with the engine
// on the layer it is attached to, above the game.
//
// - The first interactive sign-in asks the player (the dialog, with the local user's name);
//   once someone has signed in, the silent sign-in of later starts succeeds. Before that the
//   silent sign-in answers Canceled and shows nothing.
// - A leaderboard keeps the highest score reported, with the date it was reached; an
//   achievement reported at 100 is unlocked once, with its date. Reports while signed out,
//   for ids the catalog does not hold, or of scores below zero fail and store nothing.
// - One screen at a time: asking for the one that is open changes nothing, asking for the
//   other replaces it. One sign-in dialog at a time: every handler waiting on it gets its
//   answer.
// - Every handler runs on the main thread at the next frame, never inside the call.
#include <memory>
#include <string>
#include <vector>

#include "engine/Element.h"
#include "platform/clock/Clock.h"
#include "platform/games/GamesProfileFile.h"
#include "platform/games/GamesService.h"

namespace platform {

class LocalGamesProfile final : public GamesService {
public:
    LocalGamesProfile(std::unique_ptr<GamesProfileFile> file, GamesCatalog catalog, std::string playerName);
    ~LocalGamesProfile() override;
    LocalGamesProfile(const LocalGamesProfile&) = delete;
    LocalGamesProfile& operator=(const LocalGamesProfile&) = delete;

    // Where the profile draws (a layer above the game, covering screenSize design units around
    // its origin) and the clock its dates come from. Its answers are delivered by that layer's
    // frames; until it is attached nothing is delivered and the player can't be asked.
    void Attach(engine::Element* layer, engine::Vec2 screenSize, const Clock& clock);
    // Runs the handlers that are due. The attached layer calls it once a frame.
    void DeliverPending();

    // The name of the user logged in to this device, fit for a screen ("Player" when none).
    static std::string LocalUserName();

    const GamesProfileFile& file() const { return *_file; }

    bool Present() const override { return true; }
    void Authenticate(SignInDone done) override;
    void ManuallyAuthenticate(SignInDone done) override;
    bool IsAuthenticated() const override { return _signedIn; }
    void ReportScore(int64_t score, const std::string& leaderboardId, ReportDone done) override;
    void ReportProgress(const std::string& achievementId, double progress, ReportDone done) override;
    void ShowLeaderboardUI(const std::string& leaderboardId) override;
    void ShowAchievementsUI() override;

private:
    void Later(std::function<void()> handler);
    void Answer(ReportDone done, bool success);
    void FinishSignIn(SignInStatus status);
    void ShowScreen(const std::string& name, const engine::ElementPtr& screen);
    void CloseScreen();
    std::string Now() const;
    // A stored UTC date-time as the screens show it, in local time (length 16 or 10).
    std::string Shown(const std::string& storedUtc, size_t length) const;
    std::string PlayerName() const;

    std::unique_ptr<GamesProfileFile> _file;
    GamesCatalog _catalog;
    std::string _localUser;
    bool _signedIn = false;

    engine::ElementRef _layer;
    engine::Vec2 _screenSize{640, 1136};
    const Clock* _clock = nullptr;
    class Delivery;
    Delivery* _delivery = nullptr;  // the layer's component; owned by the layer

    std::vector<std::function<void()>> _pending;
    std::vector<SignInDone> _waitingForDialog;
    engine::ElementRef _dialog;
    engine::ElementRef _screen;
    std::string _screenName;
};

}  // namespace platform
