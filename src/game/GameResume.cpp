// A spin that was paid for and drawn when the game stopped, settled at the next start.
#include "engine/OutsideText.h"
#include "game/Game.h"
#include "game/Diagnostics.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/save/StoredKeys.h"
#include "game/save/UnfinishedSpin.h"
#include "game/Utilities.h"

bool Game::ReadUnfinishedSpin() {
    const std::string text = SecurityPlayerPrefs::GetString(keys::UNFINISHED_SPIN, "");
    if (text.empty()) {
        if (!SecurityPlayerPrefs::HasEntry(keys::UNFINISHED_SPIN)) return false;
        Diagnostics::Warn("the stored unfinished spin can't be read; dropped, the credit stays as stored", "start-up");
        SecurityPlayerPrefs::DeleteKey(keys::UNFINISHED_SPIN);
        _startFindings.unfinishedSpinLost = true;
        return false;
    }
    const auto spin = UnfinishedSpin::Parse(text, Machine::REEL_LENGTH);
    // The record belongs to the state it was stored with: the next settled spin, in the
    // free-games state the store still holds. Anything else was not written by this game.
    const bool belongs = spin && spin->number == NextCount(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0)) &&
                         spin->freeTotal == _machine.freeTotal() && spin->freeLeft == _machine.freeLeft() &&
                         (spin->freeTotal > 0) == (spin->cost == 0);
    if (!belongs) {
        // Its stake was taken with it: the credit stays as stored, and the player is told.
        Diagnostics::Warn("stored unfinished spin " + engine::QuotedOutsideText(text) +
                              " does not belong to this saved game (its record is damaged or the rest of the save is); "
                              "dropped, the credit stays as stored",
                          "start-up");
        SecurityPlayerPrefs::DeleteKey(keys::UNFINISHED_SPIN);
        _startFindings.unfinishedSpinLost = true;
        return false;
    }
    _machine.SetReelIndex(spin->stops);
    _machine.SetPlayCount(spin->number);
    _machine.SetFreeWin(spin->freeWin);
    Diagnostics::Info("spin " + std::to_string(spin->number) + " was not settled when the game stopped: reel " +
                          Utilities::ReelStopsText(spin->stops) + ", win " + std::to_string(spin->win) +
                          "; settling it now",
                      "start-up");
    return true;
}

void Game::ResumeUnfinishedSpin() {
    // As the spin cycle: the reels stand at the drawn stops, the win is evaluated there
    // (which also gives the win effects their lines), then the settlement and what follows.
    isSpinning = true;
    isRunningEffect = false;
    const auto spin =
        UnfinishedSpin::Parse(SecurityPlayerPrefs::GetString(keys::UNFINISHED_SPIN, ""), Machine::REEL_LENGTH);
    _machine.EvaluateOutcome();
    if (spin && (spin->win != _machine.win() || spin->scatter != _machine.scatter()))
        Diagnostics::Warn("unfinished spin: stored win " + std::to_string(spin->win) + " differs from the machine's " +
                              std::to_string(_machine.win()) + " at its stops; the machine's stands",
                          "start-up");
    if (_machine.InFreeGames()) KeepScreenAwake(true);
    StopSpin();
}
