/*
 * Words the game's events as lines and passes lines to the listeners. The static methods only
 * build and return text; nothing is heard until a caller gives it to Say(). They share the helpers
 * that group digits and choose singular or plural, and Sentence() comes last, over the finished
 * line.
 */
#include "game/Announcer.h"

#include <cctype>
#include <exception>

#include "engine/Log.h"
#include "game/Utilities.h"

namespace {

constexpr int CENTRE_ROW = 1;  // the row code of the middle row, the one a player reads first

std::string CreditText(int64_t credit) { return "credit " + Utilities::GroupDigits(credit); }

std::string Credits(int64_t n) { return Utilities::GroupDigits(n) + (n == 1 ? " credit" : " credits"); }

std::string Games(int n) { return std::to_string(n) + (n == 1 ? " free game" : " free games"); }

// Each line is a sentence of its own: its first letter upper case.
std::string Sentence(std::string line) {
    // toupper is undefined for negative values, which a plain char can hold, hence the cast. A
    // line that starts with a digit stays as it is.
    if (!line.empty()) line[0] = char(std::toupper(static_cast<unsigned char>(line[0])));
    return line;
}

}  // namespace

void Announcer::Listen(Listener listener) {
    if (listener) _listeners.push_back(std::move(listener));
}

void Announcer::Say(const std::string& line) const {
    // A listener must not call Listen() from here: growing the vector would invalidate this loop.
    for (const Listener& listener : _listeners) {
        // A listener that fails (a page gone) must not stop the game's own work.
        try {
            listener(line);
        } catch (const std::exception& e) {
            engine::Log(engine::LogLevel::Warning, std::string("announcement not passed on: ") + e.what());
        }
    }
}

std::string Announcer::SpinResult(const Machine::Window& inView, int win, int winningLines) {
    std::string line;
    for (size_t reel = 0; reel < inView.size(); ++reel) {
        if (reel > 0) line += ", ";
        line += Machine::SymbolName(inView[reel][CENTRE_ROW]);
    }
    // The line count is ignored without a win. A win of 50 with winningLines 0 ends at "won 50
    // credits", with no "on" part.
    if (win <= 0) return Sentence(line + ": no win");
    line += ": won " + Credits(win);
    if (winningLines > 0) line += " on " + std::to_string(winningLines) + (winningLines == 1 ? " line" : " lines");
    return Sentence(line);
}

std::string Announcer::SpinResult(const Machine& machine) {
    int paid = 0;
    // Both bounds matter: lines not in play are left out, and the index stays below PAYLINE_COUNT
    // whatever linesPlayed() returns.
    for (int i = 0; i < machine.linesPlayed() && i < Machine::PAYLINE_COUNT; ++i)
        paid += machine.winPayline()[size_t(i)] > 0;
    return SpinResult(machine.reelItem(), machine.win(), paid);
}

std::string Announcer::Credit(int64_t credit) { return Sentence(CreditText(credit)); }

std::string Announcer::FreeGamesLeft(int left) {
    // Zero and negative counts share the fixed wording; 1 gives "1 free game left".
    return Sentence(left > 0 ? Games(left) + " left" : std::string("no free game left"));
}

std::string Announcer::FreeGamesAwarded(int added, int left) {
    return Sentence(Games(added) + " won, " + std::to_string(left) + " left");
}

std::string Announcer::FreeGamesOver(int won) { return Sentence("free games over: won " + Credits(won)); }

std::string Announcer::GiftCollected(const std::string& gift, int credits, int64_t credit) {
    return Sentence(gift + " collected: " + Credits(credits) + ", " + CreditText(credit));
}
