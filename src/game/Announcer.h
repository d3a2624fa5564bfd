#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/machine/Machine.h"

// What the game says aloud for a player who can't see the screen: the result of each spin
// once the reels have stopped, the credit after its settlement, gifts collected and free games
// left. The lines are made here, once, and heard by whoever listens: the browser's live region
// and the desktop window's log read the same words.
class Announcer {
public:
    using Listener = std::function<void(const std::string& line)>;
    // Every line said from now on goes to listener too.
    void Listen(Listener listener);
    void Say(const std::string& line) const;

    // "Cherry, blank, red seven: no win" / "…: won 120 credits on 2 lines": the centre row of
    // each reel, left to right, by the machine's names of its symbols, the spin's win and the
    // lines that paid it (which need not be the centre one).
    static std::string SpinResult(const Machine::Window& inView, int win, int winningLines);
    // The machine's last spin so: its window, its win, its lines in play that paid.
    static std::string SpinResult(const Machine& machine);
    static std::string Credit(int64_t credit);                   // "Credit 1,120"
    static std::string FreeGamesLeft(int left);                  // "11 free games left"
    static std::string FreeGamesAwarded(int added, int left);    // "12 free games won, 12 left"
    static std::string FreeGamesOver(int won);                   // "Free games over: won 300 credits"
    // "Hourly gift collected: 150 credits, credit 1,150"
    static std::string GiftCollected(const std::string& gift, int credits, int64_t credit);

private:
    std::vector<Listener> _listeners;
};
