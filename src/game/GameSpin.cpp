// The cycle of one spin: from the spin button to the payout and what follows it.
#include "engine/Audio.h"
#include "engine/FrameLoop.h"
#include "game/Game.h"
#include "game/save/StoredKeys.h"
#include "game/Logger.h"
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
    if (_freeTotal > 0 && _freeLeft <= 0) return false;  // the series is over: its summary comes
    return OpenCovers().empty();
}

void Game::StartSpin() {
    if (!MayStartSpin()) {
        if (!isSpinning)
            Logger::Log("no spin now: " + std::string(isFreeGamesPending ? "free games are on their way"
                                                      : _freeTotal > 0 && _freeLeft <= 0 ? "no free game is left"
                                                                                        : "a popup is open"),
                        "StartSpin");
        return;
    }
    if (_freeTotal == 0 && _credit < TotalBet()) {
        PlaySound(buttonSound, 0);
        ShowFreeCredits();
        if (creditNumber_free) creditNumber_free->SetNumber(_credit);
        isGetReward = false;
        return;
    }
    if (_playCount % 10 == 0) SendNotifications();
    PlaySound(buttonSound, 0);
    HideStakeNotice();
    isSpinning = true;
    isRunningEffect = false;  // ends a win presentation still running from the last spin
    const int64_t cost = _freeTotal == 0 ? TotalBet() : 0;
    PayForSpin();
    if (creditNumber_main) creditNumber_main->SetNumber(_credit);
    if (winNumber) winNumber->SetNumber(_freeWin);
    RunOutcomeStep();
    StoreUnfinishedSpin(cost);
    _spinCommit = SecurityPlayerPrefs::PendingCommit();
    SpinReels();
}

int64_t Game::StoredWinAll() {
    const int64_t stored = SecurityPlayerPrefs::GetLong(keys::WIN_ALL, SecurityPlayerPrefs::GetInt(keys::WIN_ALL, 0));
    return std::clamp<int64_t>(stored, 0, CREDIT_LIMIT);
}

int Game::NextCount(int stored) { return stored < INT_MAX ? std::max(stored, 0) + 1 : INT_MAX; }

void Game::StoreUnfinishedSpin(int64_t cost) {
    // Written in the frame of the tap, so the cost and the outcome reach the store in one
    // transaction: a stop before the settlement neither refunds the cost nor draws again.
    UnfinishedSpin spin;
    spin.number = NextCount(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0));
    spin.stops = _reelIndex;
    spin.win = _win;
    spin.scatter = _scatter;
    spin.cost = cost;
    spin.freeLeft = _freeLeft;
    spin.freeTotal = _freeTotal;
    spin.freeWin = _freeWin;
    SecurityPlayerPrefs::SetLong(keys::CREDIT, _credit);
    SecurityPlayerPrefs::SetString(keys::UNFINISHED_SPIN, spin.ToText());
    Logger::Log("spin " + std::to_string(spin.number) + " drawn: cost " + std::to_string(cost) + ", win " +
                    std::to_string(_win) + ", scatter " + std::to_string(_scatter) + ", reel " +
                    Utilities::ReelText(_reelIndex) + ", credit " + std::to_string(_credit),
                "settlement");
}

void Game::SpinReels() {
    if (isSound && reelSource) {
        reelSource->clip = reelSound[size_t(R(0, 4))];
        reelSource->Play();
    }
    for (size_t i = 0; i < _reels.size(); ++i) {
        _reels[i]->SpinReel(float(i) * 0.2f);
        _reelStatus[i] = 1;
    }
    if (_reels.empty()) {
        // No screen: the reels land at once.
        for (auto& s : _reelStatus) s = 0;
        StopSpin();
        return;
    }
    // The reels land on the outcome only once the spin paid for is stored: a game stopped
    // before that has shown nothing it must keep. A wait is logged with its length.
    _reels[0]->StopReel(float(R(15, 30)) * Reel::ITEM_TIME, _reelIndex[0],
                        [this, commit = _spinCommit, waitingSince = -1.0]() mutable {
                            const bool stored = SecurityPlayerPrefs::IsCommitted(commit);
                            const double now = _loop ? _loop->time() : 0.0;
                            if (!stored && waitingSince < 0) waitingSince = now;
                            if (stored && waitingSince >= 0)
                                Logger::Log("the reels waited " + std::to_string(int((now - waitingSince) * 1000 + 0.5)) +
                                                " ms for the spin to be stored",
                                            "SpinReels");
                            return stored;
                        });
}

void Game::OnReelBroken(int gap, int tag) {
    if (tag > 1 || size_t(tag + 1) >= _reels.size()) return;
    const int d = R(5, 10);
    _reels[size_t(tag + 1)]->StopReel(float(gap + d) * Reel::ITEM_TIME, _reelIndex[size_t(tag + 1)]);
}

void Game::OnReelStopped(int tag) {
    PlaySound(stopSound, 0);
    _reelStatus[size_t(tag)] = 0;
    for (int s : _reelStatus)
        if (s == 1) return;
    if (isSound && reelSource) reelSource->Stop();
    StopSpin();
}

void Game::StopSpin() {
    if (_win > 0) {
        PlaySound(winSound, 0);
        isRunningEffect = true;
        Run(ShowLightEffect(0));
        Run(RunPaylineEffect(0));
        if (_win >= 2 * TotalBet()) Run(ShowCoins(gameView, CoinCount(_win), 0));
    }
    UpdateResult();
}

void Game::UpdateResult() {
    SettleSpin();
    // The settlement's entries are written in this one frame, so they reach the store in
    // one transaction: a stop at any moment leaves all of them or none. Free games that
    // three scatters award are stored with it (and counted in "ScatterCount"), although
    // the award is shown only after the count-up: a stop in between must not lose them,
    // nor leave the count at 0, which would let the new-player rule force scatters again.
    int storedLeft = _freeLeft, storedTotal = _freeTotal;
    if (_scatter > 0) {
        storedTotal = std::min(_freeTotal + FREE_GAMES_PER_AWARD, MAX_FREE_GAMES);
        storedLeft = _freeLeft + (storedTotal - _freeTotal);
        if (storedTotal > _freeTotal)
            SecurityPlayerPrefs::SetInt(keys::SCATTER_COUNT,
                                        NextCount(SecurityPlayerPrefs::GetInt(keys::SCATTER_COUNT, 0)));
    }
    SecurityPlayerPrefs::SetInt(keys::FREE_LEFT, storedLeft);
    SecurityPlayerPrefs::SetInt(keys::FREE_TOTAL, storedTotal);
    SecurityPlayerPrefs::SetLong(keys::CREDIT, _credit);
    const int64_t winAll = StoredWinAll();
    SecurityPlayerPrefs::SetLong(keys::WIN_ALL, winAll + _win);
    const int settled = NextCount(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0));
    SecurityPlayerPrefs::SetInt(keys::PLAY_COUNT, settled);
    SecurityPlayerPrefs::SetString(keys::REEL, Utilities::ReelText(_reelIndex));
    RecordPlayerFigures();
    SecurityPlayerPrefs::DeleteKey(keys::UNFINISHED_SPIN);
    Logger::Log("spin " + std::to_string(settled) + " settled: win " +
                    std::to_string(_win) + ", credit " + std::to_string(_credit) + ", winall " +
                    std::to_string(winAll + _win) + ", reel " + Utilities::ReelText(_reelIndex) + ", free " +
                    std::to_string(_freeLeft) + "/" + std::to_string(_freeTotal),
                "settlement");

    if (_win > 0 && IsSignedIn()) ReportSpin();

    if (winNumber) winNumber->SetNumberWithAnimation(_freeTotal > 0 ? _freeWin : _win);
    if (creditNumber_main) {
        creditNumber_main->SetNumberWithAnimation(_credit, [this] { OnSpinCounted(); });
    } else {
        OnSpinCounted();
    }
}

void Game::OnSpinCounted() {
    isSpinning = false;
    for (auto* reel : _reels) reel->StopEffect(0);
    int added = 0;
    if (_scatter > 0) {
        added = AwardFreeGames();
        SecurityPlayerPrefs::SetInt(keys::FREE_TOTAL, _freeTotal);
        SecurityPlayerPrefs::SetInt(keys::FREE_LEFT, _freeLeft);
    }
    if (_freeTotal > 0) {
        Run(StartFreeGames(added));
        return;
    }
    if (_win >= TotalBet() && !isReview && R(0, 100) < 5 && _playCount > 50) ShowReview(true);
}

void Game::RecordPlayerFigures() {
    // The pay table's figures, in the settlement's frame: the biggest single win, and the win
    // types 1…9 (one achievement each) won on the lines of this spin.
    if (_win > SecurityPlayerPrefs::GetInt(keys::BIG_WIN, 0)) SecurityPlayerPrefs::SetInt(keys::BIG_WIN, _win);
    const int known = SecurityPlayerPrefs::GetInt(keys::WON_TYPES, 0);
    int won = known;
    for (int i = 0; i < std::min(_payline, PAYLINE_COUNT); ++i)
        if (_winType[size_t(i)] >= 1 && _winType[size_t(i)] <= 9) won |= 1 << _winType[size_t(i)];
    if (won != known) SecurityPlayerPrefs::SetInt(keys::WON_TYPES, won);
}
