// The cycle of one spin: from the spin button to the payout and what follows it.
#include "engine/Audio.h"
#include "engine/FrameLoop.h"
#include "game/Game.h"
#include "game/save/StoredKeys.h"
#include "game/Diagnostics.h"
#include "game/Logger.h"
#include "game/PromptRules.h"
#include "game/widgets/Number.h"
#include "game/widgets/Reel.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/save/UnfinishedSpin.h"
#include "game/Utilities.h"

#include <climits>

void Game::Run(engine::Sequence sequence, engine::Element* owner) {
    const engine::ElementPtr ownerPtr = owner ? owner->Self() : nullptr;
    if (owner && !ownerPtr) return;  // the owner is already gone: the sequence never starts
    if (_loop) {
        _loop->scheduler().Start(std::move(sequence), ownerPtr);
    } else if (auto* s = engine::Scheduler::Current()) {
        s->Start(std::move(sequence), ownerPtr);
    }
}

void Game::WhenStored(std::function<void()> show, engine::Element* owner) {
    const uint64_t commit = SecurityPlayerPrefs::PendingCommit();
    if (SecurityPlayerPrefs::IsCommitted(commit)) {
        show();
        return;
    }
    Run([](uint64_t commit, std::function<void()> show) -> engine::Sequence {
        co_await engine::WaitUntil([commit] { return SecurityPlayerPrefs::IsCommitted(commit); });
        show();
    }(commit, std::move(show)), owner);
}

bool Game::MayStartSpin() const {
    if (isSpinning || isFreeGamesPending) return false;
    if (_machine.InFreeGames() && _machine.freeLeft() <= 0) return false;  // the series is over: its summary comes
    return OpenCovers().empty();
}

void Game::StartSpin() {
    if (!MayStartSpin()) {
        if (!isSpinning)
            Logger::Log("no spin now: " + std::string(isFreeGamesPending ? "free games are on their way"
                                                      : _machine.InFreeGames() && _machine.freeLeft() <= 0
                                                          ? "no free game is left"
                                                          : "a popup is open"),
                        "StartSpin");
        return;
    }
    if (!_machine.CanPaySpin()) {
        OnFreeCredit();  // the free-credits popup, as its own button opens it
        return;
    }
    if (_machine.playCount() % 10 == 0) SendNotifications();
    PlaySound(_sounds.buttonSound, 0);
    HideStakeNotice();
    isSpinning = true;
    isRunningEffect = false;  // ends a win presentation still running from the last spin
    const int64_t cost = _machine.InFreeGames() ? 0 : _machine.TotalBet();
    _machine.PayForSpin();
    if (_screen.creditNumber_main) _screen.creditNumber_main->SetNumber(_machine.credit());
    if (_screen.winNumber) _screen.winNumber->SetNumber(_machine.freeWin());
    RunOutcomeStep();
    StoreUnfinishedSpin(cost);
    _spinCommit = SecurityPlayerPrefs::PendingCommit();
    SpinReels();
}

void Game::RunOutcomeStep() {
    _machine.DrawOutcome(SecurityPlayerPrefs::GetInt(keys::SCATTER_COUNT, 0),
                         SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0));
}

int64_t Game::StoredWinAll() {
    const int64_t stored = SecurityPlayerPrefs::GetLong(keys::WIN_ALL, SecurityPlayerPrefs::GetInt(keys::WIN_ALL, 0));
    return std::clamp<int64_t>(stored, 0, Machine::CREDIT_LIMIT);
}

int Game::NextCount(int stored) { return stored < INT_MAX ? std::max(stored, 0) + 1 : INT_MAX; }

void Game::StoreUnfinishedSpin(int64_t cost) {
    // Written in the frame of the tap, so the cost and the outcome reach the store in one
    // transaction: a stop before the settlement neither refunds the cost nor draws again.
    UnfinishedSpin spin;
    spin.number = NextCount(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0));
    spin.stops = _machine.reelIndex();
    spin.win = _machine.win();
    spin.scatter = _machine.scatter();
    spin.cost = cost;
    spin.freeLeft = _machine.freeLeft();
    spin.freeTotal = _machine.freeTotal();
    spin.freeWin = _machine.freeWin();
    SecurityPlayerPrefs::SetLong(keys::CREDIT, _machine.credit());
    SecurityPlayerPrefs::SetString(keys::UNFINISHED_SPIN, spin.ToText());
    Logger::Log("spin " + std::to_string(spin.number) + " drawn: cost " + std::to_string(cost) + ", win " +
                    std::to_string(spin.win) + ", scatter " + std::to_string(spin.scatter) + ", reel " +
                    Utilities::ReelStopsText(spin.stops) + ", credit " + std::to_string(_machine.credit()),
                "settlement");
}

void Game::SpinReels() {
    const std::vector<Reel*>& reels = _screen._reels;
    if (isSound && _sounds.reelSource) {
        _sounds.reelSource->clip = _sounds.reelSound[size_t(R(0, 4))];
        _sounds.reelSource->Play();
    }
    for (size_t i = 0; i < reels.size(); ++i) {
        reels[i]->SpinReel(float(i) * 0.2f * SpinPace());
        _reelStatus[i] = 1;
    }
    if (reels.empty()) {
        // No screen: the reels land at once.
        for (auto& s : _reelStatus) s = 0;
        StopSpin();
        return;
    }
    // The reels land on the outcome only once the spin paid for is stored: a game stopped
    // before that has shown nothing it must keep. A wait is logged with its length.
    reels[0]->StopReel(float(R(15, 30)) * Reel::ITEM_TIME * SpinPace(), _machine.reelIndex()[0],
                       [this, commit = _spinCommit, waitingSince = -1.0]() mutable {
                           const bool stored = SecurityPlayerPrefs::IsCommitted(commit);
                           const double now = _loop ? _loop->time() : 0.0;
                           if (!stored && waitingSince < 0) waitingSince = now;
                           if (stored && waitingSince >= 0)
                               Diagnostics::Info("the reels waited " + std::to_string(int((now - waitingSince) * 1000 + 0.5)) +
                                                     " ms for the spin to be stored",
                                                 "SpinReels");
                           return stored;
                       });
}

void Game::OnReelBroken(int gap, int tag) {
    if (tag > 1 || size_t(tag + 1) >= _screen._reels.size()) return;
    const int d = R(5, 10);
    _screen._reels[size_t(tag + 1)]->StopReel(float(gap + d) * Reel::ITEM_TIME * SpinPace(),
                                              _machine.reelIndex()[size_t(tag + 1)]);
}

void Game::OnReelStopped(int tag) {
    PlaySound(_sounds.stopSound, 0);
    _reelStatus[size_t(tag)] = 0;
    for (int s : _reelStatus)
        if (s == 1) return;
    if (isSound && _sounds.reelSource) _sounds.reelSource->Stop();
    StopSpin();
}

void Game::StopSpin() {
    const int win = _machine.win();
    if (win > 0) {
        PlaySound(_sounds.winSound, 0);
        isRunningEffect = true;
        Run(ShowLightEffect(0));
        Run(RunPaylineEffect(0));
        if (win >= 2 * _machine.TotalBet()) Run(ShowCoins(_views.gameView, CoinCount(win), 0));
    }
    UpdateResult();
}

void Game::UpdateResult() {
    _machine.SettleSpin();
    const Machine& m = _machine;
    // The settlement's entries are written in this one frame, so they reach the store in
    // one transaction: a stop at any moment leaves all of them or none. Free games that
    // three scatters award are stored with it (and counted in "ScatterCount"), although
    // the award is shown only after the count-up: a stop in between must not lose them,
    // nor leave the count at 0, which would let the new-player rule force scatters again.
    Machine::FreeGames stored = {m.freeLeft(), m.freeTotal()};
    if (m.scatter() > 0) {
        stored = m.FreeGamesAfterAward();
        if (stored.total > m.freeTotal())
            SecurityPlayerPrefs::SetInt(keys::SCATTER_COUNT,
                                        NextCount(SecurityPlayerPrefs::GetInt(keys::SCATTER_COUNT, 0)));
    }
    SecurityPlayerPrefs::SetInt(keys::FREE_LEFT, stored.left);
    SecurityPlayerPrefs::SetInt(keys::FREE_TOTAL, stored.total);
    SecurityPlayerPrefs::SetLong(keys::CREDIT, m.credit());
    const int64_t winAll = StoredWinAll();
    const int64_t winAllAfter = winAll + m.win();
    SecurityPlayerPrefs::SetLong(keys::WIN_ALL, winAllAfter);
    const int settled = NextCount(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0));
    SecurityPlayerPrefs::SetInt(keys::PLAY_COUNT, settled);
    SecurityPlayerPrefs::SetString(keys::REEL_STOPS, Utilities::ReelStopsText(m.reelIndex()));
    RecordPlayerFigures();
    SecurityPlayerPrefs::DeleteKey(keys::UNFINISHED_SPIN);
    Logger::Log("spin " + std::to_string(settled) + " settled: win " + std::to_string(m.win()) + ", credit " +
                    std::to_string(m.credit()) + ", winall " + std::to_string(winAllAfter) + ", reel " +
                    Utilities::ReelStopsText(m.reelIndex()) + ", free " + std::to_string(m.freeLeft()) + "/" +
                    std::to_string(m.freeTotal()),
                "settlement");

    if (m.win() > 0 && IsSignedIn()) ReportSpin();
    _announcer.Say(Announcer::SpinResult(m));
    if (m.InFreeGames()) _announcer.Say(Announcer::FreeGamesLeft(m.freeLeft()));
    _announcer.Say(Announcer::Credit(m.credit()));

    if (_screen.winNumber) _screen.winNumber->SetNumberWithAnimation(m.InFreeGames() ? m.freeWin() : m.win());
    if (_screen.creditNumber_main) {
        _screen.creditNumber_main->SetNumberWithAnimation(m.credit(), [this] { OnSpinCounted(); });
    } else {
        OnSpinCounted();
    }
}

void Game::OnSpinCounted() {
    isSpinning = false;
    for (auto* reel : _screen._reels) reel->StopEffect(0);
    int added = 0;
    if (_machine.scatter() > 0) {
        added = _machine.AwardFreeGames();
        SecurityPlayerPrefs::SetInt(keys::FREE_TOTAL, _machine.freeTotal());
        SecurityPlayerPrefs::SetInt(keys::FREE_LEFT, _machine.freeLeft());
        if (added > 0) _announcer.Say(Announcer::FreeGamesAwarded(added, _machine.freeLeft()));
    }
    if (_machine.InFreeGames()) {
        Run(StartFreeGames(added));
        return;
    }
    if (ReviewPromptRule::AfterSpin(_machine.random(), _machine, isReview)) ShowReview(true);
}

void Game::RecordPlayerFigures() {
    // The pay table's figures, in the settlement's frame: the biggest single win, and the win
    // types 1…9 (one achievement each) won on the lines of this spin.
    const int win = _machine.win();
    if (win > SecurityPlayerPrefs::GetInt(keys::BIG_WIN, 0)) SecurityPlayerPrefs::SetInt(keys::BIG_WIN, win);
    const int known = SecurityPlayerPrefs::GetInt(keys::WON_TYPES, 0);
    int won = known;
    const Machine::PerLine<int>& types = _machine.winType();
    for (int i = 0; i < _machine.linesPlayed(); ++i)
        if (types[size_t(i)] >= 1 && types[size_t(i)] <= 9) won |= 1 << types[size_t(i)];
    if (won != known) SecurityPlayerPrefs::SetInt(keys::WON_TYPES, won);
}
